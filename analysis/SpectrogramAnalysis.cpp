#include "analysis/SpectrogramAnalysis.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <stdexcept>

#include "analysis/AnalysisLimits.h"
#include "analysis/ChannelSampleSource.h"
#include "analysis/FrameRuns.h"
#include "platform/File.h"
#include "dsp/CMathFunc.h"
#include "platform/Progress.h"

namespace vocomet {

int SpectrogramFftPoints(const SpectrogramSettings& s) { return s.points; }
int SpectrogramDynamicRange(const SpectrogramSettings& s) { return s.dynamicRangeDb; }
int SpectrogramFrequencyLimit(const SpectrogramSettings& s) { return s.topFrequencyHz; }
bool SpectrogramTracksFormants(const SpectrogramSettings& s) { return s.trackFormants != 0; }
int SpectrogramLpcOrder(const SpectrogramSettings& s) { return s.lpcOrder; }

int SpectrogramLpcLength(double rate, int lpcOrder) {
    const double khz = rate / 1000.0;
    if (!(khz >= 0.0) || khz > 1e6 || lpcOrder <= 0)
        return 0;
    const double length = std::floor(khz) * lpcOrder;
    return length < 1e9 ? static_cast<int>(length) : 0;
}

std::string CheckSpectrogramInputs(const SpectrogramInputs& in) {
    const SpectrogramSettings& s = in.settings;
    if (!(in.rate > 0.0) || !std::isfinite(in.rate))
        return kSpectrogramRateRefused;
    if (!std::isfinite(in.rangeStart) || !std::isfinite(in.rangeEnd) || !(in.rangeEnd > in.rangeStart))
        return kSpectrogramRangeRefused;
    if (SpectrogramFrequencyLimit(s) <= 0)
        return kSpectrogramFrequencyLimitRefused;
    if (SpectrogramDynamicRange(s) <= 0)
        return kSpectrogramDynamicRangeRefused;
    // The axes step through their range by these; a time step of 0 asks
    // the axis to choose its own.
    if ((s.frequencyGrid != 0 && s.frequencyGridStepHz <= 0) || (s.timeGrid != 0 && s.timeGridStepMs < 0))
        return kSpectrogramGridStepRefused;
    const int points = SpectrogramFftPoints(s);
    if (points < 32 || points > 8192 || (points & (points - 1)) != 0)
        return kSpectrogramPointsRefused;
    // The window's own limits for the rate, then an order to track with.
    const std::string limits = CheckSpectrogramLimits(SpectrogramFrequencyLimit(s), SpectrogramLpcOrder(s), in.rate);
    if (!limits.empty())
        return limits;
    if (SpectrogramTracksFormants(s) && SpectrogramLpcOrder(s) < 1)
        return kSpectrogramOrderRefused;
    return {};
}

std::uint8_t SpectrogramImage::Grey(int column, int row) const {
    if (dynamicRange <= 0 || column < 0 || column >= columns || row < 0 || row >= rows || levels.empty())
        return 255;
    const double g = 255.0 - static_cast<double>(Level(column, row)) * 255.0 / dynamicRange;
    return static_cast<std::uint8_t>(std::clamp(g, 0.0, 255.0));
}

int SpectrogramImage::ColumnAt(double timeMs) const {
    if (columnTimesMs.empty())
        return -1;
    if (!(timeMs > columnTimesMs.front()))  // also NaN
        return 0;
    const auto it = std::lower_bound(columnTimesMs.begin(), columnTimesMs.end(), timeMs);
    if (it == columnTimesMs.end())
        return static_cast<int>(columnTimesMs.size()) - 1;
    const auto after = static_cast<int>(it - columnTimesMs.begin());
    return timeMs - columnTimesMs[static_cast<std::size_t>(after - 1)] <= *it - timeMs ? after - 1 : after;
}

SpectrogramFormants SpectrogramImage::FormantsAt(int column) const {
    SpectrogramFormants none{kNoFormant, kNoFormant, kNoFormant, kNoFormant, kNoFormant};
    if (column < 0 || static_cast<std::size_t>(column) >= formants.size())
        return none;
    return formants[static_cast<std::size_t>(column)];
}

namespace {

// Everything the columns share, fixed before the first one is analysed.
struct ColumnPlan {
    int rows = 0;
    int points = 0;
    int lpcOrder = 0;
    int lpcLength = 0;
    int frequencyLimit = 0;
    int readLength = 0;  // samples read per column: what the spectrum and the LPC use
    double rate = 0.0;
    double preEmphasis = 0.0;
    double rangeStart = 0.0;
    double step = 0.0;
    bool formants = false;
};

// The two analyses of a column: its raw levels (dB) and, for columns that
// keep formants, its LPC formants.
class ColumnAnalyser {
public:
    ColumnAnalyser(const ChannelSampleSource& source, const ColumnPlan& plan)
        : source_(source), plan_(plan), samples_(static_cast<std::size_t>(plan.readLength), 0.0) {}

    // Levels into out (rows values); false when the frame has no energy
    // (digital silence).
    bool Spectrum(int column, float* out) {
        Read(column);
        const std::vector<double> levels = math_.PowerSpectrumDb(samples_.data(), plan_.points, plan_.preEmphasis, 1,
                                                                 1, plan_.rows, plan_.frequencyLimit, plan_.rate);
        if (levels.size() != static_cast<std::size_t>(plan_.rows))
            throw std::runtime_error(kSpectrogramRoutineError);
        // A frame with no energy comes back flat at exactly 0 dB.
        bool silent = true;
        for (int r = 0; r < plan_.rows; ++r) {
            out[r] = static_cast<float>(levels[static_cast<std::size_t>(r)]);
            silent = silent && levels[static_cast<std::size_t>(r)] == 0.0;
        }
        return !silent;
    }

    // Up to five formants, ascending, filled from slot 0.
    void Formants(int column, SpectrogramFormants& slots) {
        slots.fill(kNoFormant);
        Read(column);
        const LpcSpectrum lpc = math_.LpcSpectrumFormants(samples_.data(), plan_.lpcOrder, plan_.lpcLength,
                                                          plan_.preEmphasis, 1, 0, 1, plan_.frequencyLimit,
                                                          plan_.rate, 1, true);
        if (!lpc.formants)
            return;  // the root search failed: no formants for the column
        std::size_t slot = 0;
        for (int k = 0; k < kSpectrogramFormantSlots; ++k) {
            const double f = lpc.formants->Frequency(k) + 0.5;
            const double b = lpc.formants->Bandwidth(k) + 0.5;
            // Only resonances at least about twice as high as they are wide
            // are taken as formants.
            if (f >= 2.0 * b && f < 2147483647.0)
                slots[slot++] = static_cast<std::int32_t>(f);
        }
    }

private:
    // The column's samples, from the whole part of its start. Past the
    // channel's current end the source reads zeros, so a column near the end
    // never analyses stale samples.
    void Read(int column) {
        const double p = plan_.rangeStart + column * plan_.step;
        source_.Read(static_cast<std::int64_t>(std::floor(p)), plan_.readLength, samples_.data());
    }

    ChannelSampleSource source_;  // own copy: a source keeps a read buffer
    const ColumnPlan& plan_;
    CMathFunc math_;
    std::vector<double> samples_;
};

constexpr double kNoLevel = -10000000.0;

}  // namespace

SpectrogramOutcome ComputeSpectrogram(const ChannelSampleSource& source, const SpectrogramInputs& in,
                                      platform::Progress& progress) {
    SpectrogramOutcome outcome;
    outcome.error = CheckSpectrogramInputs(in);
    if (!outcome.error.empty())
        return outcome;
    if (in.columns < 1 || in.rows < 1)
        return outcome;  // no plot: nothing to compute, nothing to refuse
    if (!source.IsValid() || source.Count() < 1) {
        outcome.error = kSpectrogramNoSamples;
        return outcome;
    }

    const SpectrogramSettings& s = in.settings;
    ColumnPlan plan;
    plan.rows = in.rows;
    plan.points = SpectrogramFftPoints(s);
    plan.formants = SpectrogramTracksFormants(s);
    plan.lpcOrder = SpectrogramLpcOrder(s);
    plan.lpcLength = plan.formants ? SpectrogramLpcLength(in.rate, plan.lpcOrder) : 0;
    if (plan.formants && plan.lpcLength < 1)
        plan.formants = false;  // below 1 kHz there is no LPC span to analyse
    plan.frequencyLimit = SpectrogramFrequencyLimit(s);
    plan.rate = in.rate;
    plan.preEmphasis = s.preEmphasis;
    plan.rangeStart = in.rangeStart;
    plan.step = (in.rangeEnd - in.rangeStart) / in.columns;
    plan.readLength = std::max(plan.points + 10, plan.lpcLength + 5);

    SpectrogramImage& image = outcome.image;
    image.columns = in.columns;
    image.rows = in.rows;
    image.dynamicRange = SpectrogramDynamicRange(s);
    image.frequencyLimit = plan.frequencyLimit;
    image.fftPoints = plan.points;
    image.lpcLength = plan.lpcLength;
    image.rate = in.rate;
    image.rangeStart = in.rangeStart;
    image.rangeEnd = in.rangeEnd;
    image.stepSamples = plan.step;
    image.hzPerRow = static_cast<double>(plan.frequencyLimit) / in.rows;
    image.tracksFormants = plan.formants;

    const auto columns = static_cast<std::size_t>(in.columns);
    const auto rows = static_cast<std::size_t>(in.rows);
    std::vector<std::uint8_t> sounding;
    try {
        image.levels.resize(columns * rows);  // every level is written below
        if (plan.formants)
            image.formants.resize(columns);
        sounding.resize(columns);
        image.columnTimesMs.resize(columns);
    } catch (const std::bad_alloc&) {
        outcome = {};
        outcome.error =
            "Low memory error\nPlease close some windows and try again.\nIf the problem persists, please save work, "
            "close application and start again.";
        return outcome;
    }
    for (std::size_t c = 0; c < columns; ++c)
        image.columnTimesMs[c] =
            FrameCentreMs(std::floor(plan.rangeStart + static_cast<double>(c) * plan.step), plan.points, in.rate);

    progress.SetText(kSpectrogramProgressText);
    progress.SetFraction(0.0);
    std::string failure;
    auto fail = [&](bool cancelled) {
        outcome = {};
        outcome.error = failure;
        outcome.cancelled = failure.empty() && cancelled;
        return outcome;
    };

    // First every column's spectrum, and the strongest level of the
    // picture (a maximum: the same whatever the order).
    struct SpectrumState {
        SpectrumState(const ChannelSampleSource& from, const ColumnPlan& with) : analyser(from, with) {}
        ColumnAnalyser analyser;
        double top = kNoLevel;
    };
    double strongest = kNoLevel;
    const double spectrumShare = plan.formants ? 0.5 : 1.0;
    const bool ran = RunFrames(
        in.columns, progress, 0.0, spectrumShare,
        [&] { return std::make_unique<SpectrumState>(source, plan); },
        [&](SpectrumState& st, int c) {
            const auto cc = static_cast<std::size_t>(c);
            float* v = image.levels.data() + cc * rows;
            const bool sound = st.analyser.Spectrum(c, v);
            sounding[cc] = sound ? 1 : 0;
            if (sound)
                for (std::size_t r = 0; r < rows; ++r)
                    st.top = std::max(st.top, static_cast<double>(v[r]));
        },
        [&](SpectrumState& st) { strongest = std::max(strongest, st.top); }, kSpectrogramRoutineError, failure);
    if (!ran || !failure.empty())
        return fail(!ran);

    // Then the normalisation: the strongest bin of the picture becomes the
    // dynamic range, everything more than that below it 0; silent columns
    // take no part and are 0, the weakest level, throughout. With tracking,
    // the formants of the columns that keep them: a column whose strongest
    // bin lies more than half the dynamic range below the picture's maximum
    // has none, so its LPC analysis is not even made.
    const double range = image.dynamicRange;
    struct FormantState {
        std::unique_ptr<ColumnAnalyser> analyser;
        bool found = false;
    };
    bool anyFormant = false;
    const bool finished = RunFrames(
        in.columns, progress, spectrumShare, 1.0 - spectrumShare,
        [&] {
            auto st = std::make_unique<FormantState>();
            if (plan.formants)
                st->analyser = std::make_unique<ColumnAnalyser>(source, plan);
            return st;
        },
        [&](FormantState& st, int c) {
            const auto cc = static_cast<std::size_t>(c);
            float* v = image.levels.data() + cc * rows;
            double peak = 0.0;
            if (!sounding[cc]) {
                std::fill(v, v + rows, 0.0f);
            } else {
                for (std::size_t r = 0; r < rows; ++r) {
                    const double level = std::max(0.0, static_cast<double>(v[r]) - strongest + range);
                    v[r] = static_cast<float>(level);
                    peak = std::max(peak, level);
                }
            }
            if (!plan.formants)
                return;
            SpectrogramFormants& f = image.formants[cc];
            f.fill(kNoFormant);
            if (sounding[cc] && !(range * 0.5 > peak)) {
                st.analyser->Formants(c, f);
                st.found = st.found || f[0] != kNoFormant;
            }
        },
        [&](FormantState& st) { anyFormant = anyFormant || st.found; }, kSpectrogramRoutineError,
        failure);
    if (!finished || !failure.empty())
        return fail(!finished);
    progress.SetFraction(1.0);
    image.formantsFound = anyFormant;
    outcome.computed = true;
    return outcome;
}

}  // namespace vocomet
