// Overflow-checked size arithmetic for every allocation sized from file data.
#pragma once

#include <cstddef>
#include <limits>

namespace ovx_converter {

// Counts and dimensions in an SDF or TGA file are attacker-sized: a product that
// wraps would allocate a small buffer and then write far past it. Every size
// formed from file data goes through here before anything is allocated.
// Stores a * b + c in *out and returns true, or returns false when it would not fit.
inline bool CheckedMultiplyAdd(std::size_t a, std::size_t b, std::size_t c, std::size_t *out) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    if (b != 0 && a > kMax / b) return false;
    const std::size_t product = a * b;
    if (product > kMax - c) return false;
    *out = product + c;
    return true;
}

}  // namespace ovx_converter
