// Path helper shared by the plug-in entry, the texture pass and the scene writer.
#pragma once

#include <cstddef>

// Length of the working copy ChangeExtension takes of its input, terminator included.
constexpr std::size_t kChangeExtensionWorkSize = 260;

// Writes into `out` (kHostTextSize characters) the path `path` with the extension
// of its last component replaced by `ext` (".sdf", ".tga": leading dot included),
// or with `ext` appended when that component has none. Double-byte characters of
// the ANSI code page are walked whole, so a trail byte never counts as a separator.
// Returns 1, or 0 without writing `out` when `path` does not fit the working copy
// or the result would not fit `out`.
int ChangeExtension(char *out, const char *path, const char *ext);
