#include "mesh/normal_transform.h"

#include <cmath>

namespace {

double Determinant(const float *m) {
    // Columns a, b, c: det = a . (b x c).
    const double a[3] = {m[0], m[1], m[2]}, b[3] = {m[3], m[4], m[5]}, c[3] = {m[6], m[7], m[8]};
    return a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]);
}

bool IsPositiveScaling(const float *m) {
    return m[0] > 0.0f && m[0] == m[4] && m[0] == m[8] && m[1] == 0.0f && m[2] == 0.0f && m[3] == 0.0f &&
           m[5] == 0.0f && m[6] == 0.0f && m[7] == 0.0f;
}

}  // namespace

bool MirrorsSpace(const float *linear) {
    return Determinant(linear) < 0.0;
}

void TransformNormals(float *normals, std::size_t count, const float *linear) {
    if (IsPositiveScaling(linear)) return;
    const double determinant = Determinant(linear);
    if (determinant == 0.0 || !std::isfinite(determinant)) return;

    // The inverse transpose up to a positive factor, 1 / |determinant|: its
    // columns are b x c, c x a and a x b for the map's columns a, b, c, taken
    // with the determinant's sign.
    const float *a = linear, *b = linear + 3, *c = linear + 6;
    auto cross = [](const float *u, const float *v, double *out) {
        out[0] = static_cast<double>(u[1]) * v[2] - static_cast<double>(u[2]) * v[1];
        out[1] = static_cast<double>(u[2]) * v[0] - static_cast<double>(u[0]) * v[2];
        out[2] = static_cast<double>(u[0]) * v[1] - static_cast<double>(u[1]) * v[0];
    };
    double columns[3][3];
    cross(b, c, columns[0]);
    cross(c, a, columns[1]);
    cross(a, b, columns[2]);
    const double sign = determinant > 0.0 ? 1.0 : -1.0;

    for (std::size_t k = 0; k < count; ++k) {
        float *n = normals + 3 * k;
        double turned[3];
        for (int j = 0; j < 3; ++j)
            turned[j] = sign * (columns[0][j] * n[0] + columns[1][j] * n[1] + columns[2][j] * n[2]);
        const double length =
            std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]);
        if (!(length > 0.0) || !std::isfinite(length)) {
            n[0] = n[1] = n[2] = 0.0f;
            continue;
        }
        for (int j = 0; j < 3; ++j) n[j] = static_cast<float>(turned[j] / length);
    }
}
