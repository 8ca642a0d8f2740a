/*
 * Computes the values the analysis windows and option dialogs accept, and the defaults they reset
 * to, mostly from the sample rate. Each dialog validator lists one check per field in FirstOf, so
 * the first refusal in that order, with its field number and prompt, is returned, and checks
 * across fields come only after all of those pass. Window checks return an empty string on success
 * and a refusal text otherwise. Doubles are saturated or range-tested before any conversion to
 * int, so NaN, negative or huge rates give 0 or bounded values.
 */
#include "analysis/AnalysisLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <utility>

namespace vocomet {

namespace {

// The points suffixes of the size lists, spaced as the lists show them.
constexpr const char* kPointsSuffix[kFftSizeCount] = {
    "(  32 pts)",   "(  64 pts)",   " ( 128 pts)",  " ( 256 pts)", " ( 512 pts)",
    " (1024 pts)", " (2048 pts)", " (4096 pts)", " (8192 pts)",
};

// Grid spacings and picture sizes are shared by every dialog with a plot.
constexpr int kMaxSpacing = 1000000;
// Print and bitmap sizes below this would print nothing.
constexpr double kMinPrintSize = 0.01;
// Largest whole number the option edits take for ms, Hz and dB values.
constexpr int kMaxWhole = 1000000;
constexpr double kMaxCalibration = 9999.99999999;

std::optional<OptionRefusal> Refuse(int field, std::string message) {
    return OptionRefusal{field, std::move(message)};
}

// Both bounds are inclusive.
std::optional<OptionRefusal> IntIn(int field, long long v, long long low, long long high) {
    if (v < low || v > high)
        return Refuse(field, IntegerRangePrompt(low, high));
    return std::nullopt;
}

std::optional<OptionRefusal> PrintSize(int field, double v) {
    // The negated test also refuses NaN.
    if (!(v >= kMinPrintSize && v <= kMaxPrintSize))
        return Refuse(field, NumberRangePrompt(kMinPrintSize, kMaxPrintSize));
    return std::nullopt;
}

std::optional<OptionRefusal> Flag(int field, int v) { return IntIn(field, v, 0, 1); }

// A grid spacing is checked only while its grid is on (its edit is disabled
// otherwise). Time grids take 0 for automatic spacing; value grids need a step.
std::optional<OptionRefusal> Spacing(int field, int gridOn, int v, bool zeroAutomatic) {
    if (gridOn == 0)
        return std::nullopt;
    return IntIn(field, v, zeroAutomatic ? 0 : 1, kMaxSpacing);
}

// Frequency range of the FFT/LPC and spectrogram dialogs.
std::optional<OptionRefusal> FrequencyRange(int field, int v, double rate, const char* refusal) {
    const int high = MaxAnalysisFrequency(rate);
    // Below 2000 Hz the top is 0, and a prompt from 1 to 0 would make no sense, so the dialog's
    // own text is used; every value is refused then.
    if (high < 1)
        return v < 1 || v > high ? Refuse(field, refusal) : std::nullopt;
    return IntIn(field, v, 1, high);
}

std::optional<OptionRefusal> LpcOrder(int field, int v, double rate) {
    // The minimum stays the floor even when the rate allows less.
    return IntIn(field, v, kMinLpcOrder, std::max(kMinLpcOrder, MaxDialogLpcOrder(rate)));
}

// Every check has already been evaluated when the list is built; the first one holding a refusal
// wins.
std::optional<OptionRefusal> FirstOf(std::initializer_list<std::optional<OptionRefusal>> checks) {
    for (const auto& c : checks)
        if (c)
            return c;
    return std::nullopt;
}

std::string FormatNumber(double v) {
    char buf[64];
    // %.12g drops trailing zeros, so 1.0 prints as "1" and 0.01 as "0.01".
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

}  // namespace

// Index 0 gives 32 points and index 8 gives 8192; indices outside that range are clamped.
int FftPointsOfIndex(int index) { return 1 << (std::clamp(index, 0, kFftSizeCount - 1) + 5); }

std::string FftSizeLabel(int index, double rate) {
    index = std::clamp(index, 0, kFftSizeCount - 1);
    // Bin width in Hz: 22050 at index 3 (256 points) gives 86.
    const double hz = rate / FftPointsOfIndex(index);
    char buf[64];
    // A NaN or huge width shows as 0.
    std::snprintf(buf, sizeof buf, "  %d  Hz  ", std::isfinite(hz) && std::fabs(hz) < 2e9 ? static_cast<int>(hz) : 0);
    return std::string(buf) + kPointsSuffix[index];
}

int MaxAnalysisFrequency(double rate) {
    if (!(rate >= 0.0) || rate >= 2147483647.0)
        return rate >= 2147483647.0 ? 2147483000 : 0;
    // Half the rate, rounded down to whole kHz: 22050 gives 11000.
    return static_cast<int>(rate) / 2000 * 1000;
}

int MaxWindowLpcOrder(double rate) {
    // 22050 gives 32.05, so 32.
    const double v = rate / 2000.0 * 2.0 + 10.0;
    if (!(v >= 0.0))
        return 0;
    return v >= 2147483647.0 ? 2147483647 : static_cast<int>(v);
}

int MaxDialogLpcOrder(double rate) { return EvenLpcOrder(std::min(MaxWindowLpcOrder(rate), kMaxLpcOrderAnyRate)); }

int EvenLpcOrder(int order) {
    // Rounds toward zero to an even order, so 33 gives 32 and -3 gives -2; anything above 401
    // becomes 400.
    order = order / 2 * 2;
    return order > 401 ? 400 : order;
}

int MaxAppliedWindowMs(int fftPoints, double rate) {
    if (!(rate > 0.0))
        return 0;
    // FFT length in ms: 256 points at 22050 give 11.
    const double v = fftPoints * 1000.0 / rate;
    return v >= 2147483647.0 ? 2147483647 : static_cast<int>(v);
}

// ---- windows ----------------------------------------------------------------

std::string CheckFftLpcLimits(int maxFrequency, int lpcOrder, double rate) {
    if (maxFrequency < 1 || maxFrequency > MaxAnalysisFrequency(rate))
        return kFftLpcFrequencyRefused;
    if (lpcOrder > MaxWindowLpcOrder(rate))
        return kFftLpcOrderRefused;
    return {};
}

std::string CheckFftLpcWindowSettings(int fftSize, int averageStepMs, int maxFrequency, int lpcOrder, double rate) {
    std::string refusal = CheckFftLpcLimits(maxFrequency, lpcOrder, rate);
    if (!refusal.empty())
        return refusal;
    if (lpcOrder < 1)
        return kFftLpcOrderRefused;
    // A power of two has a single bit set, so x & (x - 1) is 0 only for 32, 64, ..., 8192 within
    // the range.
    if (fftSize < 32 || fftSize > 8192 || (fftSize & (fftSize - 1)) != 0)
        return kFftLpcSizeRefused;
    if (averageStepMs < 0)
        return kFftLpcStepRefused;
    return {};
}

std::string CheckSpectrogramLimits(int frequencyLimit, int lpcOrder, double rate) {
    if (frequencyLimit < 1 || frequencyLimit > MaxAnalysisFrequency(rate))
        return kSpectrogramFrequencyRefused;
    if (lpcOrder > MaxWindowLpcOrder(rate))
        return kSpectrogramOrderRefused;
    return {};
}

FftLpcSettings FftLpcDefaults(const FftLpcSettings& current, double rate) {
    FftLpcSettings d = current;
    // rate / 1000 + 4: 22050 gives 26, which is then capped by the dialog maximum.
    const double order = rate / 2000.0 * 2.0 + 4.0;
    d.sizeIndex = 3;
    d.points = 256;
    d.windowMs = rate > 0.0 ? static_cast<int>(std::min(256000.0 / rate, 2147483647.0)) : 0;
    d.averageStepMs = 10;
    d.topFrequencyHz = MaxAnalysisFrequency(rate);
    d.absoluteDisplay = 1;
    d.dbRange = 80;
    d.inches = 1;
    d.colour = 1;
    d.frequencyGrid = 1;
    d.frequencyGridStepHz = 1000;
    d.levelGrid = 1;
    d.levelGridStepDb = 20;
    d.lpcOrder = std::min(EvenLpcOrder(order >= 0.0 && order < 2147483647.0 ? static_cast<int>(order) : 0),
                          MaxDialogLpcOrder(rate));
    d.drawLpc = 1;
    d.pictureWidth = 6.0;
    d.pictureHeight = 4.0;
    return d;
}

SpectrogramSettings SpectrogramDefaults(const SpectrogramSettings& current, double rate) {
    SpectrogramSettings d = current;
    const double half = rate / 2000.0;
    // 22050 gives 2 * (2 + 11) = 26; a NaN, negative or huge rate falls back to the minimum.
    const int order = half >= 0.0 && half < 1e9 ? 2 * (2 + static_cast<int>(half)) : kMinLpcOrder;
    d.points = 128;
    d.sizeIndex = 2;
    d.topFrequencyHz = MaxAnalysisFrequency(rate);
    d.dynamicRangeDb = 55;
    d.lpcOrder = std::min(order, MaxDialogLpcOrder(rate));
    d.inches = 1;
    d.drawAudio = 0;
    d.drawIntensity = 0;
    d.drawLabels = 0;
    d.frequencyGrid = 1;
    d.frequencyGridStepHz = 1000;
    d.timeGrid = 1;
    d.timeGridStepMs = 500;
    d.preEmphasis = 0.98;
    // The dimension at 1536 is the dialog's "Height", the one at 1544 its "Width".
    d.pictureWidth = 6.0;
    d.pictureHeight = 4.0;
    return d;
}

PitchSettings PitchDefaults(const PitchSettings& current) {
    PitchSettings d = current;
    d.windowMs = 35.0;
    d.stepMs = 10.0;
    d.upperLimitHz = 500.0;
    d.lowerLimitHz = 50.0;
    d.thresholdPercent = 1.0;
    d.deviationHz = 100.0;
    d.displayUpperHz = 500;
    d.displayLowerHz = 50;
    d.frequencyGrid = 1;
    d.frequencyGridStepHz = 20;
    d.timeGrid = 1;
    d.timeGridStepMs = 500;
    d.addAudio = 1;
    d.addIntensity = 1;
    d.addLabels = 1;
    d.colour = 1;
    d.inches = 1;
    d.pictureWidth = 6.0;
    d.pictureHeight = 4.0;
    return d;
}

// ---- dialogs ----------------------------------------------------------------

std::optional<OptionRefusal> ValidateFftLpcOptions(const FftLpcSettings& v, double rate) {
    // The window may not exceed the FFT length in ms. When that length is under 1 ms, the lower
    // bound drops to 0 so the range still has a member.
    const int maxWindow = MaxAppliedWindowMs(FftPointsOfIndex(v.sizeIndex), rate);
    return FirstOf({
        IntIn(0, v.sizeIndex, 0, kFftSizeCount - 1),
        IntIn(2, v.windowMs, std::min(1, maxWindow), maxWindow),
        IntIn(3, v.averageStepMs, 1, kMaxWhole),
        FrequencyRange(4, v.topFrequencyHz, rate, kFftLpcFrequencyRefused),
        Flag(5, v.absoluteDisplay),
        v.absoluteDisplay != 0 ? IntIn(6, v.dbRange, 1, kMaxWhole) : std::nullopt,
        Flag(7, v.inches),
        PrintSize(kFftLpcWidthField, v.pictureWidth),
        PrintSize(kFftLpcHeightField, v.pictureHeight),
        Flag(8, v.colour),
        Flag(9, v.frequencyGrid),
        Spacing(10, v.frequencyGrid, v.frequencyGridStepHz, false),
        Flag(11, v.levelGrid),
        Spacing(12, v.levelGrid, v.levelGridStepDb, false),
        LpcOrder(13, v.lpcOrder, rate),
        Flag(14, v.drawLpc),
    });
}

std::optional<OptionRefusal> ValidateSpectrogramOptions(const SpectrogramSettings& v, double rate) {
    return FirstOf({
        IntIn(1, v.sizeIndex, 0, kFftSizeCount - 1),
        FrequencyRange(2, v.topFrequencyHz, rate, kSpectrogramFrequencyRefused),
        IntIn(3, v.dynamicRangeDb, 1, kMaxWhole),
        v.preEmphasis >= 0.0 && v.preEmphasis <= 1.0
            ? std::nullopt
            : Refuse(kSpectrogramPreEmphasisField, NumberRangePrompt(0.0, 1.0)),
        Flag(4, v.trackFormants),
        LpcOrder(5, v.lpcOrder, rate),
        Flag(6, v.inches),
        PrintSize(kSpectrogramFirstSizeField, v.pictureWidth),
        PrintSize(kSpectrogramSecondSizeField, v.pictureHeight),
        Flag(7, v.drawAudio),
        Flag(8, v.drawIntensity),
        Flag(9, v.drawLabels),
        Flag(10, v.frequencyGrid),
        Spacing(11, v.frequencyGrid, v.frequencyGridStepHz, false),
        Flag(12, v.timeGrid),
        Spacing(13, v.timeGrid, v.timeGridStepMs, true),
    });
}

std::optional<OptionRefusal> ValidatePitchOptions(const PitchSettings& v) {
    // Doubles must be whole numbers in range once truncated, so 35.7 passes as 35; NaN and
    // infinities become -1, which every low bound refuses.
    const auto whole = [](int field, double x, long long low) {
        return IntIn(field, std::isfinite(x) ? static_cast<long long>(std::clamp(x, -1e12, 1e12)) : -1, low,
                     kMaxWhole);
    };
    std::optional<OptionRefusal> r = FirstOf({
        whole(0, v.windowMs, 1),
        whole(1, v.stepMs, 1),
        whole(3, v.lowerLimitHz, 1),
        whole(2, v.upperLimitHz, 1),
        whole(5, v.deviationHz, 0),
        whole(4, v.thresholdPercent, 0),
        IntIn(kPitchIntsField + 1, v.displayLowerHz, 0, kMaxWhole),
        IntIn(kPitchIntsField + 0, v.displayUpperHz, 1, kMaxWhole),
        Flag(kPitchIntsField + 2, v.frequencyGrid),
        Spacing(kPitchIntsField + 3, v.frequencyGrid, v.frequencyGridStepHz, false),
        Flag(kPitchIntsField + 4, v.timeGrid),
        Spacing(kPitchIntsField + 5, v.timeGrid, v.timeGridStepMs, true),
        Flag(kPitchIntsField + 6, v.method),
        PrintSize(kPitchWidthField, v.pictureWidth),
        PrintSize(kPitchHeightField, v.pictureHeight),
        Flag(kPitchIntsField + 7, v.addAudio),
        Flag(kPitchIntsField + 8, v.addIntensity),
        Flag(kPitchIntsField + 9, v.addLabels),
        Flag(kPitchIntsField + 10, v.colour),
        Flag(kPitchIntsField + 11, v.inches),
    });
    if (r)
        return r;
    // Compared as doubles, and only after each value is in range.
    if (v.lowerLimitHz >= v.upperLimitHz)
        return Refuse(3, "The lower calculation limit must be below the upper one.");
    if (v.displayLowerHz >= v.displayUpperHz)
        return Refuse(kPitchIntsField + 1, "The lower display limit must be below the upper one.");
    return std::nullopt;
}

std::optional<OptionRefusal> ValidateLogOptions(const LogOptions& v) {
    if (auto r = IntIn(0, v.frameStepHz, 1, 5000))
        return r;
    // A step of 0 would never advance through a selection.
    if (!(v.selectionStepMs > 0.0 && v.selectionStepMs <= 100.0))
        return Refuse(1, "Please enter a number above 0 and not above 100.");
    return std::nullopt;
}

std::optional<OptionRefusal> ValidateZoomOptions(int zoomMs) { return IntIn(0, zoomMs, 1, 2147483647); }

std::optional<OptionRefusal> ValidateEggOptions(const EggOptions& v) {
    if (auto r = IntIn(0, v.thresholdPercent, 0, 100))
        return r;
    // Written negated, so NaN is refused too.
    if (!(v.velocityWindowMs >= 0.0 && v.velocityWindowMs <= kMaxWhole))
        return Refuse(1, NumberRangePrompt(0.0, kMaxWhole));
    if (!(v.accelerationWindowMs >= 0.0 && v.accelerationWindowMs <= kMaxWhole))
        return Refuse(2, NumberRangePrompt(0.0, kMaxWhole));
    return std::nullopt;
}

std::string CheckIntensityWholeNumber(long long value) {
    if (value < 1 || value > kMaxIntensityWholeNumber)
        return IntegerRangePrompt(1, kMaxIntensityWholeNumber);
    return {};
}

std::string CheckCalibrationCoefficient(double value) {
    // Either sign is accepted up to the same magnitude.
    if (!std::isfinite(value) || std::fabs(value) > kMaxCalibration)
        return NumberRangePrompt(-kMaxCalibration, kMaxCalibration);
    return {};
}

std::string IntegerRangePrompt(long long low, long long high) {
    return "Please enter an integer between " + std::to_string(low) + " and " + std::to_string(high) + ".";
}

std::string NumberRangePrompt(double low, double high) {
    // FormatNumber keeps the bounds short, e.g. "between 0 and 1".
    return "Please enter a number between " + FormatNumber(low) + " and " + FormatNumber(high) + ".";
}

}  // namespace vocomet
