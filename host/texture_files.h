// Where the stand-in host finds texture files and how it loads them.
#pragma once

#include <string>

#include "host/document.h"

namespace standin {

// The path at which the texture `name` is found: as given, else beside the
// document's file (the name as given, then its last component). Empty when
// there is no such file.
std::string FindTextureFile(const Document &doc, const std::string &name);

// Loads the image at `path` into a header block (BITMAPINFOHEADER and palette)
// and a pixel block, both fixed local memory that the receiver frees with
// LocalFree, at the file's own depth. False, with nothing allocated, when the
// file is missing, malformed or of a kind the host does not read.
bool LoadImageBlocks(const char *path, void **header, void **pixels);

}  // namespace standin
