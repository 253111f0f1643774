// Turning normals with the points they belong to, when a linear map (an axis
// conversion, a scale, a mirror) moves the points.
#pragma once

#include <cstddef>

// `linear` is 9 floats, column by column: column i (floats 3i to 3i + 2) is
// where the map takes the unit vector along axis i.

// True when the map turns space inside out (its determinant is negative): a
// triangle's points then run the other way round seen from its front.
bool MirrorsSpace(const float *linear);

// Turns each of `count` normals (3 floats each, in place) by the inverse
// transpose of `linear` and normalises it, so that it stays perpendicular to
// the moved surface and on the same side of it; a zero normal stays zero. A map
// that is a positive multiple of the identity leaves the normals as they are,
// bit for bit, and so does a map that flattens space (determinant 0), which
// leaves no direction to turn them to.
void TransformNormals(float *normals, std::size_t count, const float *linear);
