#include "converter/sdf_tokenizer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "converter/sdf_block_reader.h"
#include "tests/support/temp_dir.h"

namespace {

using ovx_converter::SdfBlockReader;
using ovx_converter::SdfTokenizer;
using testing_support::TempDir;
using testing_support::WriteFile;

// "%f" text of the whole number of millionths `millionths`.
std::string FixedText(std::int64_t millionths, bool negative) {
    char text[40];
    std::snprintf(text, sizeof text, "%s%lld.%06lld", negative ? "-" : "",
                  static_cast<long long>(millionths / 1000000), static_cast<long long>(millionths % 1000000));
    return text;
}

// The numbers the writer prints must read as the float from_chars gives, bit
// for bit, including those next to the midpoint between two floats, where
// rounding through a double could land on the other side.
TEST(SdfTokenizerTest, FixedDecimalsReadAsFromChars) {
    std::vector<std::string> texts = {
        "0.000000",      "-0.000000",     "0.000001",       "16.777216",        "16777217.000000",
        "262144.015625", "262144.046875", "-524288.031250", "999999999.999999", "1234567890.000000",
        "1.5",           "1e5",           "0.0000001",      "007.250000"};
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        // A float, the midpoint above it, and the millionths on either side.
        const float f = std::ldexp(static_cast<float>(random() % (1u << 24)) / (1 << 24),
                                   static_cast<int>(random() % 48) - 18);
        if (f < 1e-6f || f > 9e8f) continue;
        const double midpoint = (double{f} + double{std::nextafter(f, 1e30f)}) / 2;
        const auto below = static_cast<std::int64_t>(std::floor(midpoint * 1e6));
        for (std::int64_t n = below - 1; n <= below + 2; ++n)
            texts.push_back(FixedText(n, (random() & 1) != 0));
        texts.push_back(FixedText(static_cast<std::int64_t>(random() % 1000000000000000u), false));
    }
    std::string file_text;
    for (const std::string &text : texts) file_text += text + " \r\n";
    TempDir dir;
    WriteFile(dir.File("numbers.sdf"), file_text);
    SdfBlockReader reader;
    ASSERT_TRUE(reader.Open(dir.File("numbers.sdf").c_str()));
    SdfTokenizer tokenizer(reader);
    for (const std::string &text : texts) {
        float expected = 0, read = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_TRUE(tokenizer.NextFloat(&read)) << text;
        ASSERT_EQ(std::memcmp(&read, &expected, sizeof read), 0)
            << text << ": " << read << " vs " << expected;
    }
}

TEST(SdfTokenizerTest, WholeNumbersReadAsFromCharsAndRefuseTheRest) {
    const std::vector<std::string> good = {
        "0", "-0", "7", "-12", "000123", "999999999999999999", "9223372036854775807", "-9223372036854775808"};
    std::string file_text;
    for (const std::string &text : good) file_text += text + " ";
    file_text += "9223372036854775808\n";
    TempDir dir;
    WriteFile(dir.File("whole.sdf"), file_text);
    SdfBlockReader reader;
    ASSERT_TRUE(reader.Open(dir.File("whole.sdf").c_str()));
    SdfTokenizer tokenizer(reader);
    for (const std::string &text : good) {
        std::int64_t expected = 1, read = 2;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        ASSERT_TRUE(tokenizer.NextInteger(&read)) << text;
        EXPECT_EQ(read, expected) << text;
    }
    std::int64_t read = 0;
    EXPECT_FALSE(tokenizer.NextInteger(&read));
    EXPECT_EQ(tokenizer.problem(), "expected a whole number, found \"9223372036854775808\"");
}

// Comments end on their own line at the first "*/"; a '*' or '/' inside one
// is text. Each case is read by the fast entry readers and by the token reader.
struct CommentCase {
    const char *name;
    const char *text;
    bool index_entry;  // ReadIndexEntry takes "1 2 3" and the comment
    bool point_entry;  // ReadPointEntry takes the Point2 entry
    bool tokens;       // Next reads every token to the end
};

class SdfTokenizerCommentTest : public testing::TestWithParam<CommentCase> {};

TEST_P(SdfTokenizerCommentTest, CommentsEndOnTheirLineAtTheFirstClose) {
    const CommentCase &c = GetParam();
    TempDir dir;
    for (const bool point : {false, true}) {
        // The entry readers work within a block the token reader has loaded.
        const std::string head = point ? "Array Point2 { 1.000000 2.000000 } " : "Array 1 2 3 ";
        WriteFile(dir.File("c.sdf"), head + c.text);
        SdfBlockReader reader;
        ASSERT_TRUE(reader.Open(dir.File("c.sdf").c_str()));
        SdfTokenizer tokenizer(reader);
        ovx_converter::SdfToken token;
        ASSERT_TRUE(tokenizer.Next(&token));
        if (point) {
            float values[2] = {};
            // The point entry ends at its brace; the comment follows as space.
            ASSERT_TRUE(tokenizer.ReadPointEntry("Point2", values, 2));
            EXPECT_EQ(values[1], 2.0f);
        } else {
            std::uint32_t values[3] = {};
            EXPECT_EQ(tokenizer.ReadIndexEntry(values, 3), c.index_entry);
            if (!c.index_entry) continue;
            EXPECT_EQ(values[2], 3u);
        }
        bool ok = true;
        do {
            ok = tokenizer.Next(&token);
        } while (ok && token.kind != ovx_converter::SdfTokenKind::kEnd);
        EXPECT_EQ(ok, c.tokens) << (point ? "after the point entry" : "after the index entry");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SdfTokenizerCommentTest,
    testing::Values(CommentCase{"Plain", "/* Face Positions 12 */ \r\nnext", true, true, true},
                    CommentCase{"StarsAndSlashesInside", "/* a * b / c ** d */\nnext", true, true, true},
                    CommentCase{"ClosedRightAway", "/**/next", true, true, true},
                    CommentCase{"AtTheEndOfTheFile", "/* last */", true, true, true},
                    CommentCase{"OpenAtTheEndOfTheFile", "/* last *", false, true, false},
                    CommentCase{"ClosedOnTheNextLine", "/* one \n two */ next", false, true, false},
                    CommentCase{"StarBeforeTheLineEndOnly", "/* one *\n/ two */", false, true, false}),
    [](const testing::TestParamInfo<CommentCase> &shape) { return shape.param.name; });

}  // namespace
