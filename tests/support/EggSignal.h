#pragma once
// Electroglottograms made to order, and recordings of them analysed, for
// the tests and benchmarks of the EGG analysis and its drawing.

#include <cmath>
#include <cstddef>
#include <vector>

#include "core/COrielDoc.h"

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

// A tone and the electroglottogram of a voice gliding between 110 and
// 130 Hz, `seconds` long at `rate` Hz, in the document's two channels
// (strips stripHeight pixels high, shown whole), with the EGG analysis, its
// velocity pane and marks as the EGG command leaves them.
inline void MakeEggRecording(COrielDoc& doc, double seconds, double rate, int stripHeight) {
    const std::size_t n = static_cast<std::size_t>(seconds * rate);
    doc.SetChannelCount(2);
    for (int c = 0; c < 2; ++c) {
        CChannels& ch = doc.Channel(c);
        ch.name = c == 0 ? "Audio" : "EGG";
        ch.rate = rate;
        ch.sampleCount = static_cast<double>(n);
        ch.duration = seconds * 1000.0;
        ch.shownEnd = ch.shownLength = ch.prevWindowEnd = ch.sampleCount;
        ch.stripHeight = stripHeight;
        ch.timeReference = c == 0 ? 1 : 0;
        ch.samples = platform::FloatBlock::Allocate(n);
    }
    const std::vector<float> egg = GlidingEgg(n, 110.0, 130.0, rate);
    for (std::size_t i = 0; i < n; ++i) {
        doc.Channel(0).samples[i] = static_cast<float>(0.5 * std::sin(i * 2.0 * M_PI * 140.0 / rate));
        doc.Channel(1).samples[i] = egg[i];
    }
    CChannels& ch = doc.Channel(1);
    ch.ComputeAcceleration(ch.velocitySmoothing, ch.accelerationSmoothing);
    ch.AnalyzeEGG(0.0, ch.sampleCount);
    ch.drawVelocity = ch.drawPeaks = ch.drawValleys = ch.drawThresholdMarks = 1;
    doc.dataLoaded = 1;
}

}  // namespace vocomet::test
