/*
 * ANSI string helpers for platforms other than Windows, with one process-wide code page setting
 * that decides whether any byte starts a two-byte character. CharPrevA relies on IsLeadByte, which
 * reads that setting, and null arguments give 0 or null instead of reaching the C library.
 */
#include "platform/ansi_text.h"

#include <atomic>
#include <cstring>

namespace {

// Single-byte by default, so no byte is a lead byte until SetAnsiCodePage chooses the double-byte
// page.
std::atomic<AnsiCodePage> g_code_page{AnsiCodePage::kSingleByte};

bool IsLeadByte(unsigned char byte) {
    if (g_code_page.load(std::memory_order_relaxed) != AnsiCodePage::kDoubleByte) return false;
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace

void SetAnsiCodePage(AnsiCodePage page) {
    g_code_page.store(page, std::memory_order_relaxed);
}
AnsiCodePage GetAnsiCodePage() {
    return g_code_page.load(std::memory_order_relaxed);
}

int lstrlenA(const char *text) {
    return text == nullptr ? 0 : static_cast<int>(std::strlen(text));
}

char *lstrcpyA(char *destination, const char *source) {
    if (destination == nullptr || source == nullptr) return nullptr;
    return std::strcpy(destination, source);
}

// Character boundaries are only knowable from the start of the string, so walk
// forward from `start` and return the last boundary before `current`.
char *CharPrevA(const char *start, const char *current) {
    // A `current` at or before `start` has no earlier character, so the answer is `start` itself.
    if (start == nullptr || current == nullptr || current <= start) return const_cast<char *>(start);
    const char *at = start;
    for (;;) {
        const unsigned char byte = static_cast<unsigned char>(*at);
        // A lead byte right before the terminator counts as one byte, so the walk never steps past
        // the end. For "A\x82\xA0B" in double-byte mode with `current` at 'B': the step from 'A'
        // reaches offset 1, and the step from the lead byte reaches offset 3, which is not before
        // `current`, so offset 1 is returned.
        const char *next = at + ((IsLeadByte(byte) && at[1] != '\0') ? 2 : 1);
        if (next >= current) return const_cast<char *>(at);
        at = next;
    }
}
