// Conversion to 32 bits: the unpack buffer already has the layout of a 32-bit
// pixel block, so the image adopts it instead of copying it.
#include <cstdint>

#include "image/dib_image.h"
#include "image/picture_size.h"

bool DibImage::ConvertTo32(std::uint32_t /*mode*/) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t rows = 0;
    if (!PictureSize(*this, &width, &height, &rows)) return false;
    GlobalBuffer colours = UnpackTo32();
    if (!colours) return false;
    BitmapInfoHeader *new_header = NewHeaderBlock(width, height, 32);
    if (new_header == nullptr) return false;
    // Attach only refuses a null block, and neither is null here.
    Attach(new_header, MemoryKind::GlobalFixed, colours.release(), MemoryKind::GlobalFixed);
    return true;
}
