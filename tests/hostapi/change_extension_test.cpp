/*
 * Tests ChangeExtension, which writes a path with its last extension replaced, or the new one
 * appended, into a host-sized buffer, returning 1 when written and 0 when refused. The cases show
 * that a dot in a folder name is not an extension, that either slash ends a folder, and that a
 * bare trailing dot is replaced. Under a double-byte code page a trail byte is not taken as a
 * separator, and a result or input too long for the buffer leaves the output untouched.
 */
#include "hostapi/change_extension.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_types.h"
#include "platform/ansi_text.h"

namespace {

struct ExtensionCase {
    const char *path;
    const char *ext;
    const char *expected;

    // Lets failure messages show a case's path and extension.
    friend void PrintTo(const ExtensionCase &c, std::ostream *out) {
        *out << '"' << c.path << "\" + " << c.ext;
    }
};

class ChangeExtensionCases : public testing::TestWithParam<ExtensionCase> {};

TEST_P(ChangeExtensionCases, ReplacesOrAppends) {
    const ExtensionCase &c = GetParam();
    char out[kHostTextSize] = {};
    // 1 means the result was written.
    ASSERT_EQ(ChangeExtension(out, c.path, c.ext), 1);
    EXPECT_STREQ(out, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ChangeExtensionCases,
    testing::Values(ExtensionCase{"C:\\out\\scene.ovx", ".sdf", "C:\\out\\scene.sdf"},
                    ExtensionCase{"C:\\out.dir\\scene", ".sdf", "C:\\out.dir\\scene.sdf"},
                    ExtensionCase{"wood.bmp", ".tga", "wood.tga"},
                    ExtensionCase{"C:\\maps\\wood.bmp", ".tga", "C:\\maps\\wood.tga"},
                    ExtensionCase{"archive.tar.bmp", ".tga", "archive.tar.tga"},
                    ExtensionCase{"C:\\maps.old\\wood", ".tga", "C:\\maps.old\\wood.tga"},
                    ExtensionCase{"maps.old/wood", ".tga", "maps.old/wood.tga"},
                    ExtensionCase{"wood", ".tga", "wood.tga"}, ExtensionCase{"wood.", ".tga", "wood.tga"},
                    ExtensionCase{".bmp", ".tga", ".tga"}, ExtensionCase{"", ".tga", ".tga"}));

#ifndef _WIN32
TEST(ChangeExtension, DoubleByteTrailByteIsNotASeparator) {
    // The code page decides how ChangeExtension scans bytes; the test restores single-byte
    // afterwards.
    SetAnsiCodePage(AnsiCodePage::kDoubleByte);
    char out[kHostTextSize] = {};
    // 'a', '.', then one double-byte character whose trail byte is 0x5C.
    EXPECT_EQ(ChangeExtension(out, "a.\x82\x5c", ".tga"), 1);
    SetAnsiCodePage(AnsiCodePage::kSingleByte);
    EXPECT_STREQ(out, "a.tga");

    // Under the single-byte page the same bytes end in a backslash: no extension.
    EXPECT_EQ(ChangeExtension(out, "a.\x82\x5c", ".tga"), 1);
    EXPECT_STREQ(out, "a.\x82\x5c.tga");
}
#endif

TEST(ChangeExtension, ResultsThatDoNotFitAreRefusedWithoutWriting) {
    char out[kHostTextSize];
    std::memset(out, '#', sizeof out);
    const std::string fits(251, 'a');  // + ".sdf" = 255 characters and the terminator
    EXPECT_EQ(ChangeExtension(out, fits.c_str(), ".sdf"), 1);
    EXPECT_EQ(std::string(out), fits + ".sdf");

    std::memset(out, '#', sizeof out);
    const std::string one_more(252, 'a');
    // 252 + 4 = 256 characters leaves no room for the terminator, so nothing is written.
    EXPECT_EQ(ChangeExtension(out, one_more.c_str(), ".sdf"), 0);
    EXPECT_EQ(out[0], '#');

    // Too long for the working copy, even though the result would be short.
    const std::string huge = "a." + std::string(300, 'b');
    // 302 characters of input are refused even though the result would be short.
    EXPECT_EQ(ChangeExtension(out, huge.c_str(), ".tga"), 0);
    EXPECT_EQ(out[0], '#');
}

}  // namespace
