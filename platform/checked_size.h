// Overflow-checked size arithmetic for every allocation sized from a header, a
// count or a file, in every layer.
//
// Bitmap headers, image files and scene files are input: a width, height or palette count
// taken from them can be anything, and a product that silently wraps yields a
// block far smaller than the loops that later walk it. Every such size is
// therefore formed through these helpers, which report the overflow instead of
// wrapping, and the caller refuses the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>

// Stores a * b in `*out` and returns true, or returns false (*out unchanged) when
// the product does not fit T.
template <typename T>
[[nodiscard]] constexpr bool CheckedMultiply(T a, T b, T *out) {
    static_assert(std::is_unsigned_v<T>, "sizes are unsigned");
    if (a != 0 && b > std::numeric_limits<T>::max() / a) return false;
    *out = a * b;
    return true;
}

// Stores a + b in `*out` and returns true, or returns false (*out unchanged) when
// the sum does not fit T.
template <typename T>
[[nodiscard]] constexpr bool CheckedAdd(T a, T b, T *out) {
    static_assert(std::is_unsigned_v<T>, "sizes are unsigned");
    if (b > std::numeric_limits<T>::max() - a) return false;
    *out = a + b;
    return true;
}

// Stores a * b + c in `*out` and returns true, or returns false (*out unchanged)
// when any step overflows.
template <typename T>
[[nodiscard]] constexpr bool CheckedMultiplyAdd(T a, T b, T c, T *out) {
    T product = 0;
    return CheckedMultiply(a, b, &product) && CheckedAdd(product, c, out);
}

// Stores a * b * c in `*out` and returns true, or returns false (*out unchanged)
// when any step overflows.
template <typename T>
[[nodiscard]] constexpr bool CheckedMultiply3(T a, T b, T c, T *out) {
    T product = 0;
    return CheckedMultiply(a, b, &product) && CheckedMultiply(product, c, out);
}

// count x per elements of `element_size` bytes each, or std::bad_alloc when that
// many bytes could never be allocated: for code that treats such a count as
// exhausted memory.
[[nodiscard]] inline std::size_t CheckedElementCount(std::size_t count, std::size_t per,
                                                     std::size_t element_size) {
    std::size_t elements = 0, bytes = 0;
    if (!CheckedMultiply(count, per, &elements) || !CheckedMultiply(elements, element_size, &bytes))
        throw std::bad_alloc();
    return elements;
}
