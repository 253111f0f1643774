// Small vector arithmetic for checking the facing of converted triangles.
#pragma once

#include <cstddef>
#include <vector>

namespace testing_support {

struct Vec {
    double x, y, z;
};
inline Vec Sub(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// Entry i of a flat x, y, z list.
inline Vec At(const std::vector<double> &values, std::size_t i) {
    return {values[3 * i], values[3 * i + 1], values[3 * i + 2]};
}

}  // namespace testing_support
