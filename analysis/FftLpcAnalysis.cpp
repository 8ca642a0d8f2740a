/*
 * Turns a channel range and the FFT/LPC settings into averaged spectra, picked formants and the
 * readouts shown under the cursor. MakeFftLpcInputs copies the settings into one input record, and
 * FftLpcSizes derives the frame length, step and frame count from it. ComputeFftLpc reads each
 * frame through a ChannelSampleSource and sums the FFT power spectrum, the LPC envelope and the
 * picked formants over the frames. It then averages and resamples them to maxFrequency points. The
 * point, level and text helpers map a plot x to a point index and format the result's values.
 * Inputs out of range throw std::invalid_argument before any work; a failed allocation or a
 * routine result of the wrong size becomes FftLpcRoutineError, while file errors from the source
 * pass through unchanged.
 */
#include "analysis/FftLpcAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "analysis/AnalysisLimits.h"
#include "analysis/ChannelSampleSource.h"
#include "dsp/CMathFunc.h"

namespace vocomet {

FftLpcInputs MakeFftLpcInputs(double firstSample, double lastSample, double sampleCount, double rate,
                              const FftLpcSettings& settings) {
    FftLpcInputs in;
    in.firstSample = firstSample;
    in.lastSample = lastSample;
    in.sampleCount = sampleCount;
    in.rate = rate;
    in.fftSize = settings.points;
    in.appliedWindowMs = settings.windowMs;
    in.averageStepMs = settings.averageStepMs;
    in.maxFrequency = settings.topFrequencyHz;
    in.lpcOrder = settings.lpcOrder;
    return in;
}

std::string CheckFftLpcInputs(const FftLpcInputs& in) {
    return CheckFftLpcWindowSettings(in.fftSize, in.averageStepMs, in.maxFrequency, in.lpcOrder, in.rate);
}

// lpcSamples is rate / 1000 * lpcOrder truncated, and 1 when that falls outside 1 .. 1e9. For
// example, rate 10000 and order 12 give 120 samples, and with fftSize 512 the frame length is 522.
// The step stays fractional: 10 ms at 10000 Hz gives 100.5.
FftLpcFrameSizes FftLpcSizes(const FftLpcInputs& in) {
    FftLpcFrameSizes z;
    const double lpc = in.rate / 1000.0 * in.lpcOrder;
    z.lpcSamples = lpc >= 1.0 && lpc < 1e9 ? static_cast<int>(lpc) : 1;
    // The frame holds what the FFT reads and every sample of the LPC span.
    z.frameLength = std::max(in.fftSize, z.lpcSamples) + 10;
    z.step = in.averageStepMs * in.rate / 1000.0 + 0.5;
    z.frames = 1;
    // A non-finite first starts at 0, and a non-finite last collapses the range to one frame.
    const double first = std::isfinite(in.firstSample) ? in.firstSample : 0.0;
    const double last = std::isfinite(in.lastSample) ? in.lastSample : first;
    // Worked example: first 0, last 1000, fftSize 512, step 100.5. The ceil of 488 / 100.5 is 5; k
    // 4 reaches only 914 and k 5 reaches 1014.5, so there are 6 frames. A range no longer than
    // fftSize, or a zero step, keeps one frame.
    if (first + in.fftSize < last && z.step > 0.0) {
        // The first k with first + k step + fftSize >= last, checked with
        // the same arithmetic the walk uses.
        auto k = static_cast<std::int64_t>(std::ceil((last - in.fftSize - first) / z.step));
        k = std::max<std::int64_t>(k, 1);
        // The floating-point ceil can land one off either way, so both loops settle k against the
        // exact sum the frame walk adds up.
        while (k > 1 && first + static_cast<double>(k - 1) * z.step + in.fftSize >= last)
            --k;
        while (first + static_cast<double>(k) * z.step + in.fftSize < last)
            ++k;
        z.frames = k + 1;
    }
    return z;
}

double FftLpcFrameStart(const FftLpcInputs& in, const FftLpcFrameSizes& sizes, std::int64_t k) {
    return in.firstSample + static_cast<double>(k) * sizes.step;
}

// Only the first five candidates are used. Each gets 0.5 added and is kept when its frequency is
// at least twice its bandwidth; kept ones fill the slots in order. For example, 500/100 is kept,
// but 1500/900 fails because 1500.5 < 1801, and its slot stays -1.
void PickFormants(const std::vector<double>& frequencies, const std::vector<double>& bandwidths,
                  std::array<double, kFftLpcFormantSlots>& formants,
                  std::array<double, kFftLpcFormantSlots>& bandwidthsOut) {
    formants.fill(-1.0);
    bandwidthsOut.fill(-1.0);
    const std::size_t candidates = std::min<std::size_t>({frequencies.size(), bandwidths.size(), 5});
    int slot = 0;
    for (std::size_t j = 0; j < candidates; ++j) {
        const double f = frequencies[j] + 0.5;
        const double b = bandwidths[j] + 0.5;
        if (f >= 2.0 * b && slot < kFftLpcFormantSlots) {
            formants[static_cast<std::size_t>(slot)] = f;
            bandwidthsOut[static_cast<std::size_t>(slot)] = b;
            ++slot;
        }
    }
}

namespace {

// Moves the curve's minimum to 0; returns its range.
double MoveMinimumToZero(std::vector<double>& curve) {
    if (curve.empty())
        return 0.0;
    const auto [lo, hi] = std::minmax_element(curve.begin(), curve.end());
    const double minimum = *lo;
    const double range = *hi - minimum;
    for (double& v : curve)
        v = std::max(v - minimum, 0.0);
    return range;
}

}  // namespace

FftLpcResult ComputeFftLpc(const ChannelSampleSource& source, const FftLpcInputs& in, CMathFunc& math) {
    // The same check the option dialog and view apply, repeated so a direct caller cannot feed
    // sizes the routines reject.
    if (!CheckFftLpcInputs(in).empty())
        throw std::invalid_argument("FFT/LPC inputs out of range");
    FftLpcResult r;
    try {
        const FftLpcFrameSizes sizes = FftLpcSizes(in);
        r.pointCount = in.maxFrequency;
        r.frameLength = sizes.frameLength;
        r.frameCount = sizes.frames;

        // The applied window is rounded to samples and capped at fftSize. For example, 20 ms at
        // 10000 Hz gives 200 samples, and the remaining 312 FFT inputs stay zero.
        const double windowSamples = in.appliedWindowMs * in.rate / 1000.0 + 0.5;
        const int fftSamples =
            windowSamples >= in.fftSize ? in.fftSize : std::max(0, static_cast<int>(windowSamples));
        const int bins = in.fftSize / 2;

        std::vector<double> frame(static_cast<std::size_t>(sizes.frameLength));
        std::vector<double> fftInput(static_cast<std::size_t>(in.fftSize));
        std::vector<double> fftSum(static_cast<std::size_t>(bins), 0.0);
        std::vector<double> envelopeSum;
        int envelopeFftSize = 0;
        std::array<double, kFftLpcFormantSlots> formantSum{}, bandwidthSum{};
        std::array<std::int64_t, kFftLpcFormantSlots> filled{};
        std::array<double, kFftLpcFormantSlots> f{}, b{};

        for (std::int64_t k = 0; k < sizes.frames; ++k) {
            const double s = FftLpcFrameStart(in, sizes, k);
            // The fractional start is truncated, so with step 100.5 frame 1 starts at sample 100
            // and frame 2 at 201.
            const auto start = static_cast<std::int64_t>(s);
            // Positions past the channel read as 0, so the last frames near the end carry trailing
            // zeros rather than stale samples.
            source.Read(start, sizes.frameLength, frame.data());

            // The FFT sees the applied window's samples, zeros after them.
            std::fill(fftInput.begin(), fftInput.end(), 0.0);
            std::copy_n(frame.begin(), fftSamples, fftInput.begin());
            const std::vector<double> spectrum =
                math.PowerSpectrumDb(fftInput.data(), in.fftSize, 0.0, 1, 0, 0, in.maxFrequency, in.rate);
            // The routine must give fftSize / 2 bins; any other size would misalign the running
            // sum.
            if (static_cast<int>(spectrum.size()) != bins)
                throw FftLpcRoutineError();
            for (int i = 0; i < bins; ++i)
                fftSum[static_cast<std::size_t>(i)] += spectrum[static_cast<std::size_t>(i)];

            const LpcSpectrum lpc = math.LpcSpectrumFormants(frame.data(), in.lpcOrder, sizes.lpcSamples, kFftLpcPreEmphasis, 1, 0, 0,
                                                             in.maxFrequency, in.rate, 1, false);
            if (lpc.envelope.empty())
                throw FftLpcRoutineError();
            // The first frame's envelope fixes the size of the sum. The resampler treats it as
            // half of an FFT, so its size is doubled here.
            if (envelopeSum.empty()) {
                envelopeSum.assign(lpc.envelope.size(), 0.0);
                envelopeFftSize = static_cast<int>(lpc.envelope.size()) * 2;
            }
            if (lpc.envelope.size() != envelopeSum.size())
                throw FftLpcRoutineError();
            for (std::size_t i = 0; i < envelopeSum.size(); ++i)
                envelopeSum[i] += lpc.envelope[i];

            // A frame without formants adds nothing. filled counts frames per slot, so each slot's
            // mean divides only by the frames that found it.
            if (lpc.formants) {
                PickFormants(lpc.formants->frequencies, lpc.formants->bandwidths, f, b);
                // An empty slot does not pull the mean towards -1.
                for (std::size_t j = 0; j < f.size(); ++j) {
                    if (f[j] < 0.0)
                        continue;
                    formantSum[j] += f[j];
                    bandwidthSum[j] += b[j];
                    ++filled[j];
                }
            }
        }

        // frames is at least 1, so the means below never divide by zero.
        const auto frames = static_cast<double>(sizes.frames);
        // The mean of the frames' spectra in dB, resampled once: the spline
        // is linear in the levels, so this is the mean of the resampled
        // spectra; the minimum goes to 0 afterwards either way.
        for (double& v : fftSum)
            v /= frames;
        r.fftCurve = math.ResampleSpectrum(fftSum.data(), in.fftSize, r.pointCount, in.maxFrequency, in.rate);
        if (static_cast<int>(r.fftCurve.size()) != r.pointCount)
            throw FftLpcRoutineError();
        // fftRange is the spread of the averaged curve. With the minimum moved to 0, fftMinimum is
        // 0 and the curve spans 0 .. fftRange.
        r.fftRange = MoveMinimumToZero(r.fftCurve);
        r.fftMinimum = 0.0;
        r.fftComputed = true;

        for (double& v : envelopeSum)
            v /= frames;
        std::vector<double> inverse =
            math.ResampleSpectrum(envelopeSum.data(), envelopeFftSize, r.pointCount, in.maxFrequency, in.rate);
        if (static_cast<int>(inverse.size()) != r.pointCount)
            throw FftLpcRoutineError();
        // The inverse filter turned upside down, its peak at the FFT range.
        const double lowest = *std::min_element(inverse.begin(), inverse.end());
        // Flipping puts the envelope's lowest inverse point at fftRange and the rest below. For
        // example, inverse values 3 and 8 with fftRange 40 become 40 and 35.
        r.lpcCurve.resize(inverse.size());
        for (std::size_t i = 0; i < inverse.size(); ++i)
            r.lpcCurve[i] = r.fftRange - (inverse[i] - lowest);
        r.lpcMinimum = 0.0;
        r.lpcMaximum = r.fftRange;
        r.lpcComputed = true;

        // A slot no frame filled keeps the result's initial value.
        for (std::size_t j = 0; j < r.formants.size(); ++j) {
            if (filled[j] > 0) {
                r.formants[j] = formantSum[j] / static_cast<double>(filled[j]);
                r.bandwidths[j] = bandwidthSum[j] / static_cast<double>(filled[j]);
            }
        }
        r.formantsPicked = true;
        // Times are frame centres, using the floored frame start and the full frame length.
        r.firstFrameMs = FrameCentreMs(std::floor(in.firstSample), sizes.frameLength, in.rate);
        r.lastFrameMs = FrameCentreMs(std::floor(FftLpcFrameStart(in, sizes, sizes.frames - 1)), sizes.frameLength,
                                      in.rate);
    } catch (const FftLpcRoutineError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw FftLpcRoutineError();
    } catch (const std::length_error&) {
        throw FftLpcRoutineError();
    }
    return r;
}

// Scales x into point indices. For example, a plot from 100 to 600 with 250 points maps x 350 to
// 125. Left of the plot or NaN gives 0, right of it gives the last point, and an empty plot or
// point count gives -1.
int FftLpcPointAt(int x, int plotLeft, int plotRight, int pointCount) {
    const int width = plotRight - plotLeft;
    if (width <= 0 || pointCount <= 0)
        return -1;
    const double at = (x - plotLeft) * (static_cast<double>(pointCount) / width);
    if (!(at >= 0.0))
        return 0;
    return at >= pointCount ? pointCount - 1 : static_cast<int>(at);
}

// Absolute levels add the stored minima. Relative levels subtract the top, so the peak reads 0 and
// everything else reads negative. A negative index or one past the curve reads as 0.
FftLpcLevels FftLpcLevelsAt(const FftLpcResult& r, int i, bool absolute) {
    FftLpcLevels l;
    if (i < 0)
        return l;
    const auto at = static_cast<std::size_t>(i);
    const double fft = at < r.fftCurve.size() ? r.fftCurve[at] : 0.0;
    const double lpc = at < r.lpcCurve.size() ? r.lpcCurve[at] : 0.0;
    if (absolute) {
        l.fft = r.fftMinimum + fft;
        l.lpc = r.lpcMinimum + lpc;
    } else {
        l.fft = fft - r.fftRange;
        l.lpc = lpc - r.lpcMaximum;
    }
    return l;
}

std::string FftLpcPowerText(const FftLpcResult& r, int i, bool absolute) {
    const double fft = i >= 0 && static_cast<std::size_t>(i) < r.fftCurve.size() ? r.fftCurve[static_cast<std::size_t>(i)] : 0.0;
    char buf[64];
    if (absolute)
        std::snprintf(buf, sizeof buf, "%5.1f", fft + r.fftMinimum);
    else
        std::snprintf(buf, sizeof buf, "-%5.1f", r.fftRange - r.fftMinimum - fft);
    return buf;
}

std::string FftLpcFrequencyText(const FftLpcResult& r, int i) {
    char buf[64];
    // The frequency is the index times hzPerPoint, as stored in the result.
    std::snprintf(buf, sizeof buf, "%5.1f", i * r.hzPerPoint);
    return buf;
}

// Two tab-separated rows with one column per slot, each printed with one decimal.
std::string FftLpcFormantText(const FftLpcResult& r) {
    std::string text = "Formants\t=";
    char buf[64];
    for (double v : r.formants) {
        std::snprintf(buf, sizeof buf, "\t%7.1f", v);
        text += buf;
    }
    text += "\nBandwidths\t=";
    for (double v : r.bandwidths) {
        std::snprintf(buf, sizeof buf, "\t%7.1f", v);
        text += buf;
    }
    return text;
}

}  // namespace vocomet
