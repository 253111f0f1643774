// Image files to the two blocks the host hands to plug-ins, under the limits
// and the truncation choice the host's user set.
#pragma once

#include <string>

#include "host/standin_api.h"
#include "image/image_limits.h"

namespace standin {

// The limits (largest image, in pixels and decoded bytes) and the truncation
// choice every later load uses; until called, ImageReadOptions' defaults
// (16384 x 16384 pixels, 1 GiB, truncated files refused). Set it before loading
// starts: it is not guarded against loads running on other threads.
STANDIN_API void SetImageLoadOptions(const ImageReadOptions &options);
STANDIN_API ImageReadOptions GetImageLoadOptions();

// Reads the image file at `path` (BMP, PNG, JPEG or TGA, told by content) into
// a header block and a pixel block, both allocated as fixed local memory
// (LocalAlloc(LMEM_FIXED)); the caller owns them. The pixel rows keep the
// file's depth. False, with nothing allocated, when the file cannot be read,
// is not a regular file, is not an image this host understands, is larger
// than the limits or is truncated (unless truncated files are accepted). When
// `problem` is given it receives why ("is a folder, not a regular file",
// "announces 32768 x 16383 pixels, more than the limit of ..."), or for a
// truncated file read as far as it goes, what was missing; else it is emptied.
STANDIN_API bool LoadImageFile(const char *path, void **header, void **pixels,
                               std::string *problem = nullptr);

}  // namespace standin
