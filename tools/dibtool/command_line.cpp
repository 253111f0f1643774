/*
 * Turns dibtool's argv into a DibtoolCommand using CLI11. The five step options keep every
 * occurrence; after parsing, `finish` walks CLI11's parse order, pairs each occurrence with its
 * recorded value and builds a DibtoolOperation through MakeStep, so steps stay in command-line
 * order. --method and --colours are single settings checked next, and the two file names are
 * checked last. The first problem found is returned as the message, and cli::ParseOrExit turns the
 * outcome into the status the caller receives.
 */
#include "tools/dibtool/command_line.h"

#include <charconv>
#include <map>
#include <string_view>

#include "host/cli/option_parsing.h"

namespace {

// A whole decimal number in [lowest, highest], nothing else around it.
bool ParseNumber(std::string_view text, int lowest, int highest, int *value) {
    // from_chars rejects leading spaces and a plus sign, and stop == end rejects trailing text:
    // "8" passes, while "8 " and "8b" fail. Values too large for int fail through `problem`.
    const char *end = text.data() + text.size();
    auto [stop, problem] = std::from_chars(text.data(), end, *value);
    return problem == std::errc() && stop == end && !text.empty() && *value >= lowest && *value <= highest;
}

// Splits at the first x or X. "5x4" gives 5 and 4; "0x4" fails because the width is below 1;
// "5x4x3" fails because "4x3" is not a whole number.
bool ParseSize(std::string_view text, int *width, int *height) {
    const std::size_t x = text.find_first_of("xX");
    // The resampler's own limit is the 32-bit size of its pixel block; this only keeps the numbers sane.
    constexpr int kLargest = 1 << 20;
    return x != std::string_view::npos && ParseNumber(text.substr(0, x), 1, kLargest, width) &&
           ParseNumber(text.substr(x + 1), 1, kLargest, height);
}

// One occurrence of a step option, its text as CLI11 recorded it, made into a
// step. False with `problem` set when the value is not one dibtool knows.
bool MakeStep(const std::string &name, const std::string &text, DibtoolOperation *step, bool *skip,
              std::string *problem) {
    *skip = false;
    if (name == "--depth") {
        int bits = 0;
        // A value must be within 1 to 32 and also one of the six depths; 12 is within the range
        // but not in the list.
        if (!ParseNumber(text, 1, 32, &bits) ||
            (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
            *problem = "--depth " + text + ": the depth must be 1, 4, 8, 16, 24 or 32";
            return false;
        }
        step->kind = DibtoolOperation::Kind::kDepth;
        step->bits = static_cast<std::uint32_t>(bits);
        step->spelling = "--depth " + text;
        return true;
    }
    if (name == "--resize") {
        // The kind is set before parsing. A failure still discards the step, because returning
        // false makes `finish` return the problem.
        step->kind = DibtoolOperation::Kind::kResize;
        if (!ParseSize(text, &step->width, &step->height)) {
            *problem = "--resize " + text + ": the size must be WxH with W and H from 1 to 1048576";
            return false;
        }
        step->spelling = "--resize " + text;
        return true;
    }
    // The flags: "--top-down=no" is allowed as everywhere else, and means no step.
    try {
        *skip = CLI::detail::to_flag_value(text) <= 0;
    } catch (const std::invalid_argument &) {
        *problem = name + "=" + text + ": the value must be yes or no";
        return false;
    }
    // Only the five step options reach this point, so a name that is neither --top-down nor
    // --bottom-up must be --swap-red-blue.
    step->kind = name == "--top-down"    ? DibtoolOperation::Kind::kTopDown
                 : name == "--bottom-up" ? DibtoolOperation::Kind::kBottomUp
                                         : DibtoolOperation::Kind::kSwapRedBlue;
    // Flags have no value to report, so the spelling is just the option name.
    step->spelling = name;
    return true;
}

constexpr const char *kDescription =
    "Reads a BMP file of 1, 4, 8, 16, 24 or 32 bits, applies the operations in the\n"
    "order given, and writes OUTPUT: .tga as a TGA file, .bmp as a BMP file.";

}  // namespace

int ReadDibtoolCommandLine(int argc, const char *const *argv, DibtoolCommand *command) {
    CLI::App app("", "dibtool");
    cli::AddCommonOptions(app, "dibtool INPUT.bmp OUTPUT [operations...]");
    app.description(kDescription);
    app.footer(
        "--method: default is grey at 1, 4 and 8 bits and truncation at 16 bits; dither is an\n"
        "ordered dither onto a 6x6x6 colour cube at 8 bits and carried low bits at 16 bits;\n"
        "median-cut makes a palette from the image at 4 and 8 bits.\n"
        "\n"
        "Exit status: 0 when OUTPUT was written, 1 when reading, an operation or\n"
        "writing failed (OUTPUT is then not written), 2 for a command line that\n"
        "dibtool does not understand.");
    std::vector<std::string> files;
    std::string method, colours;
    app.add_option("files", files, "INPUT.bmp and OUTPUT")->type_name("FILE");

    // Steps keep every occurrence; the order comes from CLI11's parse order.
    const char *kOperations = "Operations (applied in the order given)";
    // The step options, kept so `finish` can tell steps apart from settings and file names in the
    // parse order.
    std::vector<CLI::Option *> steps;
    steps.push_back(app.add_option("--depth", "convert to that many bits per pixel: 1, 4, 8, 16, 24 or 32")
                        ->type_name("BITS"));
    steps.push_back(app.add_option("--resize", "resample to W x H pixels")->type_name("WxH"));
    steps.push_back(app.add_flag("--top-down")->description("store the rows top row first"));
    steps.push_back(app.add_flag("--bottom-up")->description("store the rows bottom row first"));
    steps.push_back(
        app.add_flag("--swap-red-blue")->description("exchange red and blue (24-bit images only)"));
    // TakeAll keeps the value of every occurrence, so "--depth 8 ... --depth 24" records both
    // values.
    for (CLI::Option *step : steps)
        step->group(kOperations)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);

    const char *kSettings = "Settings for every --depth, wherever they stand";
    CLI::Option *method_option = app.add_option("--method", method, "default, dither or median-cut")
                                     ->type_name("METHOD")
                                     ->group(kSettings);
    CLI::Option *colours_option =
        app.add_option(
               "--colours", colours,
               "palette size for median-cut, 1 to 256 (default and at most 16 at 4 bits, 256 at 8 bits)")
            ->type_name("N")
            ->group(kSettings);

    // parse_order lists an option once per occurrence, and `taken` counts how often each step has
    // been seen so far, which gives the index of this occurrence's value. For "--depth 8
    // --swap-red-blue --depth 24" the order is depth, swap, depth, giving --depth values 0 and 1
    // on either side of the swap.
    auto finish = [&]() -> std::string {
        std::map<const CLI::Option *, std::size_t> taken;
        for (const CLI::Option *option : app.parse_order()) {
            bool is_step = false;
            for (const CLI::Option *step : steps) is_step = is_step || step == option;
            if (!is_step) continue;
            const std::size_t index = taken[option]++;
            const std::vector<std::string> &results = option->results();
            // An occurrence with no recorded value at its index produces no step.
            if (index >= results.size()) continue;
            DibtoolOperation step;
            bool skip = false;
            std::string problem;
            if (!MakeStep(option->get_name(), results[index], &step, &skip, &problem)) return problem;
            // A flag whose value reads as no is accepted but adds no step.
            if (!skip) command->operations.push_back(step);
        }
        // Without --method, command->method keeps its default.
        if (method_option->count() > 0) {
            if (method == "default") {
                command->method = DepthMethod::Default;
            } else if (method == "dither") {
                command->method = DepthMethod::Dither;
            } else if (method == "median-cut") {
                command->method = DepthMethod::MedianCut;
            } else {
                return "--method " + method + ": the method must be default, dither or median-cut";
            }
        }
        if (colours_option->count() > 0) {
            int count = 0;
            // 256 is stored as given; DepthMode passes it on as 0.
            if (!ParseNumber(colours, 1, 256, &count))
                return "--colours " + colours + ": the count must be from 1 to 256";
            command->colours = static_cast<std::uint32_t>(count);
        }
        // Files are checked last, so a bad step or setting is the reported message even when the
        // file names are also wrong.
        if (files.size() != 2)
            return files.size() < 2 ? "an input and an output file are needed"
                                    : "more than two file names given";
        command->input = files[0];
        command->output = files[1];
        return {};
    };
    return cli::ParseOrExit(app, argc, argv, finish);
}
