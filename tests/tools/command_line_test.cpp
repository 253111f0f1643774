// The command-line conventions every program shares (--help, --version,
// --name=value, unknown options, usage errors), checked on each program run as
// a user runs it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <tuple>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::ProgramRun;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::TempDir;
using testing_support::WriteFile;

// Every program in this list is run with every shared case below.
const char *const kPrograms[] = {"ovx-export", "dibtool", "check_number_format"};

// Replaces each {p} in text with the program name; e.g. "{p}: error: x" for dibtool becomes
// "dibtool: error: x".
std::string Replace(std::string text, const std::string &program) {
    for (std::size_t at = text.find("{p}"); at != std::string::npos; at = text.find("{p}", at))
        text.replace(at, 3, program);
    return text;
}

// The last line of every usage error; the shared test checks that standard error ends with it.
std::string Hint(const std::string &program) {
    return "Try '" + program + " --help' for more information.\n";
}

// What every program does with the same command line.
struct SharedCase {
    // Suffix of the generated test name.
    const char *name;
    const char *arguments;
    // 2 marks a usage error, whose standard error gets the hint checks below.
    int exit_code;
    const char *out;  // exact, with {p} for the program's name; null: starts with "usage: {p} "
    const char *err;  // exact, the same way
};

// Help and version succeed with nothing on standard error; each unknown option, with or without a
// value, fails with code 2 and an error that echoes the option exactly as typed.
const SharedCase kShared[] = {
    {"Help", "--help", 0, nullptr, ""},
    {"ShortHelp", "-h", 0, nullptr, ""},
    {"Version", "--version", 0, "{p} " OVX_PROJECT_VERSION "\n", ""},
    {"UnknownOption", "--no-such-option", 2, "", "{p}: error: unknown option --no-such-option\n"},
    {"UnknownOptionWithValue", "--no-such-option=3", 2, "",
     "{p}: error: unknown option --no-such-option=3\n"},
    {"UnknownShortOption", "-Z", 2, "", "{p}: error: unknown option -Z\n"},
    {"EmptyValueOfAnUnknownOption", "--no-such-option=", 2, "",
     "{p}: error: unknown option --no-such-option=\n"},
};

class SharedBehaviour : public testing::TestWithParam<std::tuple<const char *, SharedCase>> {};

TEST_P(SharedBehaviour, IsTheSameInEveryProgram) {
    const std::string program = std::get<0>(GetParam());
    const SharedCase &c = std::get<1>(GetParam());
    // Each run gets a fresh scratch folder, so one case leaves nothing for the next.
    TempDir dir;
    const ProgramRun run = RunProgram(dir, program, c.arguments);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    if (c.out != nullptr) {
        EXPECT_EQ(run.out, Replace(c.out, program));
    } else {
        // With no exact text, help output must start with the usage line and mention --version;
        // rfind at 0 tests for a prefix.
        EXPECT_EQ(run.out.rfind("usage: " + program + " ", 0), 0u) << run.out;
        EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
    }
    if (c.exit_code == 2) {
        // One line that names the problem, then the hint; never the whole help.
        const std::string hint = Hint(program);
        // Guards the substr below, which needs the text at least as long as the hint.
        ASSERT_GE(run.err.size(), hint.size()) << run.err;
        EXPECT_EQ(run.err.substr(run.err.size() - hint.size()), hint);
        const std::string line = run.err.substr(0, run.err.size() - hint.size());
        EXPECT_EQ(line.rfind(program + ": error: ", 0), 0u) << line;
        // The first newline is the last character, so the message is one line.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        // Every usage case here gives err, so the message is also compared exactly.
        if (c.err != nullptr) {
            EXPECT_EQ(line, Replace(c.err, program));
        }
    } else {
        // Outside usage errors standard error must match exactly, here always empty.
        EXPECT_EQ(run.err, Replace(c.err, program));
    }
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, SharedBehaviour,
                         testing::Combine(testing::ValuesIn(kPrograms), testing::ValuesIn(kShared)),
                         [](const testing::TestParamInfo<SharedBehaviour::ParamType> &param_info) {
                             std::string name = std::string(std::get<0>(param_info.param)) + "_" +
                                                std::get<1>(param_info.param).name;
                             // Test names may hold only letters, digits and underscores, so e.g.
                             // ovx-export with Help becomes ovx_export_Help.
                             for (char &ch : name)
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// "--name=value" means "--name value"; a flag takes yes/no, true/false and the like.
struct SpellingCase {
    const char *name;
    const char *program;
    const char *spaced;  // arguments with values as separate words
    const char *joined;  // the same with --name=value, which must do the same
    const char *result;  // the file both runs write, compared byte for byte; null: standard output
};

// Each pair of spellings must give the same result; a flag turned off with =no must match leaving
// it out.
const SpellingCase kSpellings[] = {
    {"ExportAxesAndScale", "ovx-export", "tri.obj -o a.ovx --axes x,z,-y --scale 2 --keep-sdf -q",
     "tri.obj --output=a.ovx --axes=x,z,-y --scale=2 --keep-sdf=yes --quiet=true", "a.sdf"},
    {"ExportFlagTurnedOff", "ovx-export", "star.obj -o a.ovx --keep-sdf",
     "star.obj -o a.ovx --keep-sdf --triangulate=no", nullptr},
    {"DibtoolSteps", "dibtool", "in.bmp out.bmp --depth 8 --method dither --colours 16 --resize 5x3",
     "in.bmp out.bmp --depth=8 --method=dither --colours=16 --resize=5x3", "out.bmp"},
    {"DibtoolStepTurnedOff", "dibtool", "in.bmp out.bmp --depth 24 --top-down",
     "in.bmp out.bmp --depth=24 --top-down --bottom-up=no", "out.bmp"},
    {"NumberCheckBounds", "check_number_format", "--threads 1 --first 3f800000 --last 3f800003",
     "--threads=1 --first=3f800000 --last=3f800003", nullptr},
};

class Spelling : public testing::TestWithParam<SpellingCase> {};

TEST_P(Spelling, JoinedValuesMeanWhatSpacedOnesDo) {
    const SpellingCase &c = GetParam();
    std::string results[2];
    const char *arguments[2] = {c.spaced, c.joined};
    for (int k = 0; k < 2; ++k) {
        // Both spellings run in their own folder holding the same freshly written inputs, so
        // neither run sees the other's output.
        TempDir dir;
        WriteFile(dir.File("tri.obj"), "v 1 2 3\nv 4 5 6\nv 7 8 10\nf 1 2 3\n");
        WriteFile(dir.File("star.obj"),
                  "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 2 0\nv -1 1 0\no Star\nf 1 2 3 4 5\n"
                  "o Tri\nf 1 2 3\n");
        std::filesystem::copy_file(std::string(OVX_SAMPLES_DIR) + "/bricks_24bit.bmp", dir.File("in.bmp"));
        const ProgramRun run = RunProgram(dir, c.program, arguments[k]);
        ASSERT_EQ(run.exit_code, 0) << arguments[k] << "\n" << run.err;
        // The compared text is the named output file, or standard output when none is named.
        results[k] = c.result != nullptr ? ReadFile(dir.File(c.result)) : run.out;
        // Only the time may differ between two runs.
        if (const std::size_t time = results[k].find("time       "); time != std::string::npos)
            results[k].erase(time);
        if (const std::size_t time = results[k].find(" in "); time != std::string::npos)
            results[k].erase(time);
    }
    // Two empty results would match trivially, so the first must hold something.
    EXPECT_FALSE(results[0].empty());
    EXPECT_EQ(results[0], results[1]);
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, Spelling, testing::ValuesIn(kSpellings),
                         [](const testing::TestParamInfo<SpellingCase> &param_info) {
                             return param_info.param.name;
                         });

// A flag given a value that is not a yes/no word exits with usage code 2 and an error naming the
// flag.
TEST(Spelling, AFlagWithAValueItCannotReadIsAUsageError) {
    TempDir dir;
    const ProgramRun run = RunProgram(dir, "ovx-export", "tri.obj --triangulate=maybe");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("--triangulate"), std::string::npos) << run.err;
}

}  // namespace
