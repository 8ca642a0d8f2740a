/*
 * Computes a short-time intensity curve from float samples. IntensityFrameCount decides how many
 * whole frames of window samples fit at the positions IntensityFrameStart gives.
 * IntensityCurveFloat averages each frame's squared deviation from dc, keeps that mean as a linear
 * level or turns it into decibels, and spreads the level over the curve up to the next frame's
 * start. A second pass fills silent frames and finds the range, and a final offset lifts the curve
 * to non-negative values, reporting its minimum and maximum.
 */
#include "dsp/CMathFunc.h"
#include "platform/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace vocomet {

namespace {

// Wraps platform::WholeCount so counts here can serve as size_t sizes and indexes.
std::size_t WholeCount(double count) { return static_cast<std::size_t>(platform::WholeCount(count)); }

}  // namespace

// Returns 0 for a window that is empty or longer than the data, a step that is not positive and
// finite, or a start that is negative or not finite.
std::int64_t IntensityFrameCount(double sampleCount, double window, double step, double start) {
    const std::int64_t n = platform::WholeCount(sampleCount);
    const std::int64_t frameLength = platform::WholeCount(window);
    if (frameLength <= 0 || frameLength > n || !(step > 0.0) || !std::isfinite(step) || !std::isfinite(start) ||
        !(start >= 0.0))
        return 0;
    // Example: 100 samples, window 20 and step 10 give floor(80 / 10) = 8 frames before the trim
    // below.
    const double f = std::floor((static_cast<double>(n) - window) / step);
    std::int64_t frames = f >= 1.0 ? platform::WholeCount(f) : 0;
    // A frame that would reach past the data ends the curve (only possible
    // with a start beyond 0).
    while (frames > 0 && IntensityFrameStart(frames - 1, step, start) + frameLength > n)
        --frames;
    return frames;
}

bool CMathFunc::IntensityCurveFloat(const float* samples, float* curve, double& minimum, double& maximum,
                                    double dc, double start, double window, double step, double sampleCount,
                                    int shift, int linear, platform::Progress* progress) {
    // Zeroed first so each early return reports an empty range.
    minimum = 0.0;
    maximum = 0.0;
    const std::size_t n = WholeCount(sampleCount);
    if (!curve || n == 0)
        return true;

    const std::size_t frameLength = WholeCount(window);
    // Null samples give no frames, so the curve comes out all zeros.
    const std::size_t frames =
        samples ? static_cast<std::size_t>(IntensityFrameCount(sampleCount, window, step, start)) : 0;
    auto frameStart = [&](std::size_t k) {
        return static_cast<std::size_t>(IntensityFrameStart(static_cast<std::int64_t>(k), step, start));
    };
    if (frames == 0) {
        std::fill(curve, curve + n, 0.0f);
        return true;
    }

    // Levels of silent frames are marked with -infinity and replaced below
    // by the lowest finite level.
    constexpr float kSilent = -std::numeric_limits<float>::infinity();
    bool anySilent = false;
    double lowest = std::numeric_limits<double>::infinity();
    // Asked often enough for a responsive window, seldom enough to cost
    // nothing next to the sums.
    constexpr std::size_t kPollSamples = std::size_t{1} << 16;
    std::size_t nextPoll = 0;
    for (std::size_t k = 0; k < frames; ++k) {
        const std::size_t s = frameStart(k);
        // An abort returns false with the curve only partly written and minimum and maximum still
        // 0.
        if (progress && s >= nextPoll) {
            progress->SetFraction(static_cast<double>(s) / static_cast<double>(n));
            if (progress->AbortRequested())
                return false;
            nextPoll = s + kPollSamples;
        }
        double sum = 0.0;
        for (std::size_t j = s; j < s + frameLength; ++j) {
            double d = static_cast<double>(samples[j]) - dc;
            sum += d * d;
        }
        // The frame's mean power about dc; in decibels a mean of 1e-4 gives -40. A zero mean, or
        // one that overflowed to infinity, leaves the level at kSilent.
        double mean = sum / static_cast<double>(frameLength);
        float level = kSilent;
        if (linear) {
            if (std::isfinite(mean))
                level = static_cast<float>(mean);
        } else if (mean > 0.0 && std::isfinite(mean)) {
            level = static_cast<float>(10.0 * std::log10(mean));
        }
        if (level == kSilent)
            anySilent = true;
        else
            lowest = std::min(lowest, static_cast<double>(level));
        // The frame's level runs up to the next frame's start (the next
        // frame overwrites the overlap); the last one to the end.
        const std::size_t end = k + 1 < frames ? std::max(frameStart(k + 1), s) : n;
        std::fill(curve + s, curve + end, level);
    }

    const std::size_t first = frameStart(0);
    double lo = 1e9, hi = -1e9;
    // With no finite level at all, silent frames become 0.
    const float floorLevel = std::isfinite(lowest) ? static_cast<float>(lowest) : 0.0f;
    for (std::size_t j = 0; j < n; ++j) {
        float v = curve[j];
        if (j >= first && anySilent && !std::isfinite(v)) {
            v = floorLevel;
            curve[j] = v;
        }
        lo = std::min(lo, static_cast<double>(v));
        hi = std::max(hi, static_cast<double>(v));
    }

    // Make the curve non-negative, then optionally start it at 0.
    double offset = 0.0;
    // When every level is negative, offset -lo - hi keeps the spread and order: lo -60 and hi -20
    // give offset 80 and become 20 and 60. Otherwise the lowest level is lifted to 0.
    if (lo < 0.0) {
        if (hi < 0.0) {
            offset = -lo - hi;
            double newLo = std::fabs(hi), newHi = std::fabs(lo);
            lo = newLo;
            hi = newHi;
        } else {
            offset = -lo;
            hi -= lo;
            lo = 0.0;
        }
    }
    // With shift, that example gets offset 60 and runs from 0 to 40.
    if (shift) {
        offset -= lo;
        hi -= lo;
        lo = 0.0;
    }
    if (offset != 0.0) {
        for (std::size_t j = 0; j < n; ++j)
            curve[j] = static_cast<float>(curve[j] + offset);
    }
    minimum = lo;
    maximum = hi;
    return true;
}

}  // namespace vocomet
