// The spectrogram's computation: its refusals, the picture of known
// signals, formant tracks of synthesised vowels, silence, cancel and the
// two roads to the samples.

#include "analysis/SpectrogramAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analysis/AnalysisLimits.h"
#include "analysis/ChannelSampleSource.h"
#include "platform/File.h"
#include "platform/Progress.h"
#include "support/SpeechFixtures.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

// Used only to turn frequencies in Hz into sine phases: 2·kPi·f·t for the chirp and the high-rate
// signals.
constexpr double kPi = 3.14159265358979323846;

// Settings with the values the tests care about; grids on, 1000 Hz and
// 500 ms apart.
SpectrogramSettings Settings(int points, int dynamicRange, int frequencyLimit, bool formants, int order,
                             double preEmphasis = 0.98) {
    // Fields not set here keep the defaults of SpectrogramSettings. The refusal cases below rely
    // on those default grid steps being accepted.
    SpectrogramSettings s;
    s.points = points;
    s.dynamicRangeDb = dynamicRange;
    s.topFrequencyHz = frequencyLimit;
    // trackFormants is an int field, so the flag is stored as 1 or 0.
    s.trackFormants = formants ? 1 : 0;
    s.lpcOrder = order;
    s.preEmphasis = preEmphasis;
    return s;
}

// rangeStart and rangeEnd are sample positions, not times. For example, the geometry test passes 0
// and 44100 for 4 s at 11025 Hz. columns and rows give the plot size, which also fixes the
// picture's size.
SpectrogramInputs Inputs(double rate, double start, double end, int columns, int rows, const SpectrogramSettings& s) {
    SpectrogramInputs in;
    in.rate = rate;
    in.rangeStart = start;
    in.rangeEnd = end;
    in.columns = columns;
    in.rows = rows;
    in.settings = s;
    return in;
}

// Every caller passes the result straight into ComputeSpectrogram while x is still alive, so the
// source never outlives the vector it was built from.
ChannelSampleSource Memory(const std::vector<float>& x) {
    return ChannelSampleSource::FromMemory(x.data(), static_cast<std::int64_t>(x.size()));
}

// Counts what the computation asks of it; asks to abort at the given call.
class CountingProgress : public platform::Progress {
public:
    // With the default of -1 the progress never aborts, because asked starts at 0 and only counts
    // upward.
    explicit CountingProgress(int abortAt = -1) : abortAt_(abortAt) {}
    // The comma operator runs both assignments, so every callback of any kind adds to calls.
    void SetText(const std::string& t) override { text = t, ++calls; }
    void SetFraction(double f) override { last = f, ++calls; }
    bool AbortRequested() override {
        ++calls;
        // asked is raised before the comparison, so abortAt 1 answers true on the very first
        // AbortRequested call and false on every later one.
        return ++asked == abortAt_;
    }
    std::string text;
    double last = -1.0;
    int calls = 0;
    int asked = 0;

private:
    int abortAt_;
};

// Uses a strict comparison, so a tie keeps the lower row. If the picture has a single row, the
// answer is row 0.
int StrongestRow(const SpectrogramImage& im, int c) {
    int best = 0;
    for (int r = 1; r < im.rows; ++r)
        if (im.Level(c, r) > im.Level(c, best))
            best = r;
    return best;
}

// ---- refusals and sizes ----------------------------------------------------

TEST(SpectrogramChecks, RefusesWhatItCannotAnalyseBeforeAnyWork) {
    std::vector<float> x(22050, 0.1f);
    struct Case {
        const char* name;
        double rate, start, end;
        SpectrogramSettings s;
        const char* message;  // null: accepted
    };
    using S = SpectrogramSettings;
    // Copies the accepted settings and changes one int field through a pointer to member. Each
    // refused case therefore differs from ok in exactly the field it names.
    auto with = [](int S::*member, int value) {
        S s = Settings(128, 55, 5000, true, 14);
        s.*member = value;
        return s;
    };
    const SpectrogramSettings ok = Settings(128, 55, 5000, true, 14);
    // The cases pair boundaries on both sides. 128 FFT points is accepted while 100 and 16384 are
    // refused. Order 14 is accepted while 0 (with tracking on) and 22 (at 11025 Hz) are refused. A
    // time grid step of 0 passes, but -1 does not.
    const Case cases[] = {
        {"accepted", 22050, 0, 22050, ok, nullptr},
        {"time grid 0 is automatic", 22050, 0, 22050, with(&S::timeGridStepMs, 0), nullptr},
        {"grids off take any step", 22050, 0, 22050,
         [&] { auto s = with(&S::frequencyGrid, 0); s.frequencyGridStepHz = 0; return s; }(), nullptr},
        {"end at start", 22050, 500, 500, ok, kSpectrogramRangeRefused},
        {"end before start", 22050, 900, 500, ok, kSpectrogramRangeRefused},
        {"range not a number", 22050, 0, std::nan(""), ok, kSpectrogramRangeRefused},
        {"rate 0", 0, 0, 22050, ok, kSpectrogramRateRefused},
        {"dynamic range 0", 22050, 0, 22050, with(&S::dynamicRangeDb, 0), kSpectrogramDynamicRangeRefused},
        {"dynamic range -10", 22050, 0, 22050, with(&S::dynamicRangeDb, -10), kSpectrogramDynamicRangeRefused},
        {"frequency limit 0", 22050, 0, 22050, with(&S::topFrequencyHz, 0), kSpectrogramFrequencyLimitRefused},
        {"frequency limit -1", 22050, 0, 22050, with(&S::topFrequencyHz, -1), kSpectrogramFrequencyLimitRefused},
        {"frequency grid step 0", 22050, 0, 22050, with(&S::frequencyGridStepHz, 0), kSpectrogramGridStepRefused},
        {"time grid step -1", 22050, 0, 22050, with(&S::timeGridStepMs, -1), kSpectrogramGridStepRefused},
        {"100 FFT points", 22050, 0, 22050, with(&S::points, 100), kSpectrogramPointsRefused},
        {"16384 FFT points", 22050, 0, 22050, with(&S::points, 16384), kSpectrogramPointsRefused},
        {"above half the rate", 11025, 0, 22050, with(&S::topFrequencyHz, 5001), kSpectrogramFrequencyRefused},
        {"order above the rate's", 11025, 0, 22050, with(&S::lpcOrder, 22), kSpectrogramOrderRefused},
        {"order 0 with tracking", 22050, 0, 22050, with(&S::lpcOrder, 0), kSpectrogramOrderRefused},
    };
    // Each case gets a fresh CountingProgress and a 20×16 plot. A count from one case therefore
    // cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingProgress progress;
        const SpectrogramOutcome o = ComputeSpectrogram(Memory(x), Inputs(c.rate, c.start, c.end, 20, 16, c.s), progress);
        if (c.message) {
            EXPECT_EQ(o.error, c.message);
            EXPECT_FALSE(o.computed);
            EXPECT_TRUE(o.image.Empty());
            // Zero calls shows the refusal came before the computation reported anything: no text,
            // no fraction and not even an abort poll.
            EXPECT_EQ(progress.calls, 0);
        } else {
            EXPECT_EQ(o.error, "");
            EXPECT_TRUE(o.computed);
        }
    }
}

TEST(SpectrogramChecks, APlotSmallerThanOnePixelComputesNothing) {
    std::vector<float> x(22050, 0.1f);
    // A width or height of zero or below is neither an error nor a cancel. The outcome is simply
    // not computed, with an empty image and no progress calls.
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, -3}}) {
        CountingProgress progress;
        const SpectrogramOutcome o =
            ComputeSpectrogram(Memory(x), Inputs(22050, 0, 22050, w, h, Settings(128, 55, 5000, true, 14)), progress);
        EXPECT_FALSE(o.computed);
        EXPECT_FALSE(o.cancelled);
        EXPECT_EQ(o.error, "");
        EXPECT_TRUE(o.image.Empty());
        EXPECT_EQ(progress.calls, 0);
    }
    // One pixel is a picture.
    platform::NullProgress quiet;
    // A 1×1 plot is the smallest size computed, and it holds exactly one level.
    const SpectrogramOutcome one =
        ComputeSpectrogram(Memory(x), Inputs(22050, 0, 22050, 1, 1, Settings(128, 55, 5000, true, 14)), quiet);
    EXPECT_TRUE(one.computed);
    EXPECT_EQ(one.image.levels.size(), 1u);
    // No samples at all is said so.
    EXPECT_EQ(ComputeSpectrogram(ChannelSampleSource(), Inputs(22050, 0, 100, 4, 4, Settings(128, 55, 5000, false, 14)),
                                 quiet)
                  .error,
              kSpectrogramNoSamples);
}

TEST(SpectrogramGeometry, ColumnsStepThroughTheRangeAndStandAtTheirFrameCentres) {
    // 4 s at 11025 Hz over 400 columns: a step of 110.25 samples.
    std::vector<float> x(44100);
    // The 0.3-radian step gives a sine of about 526 Hz at 11025 Hz. Its content is not examined;
    // this test checks only positions and the levels' top.
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(0.3 * static_cast<double>(i)));
    platform::NullProgress quiet;
    const SpectrogramOutcome o =
        ComputeSpectrogram(Memory(x), Inputs(11025, 0, 44100, 400, 50, Settings(64, 35, 5000, false, 14)), quiet);
    ASSERT_TRUE(o.computed);
    const SpectrogramImage& im = o.image;
    // 44100 samples over 400 columns gives 110.25. The 5000 Hz limit over 50 rows gives hzPerRow
    // 100.
    EXPECT_DOUBLE_EQ(im.stepSamples, 110.25);
    EXPECT_DOUBLE_EQ(im.hzPerRow, 100.0);
    ASSERT_EQ(im.columnTimesMs.size(), 400u);
    EXPECT_DOUBLE_EQ(im.columnTimesMs[0], FrameCentreMs(0, 64, 11025));
    // Column 3 starts at 3 × 110.25 = 330.75 samples. The frame centre is taken from the truncated
    // start, 330, with the 64-point frame.
    EXPECT_DOUBLE_EQ(im.columnTimesMs[3], FrameCentreMs(330, 64, 11025));  // whole part of 330.75
    // ColumnAt clamps: a time before the first column gives 0, and a time after the last gives
    // columns − 1, here 399.
    EXPECT_EQ(im.ColumnAt(-50.0), 0);
    EXPECT_EQ(im.ColumnAt(1e9), 399);
    EXPECT_EQ(im.ColumnAt(im.columnTimesMs[123] + 0.1), 123);
    // With tracking off, no formant list is built, yet FormantsAt still answers every slot with -1
    // rather than failing.
    EXPECT_TRUE(im.formants.empty());
    EXPECT_EQ(im.FormantsAt(5), (SpectrogramFormants{-1, -1, -1, -1, -1}));
    // The strongest bin of the picture is the dynamic range and black.
    float top = 0.0f;
    for (float v : im.levels)
        top = std::max(top, v);
    // Levels run from 0 up to the dynamic range. The strongest bin lands at exactly
    // dynamicRangeDb, here 35.
    EXPECT_FLOAT_EQ(top, 35.0f);
}

// ---- known signals -----------------------------------------------------------

TEST(SpectrogramPicture, AChirpsRidgeFollowsItsFrequencyWithinOneRow) {
    // 300 Hz to 4300 Hz in 2 s at 11025 Hz.
    const double rate = 11025, seconds = 2.0, f0 = 300, f1 = 4300;
    std::vector<float> x(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The phase's time derivative gives an instantaneous frequency of f0 + (f1 − f0)/seconds ·
        // t. This is the formula the check below recomputes for each column.
        x[i] = static_cast<float>(0.5 * std::sin(2 * kPi * (f0 * t + (f1 - f0) / (2 * seconds) * t * t)));
    }
    for (int points : {128, 256}) {
        SCOPED_TRACE(points);
        platform::NullProgress quiet;
        const SpectrogramOutcome o = ComputeSpectrogram(
            Memory(x), Inputs(rate, 0, static_cast<double>(x.size()), 300, 100, Settings(points, 55, 5000, false, 14)),
            quiet);
        ASSERT_TRUE(o.computed);
        const SpectrogramImage& im = o.image;
        // Columns whose frame lies inside the signal.
        for (int c = 0; c < im.columns; ++c) {
            const double t = im.columnTimesMs[static_cast<std::size_t>(c)] / 1000.0;
            // Stops once a column's frame centre lies within half a frame of the signal's end,
            // because later frames reach past the last sample. With 256 points that is about 11.6
            // ms before 2 s.
            if (t > seconds - 0.5 * points / rate)
                break;
            const double f = f0 + (f1 - f0) / seconds * t;
            // Allows one row of error. At t = 1 s the chirp is at 2300 Hz, which with 5000 Hz over
            // 100 rows (50 Hz per row) is row 46. Rows 45 to 47 pass.
            EXPECT_LE(std::fabs(StrongestRow(im, c) - f / im.hzPerRow), 1.0) << "column " << c << " at " << f << " Hz";
        }
    }
}

TEST(SpectrogramPicture, DigitalSilenceIsTheWeakestLevel) {
    platform::NullProgress quiet;
    // All silent: a white picture without formants.
    std::vector<float> silence(22050, 0.0f);
    const SpectrogramOutcome none = ComputeSpectrogram(
        Memory(silence), Inputs(22050, 0, 22050, 50, 40, Settings(128, 55, 5000, true, 26)), quiet);
    ASSERT_TRUE(none.computed);
    for (float v : none.image.levels)
        ASSERT_EQ(v, 0.0f);
    // A level of 0 draws as grey 255, which is white.
    EXPECT_EQ(none.image.Grey(10, 10), 255);
    EXPECT_FALSE(none.image.formantsFound);
    for (const SpectrogramFormants& f : none.image.formants)
        EXPECT_EQ(f, (SpectrogramFormants{-1, -1, -1, -1, -1}));

    // Quiet speech-like sound, then digital silence: the silence is never
    // darker than the quietest bin of the sound.
    std::vector<float> x(22050, 0.0f);
    // The sound fills only the first 11025 samples. With 50 columns over 22050 samples, the step
    // is 441 samples.
    for (std::size_t i = 0; i < 11025; ++i)
        x[i] = static_cast<float>(1e-4 * (std::sin(0.2 * static_cast<double>(i)) +
                                          0.3 * std::sin(0.71 * static_cast<double>(i))));
    const SpectrogramOutcome o =
        ComputeSpectrogram(Memory(x), Inputs(22050, 0, 22050, 50, 40, Settings(128, 80, 5000, true, 26)), quiet);
    ASSERT_TRUE(o.computed);
    const SpectrogramImage& im = o.image;
    // An 80 dB range is used here, so the peak of each sounding column is expected to sit in the
    // top 10 dB of the scale.
    for (int c = 0; c < 20; ++c)
        EXPECT_GT(im.Level(c, StrongestRow(im, c)), 70.0f) << c;
    // Column 30 starts at 30 × 441 = 13230, past the end of the sound at 11025. Its 128-point
    // frame therefore holds only zeros.
    for (int c = 30; c < im.columns; ++c)
        for (int r = 0; r < im.rows; ++r) {
            ASSERT_EQ(im.Level(c, r), 0.0f) << c << "," << r;
            ASSERT_EQ(im.Grey(c, r), 255);
        }
}

TEST(SpectrogramPicture, ColumnsFarBelowTheStrongestAreWhiteAndLoseTheirFormants) {
    // The same resonant sound, loud and then 60 dB down, with a 55 dB range.
    std::vector<float> x(22050);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double d = static_cast<double>(i);
        // A gain ratio of 1000 is 60 dB, more than the 55 dB range allows, so the quiet half falls
        // below the picture's floor.
        const double gain = i < 11025 ? 0.5 : 0.0005;
        x[i] = static_cast<float>(gain * (std::sin(0.2 * d) + 0.5 * std::sin(0.45 * d) + 0.25 * std::sin(0.9 * d)));
    }
    platform::NullProgress quiet;
    const SpectrogramOutcome o =
        ComputeSpectrogram(Memory(x), Inputs(22050, 0, 22050, 40, 50, Settings(256, 55, 5000, true, 26)), quiet);
    ASSERT_TRUE(o.computed);
    EXPECT_TRUE(o.image.formantsFound);
    // Formants are tracked in the loud half (column 5), so the white columns below lose them
    // because of their level, not because tracking is off.
    EXPECT_NE(o.image.FormantsAt(5)[0], kNoFormant);
    // The step is 22050/40 = 551.25 samples. Column 22's frame starts near sample 12128, past the
    // loud part's end at 11025 plus the 256-point frame.
    for (int c = 22; c < 40; ++c) {
        for (int r = 0; r < o.image.rows; ++r)
            ASSERT_EQ(o.image.Grey(c, r), 255) << c << "," << r;
        EXPECT_EQ(o.image.FormantsAt(c), (SpectrogramFormants{-1, -1, -1, -1, -1})) << c;
    }
}

// ---- formants of synthesised vowels -----------------------------------------

TEST(SpectrogramFormants, TracksOfSynthesisedVowelsLieWithinFivePercentOfTheirFormants) {
    // The vowels come from an external tool. Without it the test is skipped rather than failed.
    if (!test::HaveTool("praat"))
        GTEST_SKIP() << "praat is not installed";
    const std::string folder = test::FreshTempDir();
    struct Case {
        const char* name;
        double rate, f0, f1, f2, f3;
        int order, limit;
    };
    // The document's default tracking order for the rate.
    for (const Case& c : {Case{"/a/", 11025, 120, 700, 1220, 2600, 14, 5000},
                          Case{"/i/", 22050, 110, 280, 2250, 2900, 26, 5000},
                          Case{"/u/", 22050, 120, 310, 870, 2250, 26, 5000}}) {
        SCOPED_TRACE(c.name);
        const std::vector<float> x = test::PraatVowel(folder, c.rate, c.f0, c.f1, c.f2, c.f3, 0.5);
        // Requires at least 0.45 s of samples, so the analysed span from 0.1 s to 0.35 s lies well
        // inside the vowel.
        ASSERT_GT(x.size(), static_cast<std::size_t>(c.rate * 0.45));
        platform::NullProgress quiet;
        // The steady middle of the vowel, 100 columns.
        const SpectrogramOutcome o = ComputeSpectrogram(
            Memory(x), Inputs(c.rate, c.rate * 0.1, c.rate * 0.35, 100, 100, Settings(256, 55, c.limit, true, c.order)),
            quiet);
        ASSERT_TRUE(o.computed);
        ASSERT_TRUE(o.image.formantsFound);
        // Each formant is tracked in nearly every column (a weak one may drop
        // out now and then), and every track below 3500 Hz lies within 5 % of
        // one of the formants.
        std::vector<int> hits(3, 0);
        int strays = 0;
        for (int col = 0; col < o.image.columns; ++col) {
            const SpectrogramFormants f = o.image.FormantsAt(col);
            const double expected[] = {c.f1, c.f2, c.f3};
            for (std::size_t k = 0; k < 3; ++k) {
                bool hit = false;
                for (std::int32_t v : f)
                    hit = hit || (v > 0 && std::fabs(v - expected[k]) / expected[k] <= 0.05);
                hits[k] += hit;
            }
            for (std::int32_t v : f) {
                bool near = false;
                for (double e : expected)
                    near = near || std::fabs(v - e) / e <= 0.05;
                // Only tracks between 0 and 3500 Hz are judged. The highest synthesised formant is
                // 2900 Hz, so tracks above 3500 Hz may belong to the synthesis and are left alone.
                if (v > 0 && v < 3500 && !near) {
                    ++strays;
                    ADD_FAILURE() << "column " << col << ": a track at " << v << " Hz";
                }
            }
            // Ascending, filled from the first slot.
            for (int k = 1; k < kSpectrogramFormantSlots; ++k) {
                if (f[static_cast<std::size_t>(k)] != kNoFormant) {
                    EXPECT_GE(f[static_cast<std::size_t>(k)], f[static_cast<std::size_t>(k - 1)]);
                    EXPECT_NE(f[static_cast<std::size_t>(k - 1)], kNoFormant);
                }
            }
        }
        // 95 of the 100 columns lets a weak formant drop out in up to five columns.
        for (int h : hits)
            EXPECT_GE(h, 95) << "columns of 100";
        EXPECT_EQ(strays, 0);
    }
}

TEST(SpectrogramFormants, HighRatesUseTheirFullLpcLength) {
    // The longest LPC span the window lets through: order 202 at 192 kHz is
    // 38784 samples, far beyond a fixed 10000-sample frame.
    for (const auto& [rate, order] : {std::pair{96000.0, 106}, std::pair{192000.0, 202}}) {
        SCOPED_TRACE(rate);
        std::vector<float> x(static_cast<std::size_t>(rate * 0.5));
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            // Two strong tones at 700 and 1900 Hz give the analysis something to track. The faint
            // rising term keeps the signal from being perfectly periodic.
            x[i] = static_cast<float>(std::sin(2 * kPi * 700 * t) + 0.5 * std::sin(2 * kPi * 1900 * t) +
                                      0.01 * std::sin(2 * kPi * 37 * t * t * 1000));
        }
        platform::NullProgress quiet;
        const SpectrogramOutcome o = ComputeSpectrogram(
            Memory(x), Inputs(rate, 0, static_cast<double>(x.size()), 6, 64, Settings(1024, 55, 5000, true, order)),
            quiet);
        ASSERT_TRUE(o.computed) << o.error;
        EXPECT_EQ(o.image.lpcLength, static_cast<int>(rate / 1000) * order);
        // One formant entry is expected per column, so 6 columns give 6 entries.
        EXPECT_EQ(o.image.formants.size(), 6u);
    }
}

// ---- cancel and the two roads -----------------------------------------------------

TEST(SpectrogramRun, ShowsProgressAndStopsOnAbort) {
    std::vector<float> x(22050 * 4);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
    // 4000 columns over 4 s makes a long run with many progress updates. This gives the abort test
    // a poll to answer before the work is done.
    const SpectrogramInputs in = Inputs(22050, 0, static_cast<double>(x.size()), 4000, 100, Settings(512, 55, 5000, true, 26));
    CountingProgress all;
    const SpectrogramOutcome done = ComputeSpectrogram(Memory(x), in, all);
    EXPECT_TRUE(done.computed);
    EXPECT_EQ(all.text, kSpectrogramProgressText);
    // A run that finishes reports the progress text and ends on a fraction of exactly 1.0.
    EXPECT_DOUBLE_EQ(all.last, 1.0);

    // Aborting at the first poll is reported as cancelled, not as an error, and no partial picture
    // is returned.
    CountingProgress abort(1);
    const SpectrogramOutcome o = ComputeSpectrogram(Memory(x), in, abort);
    EXPECT_TRUE(o.cancelled);
    EXPECT_FALSE(o.computed);
    EXPECT_EQ(o.error, "");
    EXPECT_TRUE(o.image.Empty());
}

TEST(SpectrogramRun, MemoryAndFileRoadsGiveTheSamePicture) {
    std::vector<float> x(30000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double d = static_cast<double>(i);
        x[i] = static_cast<float>(std::sin(0.07 * d) * std::exp(-0.00005 * d) + 0.2 * std::sin(0.9 * d + 1e-5 * d * d));
    }
    const std::string folder = test::FreshTempDir();
    // The file holds all 30000 samples. FromFile is given the same two numbers, 4 and 1, used to
    // write it, plus the channel's count of 24000.
    const auto file = test::InterleavedFile(folder + "/d.raw", x, 4, 1);
    // The file holds 30000 frames, the channel 24000 now (after a cut): the
    // file road reads no further than the channel's count.
    const std::vector<float> now(x.begin(), x.begin() + 24000);
    platform::NullProgress quiet;
    // A range that runs up to the channel's end, so the last columns read
    // past it.
    for (const auto& [first, last, columns] : {std::tuple{0.0, 24000.0, 700}, std::tuple{20000.0, 24000.0, 37}}) {
        const SpectrogramInputs in = Inputs(22050, first, last, columns, 90, Settings(256, 55, 5000, true, 26));
        const SpectrogramOutcome m = ComputeSpectrogram(Memory(now), in, quiet);
        const SpectrogramOutcome f = ComputeSpectrogram(ChannelSampleSource::FromFile(file, 4, 1, 24000), in, quiet);
        ASSERT_TRUE(m.computed);
        ASSERT_TRUE(f.computed);
        EXPECT_TRUE(m.image.formantsFound);
        // The pictures must be exactly equal, bin for bin, not just close: reading from memory or
        // from the file must give bitwise the same levels, formants and column times.
        EXPECT_EQ(m.image.levels, f.image.levels);
        EXPECT_EQ(m.image.formants, f.image.formants);
        EXPECT_EQ(m.image.columnTimesMs, f.image.columnTimesMs);
    }
    // Cut short by another program: no picture, and a message that says so.
    std::filesystem::resize_file(folder + "/d.raw", 10000 * 4 * 4);
    const SpectrogramOutcome cut = ComputeSpectrogram(ChannelSampleSource::FromFile(file, 4, 1, 24000),
                                                      Inputs(22050, 0.0, 24000.0, 700, 90, Settings(256, 55, 5000, true, 26)),
                                                      quiet);
    EXPECT_FALSE(cut.computed);
    // A short file is refused with a message naming the path and both frame counts, and no picture
    // is computed.
    EXPECT_EQ(cut.error, folder + "/d.raw was cut short by another program: 10000 of 24000 frames remain");
}

}  // namespace
}  // namespace vocomet
