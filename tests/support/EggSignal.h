#pragma once
// Electroglottograms made to order, for the tests and benchmarks of the EGG
// analysis and its drawing.

#include <cmath>
#include <cstddef>
#include <vector>

namespace vocomet::test {

// One cycle of an electroglottogram at `phase` (0 .. 1): a quick rise at
// contact, a slow fall while the folds part, a flat open phase.
inline float EggCycle(double phase) {
    if (phase < 0.08)
        return static_cast<float>(-0.8 + 1.6 * phase / 0.08);
    if (phase < 0.5)
        return static_cast<float>(0.8 - 1.6 * (phase - 0.08) / 0.42);
    return -0.8f;
}

// n samples at `rate` Hz of an electroglottogram whose f0 glides between
// `low` and `high` Hz and back every 1.3 s.
inline std::vector<float> GlidingEgg(std::size_t n, double low, double high, double rate) {
    std::vector<float> v(n);
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = EggCycle(phase);
        const double t = static_cast<double>(i) / rate;
        const double f0 = (low + high) / 2 + (high - low) / 2 * std::sin(2.0 * M_PI * t / 1.3);
        phase = std::fmod(phase + f0 / rate, 1.0);
    }
    return v;
}

}  // namespace vocomet::test
