/*
 * Checks how CharPrevA steps back over single-byte and double-byte text, switching the process
 * code page only for the double-byte cases, and how lstrcpyA and lstrlenA copy and measure a
 * string.
 */
#include "platform/ansi_text.h"

#include <gtest/gtest.h>

namespace {

#ifndef _WIN32
// Sets the code page for one test and puts back the one it found when destroyed, so later tests
// start from the page they expect.
class CodePageScope {
public:
    explicit CodePageScope(AnsiCodePage page) : saved_(GetAnsiCodePage()) { SetAnsiCodePage(page); }
    ~CodePageScope() { SetAnsiCodePage(saved_); }

private:
    AnsiCodePage saved_;
};

TEST(CharPrevA, SingleByteStepsOneByteAndStopsAtStart) {
    // Under the default single-byte page, 0x82 and 0x5C are two separate characters, so stepping
    // back from the end lands on the backslash.
    const char text[] = "ab\x82\x5c";
    EXPECT_EQ(CharPrevA(text, text + 4), text + 3);
    EXPECT_EQ(CharPrevA(text, text + 1), text);
    EXPECT_EQ(CharPrevA(text, text), text);
}

TEST(CharPrevA, DoubleByteStepsOverWholeCharacters) {
    const CodePageScope page(AnsiCodePage::kDoubleByte);
    // 'a', then 0x82 0x5C (one character whose trail byte is a backslash), then 'b'.
    const char text[] =
        "a\x82\x5c"
        "b";
    EXPECT_EQ(CharPrevA(text, text + 4), text + 3);
    // Seen as one character, 0x82 0x5C is stepped over whole, two bytes back to text + 1.
    EXPECT_EQ(CharPrevA(text, text + 3), text + 1);
    EXPECT_EQ(CharPrevA(text, text + 1), text);
    // Both lead-byte ranges count; 0xA0 does not.
    const char upper[] = "\xE0\x5c\xA0";
    EXPECT_EQ(CharPrevA(upper, upper + 2), upper);
    EXPECT_EQ(CharPrevA(upper, upper + 3), upper + 2);
}

TEST(CharPrevA, LeadByteBeforeTerminatorIsASingleCharacter) {
    const CodePageScope page(AnsiCodePage::kDoubleByte);
    const char text[] = "a\x82";
    // A lead byte with no trail byte after it is counted as a character of its own.
    EXPECT_EQ(CharPrevA(text, text + 2), text + 1);
}
#endif

TEST(AnsiStrings, LengthAndCopy) {
    char buffer[8];
    EXPECT_EQ(lstrcpyA(buffer, "abc"), buffer);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(lstrlenA(buffer), 3);
    EXPECT_EQ(lstrlenA(""), 0);
}

}  // namespace
