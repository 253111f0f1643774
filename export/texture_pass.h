// The texture pass: every material texture written as a 256 x 256, 24-bit TGA.
#pragma once

#include <string>
#include <vector>

#include "hostapi/host_types.h"
#include "image/dib_image.h"

// Converts the texture of every material of `doc` and writes it at the texture's
// name with ".tga" in place of its extension. False when a TGA write failed, a
// TGA path would not fit, or memory ran out; the TGA files already written stay.
// `written`, when given, receives the path of each TGA file written, as the
// scene names it, so that the converter embeds these and no older file.
bool ConvertTextures(MQDocument doc, std::vector<std::string> *written = nullptr);

// The steps every texture takes once its blocks are adopted: rows made
// top-down, 24 bits, 256 x 256, red and blue exchanged, written as TGA at
// `tga_path`. A conversion step that fails leaves the image as it was; only the
// write's result is returned.
bool ConvertAndWriteTexture(DibImage &image, const char *tga_path);
