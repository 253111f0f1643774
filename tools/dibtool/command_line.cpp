#include "tools/dibtool/command_line.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// A whole decimal number in [lowest, highest], nothing else around it.
bool ParseNumber(std::string_view text, int lowest, int highest, int &value) {
    const char *end = text.data() + text.size();
    auto [stop, problem] = std::from_chars(text.data(), end, value);
    return problem == std::errc() && stop == end && !text.empty() && value >= lowest && value <= highest;
}

bool ParseSize(std::string_view text, int &width, int &height) {
    const std::size_t x = text.find_first_of("xX");
    // The resampler's own limit is the 32-bit size of its pixel block; this only keeps the numbers sane.
    constexpr int kLargest = 1 << 20;
    return x != std::string_view::npos && ParseNumber(text.substr(0, x), 1, kLargest, width) &&
           ParseNumber(text.substr(x + 1), 1, kLargest, height);
}

}  // namespace

const char *DibtoolUsage() {
    return "usage: dibtool INPUT.bmp OUTPUT [operations...]\n"
           "\n"
           "Reads a BMP file of 1, 4, 8, 16, 24 or 32 bits, applies the operations in the\n"
           "order given, and writes OUTPUT: .tga as a TGA file, .bmp as a BMP file.\n"
           "\n"
           "operations:\n"
           "  --depth 1|4|8|16|24|32   convert to that many bits per pixel\n"
           "  --resize WxH             resample to W x H pixels\n"
           "  --top-down               store the rows top row first\n"
           "  --bottom-up              store the rows bottom row first\n"
           "  --swap-red-blue          exchange red and blue (24-bit images only)\n"
           "settings for every --depth, wherever they stand:\n"
           "  --method default|dither|median-cut\n"
           "        default: grey at 1, 4 and 8 bits, truncation at 16 bits\n"
           "        dither: ordered dither onto a 6x6x6 colour cube at 8 bits,\n"
           "                carried low bits at 16 bits\n"
           "        median-cut: a palette made from the image at 4 and 8 bits\n"
           "  --colours N              palette size for median-cut, 1 to 256\n"
           "                           (default and at most 16 at 4 bits, 256 at 8 bits)\n"
           "  --help                   this text\n"
           "\n"
           "Exit status: 0 when OUTPUT was written, 1 when reading, an operation or\n"
           "writing failed (OUTPUT is then not written), 2 for a command line that\n"
           "dibtool does not understand.\n";
}

bool ParseDibtoolCommand(int argc, const char *const *argv, DibtoolCommand &command, std::string &error) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool has_inline_value = false;
        if (arg.size() > 2 && arg.substr(0, 2) == "--") {
            const std::size_t equals = arg.find('=');
            if (equals != std::string_view::npos) {
                value = arg.substr(equals + 1);
                arg = arg.substr(0, equals);
                has_inline_value = true;
            }
        }
        // Takes the option's value from "--name=value" or from the next argument.
        auto take_value = [&](std::string_view &out) {
            if (has_inline_value) {
                out = value;
                return true;
            }
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };

        if (arg == "--help" || arg == "-h") {
            command.help = true;
            return true;
        }
        if (arg == "--depth") {
            std::string_view text;
            if (!take_value(text)) return false;
            int bits = 0;
            if (!ParseNumber(text, 1, 32, bits) ||
                (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
                error = "--depth " + std::string(text) + ": the depth must be 1, 4, 8, 16, 24 or 32";
                return false;
            }
            DibtoolOperation step;
            step.kind = DibtoolOperation::Kind::Depth;
            step.bits = static_cast<std::uint32_t>(bits);
            step.spelling = "--depth " + std::string(text);
            command.operations.push_back(step);
        } else if (arg == "--resize") {
            std::string_view text;
            if (!take_value(text)) return false;
            DibtoolOperation step;
            step.kind = DibtoolOperation::Kind::Resize;
            if (!ParseSize(text, step.width, step.height)) {
                error =
                    "--resize " + std::string(text) + ": the size must be WxH with W and H from 1 to 1048576";
                return false;
            }
            step.spelling = "--resize " + std::string(text);
            command.operations.push_back(step);
        } else if (arg == "--method") {
            std::string_view text;
            if (!take_value(text)) return false;
            if (text == "default") {
                command.method = DepthMethod::Default;
            } else if (text == "dither") {
                command.method = DepthMethod::Dither;
            } else if (text == "median-cut") {
                command.method = DepthMethod::MedianCut;
            } else {
                error =
                    "--method " + std::string(text) + ": the method must be default, dither or median-cut";
                return false;
            }
        } else if (arg == "--colours") {
            std::string_view text;
            if (!take_value(text)) return false;
            int colours = 0;
            if (!ParseNumber(text, 1, 256, colours)) {
                error = std::string(arg) + " " + std::string(text) + ": the count must be from 1 to 256";
                return false;
            }
            command.colours = static_cast<std::uint32_t>(colours);
        } else if (arg == "--top-down" || arg == "--bottom-up" || arg == "--swap-red-blue") {
            if (has_inline_value) {
                error = std::string(arg) + " takes no value";
                return false;
            }
            DibtoolOperation step;
            step.kind = arg == "--top-down"    ? DibtoolOperation::Kind::TopDown
                        : arg == "--bottom-up" ? DibtoolOperation::Kind::BottomUp
                                               : DibtoolOperation::Kind::SwapRedBlue;
            step.spelling = std::string(arg);
            command.operations.push_back(step);
        } else if (arg.size() > 1 && arg[0] == '-') {
            error = "unknown option " + std::string(argv[i]);
            return false;
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (files.size() != 2) {
        error =
            files.size() < 2 ? "an input and an output file are needed" : "more than two file names given";
        return false;
    }
    command.input = files[0];
    command.output = files[1];
    return true;
}
