/*
 * Gives each program one CLI11 setup. AddCommonOptions installs a formatter and the help and
 * version flags. ParseOrExit turns CLI11's exceptions, left-over arguments and the program's own
 * finishing check into an exit status, or -1 to go on. Every usage problem is reported through
 * ReportUsageError.
 */
#include "host/cli/option_parsing.h"

#include <cstdio>
#include <memory>

#include "ovx_version.h"

namespace cli {
namespace {

// CLI11's help, opened by our own usage line (which names the arguments as a
// user types them) and then the program's description.
class UsageFormatter : public CLI::Formatter {
public:
    explicit UsageFormatter(std::string usage_line) : usage_line_(std::move(usage_line)) {}
    // make_usage already prints the description after the usage line, so it is left empty here to
    // avoid printing it twice.
    std::string make_description(const CLI::App *) const override { return {}; }
    std::string make_usage(const CLI::App *app, std::string) const override {
        const std::string description = app->get_description();
        return "usage: " + usage_line_ + "\n" + (description.empty() ? "" : "\n" + description + "\n");
    }

private:
    std::string usage_line_;
};

}  // namespace

void AddCommonOptions(CLI::App &app, const std::string &usage_line) {
    auto formatter = std::make_shared<UsageFormatter>(usage_line);
    // Sets the width of the column of option names in the help text.
    formatter->column_width(28);
    app.formatter(formatter);
    app.set_help_flag("-h,--help", "print this text and exit");
    app.set_version_flag("--version", app.get_name() + " " + kOvxVersion, "print the version and exit");
    // Left-over arguments are ours to name: CLI11 would list them all in one sentence.
    app.allow_extras();
}

int ReportUsageError(const CLI::App &app, const std::string &problem) {
    const std::string name = app.get_name();
    std::fprintf(stderr, "%s: error: %s\nTry '%s --help' for more information.\n", name.c_str(),
                 problem.c_str(), name.c_str());
    return kUsageError;
}

int ParseOrExit(CLI::App &app, int argc, const char *const *argv,
                const std::function<std::string()> &finish) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion &version) {
        std::printf("%s\n", version.what());
        return 0;
    } catch (const CLI::ParseError &error) {
        return ReportUsageError(app, error.what());
    }
    for (const std::string &extra : app.remaining()) {
        // A bare "--" is skipped. Only the first other left-over is reported: as an unknown option
        // when it starts with '-' and has more after it, so a lone "-" is an unexpected argument.
        if (extra == "--") continue;
        if (extra.size() > 1 && extra.front() == '-') return ReportUsageError(app, "unknown option " + extra);
        return ReportUsageError(app, "unexpected argument '" + extra + "'");
    }
    if (finish) {
        const std::string problem = finish();
        if (!problem.empty()) return ReportUsageError(app, problem);
    }
    return -1;
}

}  // namespace cli
