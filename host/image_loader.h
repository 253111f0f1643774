// Image files to the two blocks the host hands to plug-ins.
#pragma once

#include "host/standin_api.h"

namespace standin {

// Reads the image file at `path` into a header block and a pixel block, both
// allocated as fixed local memory (LocalAlloc(LMEM_FIXED)); the caller owns
// them. The pixel rows keep the file's depth. False, with nothing allocated,
// when the file cannot be read or is not an image this host understands.
STANDIN_API bool LoadImageFile(const char *path, void **header, void **pixels);

}  // namespace standin
