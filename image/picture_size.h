// Steps shared by the low-depth conversions: the check before an image is
// touched, and the hand-over of a finished picture.
#pragma once

#include <cstdint>

#include "image/dib_image.h"

// The width, signed height and row count of an image whose pixels can be read
// and converted. False for a header that cannot be right and for a width or
// height of 0: such an image has no pixel to start from, and rebuilding it
// would only empty it.
inline bool PictureSize(const DibImage &image, std::int32_t *width, std::int32_t *height,
                        std::uint32_t *rows) {
    if (image.pixels == nullptr || !image.HasReadableLayout()) return false;
    *width = image.header->biWidth;
    *height = image.header->biHeight;
    return *width != 0 && AbsoluteHeight(*height, rows) && *rows != 0;
}

// The palette of an image's header block, for writing.
inline RgbQuad *WritablePalette(DibImage &image) {
    return reinterpret_cast<RgbQuad *>(reinterpret_cast<std::uint8_t *>(image.header) + image.header->biSize);
}

// Moves the blocks of `from` (a finished picture) into `to`, which releases the
// blocks it held; `from` is left empty. Lets a conversion read the old pixels
// while it writes the new ones, and leave the image as it was until then.
inline void MoveBlocks(DibImage &from, DibImage &to) {
    to.Attach(from.header, from.headerKind, from.pixels, from.pixelKind);
    from.header = nullptr;
    from.pixels = nullptr;
    from.headerKind = MemoryKind::None;
    from.pixelKind = MemoryKind::None;
}
