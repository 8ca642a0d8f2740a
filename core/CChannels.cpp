/*
 * Holds one channel of a recording and the work done on it. Its samples sit either in an in-memory
 * block or in an interleaved float file read frame by frame through sourceFile, stride and
 * channelNumber; intensity, velocity and acceleration curves, labels and EGG point lists ride
 * along. Pixel, sample and millisecond positions are converted through the shown window
 * (shownStart, shownEnd in samples) and the ratio of duration to sampleCount. Cursor and marker
 * setters clamp to an axis end that may pass this channel's own end when others are longer. The
 * selection follows from marker and cursor: AnchorChanged collapses it and UpdateSelection orders
 * it.
 */
#include "core/CChannels.h"
#include "core/DataFileReads.h"
#include "platform/Numbers.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <new>
#include <sstream>
#include <string>
#include <utility>

namespace vocomet {

namespace {

// NaN gives low, so an undefined position lands on the start; for example Clamp(NaN, 0, 100) is 0,
// where std::min and std::max alone would pass NaN through.
double Clamp(double value, double low, double high) {
    if (std::isnan(value))
        return low;
    return std::min(std::max(value, low), high);
}

// Whole part of a value as an int, saturating at the int range (0 for NaN),
// so that pixel arithmetic on odd values never overflows.
int TruncToInt(double value) {
    if (std::isnan(value))
        return 0;
    // For example 3e9 gives 2147483647 rather than an undefined cast.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

using platform::WholeCount;

// A null source gives a default-made block instead of a clone.
template <typename T>
T CloneOrNull(const T& block) {
    return block.IsNull() ? T() : block.Clone();
}

}  // namespace

CChannels::CChannels() = default;

CChannels::~CChannels() = default;

// Fields that operator= leaves alone (calibrationList, reserved2, intensityFilePath and the rest
// it names) keep their defaults in a copy.
CChannels::CChannels(const CChannels& other) : CChannels() { *this = other; }

CChannels& CChannels::operator=(const CChannels& other) {
    if (this == &other)
        return *this;

    // Everything that can fail is made first, so a failure leaves this
    // channel as it was.
    platform::FloatBlock newSamples, newIntensity, newSpare;
    DoubleBlock newVelocity, newAcceleration;
    std::string newName, newUnit;
    RecordList<LABEL> newLabels;
    RecordList<ArrayData> newEgg1, newEgg2, newPeaks, newValleys, newEgg3, newEgg4;
    RecordList<ArrayCycle> newCycles;
    try {
        // A file-backed source stays file-backed: a block is made only when
        // the source has one.
        newSamples = CloneOrNull(other.samples);
        newIntensity = CloneOrNull(other.intensity);
        newSpare = CloneOrNull(other.spare);
        newVelocity = CloneOrNull(other.velocity);
        newAcceleration = CloneOrNull(other.acceleration);
        newName = other.name;
        newUnit = other.unit;
        newLabels = other.labels;
        newEgg1 = other.eggPoints1;
        newEgg2 = other.eggPoints2;
        newPeaks = other.peaks;
        newValleys = other.valleys;
        newEgg3 = other.eggPoints3;
        newEgg4 = other.eggPoints4;
        newCycles = other.cycles;
    } catch (const std::exception&) {
        // One error type reaches the caller whatever failed; the partly made locals are dropped on
        // the way out and this channel is untouched.
        throw ChannelCopyError();
    }

    // Commit: from here the prepared blocks, strings and lists are moved in and plain values
    // copied.
    audioFlag = other.audioFlag;
    sourceFile = other.sourceFile;
    stride = other.stride;
    samples = std::move(newSamples);
    samplesSummary = other.samplesSummary;
    duration = other.duration;
    rate = other.rate;
    sampleCount = other.sampleCount;
    bits = other.bits;
    scaleMode = other.scaleMode;
    strip = other.strip;
    stripHeight = other.stripHeight;
    name = std::move(newName);
    channelNumber = other.channelNumber;
    timeReference = other.timeReference;
    show = other.show;
    reserved1 = other.reserved1;
    unit = std::move(newUnit);
    gain = other.gain;
    filterRate = other.filterRate;
    reference = other.reference;
    drawReference = other.drawReference;
    auxFactors = other.auxFactors;
    calA = other.calA;
    calB = other.calB;
    calC = other.calC;
    calD = other.calD;
    // calibrationList and reserved2 stay.

    shownStart = other.shownStart;
    shownEnd = other.shownEnd;
    shownLength = other.shownLength;
    shownStartTime = other.shownStartTime;
    shownEndTime = other.shownEndTime;
    shownSpan = other.shownSpan;
    reserved3 = other.reserved3;
    cursorPixelX = other.cursorPixelX;
    cursorPixelY = other.cursorPixelY;
    valueAtCursor = other.valueAtCursor;
    valueAtMarker = other.valueAtMarker;
    cursorSample = other.cursorSample;
    markerSample = other.markerSample;
    cursorTime = other.cursorTime;
    markerTime = other.markerTime;
    selStartTime = other.selStartTime;
    selEndTime = other.selEndTime;
    selStartSample = other.selStartSample;
    selEndSample = other.selEndSample;
    selLengthTime = other.selLengthTime;
    selLengthSamples = other.selLengthSamples;
    prevWindowStart = other.prevWindowStart;
    prevWindowEnd = other.prevWindowEnd;

    labels = std::move(newLabels);
    // Recounted from the list just moved in, so the count always matches it.
    labelCount = labels.GetSize();

    // intensityFilePath stays (and so does the open intensity file).
    intensity = std::move(newIntensity);
    intensityCount = other.intensityCount;
    intensityWindow = other.intensityWindow;
    intensityStep = other.intensityStep;
    intensityMax = other.intensityMax;
    intensityMin = other.intensityMin;
    relativeIntensity = other.relativeIntensity;
    intensityValid = other.intensityValid;
    drawIntensity = other.drawIntensity;
    smoothingPoints = other.smoothingPoints;
    smoothingOn = other.smoothingOn;
    spare = std::move(newSpare);
    spareCount = other.spareCount;
    reserved4 = other.reserved4;

    velocity = std::move(newVelocity);
    velocitySummary = other.velocitySummary;
    velocityCount = other.velocityCount;
    velocityMax = other.velocityMax;
    velocityMin = other.velocityMin;
    velocityValid = other.velocityValid;
    drawVelocity = other.drawVelocity;
    velocityReserved = other.velocityReserved;
    // velocityAtCursor stays.
    velocitySmoothing = other.velocitySmoothing;

    acceleration = std::move(newAcceleration);
    accelerationCount = other.accelerationCount;
    accelerationMax = other.accelerationMax;
    accelerationMin = other.accelerationMin;
    accelerationValid = other.accelerationValid;
    // drawAcceleration stays.
    accelerationReserved = other.accelerationReserved;
    // accelerationAtCursor stays.
    accelerationSmoothing = other.accelerationSmoothing;
    reservedReals = other.reservedReals;

    eggPoints1 = std::move(newEgg1);
    eggPoints1Ints = other.eggPoints1Ints;
    eggPoints2 = std::move(newEgg2);
    eggPoints2Valid = other.eggPoints2Valid;
    drawEggPoints2 = other.drawEggPoints2;
    eggPoints2Reals = other.eggPoints2Reals;
    peaks = std::move(newPeaks);
    peaksValid = other.peaksValid;
    drawPeaks = other.drawPeaks;
    peaksReserved = other.peaksReserved;
    valleys = std::move(newValleys);
    valleysValid = other.valleysValid;
    drawValleys = other.drawValleys;
    valleysReserved = other.valleysReserved;
    eggPoints3 = std::move(newEgg3);
    eggPoints3Valid = other.eggPoints3Valid;
    drawEggPoints3 = other.drawEggPoints3;
    eggPoints4 = std::move(newEgg4);
    eggPoints4Valid = other.eggPoints4Valid;
    drawEggPoints4 = other.drawEggPoints4;
    cycles = std::move(newCycles);
    criterionPercent = other.criterionPercent;
    cycleReserved = other.cycleReserved;
    cyclesValid = other.cyclesValid;
    drawThresholdMarks = other.drawThresholdMarks;
    // eggWork, movingMean, reserved5, eggWindow and cycleDetectionLevel stay.
    return *this;
}

// ---------------------------------------------------------------------------
// Conversions

double CChannels::SamplesPerMs(double count) const {
    // Zero for a non-positive, NaN or infinite duration, or an infinite count, so callers get
    // position 0 instead of a division by zero. For example 22050 samples over 1000 ms give 22.05
    // per ms.
    if (!(duration > 0.0) || !std::isfinite(duration) || !std::isfinite(count))
        return 0.0;
    return count / duration;
}

// For example 1000 ms over 22050 samples gives about 0.04535 ms per sample; zero when the count is
// unusable.
double CChannels::MsPerSample() const {
    if (!(sampleCount > 0.0) || !std::isfinite(sampleCount) || !std::isfinite(duration))
        return 0.0;
    return duration / sampleCount;
}

// count is spread over this channel's duration, so a curve of another length (intensity, velocity)
// maps by the same time. n is the smaller of the whole count and the entries held; -1 means
// nothing to read. With 22050 samples over 1000 ms, t = 500 gives 11025 and t = 2000 gives 44100,
// cut to 22049.
std::int64_t CChannels::IndexAtTime(double t, double count, std::size_t available) const {
    std::int64_t n = std::min<std::int64_t>(WholeCount(count), static_cast<std::int64_t>(available));
    if (n <= 0)
        return -1;
    double position = t * SamplesPerMs(count);
    // Negative, zero and NaN positions all give the first index.
    if (!(position > 0.0))
        return 0;
    if (position >= static_cast<double>(n))
        return n - 1;
    return static_cast<std::int64_t>(position);
}

// x is measured from the strip's left edge; the result is unclamped and may lie outside the
// channel. For example shown 1000 to 3000 over 400 pixels, x = 100 gives 1500. A zero-width strip
// gives shownStart.
double CChannels::WindowPositionAtPixel(double x) const {
    double width = static_cast<double>(strip.right) - static_cast<double>(strip.left);
    double s = shownStart;
    if (width != 0.0)
        s += (shownEnd - shownStart) / width * x;
    return s;
}

// Kept within 0 to sampleCount; a negative count gives 0.
double CChannels::SampleAtPixel(double x) const {
    return Clamp(WindowPositionAtPixel(x), 0.0, std::max(sampleCount, 0.0));
}

// ---------------------------------------------------------------------------
// Positions

void CChannels::GetVisibleTimeRange(double& start, double& end) {
    // Also stores the times, which GetSelectionRect and others read later.
    double msPerSample = MsPerSample();
    start = shownStart * msPerSample;
    end = shownEnd * msPerSample;
    shownStartTime = start;
    shownEndTime = end;
    shownSpan = end - start;
}

// Pixels from the strip's left edge; for example shown 0 to 1000 ms on a 500-pixel strip, t = 250
// gives 125. An empty range gives 0.
double CChannels::TimeToPixel(double t) {
    double start = 0.0, end = 0.0;
    GetVisibleTimeRange(start, end);
    if (end == start)
        return 0.0;
    double width = static_cast<double>(strip.right) - static_cast<double>(strip.left);
    return width / (end - start) * (t - start);
}

double CChannels::PixelToTime(double x) const {
    // Clamped to this channel's own duration, unlike AxisTimeAtPixel.
    double t = SampleAtPixel(x) * MsPerSample();
    return Clamp(t, 0.0, std::max(duration, 0.0));
}

CChannels::SampleSpan CChannels::ShownSamples() const {
    // The times from the window itself: the stored shown times are those of
    // the last GetVisibleTimeRange, which a scroll or zoom may have left
    // behind.
    const double msPerSample = MsPerSample();
    return {std::min(shownStart, sampleCount), std::min(shownEnd, sampleCount),
            std::min(shownStart * msPerSample, duration), std::min(shownEnd * msPerSample, duration)};
}

double CChannels::AxisTimeAtPixel(double x) const {
    const double msPerSample = MsPerSample();
    // The upper bound includes the shown end, so a short channel scrolled past its end still
    // reports the times its axis shows.
    return Clamp(WindowPositionAtPixel(x) * msPerSample, 0.0, std::max({duration, shownEnd * msPerSample, 0.0}));
}

double CChannels::AxisEndTime(double axisEndMs) const {
    // For example own 1000 ms and axis 1500 ms give 1500; a non-finite axis end is ignored.
    const double own = std::max(duration, 0.0);
    return std::isfinite(axisEndMs) && axisEndMs > own ? axisEndMs : own;
}

double CChannels::AxisEndSample(double axisEndMs) const {
    // The axis end at this channel's rate: 1500 ms at 22.05 samples per ms gives 33075 samples.
    const double own = std::max(sampleCount, 0.0);
    const double end = AxisEndTime(axisEndMs) * SamplesPerMs(sampleCount);
    return std::isfinite(end) && end > own ? end : own;
}

void CChannels::SetCursorTime(double t, double axisEndMs) {
    // Sample and time are clamped separately, each to its own axis end.
    cursorSample = Clamp(t * SamplesPerMs(sampleCount), 0.0, AxisEndSample(axisEndMs));
    cursorTime = Clamp(t, 0.0, AxisEndTime(axisEndMs));
}

void CChannels::SetCursorPixel(int x, int y, double axisEndMs) {
    cursorPixelX = x;
    cursorPixelY = y;
    // The time follows from the clamped sample, so the two always agree.
    cursorSample = Clamp(WindowPositionAtPixel(x), 0.0, AxisEndSample(axisEndMs));
    cursorTime = Clamp(cursorSample * MsPerSample(), 0.0, AxisEndTime(axisEndMs));
}

void CChannels::SetAnchorTime(double t, double axisEndMs) {
    // Setting the marker collapses the selection onto it through AnchorChanged.
    markerSample = Clamp(t * SamplesPerMs(sampleCount), 0.0, AxisEndSample(axisEndMs));
    markerTime = Clamp(t, 0.0, AxisEndTime(axisEndMs));
    AnchorChanged();
}

void CChannels::SetAnchorPixel(int x, int /*y*/, double axisEndMs) {
    markerSample = Clamp(WindowPositionAtPixel(x), 0.0, AxisEndSample(axisEndMs));
    markerTime = Clamp(markerSample * MsPerSample(), 0.0, AxisEndTime(axisEndMs));
    AnchorChanged();
}

void CChannels::AnchorChanged() {
    // valueAtMarker changes only when the read succeeds; a failed read keeps the old value but
    // still collapses the selection.
    if (samples.IsNull() && !sourceFile)
        return;  // no data: nothing to read, the selection stays
    if (const std::int64_t k = MarkerIndex(); k >= 0) {
        float value = 0.0f;
        if (ReadSample(k, value))
            valueAtMarker = value;
    }
    selStartTime = markerTime;
    selEndTime = markerTime;
    selStartSample = markerSample;
    selEndSample = markerSample;
    selLengthTime = 0.0;
    selLengthSamples = 0.0;
}

void CChannels::UpdateSelection() {
    // Ordered by time; equal times take the cursor's position, giving an empty selection.
    if (markerTime < cursorTime) {
        selStartTime = markerTime;
        selStartSample = markerSample;
        selEndTime = cursorTime;
        selEndSample = cursorSample;
    } else if (markerTime > cursorTime) {
        selStartTime = cursorTime;
        selStartSample = cursorSample;
        selEndTime = markerTime;
        selEndSample = markerSample;
    } else {
        selStartTime = selEndTime = cursorTime;
        selStartSample = selEndSample = cursorSample;
    }
    selLengthTime = selEndTime - selStartTime;
    selLengthSamples = selEndSample - selStartSample;
}

// Uses the shown times stored by the last GetVisibleTimeRange. Times outside them clamp to the
// strip's edges. For example shown 0 to 1000 ms, strip 10 to 510, selection 250 to 500 ms gives
// 135 to 260.
void CChannels::GetSelectionRect(platform::Rect& rect) const {
    rect.top = strip.top;
    rect.bottom = strip.bottom;
    double width = static_cast<double>(strip.right) - static_cast<double>(strip.left);
    double span = shownEndTime - shownStartTime;
    auto xOf = [&](double time) -> int {
        if (time <= shownStartTime)
            return strip.left;
        if (time >= shownEndTime)
            return strip.right;
        if (span == 0.0)
            return strip.left;
        return TruncToInt(static_cast<double>(strip.left) + std::fabs((time - shownStartTime) * width / span));
    };
    int a = xOf(selStartTime);
    int b = xOf(selEndTime);
    // Swapped so that left never exceeds right.
    rect.left = std::min(a, b);
    rect.right = std::max(a, b);
}

// ---------------------------------------------------------------------------
// Values

std::int64_t CChannels::ReadableCount() const {
    // A file-backed channel counts on sampleCount alone; an in-memory block may hold fewer.
    std::int64_t n = WholeCount(sampleCount);
    if (!samples.IsNull())
        n = std::min<std::int64_t>(n, static_cast<std::int64_t>(samples.size()));
    return n;
}

bool CChannels::ReadSample(std::int64_t k, float& value) const {
    // False for an index outside the readable count, a closed or missing file, or a failed read;
    // value is left untouched then.
    if (k < 0 || k >= ReadableCount())
        return false;
    if (!samples.IsNull()) {
        value = samples[static_cast<std::size_t>(k)];
        return true;
    }
    if (!sourceFile || !sourceFile->IsOpen())
        return false;
    try {
        value = RecordedSample(k);
        return true;
    } catch (const platform::FileException&) {
        return false;
    }
}

// k is not checked against the count here; ReadSample and MarkerIndex bound it before calling.
// Throws a FileException instead of returning a flag.
float CChannels::RecordedSample(std::int64_t k) const {
    if (!samples.IsNull())
        return samples[static_cast<std::size_t>(k)];
    const platform::File& file = *sourceFile;
    // Frame k holds stride values; this channel's is number channelNumber.
    // A channel number outside the frame would read another frame's value.
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 4 - std::max(stride, 0);
    // limit keeps (k * stride + channel) * 4 inside int64.
    if (stride <= 0 || channelNumber < 1 || channelNumber > stride || k > limit / stride)
        throw platform::FileException(platform::FileException::Cause::Generic, file.GetFilePath(),
                                      "Cannot read \"" + file.GetFilePath() + "\": its frames hold no sample " +
                                          std::to_string(k) + " of channel " + std::to_string(channelNumber));
    // For example stride 4, channel 2, k = 10 gives (40 + 1) * 4 = 164 bytes.
    const std::int64_t offset = (k * stride + (channelNumber - 1)) * 4;
    float v = 0.0f;
    if (file.ReadAt(offset, &v, sizeof v) != sizeof v)
        ThrowDataFileCutShort(file, stride * std::int64_t{4}, ReadableCount(), k);
    return v;
}

std::int64_t CChannels::MarkerIndex() const {
    // The marker may sit exactly on the sample count: the last sample.
    const std::int64_t n = ReadableCount();
    if (n <= 0)
        return -1;
    // For example n = 100 and marker 100 give 99; a negative marker gives 0.
    return static_cast<std::int64_t>(Clamp(markerSample, 0.0, static_cast<double>(n - 1)));
}

std::string CChannels::NameInMessages() const {
    // The stored name is CP1252 and is converted for the message.
    return name.empty() ? "Channel " + std::to_string(channelNumber)
                        : "The channel \"" + platform::Cp1252ToUtf8(name) + "\"";
}

std::string NumberedChannelName(int number, std::string_view name) {
    // For example number 3 and name "x" give "Channel 3 (x)"; an empty name gives "Channel 3".
    std::string text = "Channel " + std::to_string(number);
    if (!name.empty())
        text += " (" + platform::Cp1252ToUtf8(name) + ")";
    return text;
}

void CChannels::ThrowNoRecordedSample() const {
    // The path is empty when the channel has no file.
    throw platform::FileException(platform::FileException::Cause::EndOfFile, sourceFile ? sourceFile->GetFilePath() : "",
                                  NameInMessages() + " holds no samples");
}

bool CChannels::EndsBefore(double t) const {
    const std::int64_t readable = ReadableCount();
    // False when nothing is known of the length, so no error is raised on such a channel.
    if (readable <= 0 || !(duration > 0.0) || !(sampleCount > 0.0))
        return false;
    // Within a hair of the end counts as the end: channels of one length at
    // other rates give the same time with other roundings.
    const double position = t * (sampleCount / duration);
    // For example 1000 readable samples over 100 ms: t = 100 gives 1000, not past the end; t =
    // 100.1 gives 1001, past it.
    const double end = static_cast<double>(readable);
    return position > end + 1e-9 * end;
}

void CChannels::CheckHoldsTime(double t) const {
    if (!EndsBefore(t))
        return;
    std::ostringstream text;
    // The classic locale keeps the decimal point a '.' in the message whatever the user's locale.
    text.imbue(std::locale::classic());
    text << NameInMessages() << " ends at " << static_cast<double>(ReadableCount()) * (duration / sampleCount) << " ms, before "
         << t << " ms";
    throw platform::FileException(platform::FileException::Cause::EndOfFile,
                                  sourceFile ? sourceFile->GetFilePath() : "", text.str());
}

double CChannels::RecordedSampleAtTime(double t) const {
    // Throwing counterpart of ReadSampleAtTime. IndexAtTime clamps late times onto the last
    // sample, so CheckHoldsTime runs after it to reject a time past the end.
    const std::int64_t i = IndexAtTime(t, sampleCount, static_cast<std::size_t>(ReadableCount()));
    if (i < 0 || (samples.IsNull() && !sourceFile))
        ThrowNoRecordedSample();
    CheckHoldsTime(t);
    return RecordedSample(i);
}

double CChannels::RecordedSampleAtMarker() const {
    // No end check: MarkerIndex clamps the marker onto the readable range.
    const std::int64_t k = MarkerIndex();
    if (k < 0 || (samples.IsNull() && !sourceFile))
        ThrowNoRecordedSample();
    return RecordedSample(k);
}

// Falls back to the last cursor value when the read fails.
double CChannels::GetSampleAtTime(double t) { return ReadSampleAtTime(t).value_or(valueAtCursor); }

std::optional<double> CChannels::ReadSampleAtTime(double t) {
    const std::int64_t i = IndexAtTime(t, sampleCount, static_cast<std::size_t>(ReadableCount()));
    // A channel with nothing readable reports the current cursor value rather than no value.
    if (i < 0)
        return valueAtCursor;
    float value = 0.0f;
    if (!ReadSample(i, value))
        return std::nullopt;
    // Only a successful read moves valueAtCursor.
    valueAtCursor = value;
    return valueAtCursor;
}

double CChannels::SetReferenceAtTime(double t) {
    std::int64_t i = IndexAtTime(t, sampleCount, static_cast<std::size_t>(ReadableCount()));
    float value = 0.0f;
    // reference keeps its value when nothing can be read.
    if (i >= 0 && ReadSample(i, value))
        reference = value;
    return reference;
}

double CChannels::GetIntensityAt(double t) {
    if (!intensityValid)
        return 0.0;
    if (!intensity.IsNull()) {
        // Uses intensityCount over the channel's duration; 0 when nothing is held.
        std::int64_t i = IndexAtTime(t, intensityCount, intensity.size());
        return i >= 0 ? intensity[static_cast<std::size_t>(i)] : 0.0;
    }
    if (!sourceFile || intensityFilePath.empty())
        return 0.0;
    // The curve of a file-backed channel stays in its file; the file is kept
    // open between reads, which come once per pixel column.
    if (!m_intensityFile.IsOpen() || m_intensityFile.GetFilePath() != intensityFilePath) {
        m_intensityFile.Close();
        if (!m_intensityFile.Open(intensityFilePath, platform::File::Mode::Read))
            return 0.0;
    }
    // The count itself bounds the index; a read past the file's end returns 0.
    std::int64_t i = IndexAtTime(t, intensityCount, static_cast<std::size_t>(WholeCount(intensityCount)));
    if (i < 0)
        return 0.0;
    try {
        float v = 0.0f;
        if (m_intensityFile.ReadAt(i * 4, &v, sizeof v) != sizeof v)
            return 0.0;
        return v;
    } catch (const platform::FileException&) {
        return 0.0;
    }
}

// Releases the file GetIntensityAt keeps open; the next read reopens it.
void CChannels::CloseIntensityFile() { m_intensityFile.Close(); }

double CChannels::GetVelocityAt(double t) {
    // The last value stays when there is no curve or no index.
    if (!velocity.IsNull()) {
        std::int64_t i = IndexAtTime(t, velocityCount, velocity.size());
        if (i >= 0)
            velocityAtCursor = velocity[static_cast<std::size_t>(i)];
    }
    return velocityAtCursor;
}

double CChannels::GetAccelerationAt(double t) {
    if (!acceleration.IsNull()) {
        std::int64_t i = IndexAtTime(t, accelerationCount, acceleration.size());
        if (i >= 0)
            accelerationAtCursor = acceleration[static_cast<std::size_t>(i)];
    }
    return accelerationAtCursor;
}

double CChannels::CalibrateValue(double raw) const {
    // Stored files keep the gain as a whole number, so a gain below 1
    // arrives as 0: count it as no gain rather than divide by it.
    double g = gain == 0.0 ? 1.0 : gain;
    double x = (raw - reference) / g;
    return calA * x * x * x + calB * x * x + calC * x + calD;
}

// ---------------------------------------------------------------------------
// Labels

namespace {

bool NearlyAt(int value, int given) {
    // Within one pixel either way: given 10 accepts 9, 10 and 11.
    return given - 2 < value && value < given + 2;
}

}  // namespace

int CChannels::AppendLabel(const LABEL& label) {
    labels.Add(label);
    labelCount = labels.GetSize();
    return labelCount;
}

int CChannels::GetLabel(int i, LABEL& label) const {
    // Copies label i; the result is always 1.
    label = labels.GetAt(i);
    return 1;
}

int CChannels::FindLabel(const LABEL& label) const {
    // Position, text, top and bottom must all match on the same label: a
    // label with the same text elsewhere is another label.
    const std::string_view text = label.Text();
    // Returns the first matching index, -1 when none.
    int index = 0;
    for (const LABEL& l : labels) {
        if (NearlyAt(l.rect.left, label.rect.left) && NearlyAt(l.rect.right, label.rect.right) &&
            l.rect.top == label.rect.top && l.rect.bottom == label.rect.bottom && l.Text() == text)
            return index;
        ++index;
    }
    return -1;
}

platform::Rect CChannels::LabelRect(const LABEL& label, int x, int y, const platform::TextMeasurer& measurer) const {
    platform::TextSize size = measurer.Measure(label.font, label.Text());
    const int w = size.cx;
    platform::Rect r;
    // A centred label gives the odd pixel to the right: width 11 at x = 100 gives 95 to 106.
    switch (label.anchoring) {
    case LABEL::kAnchorCentre:
        r.left = x - w / 2;
        r.right = x + w - w / 2;
        break;
    case LABEL::kAnchorRight:
        r.left = x - w;
        r.right = x;
        break;
    default:
        r.left = x;
        r.right = x + w;
        break;
    }
    r.top = y;
    r.bottom = y + size.cy;
    return r;
}

int CChannels::PlaceLabel(int i, LABEL& label, double startTime, double endTime,
                          const platform::TextMeasurer& measurer) {
    LABEL& stored = labels.ElementAt(i);
    // Only labels strictly inside the shown times are placed; the rect is written back into the
    // stored label, then copied out. 0 leaves label as it was.
    if (!(stored.time > startTime && stored.time < endTime))
        return 0;
    double width = static_cast<double>(strip.right) - static_cast<double>(strip.left);
    int xOffset = TruncToInt((stored.time - startTime) * width / (endTime - startTime));
    int y = TruncToInt(stripHeight * stored.relativeHeight) + strip.top;
    stored.rect = LabelRect(stored, kLeftMargin + xOffset, y, measurer);
    label = stored;
    return 1;
}

LABEL CChannels::AddLabelAtCursor(const LABEL& label, const LABEL& oldLabel, int y, int moveFlag,
                                  const platform::TextMeasurer& measurer) {
    LABEL result = label;
    // A moved label keeps its own time and height after the old one is removed; a new one takes
    // the marker's time and the height of y within the strip.
    if (moveFlag) {
        // A label that is not there any more is not stored again.
        if (RemoveLabel(oldLabel) < 0)
            return label;
    } else {
        result.time = markerTime;
        int height = strip.bottom - strip.top;
        result.relativeHeight = height != 0 ? static_cast<double>(y - strip.top) / height : 0.0;
    }
    // The times come from the window itself, not from the stored shown times.
    const double msPerSample = MsPerSample();
    const double start = shownStart * msPerSample;
    const double end = shownEnd * msPerSample;
    double width = static_cast<double>(strip.right) - static_cast<double>(strip.left);
    double offset = end != start ? (result.time - start) * width / (end - start) : 0.0;
    int x = TruncToInt(kLeftMargin + offset);
    int top = TruncToInt(stripHeight * result.relativeHeight) + strip.top;
    result.rect = LabelRect(result, x, top, measurer);
    AppendLabel(result);
    return result;
}

LABEL CChannels::MoveLabel(const LABEL& label, int left, int top, int right, int bottom) {
    // Unknown labels come back unchanged.
    int i = FindLabel(label);
    if (i < 0)
        return label;
    LABEL& stored = labels.ElementAt(i);
    int height = strip.bottom - strip.top;
    if (height != 0)
        stored.relativeHeight = static_cast<double>(top - strip.top) / height;
    // The time shifts by the time the dragged pixels span; PixelToTime clamps both ends to the
    // channel, which limits drags past them.
    stored.time += PixelToTime(left) - PixelToTime(label.rect.left);
    stored.rect = platform::Rect{left, top, right, bottom};
    return stored;
}

LABEL CChannels::ShiftLabelTime(const LABEL& label, double dt) {
    int i = FindLabel(label);
    if (i < 0)
        return label;
    LABEL& stored = labels.ElementAt(i);
    stored.time += dt;
    return stored;
}

// Returns the removed index, -1 when no label matched; the count is refreshed either way.
int CChannels::RemoveLabel(const LABEL& label) {
    int i = FindLabel(label);
    if (i >= 0)
        labels.RemoveAt(i);
    labelCount = labels.GetSize();
    return i;
}

void CChannels::RemoveAllLabels() {
    labels.RemoveAll();
    labelCount = 0;
}

void CChannels::SetUpFreshChannel(int index, double count, double sampleRate, double durationMs, int bitCount) {
    // Drops in-memory samples and the file and shows the whole channel; fields not named here keep
    // their values.
    samples.Free();
    sourceFile.reset();
    stride = 0;
    rate = sampleRate;
    sampleCount = count;
    duration = durationMs;
    channelNumber = index + 1;
    bits = bitCount;
    scaleMode = 3;
    show = 1;
    shownStart = 0.0;
    shownEnd = count;
    shownLength = count;
    prevWindowStart = 0.0;
    prevWindowEnd = count;
    reference = 0.0;
}

void CChannels::SetUpForeignChannel(int index, double count, double sampleRate, double durationMs, int bitCount) {
    // Channel 0 carries the audio flag and the time reference; calibration is identity, gain 1 and
    // filterRate half the rate, so 22050 gives 11025.
    SetUpFreshChannel(index, count, sampleRate, durationMs, bitCount);
    audioFlag = index == 0 ? 1 : 0;
    timeReference = index == 0 ? 1 : 0;
    shownStartTime = 0.0;
    shownEndTime = durationMs;
    shownSpan = durationMs;
    auxFactors = {1.0, 1.0};
    calA = 0.0;
    calB = 0.0;
    calC = 1.0;
    calD = 0.0;
    unit = "normalized";
    gain = 1.0;
    filterRate = sampleRate / 2.0;
}

void CChannels::SetUpRecordedChannel(int index, double frames, double sampleRate) {
    // For example 44100 frames at 22050 give 2000 ms of 16-bit samples.
    SetUpFreshChannel(index, frames, sampleRate, frames * 1000.0 / sampleRate, 16);
    stripHeight = 100;
}

double AxisEndMs(std::span<const CChannels> channels) {
    // The longest duration among channels with a finite positive count and finite duration; 0 when
    // none qualifies. It is the axis end the cursor and marker setters accept.
    double end = 0.0;
    for (const CChannels& ch : channels)
        if (std::isfinite(ch.sampleCount) && ch.sampleCount > 0.0 && std::isfinite(ch.duration))
            end = std::max(end, ch.duration);
    return end;
}

}  // namespace vocomet
