// Writes a DibImage as a BMP file: the 14-byte file header, then the image's
// header block and its pixel block as they are.
#pragma once

#include <string>

#include "image/dib_image.h"

// Writes `image` to `path` (created or truncated). The header block goes out as
// biSize bytes plus its palette, the pixel block as |biHeight| rows of the row
// stride. False, with `error` set, for an image whose header cannot be right,
// a file larger than 4 GiB, or a failed open, write or close.
bool WriteBmpFile(const std::string &path, const DibImage &image, std::string &error);
