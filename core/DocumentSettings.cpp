#include "core/DocumentSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/ConfigurationBlock.h"

namespace vocomet {

namespace {

constexpr double kDefaultRate = 22050.0;

// --- what the option dialogs let through -----------------------------------
// Each field of the block is read only when it holds a value its dialog could
// have stored; anything else (a huge, negative or non-finite number, an FFT
// size the size list does not offer) takes the field's default. Where a
// dialog gives no range, the value must still be usable: sizes, steps and
// divisors positive, spacings not negative, and numbers the dialogs exchange
// as ints within the int range.

constexpr int kIntMax = 2147483647;
// The largest rate the block's rates may hold, so that every whole-number
// step of the rate-derived values stays within an int.
constexpr double kMaxSampleRate = 2147483647.0;
// Print and bitmap picture size, in inches or cm.
constexpr double kMaxPictureSize = 100.0;
// Applied FFT window: at most the largest FFT (8192 points) at the lowest
// rate the hardware records (1000 Hz).
constexpr int kMaxAppliedWindowMs = 8192;
// Calibration coefficients: the calibration grid's mask "####.########".
constexpr double kMaxCalibrationMagnitude = 9999.99999999;
// The intensity/smooth grid reads its numbers as 16-bit integers.
constexpr double kMaxGridWholeNumber = 32767.0;
// The formant plot's font dialog: font weights run to 1000, sizes to 1638
// points (about 2000 pixels at 96 dpi).
constexpr int kMaxFontWeight = 1000;
constexpr int kMaxFontPixels = 2000;

bool IsAny(int) { return true; }
bool IsFlag(int v) { return v == 0 || v == 1; }
bool IsPositive(int v) { return v > 0; }
bool IsNonNegative(int v) { return v >= 0; }
// The FFT size lists: 2^(index + 5) for index 0 to 8, 32 to 8192 points.
bool IsFftIndex(int v) { return v >= 0 && v <= 8; }
bool IsFftPoints(int v) { return v >= 32 && v <= 8192 && (v & (v - 1)) == 0; }
// LPC orders: 4 to 100, stored even.
bool IsLpcOrder(int v) { return v >= 4 && v <= 100 && v % 2 == 0; }
bool IsAppliedWindow(int v) { return v >= 1 && v <= kMaxAppliedWindowMs; }
bool IsFrameLogStep(int v) { return v >= 1 && v <= 5000; }
bool IsPercent(int v) { return v >= 0 && v <= 100; }
bool IsEggChannel(int v) { return v >= -1 && v < kDocumentSlots; }
bool IsPlotType(int v) { return v >= 0 && v <= 2; }
// The formant plot's range lists: 1000 to 4800 Hz in steps of 200.
bool IsFormantRange(int v) { return v >= 1000 && v <= 4800 && v % 200 == 0; }
bool IsColour(int v) { return v >= 0 && v <= 0xFFFFFF; }

bool IsFinite(double v) { return std::isfinite(v); }
bool IsNonNegativeFinite(double v) { return std::isfinite(v) && v >= 0.0; }
bool IsSampleRate(double v) { return v >= 1.0 && v <= kMaxSampleRate; }
bool IsPictureSize(double v) { return v > 0.0 && v <= kMaxPictureSize; }
bool IsPreEmphasis(double v) { return v >= 0.0 && v <= 1.0; }
// "Step size for selection data entry ... 0.0 - 100.0"; a step of 0 never
// advances.
bool IsSelectionLogStep(double v) { return v > 0.0 && v <= 100.0; }
// Doubles the pitch dialog exchanges as ints.
bool IsPositiveIntValue(double v) { return v >= 1.0 && v <= kIntMax; }
bool IsNonNegativeIntValue(double v) { return v >= 0.0 && v <= kIntMax; }
bool IsGridWholeNumber(double v) { return v >= 1.0 && v <= kMaxGridWholeNumber; }
bool IsCalibrationCoefficient(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCalibrationMagnitude; }

bool IsAcceptedFont(const platform::LogFontA& f) {
    return f.weight >= 0 && f.weight <= kMaxFontWeight && f.height >= -kMaxFontPixels &&
           f.height <= kMaxFontPixels && f.width >= 0 && f.width <= kMaxFontPixels;
}

// One field of the block: where it lies, the member that holds it and the
// check its value must pass to be read.
template <typename Group, typename Value>
struct Field {
    std::size_t at;
    Value Group::*member;
    bool (*ok)(Value);
};

// --- the fields, in block order ----------------------------------------------
// Each table reads and writes one group of the block; the comment gives the
// field's offset and the block's own word for it.

// The display ints but the mouse read-out (the last display int, 1072).
constexpr std::array<Field<DisplaySettings, int>, 4> kDisplayFields{{
    {cfg::kDisplayTimeGridAt, &DisplaySettings::pictureTimeGrid, IsFlag},            // fourth display value, 1076
    {cfg::kDisplayTimeGridStepAt, &DisplaySettings::timeGridStepMs, IsNonNegative},  // fifth display value, 1080
    {cfg::kDisplayColourAt, &DisplaySettings::pictureColour, IsFlag},                // sixth display value, 1084
    {cfg::kDisplayInchesAt, &DisplaySettings::pictureInches, IsFlag},                // first display value, 1088
}};

// The FFT/LPC values.
constexpr std::array<Field<FftLpcSettings, int>, FftLpcSettings::kValueCount> kFftLpcFields{{
    {cfg::kFftIntsAAt, &FftLpcSettings::sizeIndex, IsFftIndex},                   // FFT/LPC value 1, 1096
    {cfg::kFftIntsAAt + 4, &FftLpcSettings::points, IsFftPoints},                 // FFT/LPC value 2, 1100
    {cfg::kFftIntsAAt + 8, &FftLpcSettings::windowMs, IsAppliedWindow},           // FFT/LPC value 3, 1104
    {cfg::kFftIntsAAt + 12, &FftLpcSettings::averageStepMs, IsPositive},          // FFT/LPC value 4, 1108
    {cfg::kFftIntsAAt + 16, &FftLpcSettings::topFrequencyHz, IsPositive},         // FFT/LPC value 5, 1112
    {cfg::kFftIntsAAt + 20, &FftLpcSettings::absoluteDisplay, IsFlag},            // FFT/LPC value 6, 1116
    {cfg::kFftIntsAAt + 24, &FftLpcSettings::dbRange, IsPositive},                // FFT/LPC value 7, 1120
    {cfg::kFftIntsAAt + 28, &FftLpcSettings::inches, IsFlag},                     // FFT/LPC value 8, 1124
    {cfg::kFftIntsBAt, &FftLpcSettings::colour, IsFlag},                          // FFT/LPC value 9, 1144
    {cfg::kFftIntsBAt + 4, &FftLpcSettings::frequencyGrid, IsFlag},               // FFT/LPC value 10, 1148
    {cfg::kFftIntsBAt + 8, &FftLpcSettings::frequencyGridStepHz, IsNonNegative},  // FFT/LPC value 11, 1152
    {cfg::kFftIntsBAt + 12, &FftLpcSettings::levelGrid, IsFlag},                  // FFT/LPC value 12, 1156
    {cfg::kFftIntsBAt + 16, &FftLpcSettings::levelGridStepDb, IsNonNegative},     // FFT/LPC value 13, 1160
    {cfg::kFftIntsBAt + 20, &FftLpcSettings::lpcOrder, IsLpcOrder},               // FFT/LPC value 14, 1164
    {cfg::kFftIntsBAt + 24, &FftLpcSettings::drawLpc, IsFlag},                    // FFT/LPC value 15, 1168
    {cfg::kFftIntsBAt + 28, &FftLpcSettings::frameLogStepHz, IsFrameLogStep},     // FFT/LPC value 16, 1172
}};

// The spectrogram values.
constexpr std::array<Field<SpectrogramSettings, int>, SpectrogramSettings::kValueCount> kSpectrogramFields{{
    {cfg::kSpectroIntsAAt, &SpectrogramSettings::points, IsFftPoints},                      // spectrogram value 1, 1496
    {cfg::kSpectroIntsAAt + 4, &SpectrogramSettings::sizeIndex, IsFftIndex},                // spectrogram value 2, 1500
    {cfg::kSpectroIntsAAt + 8, &SpectrogramSettings::topFrequencyHz, IsPositive},           // spectrogram value 3, 1504
    {cfg::kSpectroIntsAAt + 12, &SpectrogramSettings::dynamicRangeDb, IsPositive},          // spectrogram value 4, 1508
    {cfg::kSpectroIntsBAt, &SpectrogramSettings::trackFormants, IsFlag},                    // spectrogram value 5, 1520
    {cfg::kSpectroIntsBAt + 4, &SpectrogramSettings::lpcOrder, IsLpcOrder},                 // spectrogram value 6, 1524
    {cfg::kSpectroIntsBAt + 8, &SpectrogramSettings::inches, IsFlag},                       // spectrogram value 7, 1528
    {cfg::kSpectroIntsCAt, &SpectrogramSettings::drawAudio, IsFlag},                        // spectrogram value 8, 1552
    {cfg::kSpectroIntsCAt + 4, &SpectrogramSettings::drawIntensity, IsFlag},                // spectrogram value 9, 1556
    {cfg::kSpectroIntsCAt + 8, &SpectrogramSettings::drawLabels, IsFlag},                   // spectrogram value 10, 1560
    {cfg::kSpectroIntsCAt + 12, &SpectrogramSettings::frequencyGrid, IsFlag},               // spectrogram value 11, 1564
    {cfg::kSpectroIntsCAt + 16, &SpectrogramSettings::frequencyGridStepHz, IsNonNegative},  // spectrogram value 12, 1568
    {cfg::kSpectroIntsCAt + 20, &SpectrogramSettings::timeGrid, IsFlag},                    // spectrogram value 13, 1572
    {cfg::kSpectroIntsCAt + 24, &SpectrogramSettings::timeGridStepMs, IsNonNegative},       // spectrogram value 14, 1576
}};

// The pitch doubles; those the pitch dialog shows it exchanges as ints.
constexpr std::array<Field<PitchSettings, double>, PitchSettings::kDoubleCount> kPitchDoubleFields{{
    {cfg::kPitchDoublesAAt, &PitchSettings::windowMs, IsPositiveIntValue},             // pitch double 1, 1584
    {cfg::kPitchDoublesAAt + 8, &PitchSettings::stepMs, IsPositiveIntValue},           // pitch double 2, 1592
    {cfg::kPitchDoublesAAt + 16, &PitchSettings::upperLimitHz, IsPositiveIntValue},    // pitch double 3, 1600
    {cfg::kPitchDoublesAAt + 24, &PitchSettings::lowerLimitHz, IsPositiveIntValue},    // pitch double 4, 1608
    {cfg::kPitchDoublesBAt, &PitchSettings::thresholdPercent, IsNonNegativeIntValue},  // pitch double 5, 1648
    {cfg::kPitchDoublesBAt + 8, &PitchSettings::deviationHz, IsNonNegativeIntValue},   // pitch double 6, 1656
    {cfg::kPitchDoublesBAt + 16, &PitchSettings::double7, IsFinite},                   // pitch double 7, 1664
    {cfg::kPitchDoublesBAt + 24, &PitchSettings::double8, IsFinite},                   // pitch double 8, 1672
}};

// The pitch ints.
constexpr std::array<Field<PitchSettings, int>, PitchSettings::kIntCount> kPitchIntFields{{
    {cfg::kPitchIntsAAt, &PitchSettings::displayUpperHz, IsNonNegative},            // pitch int 1, 1616
    {cfg::kPitchIntsAAt + 4, &PitchSettings::displayLowerHz, IsNonNegative},        // pitch int 2, 1620
    {cfg::kPitchIntsAAt + 8, &PitchSettings::frequencyGrid, IsFlag},                // pitch int 3, 1624
    {cfg::kPitchIntsAAt + 12, &PitchSettings::frequencyGridStepHz, IsNonNegative},  // pitch int 4, 1628
    {cfg::kPitchIntsAAt + 16, &PitchSettings::timeGrid, IsFlag},                    // pitch int 5, 1632
    {cfg::kPitchIntsAAt + 20, &PitchSettings::timeGridStepMs, IsNonNegative},       // pitch int 6, 1636
    {cfg::kPitchIntsAAt + 24, &PitchSettings::method, IsFlag},                      // pitch int 7, 1640
    {cfg::kPitchIntsBAt, &PitchSettings::addAudio, IsFlag},                         // pitch int 8, 1696
    {cfg::kPitchIntsBAt + 4, &PitchSettings::addIntensity, IsFlag},                 // pitch int 9, 1700
    {cfg::kPitchIntsBAt + 8, &PitchSettings::addLabels, IsFlag},                    // pitch int 10, 1704
    {cfg::kPitchIntsBAt + 12, &PitchSettings::colour, IsFlag},                      // pitch int 11, 1708
    {cfg::kPitchIntsBAt + 16, &PitchSettings::inches, IsFlag},                      // pitch int 12, 1712
}};

// Whole number for an int field of the block: truncated toward zero, the
// int range kept, NaN stored as 0.
std::int32_t StoredInt(double v) {
    if (!std::isfinite(v))
        return v > 0 ? std::numeric_limits<std::int32_t>::max()
                     : (v < 0 ? std::numeric_limits<std::int32_t>::min() : 0);
    if (v >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Reads fields of a block: a field the file did not reach, or whose value
// fails its check, leaves the fallback.
class FieldReader {
public:
    explicit FieldReader(const ConfigurationBlock& block) : m_block(block), m_view(block.View()) {}

    template <typename Check>
    int Int(std::size_t off, int fallback, Check ok) const {
        if (!m_block.Has(off, 4))
            return fallback;
        const int v = m_view.I32LE(off);
        return ok(v) ? v : fallback;
    }

    template <typename Check>
    double Double(std::size_t off, double fallback, Check ok) const {
        if (!m_block.Has(off, 8))
            return fallback;
        const double v = m_view.F64LE(off);
        return ok(v) ? v : fallback;
    }

    // An int field held by the document as a double.
    template <typename Check>
    double IntAsDouble(std::size_t off, double fallback, Check ok) const {
        if (!m_block.Has(off, 4))
            return fallback;
        const double v = m_view.I32LE(off);
        return ok(v) ? v : fallback;
    }

    // A text field, read within its field; empty or missing takes the fallback.
    std::string Text(std::size_t off, std::size_t size, const std::string& fallback) const {
        if (!m_block.Has(off, size))
            return fallback;
        std::string t = m_view.Text(off, size);
        return t.empty() ? fallback : t;
    }

    bool Has(std::size_t off, std::size_t size) const { return m_block.Has(off, size); }
    const platform::ByteView& View() const { return m_view; }

private:
    const ConfigurationBlock& m_block;
    platform::ByteView m_view;
};

// 1032-1735 without the sample rate, count, duration and mouse read-out:
// the part that both readers take.
void ReadSharedPart(const FieldReader& r, const DocumentSettings& d, DocumentSettings& s) {
    s.display.pictureWidth = r.Double(cfg::kDisplayPictureAt, d.display.pictureWidth, IsPictureSize);
    s.display.pictureHeight = r.Double(cfg::kDisplayPictureAt + 8, d.display.pictureHeight, IsPictureSize);
    for (const auto& f : kDisplayFields)
        s.display.*f.member = r.Int(f.at, d.display.*f.member, f.ok);
    s.zoomDuration = r.IntAsDouble(cfg::kZoomAt, d.zoomDuration, IsPositiveIntValue);

    for (const auto& f : kFftLpcFields)
        s.fftLpc.*f.member = r.Int(f.at, d.fftLpc.*f.member, f.ok);
    s.fftLpc.pictureWidth = r.Double(cfg::kFftPictureAt, d.fftLpc.pictureWidth, IsPictureSize);
    s.fftLpc.pictureHeight = r.Double(cfg::kFftPictureAt + 8, d.fftLpc.pictureHeight, IsPictureSize);

    for (int i = 0; i < kPersistedChannels; ++i) {
        const ChannelSettings& dc = d.channels[i];
        ChannelSettings& c = s.channels[i];
        c.intensityWindow = r.IntAsDouble(cfg::kIntensityWindowAt + 4 * i, dc.intensityWindow, IsGridWholeNumber);
        c.intensityStep = r.IntAsDouble(cfg::kIntensityStepAt + 4 * i, dc.intensityStep, IsGridWholeNumber);
        // The grid's check boxes store zero or any non-zero value.
        c.intensityMode = r.Int(cfg::kIntensityModeAt + 4 * i, dc.intensityMode, IsAny);
        c.smoothingSwitch = r.Int(cfg::kSmoothingSwitchAt + 4 * i, dc.smoothingSwitch, IsAny);
        c.smoothingPoints = r.IntAsDouble(cfg::kSmoothingPointsAt + 4 * i, dc.smoothingPoints, IsGridWholeNumber);
    }

    for (const auto& f : kSpectrogramFields)
        s.spectrogram.*f.member = r.Int(f.at, d.spectrogram.*f.member, f.ok);
    s.spectrogram.preEmphasis = r.Double(cfg::kSpectroPreEmphasisAt, d.spectrogram.preEmphasis, IsPreEmphasis);
    s.spectrogram.pictureWidth = r.Double(cfg::kSpectroPictureAt, d.spectrogram.pictureWidth, IsPictureSize);
    s.spectrogram.pictureHeight = r.Double(cfg::kSpectroPictureAt + 8, d.spectrogram.pictureHeight, IsPictureSize);

    for (const auto& f : kPitchDoubleFields)
        s.pitch.*f.member = r.Double(f.at, d.pitch.*f.member, f.ok);
    for (const auto& f : kPitchIntFields)
        s.pitch.*f.member = r.Int(f.at, d.pitch.*f.member, f.ok);
    s.pitch.pictureWidth = r.Double(cfg::kPitchPictureAt, d.pitch.pictureWidth, IsPictureSize);
    s.pitch.pictureHeight = r.Double(cfg::kPitchPictureAt + 8, d.pitch.pictureHeight, IsPictureSize);

    const std::size_t g = cfg::kGenericAnswersAt;
    s.genericAnswers.headerBytes = r.Int(g, d.genericAnswers.headerBytes, IsNonNegative);
    s.genericAnswers.sampleRate = r.Int(g + 4, d.genericAnswers.sampleRate, IsPositive);
    s.genericAnswers.integerBinary = r.Int(g + 8, d.genericAnswers.integerBinary, IsFlag);
    s.genericAnswers.sixteenBit = r.Int(g + 12, d.genericAnswers.sixteenBit, IsFlag);
    s.genericAnswers.highByteFirst = r.Int(g + 16, d.genericAnswers.highByteFirst, IsFlag);
}

void PutDoubles(const platform::ByteSpan& b, std::size_t off, double a, double c) {
    b.F64LE(off, a);
    b.F64LE(off + 8, c);
}

// 1032-1735. The zoom, the intensity window and step and the smoothing points
// are int fields of the block and are stored truncated to whole numbers.
void WriteSharedPart(const platform::ByteSpan& b, const DocumentSettings& s) {
    b.F64LE(cfg::kSampleRateAt, s.sampleRate);
    b.F64LE(cfg::kSampleCountAt, s.sampleCount);
    b.F64LE(cfg::kDurationAt, s.duration);
    PutDoubles(b, cfg::kDisplayPictureAt, s.display.pictureWidth, s.display.pictureHeight);
    b.I32LE(cfg::kDisplayMouseReadoutAt, s.display.mouseReadout);
    for (const auto& f : kDisplayFields)
        b.I32LE(f.at, s.display.*f.member);
    b.I32LE(cfg::kZoomAt, StoredInt(s.zoomDuration));

    for (const auto& f : kFftLpcFields)
        b.I32LE(f.at, s.fftLpc.*f.member);
    PutDoubles(b, cfg::kFftPictureAt, s.fftLpc.pictureWidth, s.fftLpc.pictureHeight);

    for (int i = 0; i < kPersistedChannels; ++i) {
        const ChannelSettings& c = s.channels[i];
        b.I32LE(cfg::kIntensityWindowAt + 4 * i, StoredInt(c.intensityWindow));
        b.I32LE(cfg::kIntensityStepAt + 4 * i, StoredInt(c.intensityStep));
        b.I32LE(cfg::kIntensityModeAt + 4 * i, c.intensityMode);
        b.I32LE(cfg::kSmoothingSwitchAt + 4 * i, c.smoothingSwitch);
        b.I32LE(cfg::kSmoothingPointsAt + 4 * i, StoredInt(c.smoothingPoints));
    }

    for (const auto& f : kSpectrogramFields)
        b.I32LE(f.at, s.spectrogram.*f.member);
    b.F64LE(cfg::kSpectroPreEmphasisAt, s.spectrogram.preEmphasis);
    PutDoubles(b, cfg::kSpectroPictureAt, s.spectrogram.pictureWidth, s.spectrogram.pictureHeight);

    for (const auto& f : kPitchDoubleFields)
        b.F64LE(f.at, s.pitch.*f.member);
    for (const auto& f : kPitchIntFields)
        b.I32LE(f.at, s.pitch.*f.member);
    PutDoubles(b, cfg::kPitchPictureAt, s.pitch.pictureWidth, s.pitch.pictureHeight);

    const std::size_t g = cfg::kGenericAnswersAt;
    b.I32LE(g, s.genericAnswers.headerBytes);
    b.I32LE(g + 4, s.genericAnswers.sampleRate);
    b.I32LE(g + 8, s.genericAnswers.integerBinary);
    b.I32LE(g + 12, s.genericAnswers.sixteenBit);
    b.I32LE(g + 16, s.genericAnswers.highByteFirst);
}

}  // namespace

int& FftLpcSettings::Value(int k) { return this->*kFftLpcFields[static_cast<std::size_t>(k)].member; }
int FftLpcSettings::Value(int k) const { return this->*kFftLpcFields[static_cast<std::size_t>(k)].member; }
int& SpectrogramSettings::Value(int k) { return this->*kSpectrogramFields[static_cast<std::size_t>(k)].member; }
int SpectrogramSettings::Value(int k) const { return this->*kSpectrogramFields[static_cast<std::size_t>(k)].member; }
double& PitchSettings::DoubleValue(int k) { return this->*kPitchDoubleFields[static_cast<std::size_t>(k)].member; }
double PitchSettings::DoubleValue(int k) const {
    return this->*kPitchDoubleFields[static_cast<std::size_t>(k)].member;
}
int& PitchSettings::IntValue(int k) { return this->*kPitchIntFields[static_cast<std::size_t>(k)].member; }
int PitchSettings::IntValue(int k) const { return this->*kPitchIntFields[static_cast<std::size_t>(k)].member; }

int DefaultAnalysisWindowMs(double rate) { return static_cast<int>(256000.0 / rate); }
int DefaultTopFrequency(double rate) { return static_cast<int>(rate) / 2000 * 1000; }
int DefaultLpcOrder(double rate) { return 4 + static_cast<int>(rate / 1000.0); }

void LimitAnalysisToRate(DocumentSettings& s, double rate) {
    if (!std::isfinite(rate) || rate < 2000.0 || rate >= 2147483647.0)
        return;
    // The analysis windows take a frequency range up to half the rate, in
    // whole thousands, and an LPC order up to rate / 1000 + 10.
    const int topFrequency = DefaultTopFrequency(rate);
    const double highestOrder = rate / 2000.0 * 2.0 + 10.0;
    const int order = DefaultLpcOrder(rate);
    const int evenOrder = std::min(400, order - order % 2);
    auto limit = [&](int& top, int& lpcOrder) {
        if (top > topFrequency)
            top = topFrequency;
        if (lpcOrder > highestOrder)
            lpcOrder = evenOrder;
    };
    limit(s.fftLpc.topFrequencyHz, s.fftLpc.lpcOrder);
    limit(s.spectrogram.topFrequencyHz, s.spectrogram.lpcOrder);
    // The FFT/LPC applied window lies within the FFT size of its size index
    // (32 << index points): whole ms, as the FFT/LPC options check it.
    const int sizeIndex = std::clamp(s.fftLpc.sizeIndex, 0, 8);
    const int longestWindow = static_cast<int>((32 << sizeIndex) * 1000.0 / rate);
    int& window = s.fftLpc.windowMs;
    if (window > longestWindow)
        window = longestWindow;
}

void DocumentSettings::ResetSettings() { *this = Reset(); }

DocumentSettings DocumentSettings::Reset() {
    DocumentSettings s;
    s.sampleRate = kDefaultRate;
    s.fftLpc.windowMs = DefaultAnalysisWindowMs(kDefaultRate);
    s.fftLpc.topFrequencyHz = DefaultTopFrequency(kDefaultRate);
    s.fftLpc.lpcOrder = DefaultLpcOrder(kDefaultRate);
    s.spectrogram.topFrequencyHz = DefaultTopFrequency(kDefaultRate);
    s.spectrogram.lpcOrder = DefaultLpcOrder(kDefaultRate);
    return s;
}

DocumentSettings DocumentSettings::StartDefaults(double currentSampleRate) {
    DocumentSettings s = Reset();
    s.sampleRate = currentSampleRate;
    s.display.pictureWidth = 8.0;
    s.display.pictureHeight = 6.0;
    s.display.pictureColour = 1;
    s.logSelectionStep = 10.0;
    s.egg.velocitySmoothing = 0.0;
    s.egg.accelerationSmoothing = 0.0;
    s.egg.showVelocity = 0;
    s.egg.showAcceleration = 0;
    s.egg.showPeaks = 1;
    s.egg.showValleys = 1;
    s.egg.showThreshold = 1;
    return s;
}

void ReadDocumentPart(const ConfigurationBlock& block, DocumentSettings& s) {
    const DocumentSettings d = DocumentSettings::Reset();
    const FieldReader r(block);

    ReadSharedPart(r, d, s);
    s.display.mouseReadout = 1;

    for (int i = 0; i < kPersistedChannels; ++i) {
        ChannelSettings& c = s.channels[i];
        const std::size_t offs[4] = {cfg::kCalibrationX3At, cfg::kCalibrationX2At, cfg::kCalibrationX1At,
                                     cfg::kCalibrationX0At};
        bool present = true;
        bool accepted = true;
        bool allZero = true;
        std::array<double, 4> k{};
        for (int j = 0; j < 4; ++j) {
            const std::size_t off = offs[j] + 8 * i;
            present = present && r.Has(off, 8);
            if (!present)
                break;
            k[j] = r.View().F64LE(off);
            accepted = accepted && IsCalibrationCoefficient(k[j]);
            allZero = allZero && k[j] == 0.0;
        }
        // The four coefficients are one polynomial: one bad coefficient
        // makes the whole of it fall back. A calibration of all zeros would
        // flatten the channel to 0.
        c.calibration = present && accepted && !allZero ? k : d.channels[i].calibration;
        c.unit = r.Text(cfg::kUnitAt + cfg::kUnitSize * i, cfg::kUnitSize, d.channels[i].unit);
    }

    s.logSelectionStep = r.Double(cfg::kLogStepAt, d.logSelectionStep, IsSelectionLogStep);

    s.egg = d.egg;
    s.egg.channel = r.Int(cfg::kEggChannelAt, d.egg.channel, IsEggChannel);
    s.egg.thresholdPercent = r.Int(cfg::kEggThresholdAt, d.egg.thresholdPercent, IsPercent);
    if (s.egg.channel >= 0) {
        s.egg.velocitySmoothing =
            r.IntAsDouble(cfg::kEggVelocitySmoothingAt, d.egg.velocitySmoothing, IsNonNegativeIntValue);
        s.egg.accelerationSmoothing =
            r.IntAsDouble(cfg::kEggAccelerationSmoothingAt, d.egg.accelerationSmoothing, IsNonNegativeIntValue);
        s.egg.showVelocity = r.Int(cfg::kEggShowVelocityAt, d.egg.showVelocity, IsFlag);
        s.egg.showAcceleration = r.Int(cfg::kEggShowAccelerationAt, d.egg.showAcceleration, IsFlag);
        s.egg.showPeaks = r.Int(cfg::kEggShowPeaksAt, d.egg.showPeaks, IsFlag);
        s.egg.showValleys = r.Int(cfg::kEggShowValleysAt, d.egg.showValleys, IsFlag);
        s.egg.showThreshold = r.Int(cfg::kEggShowThresholdAt, d.egg.showThreshold, IsFlag);
    }

    FormantPlotSettings& fp = s.formantPlot;
    fp.plotType = r.Int(cfg::kFormantPlotTypeAt, d.formantPlot.plotType, IsPlotType);
    for (std::size_t i = 0; i < fp.draw.size(); ++i)
        fp.draw[i] = r.Int(cfg::kFormantDrawAt + 4 * i, d.formantPlot.draw[i], IsFlag);
    for (std::size_t i = 0; i < fp.rangeHz.size(); ++i)
        fp.rangeHz[i] = r.Int(cfg::kFormantRangeAt + 4 * i, d.formantPlot.rangeHz[i], IsFormantRange);
    s.formantPlot.font = d.formantPlot.font;
    if (r.Has(cfg::kFormantFontAt, platform::LogFontA::kSize)) {
        const platform::LogFontA font = platform::LogFontA::Decode(block.data() + cfg::kFormantFontAt);
        if (IsAcceptedFont(font))
            s.formantPlot.font = font;
    }
    s.formantPlot.fontColour = static_cast<platform::ColorRef>(
        r.Int(cfg::kFormantFontColourAt, static_cast<int>(d.formantPlot.fontColour), IsColour));
}

void ReadLoadedDocumentPart(const ConfigurationBlock& block, DocumentSettings& s) {
    const DocumentSettings d = DocumentSettings::Reset();
    const FieldReader r(block);
    s.sampleRate = r.Double(cfg::kSampleRateAt, d.sampleRate, IsSampleRate);
    s.sampleCount = r.Double(cfg::kSampleCountAt, d.sampleCount, IsNonNegativeFinite);
    s.duration = r.Double(cfg::kDurationAt, d.duration, IsNonNegativeFinite);
    ReadSharedPart(r, d, s);
    s.display.mouseReadout = r.Int(cfg::kDisplayMouseReadoutAt, d.display.mouseReadout, IsFlag);
}

void WriteDocumentPart(ConfigurationBlock& block, const DocumentSettings& s) {
    const platform::ByteSpan b = block.Span();
    WriteSharedPart(b, s);
    for (int i = 0; i < kPersistedChannels; ++i) {
        const ChannelSettings& c = s.channels[i];
        b.F64LE(cfg::kCalibrationX3At + 8 * i, c.calibration[0]);
        b.F64LE(cfg::kCalibrationX2At + 8 * i, c.calibration[1]);
        b.F64LE(cfg::kCalibrationX1At + 8 * i, c.calibration[2]);
        b.F64LE(cfg::kCalibrationX0At + 8 * i, c.calibration[3]);
        b.Text(cfg::kUnitAt + cfg::kUnitSize * i, cfg::kUnitSize, c.unit);
    }
    b.F64LE(cfg::kLogStepAt, s.logSelectionStep);
    b.I32LE(cfg::kEggChannelAt, s.egg.channel);
    b.I32LE(cfg::kEggThresholdAt, s.egg.thresholdPercent);
    b.I32LE(cfg::kEggVelocitySmoothingAt, StoredInt(s.egg.velocitySmoothing));
    b.I32LE(cfg::kEggAccelerationSmoothingAt, StoredInt(s.egg.accelerationSmoothing));
    b.I32LE(cfg::kEggShowVelocityAt, s.egg.showVelocity);
    b.I32LE(cfg::kEggShowAccelerationAt, s.egg.showAcceleration);
    b.I32LE(cfg::kEggShowPeaksAt, s.egg.showPeaks);
    b.I32LE(cfg::kEggShowValleysAt, s.egg.showValleys);
    b.I32LE(cfg::kEggShowThresholdAt, s.egg.showThreshold);
    b.I32LE(cfg::kFormantPlotTypeAt, s.formantPlot.plotType);
    for (std::size_t i = 0; i < s.formantPlot.draw.size(); ++i)
        b.I32LE(cfg::kFormantDrawAt + 4 * i, s.formantPlot.draw[i]);
    for (std::size_t i = 0; i < s.formantPlot.rangeHz.size(); ++i)
        b.I32LE(cfg::kFormantRangeAt + 4 * i, s.formantPlot.rangeHz[i]);
    s.formantPlot.font.Encode(block.data() + cfg::kFormantFontAt);
    b.I32LE(cfg::kFormantFontColourAt, static_cast<std::int32_t>(s.formantPlot.fontColour));
}

void WriteSavedDocumentPart(ConfigurationBlock& block, const DocumentSettings& s) {
    WriteSharedPart(block.Span(), s);
}

}  // namespace vocomet
