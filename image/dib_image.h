// DibImage: a device-independent bitmap held as a header block (info header and
// palette) and a pixel block (the rows), each freed by the rule of its own
// MemoryKind. Every operation of the image library works on one.
//
// Layout read and written by every operation:
// - header block: BitmapInfoHeader, then the palette (RgbQuad entries) at
//   block start + biSize; PaletteCount() entries.
// - pixel block: |biHeight| rows of RowStride() bytes, row 0 first in memory;
//   bottom-up when biHeight > 0, top-down when it is negative. Within a row,
//   pixels run left to right: 1 bit (MSB first) / 4 bits (high nibble first) /
//   8 bits are palette indices; 16 bits a little-endian 5-5-5 word (red in bits
//   10-14); 24 bits blue, green, red; 32 bits blue, green, red, alpha.
//
// Header data is input: every operation that reads pixels first checks the
// header with HasReadableLayout() and returns false, image unchanged, when it
// cannot be right. A palette index at or beyond PaletteCount() reads as black.
#pragma once

#include <cstdint>
#include <memory>

#include "image/bitmap_header.h"
#include "image/memory_block.h"

class DibImage {
public:
    // An empty image: no blocks, both kinds MemoryKind::None.
    DibImage() = default;
    DibImage(const DibImage &) = delete;
    DibImage &operator=(const DibImage &) = delete;
    // Release(); the one virtual operation, so that a Clone is destroyed whole.
    virtual ~DibImage();

    // --- blocks (dib_image.cpp) ------------------------------------------------

    // Frees the header block, then the pixel block.
    void Release();
    // Frees the header block by its kind; its pointer becomes null and its kind None.
    void ReleaseHeader();
    // Frees the pixel block by its kind; its pointer becomes null and its kind None.
    void ReleasePixels();

    // Takes ownership of `header_block` and `pixel_block`, to be freed by their
    // kinds, after releasing the blocks held so far. Their contents are not
    // examined. False, image unchanged and nothing adopted, when either is null.
    bool Attach(void *header_block, MemoryKind header_kind, void *pixel_block, MemoryKind pixel_kind);

    // Releases the current blocks, then makes a new GlobalFixed header block
    // (default palette: black/white for 1 bit, grey ramp for 8 bits, 16
    // unwritten entries for 4 bits) and an unwritten GlobalFixed pixel block for
    // `width` x `height` (negative = top-down) at `bits` per pixel. False for an
    // unsupported depth, a zero width or height, sizes beyond 32 bits, or
    // exhausted memory; the image is then empty.
    bool Create(std::int32_t width, std::int32_t height, std::uint32_t bits);

    // A copy with both blocks GlobalFixed: 40 header bytes plus the palette, and
    // biSizeImage (or |biHeight| x stride) pixel bytes. An empty image gives an
    // empty copy. Null when memory runs out or the header cannot be right.
    std::unique_ptr<DibImage> Clone() const;

    // Bytes per stored row, ((biBitCount x biWidth + 31) / 32) x 4, unsigned
    // 32-bit arithmetic. Needs a header.
    std::uint32_t RowStride() const;

    // Reorders the stored rows so that the image is top-down (true) or bottom-up
    // (false) and negates biHeight; the picture does not change. Nothing happens
    // without a pixel block, when the image is already in that order, or when
    // its header cannot be right or the scratch row cannot be had.
    void SetRowOrder(bool top_down);

    // Exchanges the first and third byte of each 3-byte pixel of every row
    // (blue, green, red <-> red, green, blue), padding untouched. Meant for 24-bit
    // images; other depths are left unchanged. Always true.
    bool SwapRedBlue();

    // Writes the even grey ramp for the depth (2, 16 or 256 entries) into the
    // palette; nothing for depths above 8. The palette must hold the full count.
    void FillGreyPalette();

    // A new GlobalFixed header block per InitInfoHeader plus 4 x biClrUsed
    // palette bytes holding the default palette, or null.
    static BitmapInfoHeader *NewHeaderBlock(std::int32_t width, std::int32_t height, std::uint32_t bits);
    // A new GlobalFixed pixel block of |biHeight| x stride bytes (unwritten), or
    // null when that size is 0, does not fit 32 bits, or memory runs out.
    static std::uint8_t *NewPixelBlock(const BitmapInfoHeader &info);

    // --- reading checks (dib_image.cpp) -----------------------------------------

    // True when the image holds both blocks and its header describes rows that
    // can be read: biSize at least 40, depth 1/4/8/16/24/32, width >= 0, a
    // height other than INT32_MIN, no run-length biCompression, biClrUsed within
    // the depth's entries, and stride x |height| within 32 bits.
    bool HasReadableLayout() const;
    // Palette entries the header block holds: biClrUsed, or 2^biBitCount when it
    // is 0, for depths up to 8; 0 above. Needs a header.
    std::uint32_t PaletteCount() const;
    // The palette, at header block + biSize. Needs a header.
    const RgbQuad *Palette() const;
    // Copies the palette into a 256-entry table; entries beyond PaletteCount()
    // are black (0, 0, 0, 0), so that any index byte can be looked up safely.
    void ExpandPalette(RgbQuad (&table)[256]) const;

    // --- depth conversion (convert_depth.cpp, convert_to_24.cpp) ---------------

    // Converts to `bits` (1, 4, 8, 16, 24, 32) per pixel, handing `mode` to the
    // per-depth conversion. False, image unchanged, without a pixel block or for
    // another target.
    bool ConvertDepth(std::uint32_t bits, std::uint32_t mode);
    // Packed blue, green, red triples, width x |height| x 3 bytes, rows in stored
    // order without padding; null for a header that cannot be right or exhausted memory.
    GlobalBuffer UnpackTo24() const;
    // Rebuilds the image at 24 bits from UnpackTo24 (mode ignored), keeping width,
    // height and row order. False, image unchanged, when the source cannot be
    // unpacked, has no pixels, or memory runs out.
    bool ConvertTo24(std::uint32_t mode);

    // --- depth conversion to the other targets (median cut and low depths) -----

    // Grey values (73 R + 146 G + 37 B) >> 8, width x |height| bytes, or null.
    GlobalBuffer UnpackToGrey8() const;
    // Blue, green, red, alpha, width x |height| x 4 bytes (the layout of a 32-bit
    // pixel block), or null.
    GlobalBuffer UnpackTo32() const;
    bool ConvertTo1(std::uint32_t mode);
    bool ConvertTo4(std::uint32_t mode);
    bool ConvertTo8(std::uint32_t mode);
    bool ConvertTo16(std::uint32_t mode);
    bool ConvertTo32(std::uint32_t mode);
    // Median cut to at most 16 / 256 colours; the count comes from bits 16-23 of mode.
    bool QuantizeTo4(std::uint32_t mode);
    bool QuantizeTo8(std::uint32_t mode);

    // --- resampling (resample.cpp) ----------------------------------------------

    // Resamples in place to `width` x `height` (both at least 1), keeping the row
    // order: 1/4/8/16-bit pixels take the nearer of two source samples, 24/32-bit
    // pixels blend 2 x 2 with smoothstep weights. The header is rewritten in
    // place (palette untouched) and the pixel block replaced by a GlobalFixed one.
    // False, image unchanged, when the target or the header cannot be right or
    // memory runs out.
    bool Resample(int width, int height);

    // --- the image's blocks; the image owns both ------------------------------
    BitmapInfoHeader *header = nullptr;  // null when the image holds no header
    std::uint8_t *pixels = nullptr;      // null when the image holds no pixels
    MemoryKind headerKind = MemoryKind::None;
    MemoryKind pixelKind = MemoryKind::None;
};
