// How much an image file may ask for, and whether a file that ends early may be
// read as far as it goes: the settings every image reader takes.
#pragma once

#include <cstdint>
#include <string>

// The longest side any reader takes: the TGA header's 16-bit fields and the
// modeller's own textures stay far below it, whatever the limits below say.
constexpr std::uint32_t kLongestImageSide = 32768;
constexpr std::uint64_t kDefaultMostImagePixels = std::uint64_t{16384} * 16384;
constexpr std::uint64_t kDefaultMostImageBytes = std::uint64_t{1} << 30;

struct ImageReadOptions {
    // The most pixels (width x height) an image may announce.
    std::uint64_t most_pixels = kDefaultMostImagePixels;
    // The most bytes its decoded rows, with any whole-picture buffer the
    // decoder needs besides them, may take.
    std::uint64_t most_bytes = kDefaultMostImageBytes;
    // False: a file whose data ends before its picture does is refused. True:
    // it is read as far as it goes and the rest of the picture is zero.
    bool accept_truncated = false;
};

// True when an image announcing `width` x `height` pixels at `bits` per pixel,
// stored as bitmap rows (each padded to 4 bytes), plus `working_bytes` that the
// decoder needs for the whole picture besides them, is within `options` and
// kLongestImageSide. False otherwise, with `*error` naming the announced size
// and the limit it passes ("announces 32768 x 16383 pixels, more than the
// limit of 268435456 pixels"). Called before anything is allocated for the
// picture.
bool CheckAnnouncedImageSize(std::uint64_t width, std::uint64_t height, std::uint32_t bits,
                             std::uint64_t working_bytes, const ImageReadOptions &options,
                             std::string *error);

// The problem text for a file that ends `have` bytes into the `need` its header
// announces ("truncated: it holds 12 of the 48 bytes of pixels its header
// announces").
std::string TruncatedProblem(std::uint64_t have, std::uint64_t need, const char *what);
