// The number texts of the SDF file: %d integers and %f fixed-point values.
#pragma once

#include <cstddef>
#include <cstdint>

// Most characters FormatFixed writes: a sign, 309 integer digits, the point and
// six decimals. No terminator is written.
constexpr std::size_t kFixedMaxChars = 317;
// Most characters FormatInteger writes: a sign and nineteen digits.
constexpr std::size_t kIntegerMaxChars = 20;

// Writes `value` in fixed notation with exactly six decimals at `out` (room for
// kFixedMaxChars) and returns the end of the text. The value is first rounded
// to 17 significant decimal digits, then to six decimals, both times half up
// in magnitude, so 0.0078125 gives 0.007813 where printf gives 0.007812. Zero
// of either sign is written 0.000000; a negative value that rounds to zero
// keeps its sign (-0.000000). Infinities and NaNs are written inf, -inf, nan
// and -nan. Exact for every double; fast for values below 2^64.
char *FormatFixed(double value, char *out);

// Writes `value` as a signed decimal integer without padding at `out` (room for
// kIntegerMaxChars) and returns the end of the text.
char *FormatInteger(std::int64_t value, char *out);
