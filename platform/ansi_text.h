// 8-bit text in the system's ANSI code page.
//   lstrlenA(s)            -> bytes before the terminator (0 for null).
//   lstrcpyA(dst, src)     -> dst, after copying src with its terminator.
//   CharPrevA(start, at)   -> the start of the character before `at`, honouring
//                             double-byte characters; `start` when `at` is at or before it.
#pragma once

#include "platform/win_types.h"

#ifndef _WIN32
int lstrlenA(const char *text);
char *lstrcpyA(char *destination, const char *source);
char *CharPrevA(const char *start, const char *current);

// The code page that CharPrevA follows. Single-byte by default; tests switch to
// a double-byte page (lead bytes 0x81-0x9F and 0xE0-0xFC) to exercise trail bytes
// that look like path separators.
enum class AnsiCodePage { kSingleByte, kDoubleByte };
void SetAnsiCodePage(AnsiCodePage page);
AnsiCodePage GetAnsiCodePage();
#endif
