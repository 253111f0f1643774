// The per-axis sampling table of the resampler: which two source samples form
// each target sample, and with what weights.
#pragma once

#include <cstdint>

// One target column (or row): source samples `index` and `index` + 1, weighted
// weight0 and weight1 in 256ths (weight0 + weight1 == 256).
struct SampleTap {
    std::int32_t index;
    std::uint16_t weight0;
    std::uint16_t weight1;
};

// Fills `taps` (`target` entries, target >= 1) for resampling `source` samples
// (source >= 1) to `target`, corner-aligned: the position advances by
// (source - 1) / (target - 1) per entry, by repeated addition, and the weight of
// the second sample is the smoothstep 3f^2 - 2f^3 of the fraction f in 256ths,
// truncated. The last entry is always (source - 2, 0, 256), so it lands on the
// last source sample; for a one-sample source it names sample -1 with weight 0,
// which readers must not dereference.
void BuildSampleTaps(std::uint32_t source, std::uint32_t target, SampleTap *taps);
