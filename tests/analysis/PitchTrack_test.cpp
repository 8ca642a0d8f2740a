// The pitch track: its sizes and refusals, the cleaning passes, known F0s
// (pulse trains, synthesised vowels), the two sample roads, the same track
// at every thread count, the time stamps and cancelling.

#include "analysis/PitchTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/ChannelSampleSource.h"
#include "platform/File.h"
#include "platform/Progress.h"
#include "support/SpeechFixtures.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

PitchTrackSettings Settings(double windowMs = 35, double stepMs = 10, double lower = 50, double upper = 500) {
    PitchTrackSettings s;
    s.windowMs = windowMs;
    s.stepMs = stepMs;
    s.lowerLimitHz = lower;
    s.upperLimitHz = upper;
    return s;
}

// Remembers what the computation showed, and aborts at the given poll.
class WatchedProgress : public platform::Progress {
public:
    explicit WatchedProgress(int abortAtPoll = -1) : abortAt_(abortAtPoll) {}
    void SetText(const std::string& text) override { texts.push_back(text); }
    void SetFraction(double f) override { fractions.push_back(f); }
    bool AbortRequested() override { return polls++ == abortAt_; }

    std::vector<std::string> texts;
    std::vector<double> fractions;
    int polls = 0;

private:
    int abortAt_;
};

PitchTrackOutcome Compute(const std::vector<float>& x, double rate, const PitchTrackSettings& s) {
    platform::NullProgress progress;
    return ComputePitchTrack(ChannelSampleSource::FromMemory(x.data(), static_cast<std::int64_t>(x.size())), rate,
                             s, progress);
}

// A pulse train of the given period (samples) from sample `from` to `to`,
// silence elsewhere.
std::vector<float> PulseTrain(std::size_t count, int period, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    std::vector<float> x(count, 0.0f);
    for (std::size_t i = from; i < std::min(count, to); i += static_cast<std::size_t>(period))
        x[i] = 0.8f;
    return x;
}

// ---- sizes and refusals ----------------------------------------------------

TEST(PitchTrackSizes, WindowFftStepAndBuffer) {
    struct Case {
        double rate, windowMs, stepMs, lower;
        int w, fft;
        double windowUsed;
        int buffer;
    };
    const Case cases[] = {
        // Where the band and the window's own cepstral peak (at F - w) both
        // fit, the FFT follows the window alone.
        {22050, 35, 10, 100, 771, 1024, 35, 1024},
        {1000, 1000, 10, 100, 1000, 1024, 1000, 1024},
        {1000, 1024, 10, 50, 1024, 2048, 1024, 2048},
        // A longest period of rate / lower limit = 441 samples: 771 + 441
        // does not fit in 1024.
        {22050, 35, 10, 50, 771, 2048, 35, 2048},
        {1000, 1023, 10, 50, 1023, 2048, 1023, 2048},
        {44100, 10, 10, 50, 441, 2048, 10, 2048},
        {96000, 10, 10, 50, 960, 4096, 10, 4096},
        {192000, 10, 10, 94, 1920, 4096, 10, 4096},
        {1000, 4000, 10, 50, 4000, 4096, 4000, 4096},
        // Beyond 4096 points: the defaults at 96 kHz, long windows.
        {96000, 35, 10, 50, 3360, 8192, 35, 8192},
        {1000, 4095, 10, 50, 4095, 8192, 4095, 8192},
        {44100, 100, 10, 50, 4410, 8192, 100, 8192},
        {192000, 10, 10, 47, 1920, 8192, 10, 8192},
        // Windows too long for 8192 points with that margin are shortened
        // to whole ms.
        {1000, 8190, 10, 50, 8172, 8192, 8172, 8192},
        {44100, 200, 10, 50, 7276, 8192, 165, 8192},
        // A step longer than F: the energy reads int(s) + 1 samples.
        {22050, 35, 100, 50, 771, 2048, 35, 2206},
        {1000, 1000, 1500, 100, 1000, 1024, 1000, 1501},
        // w + 5 beyond F.
        {1000, 1020, 10, 250, 1020, 1024, 1020, 1025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.windowMs << " ms");
        const PitchTrackSizes z = PitchTrackSizesFor(c.rate, Settings(c.windowMs, c.stepMs, c.lower), 100000);
        ASSERT_EQ(z.error, "");
        EXPECT_EQ(z.windowSamples, c.w);
        EXPECT_EQ(z.fftSize, c.fft);
        EXPECT_EQ(z.windowMs, c.windowUsed);
        EXPECT_EQ(z.bufferSamples, c.buffer);
        EXPECT_EQ(z.frames, static_cast<int>(100000 / (c.stepMs * c.rate / 1000)));
    }
}

TEST(PitchTrackSizes, RefusesBeforeComputing) {
    struct Case {
        double rate, windowMs, stepMs, lower, upper;
        const char* message;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {0, 35, 10, 50, 500, "The sample rate of the channel must be above 0 Hz."},
        {-22050, 35, 10, 50, 500, "The sample rate of the channel must be above 0 Hz."},
        {nan, 35, 10, 50, 500, "The sample rate of the channel must be above 0 Hz."},
        {22050, 0, 10, 50, 500, "The window length must be above 0 ms."},
        {22050, -35, 10, 50, 500, "The window length must be above 0 ms."},
        {22050, 35, 0, 50, 500, "The step size must be above 0 ms."},
        {22050, 35, -1, 50, 500, "The step size must be above 0 ms."},
        {22050, 35, 10, 0, 500, "The calculation range must lie above 0 Hz."},
        {22050, 35, 10, 50, 0, "The calculation range must lie above 0 Hz."},
        {22050, 35, 10, -50, 500, "The calculation range must lie above 0 Hz."},
        {22050, 35, 10, 500, 500, "The lower calculation limit must be below the upper one."},
        {8000, 0.1, 10, 50, 500, "The window length is shorter than one sample at this sample rate."},
        {192000, 10, 10, 46, 500,
         "The lower calculation limit is too low for this sample rate: it must be at least 47 Hz."},
    };
    const std::vector<float> x = PulseTrain(30000, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        PitchTrackSettings s = Settings(c.windowMs, c.stepMs, c.lower, c.upper);
        WatchedProgress progress;
        const PitchTrackOutcome r =
            ComputePitchTrack(ChannelSampleSource::FromMemory(x.data(), 30000), c.rate, s, progress);
        EXPECT_EQ(r.error, c.message);
        EXPECT_FALSE(r.track.computed);
        EXPECT_EQ(r.track.Count(), 0);
        EXPECT_TRUE(progress.texts.empty()) << "refused only after starting";
    }
}

TEST(PitchTrackCompute, AutocorrelationMethodComputesNothing) {
    PitchTrackSettings s = Settings();
    s.method = 0.0;
    const PitchTrackOutcome r = Compute(PulseTrain(30000, 100), 10000, s);
    EXPECT_FALSE(r.track.computed);
    EXPECT_EQ(r.track.Count(), 0);
    EXPECT_EQ(r.error, "");
    EXPECT_FALSE(r.cancelled);
}

TEST(PitchTrackCompute, SettingsFromTheDocument) {
    PitchSettings p;
    p.windowMs = 40;
    p.stepMs = 5;
    p.upperLimitHz = 400;
    p.lowerLimitHz = 60;
    p.thresholdPercent = 2;
    p.deviationHz = 80;
    p.method = 0;
    const PitchTrackSettings s = PitchTrackSettings::FromDocument(p);
    EXPECT_EQ(s.windowMs, 40);
    EXPECT_EQ(s.stepMs, 5);
    EXPECT_EQ(s.upperLimitHz, 400);
    EXPECT_EQ(s.lowerLimitHz, 60);
    EXPECT_EQ(s.thresholdPercent, 2);
    EXPECT_EQ(s.deviationHz, 80);
    EXPECT_EQ(s.method, 0.0);
}

// ---- cleaning --------------------------------------------------------------

TEST(PitchTrackCleaning, PassesOnMadeUpTracks) {
    struct Case {
        const char* name;
        std::vector<double> raw, energy;
        double deviation, threshold;
        std::vector<double> expected;
    };
    const std::vector<double> ones(7, 1.0);
    const Case cases[] = {
        {"no frames", {}, {}, 100, 1, {}},
        {"one frame", {200}, {1}, 100, 1, {0}},
        {"two frames", {200, 210}, {1, 1}, 100, 1, {0, 0}},
        {"three frames: ends stay 0, too short to average", {200, 210, 220}, {1, 1, 1}, 100, 1, {0, 210, 0}},
        {"isolated frame at the deviation is dropped", {0, 100, 0, 0, 0}, {1, 1, 1, 1, 1}, 100, 1, {0, 0, 0, 0, 0}},
        {"deviation compared in whole Hz", {0, 100.9, 0, 0, 0}, {1, 1, 1, 1, 1}, 101, 1, {0, 100.9, 0, 0, 0}},
        {"jump beyond the deviation", {150, 150, 260, 150, 150}, {1, 1, 1, 1, 1}, 100, 1, {0, 0, 0, 0, 0}},
        // Pass 1 keeps 90 93 96 99; the forward mean takes the later values
        // from pass 1, not from its own results.
        {"three-point mean", {0, 90, 93, 96, 99, 0, 0}, ones, 100, 1, {0, 93, 96, 96, 99, 0, 0}},
        {"mean needs three voiced frames", {0, 90, 93, 0, 93, 96, 0}, ones, 100, 1, {0, 90, 93, 0, 93, 96, 0}},
        // Values a factor of 1.5 or more apart are two octaves of a voice,
        // not one F0 to average.
        {"an octave away is left out of the mean", {0, 70, 72, 140, 72, 0, 0}, ones, 100, 1,
         {0, 71, 72, 140, 72, 0, 0}},
        {"an octave from two that agree takes theirs", {100, 100, 50, 52, 54, 56, 0}, ones, 100, 1,
         {0, 51, 52, 54, 54, 56, 0}},
        // Strongest 100, threshold 1 %: the level is 1; a frame at exactly
        // the level is silenced.
        {"energy gate", {200, 200, 200, 200, 200}, {100, 1, 1.0000001, 100, 100}, 100, 1, {0, 0, 200, 200, 0}},
        {"silence gates everything", {200, 200, 200, 200, 200}, {0, 0, 0, 0, 0}, 100, 0, {0, 0, 0, 0, 0}},
        {"threshold 0 keeps any energy", {200, 200, 200, 200, 200}, {5, 0, 1e-12, 5, 5}, 100, 0, {0, 0, 200, 200, 0}},
        {"energy that is not a number", {200, 200, 200, 200, 200}, {1, 1, std::nan(""), 1, 1}, 100, 1, {0, 200, 0, 200, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanPitchTrack(c.raw, c.energy, c.deviation, c.threshold), c.expected);
    }
}

// ---- known answers ---------------------------------------------------------

TEST(PitchTrackCompute, IntegerPeriodPulseTrainsGiveExactF0) {
    struct Case {
        double rate;
        int period;
        double windowMs = 35;
    };
    // 70 Hz at 44100 Hz with a 23 ms window: a period of 630 samples, which
    // a cepstrum of 1024 points (the window alone would ask for no more)
    // cannot hold. Its windows hold one pulse or two; those with one have
    // no pitch.
    for (const Case& c : {Case{10000, 100}, Case{10000, 80}, Case{22050, 147}, Case{22050, 105}, Case{44100, 441},
                          Case{44100, 180}, Case{8000, 40}, Case{44100, 630, 23}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, period " << c.period);
        const PitchTrackOutcome r =
            Compute(PulseTrain(static_cast<std::size_t>(c.rate), c.period), c.rate, Settings(c.windowMs));
        ASSERT_TRUE(r.track.computed);
        const double f0 = c.rate / c.period;
        int voiced = 0;
        // The first and last frames are always 0; the last window runs into
        // the end of the channel.
        const bool everyFrame = c.windowMs * c.rate / 1000 > 2 * c.period;
        for (int k = 1; k < r.track.Count() - 5; ++k) {
            const double got = r.track.f0[static_cast<std::size_t>(k)];
            if (everyFrame || got != 0.0) {
                EXPECT_EQ(got, f0) << "frame " << k;
            }
            voiced += got > 0;
        }
        EXPECT_GT(voiced, everyFrame ? 80 : 20);
        EXPECT_EQ(r.track.f0.front(), 0.0);
        EXPECT_EQ(r.track.f0.back(), 0.0);
    }
}

TEST(PitchTrackCompute, ShortChannelGivesAnEmptyComputedTrack) {
    const PitchTrackOutcome r = Compute(PulseTrain(200, 100), 22050, Settings());  // one step is 220.5 samples
    EXPECT_TRUE(r.track.computed);
    EXPECT_EQ(r.track.Count(), 0);
    EXPECT_EQ(r.error, "");
}

TEST(PitchTrackCompute, SynthesisedVowelsWithinOnePercent) {
    if (!test::HaveTool("praat"))
        GTEST_SKIP() << "praat is not installed";
    const std::string folder = test::FreshTempDir();
    struct Case {
        double rate, f0, f1, f2, f3;
    };
    for (const Case& c : {Case{22050, 100, 700, 1220, 2600}, Case{22050, 125, 280, 2250, 2900},
                          Case{22050, 220, 850, 1600, 2900}, Case{22050, 240, 310, 870, 2250},
                          Case{44100, 240, 700, 1220, 2600}}) {
        SCOPED_TRACE(testing::Message() << c.f0 << " Hz at " << c.rate << " Hz");
        const std::vector<float> x = test::PraatVowel(folder, c.rate, c.f0, c.f1, c.f2, c.f3, 1.0);
        ASSERT_GT(x.size(), static_cast<std::size_t>(c.rate * 0.9));
        const PitchTrackOutcome r = Compute(x, c.rate, Settings());
        ASSERT_TRUE(r.track.computed);
        int voiced = 0;
        for (double f : r.track.f0) {
            if (f > 0) {
                ++voiced;
                EXPECT_NEAR(f, c.f0, c.f0 * 0.01);
            }
        }
        EXPECT_GT(voiced, r.track.Count() * 8 / 10);
    }
}

TEST(PitchTrackCompute, ResampledVowelsAtEveryRateWithinOnePercent) {
    // Steady vowels made at the synthesiser's rate and resampled, so that
    // their spectra are empty near or above the band of the source: there
    // the log spectrum is the window's own, whose evenly spaced dips give the
    // cepstrum peaks at |k w - j F| (2w - F at 16 and 32 kHz, 3w - F at 44.1
    // kHz, F - 2w at 48 kHz, all in the band) that must not be taken for the
    // period. The F0s lie within 0.7 % of a whole-sample period at every
    // rate.
    if (!test::HaveTool("praat"))
        GTEST_SKIP() << "praat is not installed";
    const std::string folder = test::FreshTempDir();
    const std::vector<double> rates = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000};
    struct Vowel {
        const char* name;
        double f1, f2, f3;
    };
    const Vowel vowels[] = {
        {"u", 300, 600, 2400}, {"a", 700, 1220, 2600}, {"i", 280, 2250, 2900}, {"o", 500, 900, 2400}};
    for (const Vowel& v : vowels) {
        for (double f0 : {80.0, 100.0, 150.0, 216.0, 297.0}) {
            const std::vector<std::vector<float>> x = test::PraatKlattVowel(folder, rates, f0, v.f1, v.f2, v.f3, 1.0);
            ASSERT_EQ(x.size(), rates.size());
            for (std::size_t i = 0; i < rates.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "/" << v.name << "/ at " << f0 << " Hz, " << rates[i] << " Hz");
                ASSERT_GT(x[i].size(), static_cast<std::size_t>(rates[i] * 0.9));
                const PitchTrackOutcome r = Compute(x[i], rates[i], Settings());
                ASSERT_TRUE(r.track.computed);
                std::vector<double> voiced;
                for (double f : r.track.f0)
                    if (f > 0)
                        voiced.push_back(f);
                EXPECT_GT(voiced.size(), r.track.f0.size() / 2);
                if (voiced.empty())
                    continue;
                std::nth_element(voiced.begin(), voiced.begin() + static_cast<long>(voiced.size() / 2), voiced.end());
                EXPECT_NEAR(voiced[voiced.size() / 2], f0, f0 * 0.01);
            }
        }
    }
}

TEST(PitchTrackCompute, LowVoicesWithJitterKeepTheirTrack) {
    // An /a/ at 70 to 90 Hz with 1 % jitter and 5 % shimmer: a 35 ms window
    // holds 2.5 to 3 periods, whose weak cepstral peak the formants' own
    // cepstrum outweighed where the band begins (a 400 to 500 Hz "voice"
    // that the deviation test then took out with its neighbours). Each voice
    // keeps at least 95 % of the frames within 20 % of its F0 that the better
    // of two earlier forms of the routine kept (one without the level floor,
    // counted only where it had no more than 3 frames wrong; one with the
    // floor and the plain peak search), and no more than 2 % of its 150
    // frames are off by more.
    if (!test::HaveTool("praat"))
        GTEST_SKIP() << "praat is not installed";
    const std::string folder = test::FreshTempDir();
    struct Case {
        double f0, rate;
        int withoutFloor, wrongWithoutFloor, plainSearch;
    };
    const Case cases[] = {
        {70, 16000, 16, 51, 9},   {70, 22050, 54, 0, 8},    {70, 44100, 77, 1, 7},    {70, 48000, 103, 1, 6},
        {75, 16000, 45, 55, 54},  {75, 22050, 77, 0, 52},   {75, 44100, 108, 0, 46},  {75, 48000, 119, 0, 53},
        {80, 16000, 40, 75, 85},  {80, 22050, 97, 0, 93},   {80, 44100, 108, 0, 93},  {80, 48000, 119, 0, 91},
        {90, 16000, 77, 66, 127}, {90, 22050, 137, 0, 125}, {90, 44100, 137, 0, 128}, {90, 48000, 122, 18, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.f0 << " Hz at " << c.rate << " Hz");
        const std::vector<float> x = test::PraatJitteredVowel(folder, c.rate, c.f0, 1, 1.5);
        ASSERT_GT(x.size(), static_cast<std::size_t>(c.rate * 1.4));
        const PitchTrackOutcome r = Compute(x, c.rate, Settings());
        ASSERT_TRUE(r.track.computed);
        ASSERT_EQ(r.track.Count(), 150);
        std::vector<double> near;
        int wrong = 0;
        for (double f : r.track.f0) {
            if (f > 0 && std::fabs(f - c.f0) <= 0.2 * c.f0)
                near.push_back(f);
            else if (f > 0)
                ++wrong;
        }
        const int earlier = std::max(c.wrongWithoutFloor <= 3 ? c.withoutFloor : 0, c.plainSearch);
        EXPECT_GE(static_cast<int>(near.size()) * 100, earlier * 95);
        EXPECT_LE(wrong, 3);
        ASSERT_FALSE(near.empty());
        std::nth_element(near.begin(), near.begin() + static_cast<long>(near.size() / 2), near.end());
        EXPECT_NEAR(near[near.size() / 2], c.f0, c.f0 * 0.02);
    }
}

// Frames within 20 % of f0 and frames with an F0 off by more.
struct NearAndWrong {
    int near = 0, wrong = 0;
};
NearAndWrong CountAgainst(const std::vector<double>& track, double f0) {
    NearAndWrong n;
    for (double f : track) {
        if (f > 0 && std::fabs(f - f0) <= 0.2 * f0)
            ++n.near;
        else if (f > 0)
            ++n.wrong;
    }
    return n;
}

TEST(PitchTrackCompute, LowVoicesOnOtherVowelsKeepTheirTrack) {
    // /o/, /e/ and /ae/ at 72 to 85 Hz with 1 % jitter and 5 % shimmer. A
    // ripple of the low first formant can stand within 1 dB of the period's
    // own peak near a quarter of the period; taken as the period, it made
    // the frame read 4 F0 and the deviation test took it out with its
    // neighbours. Each voice keeps at least 95 % of the frames
    // within 20 % of F0 that the best of three earlier forms of the routine
    // kept (without the level floor, with it, and with the weighed search;
    // each counted only where it had no more than 3 frames wrong), and no
    // more than 3 of its 150 frames are off by more.
    if (!test::HaveTool("praat"))
        GTEST_SKIP() << "praat is not installed";
    const std::string folder = test::FreshTempDir();
    const test::JitteredVoice o{480, 860, 2450}, e{420, 2050, 2650}, ae{690, 1660, 2490};
    struct Case {
        const char* vowel;
        const test::JitteredVoice& voice;
        double f0, rate;
        int seed;
        NearAndWrong earlier[3];
    };
    const Case cases[] = {
        {"o", o, 78, 16000, 7, {{33, 78}, {91, 0}, {80, 2}}},
        {"o", o, 78, 48000, 7, {{129, 5}, {99, 1}, {77, 1}}},
        {"o", o, 80, 22050, 7, {{136, 0}, {113, 0}, {80, 0}}},
        {"o", o, 80, 44100, 7, {{129, 0}, {114, 0}, {96, 0}}},
        {"o", o, 85, 44100, 7, {{146, 0}, {137, 0}, {124, 0}}},
        {"e", e, 72, 22050, 101, {{132, 0}, {120, 1}, {117, 1}}},
        {"e", e, 72, 48000, 101, {{145, 1}, {119, 2}, {120, 1}}},
        {"e", e, 80, 22050, 102, {{145, 0}, {140, 0}, {134, 0}}},
        {"ae", ae, 72, 48000, 101, {{124, 2}, {47, 1}, {117, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "/" << c.vowel << "/ " << c.f0 << " Hz at " << c.rate << " Hz, seed "
                                        << c.seed);
        const std::vector<float> x = test::PraatJitteredVowel(folder, c.rate, c.f0, c.seed, 1.5, c.voice);
        ASSERT_GT(x.size(), static_cast<std::size_t>(c.rate * 1.4));
        const PitchTrackOutcome r = Compute(x, c.rate, Settings());
        ASSERT_EQ(r.track.Count(), 150);
        int best = 0;
        for (const NearAndWrong& before : c.earlier)
            if (before.wrong <= 3)
                best = std::max(best, before.near);
        const NearAndWrong now = CountAgainst(r.track.f0, c.f0);
        EXPECT_GE(now.near * 100, best * 95);
        EXPECT_LE(now.wrong, 3);
    }
}

TEST(PitchTrackCompute, DiplophonicVoicesReadOneOctave) {
    // A /a/ at 140 Hz whose periods alternate long and short by 12 % or 8 %,
    // or whose every second pulse has 30 % of the amplitude: the voice
    // repeats at 70 Hz, and its cepstrum has peaks near both periods. Frames
    // that took one octave beside frames that took the other were averaged
    // into an F0 that is neither. No more frames read neither 140 nor 70 Hz
    // (within 20 %) than the fewest of three earlier forms of the routine gave
    // plus 5, and at least half of the 150 frames read one of them.
    if (!test::HaveTool("praat"))
        GTEST_SKIP() << "praat is not installed";
    const std::string folder = test::FreshTempDir();
    struct Case {
        double alternation, secondPulse, rate;
        int earlier[3];
    };
    const Case cases[] = {
        {0.12, 1.0, 8000, {10, 8, 23}},  {0.12, 1.0, 16000, {5, 6, 21}}, {0.08, 1.0, 11025, {0, 0, 18}},
        {0.0, 0.3, 22050, {1, 2, 71}},   {0.0, 0.3, 48000, {0, 3, 66}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alternation " << std::lround(c.alternation * 100) << " %, second pulse "
                                        << std::lround(c.secondPulse * 100) << " %"
                                        << ", " << c.rate << " Hz");
        test::JitteredVoice voice;
        voice.alternation = c.alternation;
        voice.secondPulse = c.secondPulse;
        const std::vector<float> x = test::PraatJitteredVowel(folder, c.rate, 140, 7, 1.5, voice);
        ASSERT_GT(x.size(), static_cast<std::size_t>(c.rate * 1.4));
        const PitchTrackOutcome r = Compute(x, c.rate, Settings());
        ASSERT_EQ(r.track.Count(), 150);
        const NearAndWrong f0 = CountAgainst(r.track.f0, 140), half = CountAgainst(r.track.f0, 70);
        const int neither = f0.wrong - half.near;
        EXPECT_LE(neither, *std::min_element(c.earlier, c.earlier + 3) + 5);
        EXPECT_GE(f0.near + half.near, 75);
    }
}

// ---- the two roads ---------------------------------------------------------

// Two seconds at 22050 Hz: voiced stretches with a gliding period, noise
// between them; the channel does not end on a frame boundary, so the last
// windows run past its end.
std::vector<float> GlidingVoice() {
    std::vector<float> x(22050 * 2 + 137);
    double phase = 0.0;
    unsigned noise = 12345;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double f0 = 110.0 + 40.0 * std::sin(static_cast<double>(i) / 9000.0);
        phase += f0 / 22050.0;
        noise = noise * 1103515245u + 12345u;
        const bool voiced = (i / 8000) % 2 == 0;
        x[i] = static_cast<float>(voiced ? std::pow(0.5 + 0.5 * std::cos(2 * M_PI * phase), 8.0)
                                         : 0.05 * (static_cast<double>(noise >> 16) / 32768.0 - 1.0));
    }
    return x;
}

TEST(PitchTrackCompute, MemoryAndFileRoadsGiveTheSameTrack) {
    const std::vector<float> x = GlidingVoice();
    const std::string folder = test::FreshTempDir();
    const auto file = test::InterleavedFile(folder + "/d.raw", x, 3, 1, 0.5f);
    const auto count = static_cast<std::int64_t>(x.size());
    // A fractional step; a step longer than the FFT (the energy reads more
    // than the frame buffer the cepstrum needs); a window beyond 4096 points.
    for (const PitchTrackSettings& s : {Settings(35, 10), Settings(30, 100), Settings(100, 7), Settings(200, 10)}) {
        SCOPED_TRACE(testing::Message() << s.windowMs << " ms window, " << s.stepMs << " ms step");
        platform::NullProgress p1, p2;
        const PitchTrackOutcome m = ComputePitchTrack(ChannelSampleSource::FromMemory(x.data(), count), 22050, s, p1);
        const PitchTrackOutcome f = ComputePitchTrack(ChannelSampleSource::FromFile(file, 3, 1, count), 22050, s, p2);
        ASSERT_TRUE(m.track.computed);
        ASSERT_TRUE(f.track.computed);
        EXPECT_GT(std::count_if(m.track.f0.begin(), m.track.f0.end(), [](double v) { return v > 0; }), 3);
        EXPECT_EQ(m.track.f0, f.track.f0);
        EXPECT_EQ(m.track.energy, f.track.energy);
    }
}

TEST(PitchTrackCompute, AFileCutShortUnderTheChannelFailsNamingIt) {
    const std::vector<float> x = PulseTrain(22050, 100);
    const std::string path = test::FreshTempDir() + "/d.raw";
    const auto file = test::InterleavedFile(path, x, 2, 0);
    std::filesystem::resize_file(path, 9000 * 2 * 4 + 6);  // by another program
    platform::NullProgress p;
    const PitchTrackOutcome r =
        ComputePitchTrack(ChannelSampleSource::FromFile(file, 2, 0, 22050), 22050, Settings(), p);
    EXPECT_FALSE(r.track.computed);
    EXPECT_EQ(r.error, path + " was cut short by another program: 9000 of 22050 frames remain");
}

// ---- threads ---------------------------------------------------------------

TEST(PitchTrackThreads, SameTrackAtEveryThreadCount) {
    struct Signal {
        std::string name;
        std::vector<float> x;
    };
    std::vector<Signal> signals{{"voice", GlidingVoice()}};
    const std::string folder = test::FreshTempDir();
    if (test::HaveTool("espeak-ng")) {
        const std::string wav = folder + "/speech.wav";
        if (test::RunCommand("espeak-ng -w '" + wav +
                             "' 'The pitch of a voice rises and falls as the speaker talks about the weather.' "
                             "2>/dev/null") == 0)
            signals.push_back({"speech", test::ReadPcm16(wav)});
    }
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (const Signal& sig : signals) {
        ASSERT_GT(sig.x.size(), 22050u) << sig.name;
        const auto count = static_cast<std::int64_t>(sig.x.size());
        const auto file = test::InterleavedFile(folder + "/" + sig.name + ".raw", sig.x, 2, 1, 0.25f);
        // The default settings, and a fractional step shorter than a run of
        // frames is long, so that threads meet in neighbouring windows.
        for (const PitchTrackSettings& s : {Settings(35, 10), Settings(50, 1.3)}) {
            for (const bool fromFile : {false, true}) {
                const ChannelSampleSource source = fromFile ? ChannelSampleSource::FromFile(file, 2, 1, count)
                                                            : ChannelSampleSource::FromMemory(sig.x.data(), count);
                platform::NullProgress p;
                const PitchTrackOutcome one = ComputePitchTrack(source, 22050, s, p, 1);
                ASSERT_TRUE(one.track.computed) << one.error;
                EXPECT_GT(std::count_if(one.track.f0.begin(), one.track.f0.end(), [](double v) { return v > 0; }),
                          20);
                for (const int threads : {2, 3, cores, 0}) {
                    SCOPED_TRACE(testing::Message() << sig.name << (fromFile ? ", file" : ", memory") << ", "
                                                    << s.stepMs << " ms step, " << threads << " threads");
                    const PitchTrackOutcome many = ComputePitchTrack(source, 22050, s, p, threads);
                    ASSERT_TRUE(many.track.computed) << many.error;
                    // Bit for bit, raw values through their energies and the
                    // cleaning that reads neighbours.
                    EXPECT_EQ(many.track.f0, one.track.f0);
                    EXPECT_EQ(many.track.energy, one.track.energy);
                }
            }
        }
    }
}

TEST(PitchTrackThreads, AFileCutShortFailsNamingItOnEveryThread) {
    const std::vector<float> x = PulseTrain(22050 * 3, 100);
    const std::string path = test::FreshTempDir() + "/d.raw";
    const auto file = test::InterleavedFile(path, x, 2, 0);
    std::filesystem::resize_file(path, 40000 * 2 * 4 + 6);  // by another program
    for (const int threads : {1, 4}) {
        platform::NullProgress p;
        const PitchTrackOutcome r =
            ComputePitchTrack(ChannelSampleSource::FromFile(file, 2, 0, 22050 * 3), 22050, Settings(), p, threads);
        EXPECT_FALSE(r.track.computed) << threads;
        EXPECT_FALSE(r.cancelled) << threads;
        EXPECT_EQ(r.error, path + " was cut short by another program: 40000 of 66150 frames remain") << threads;
    }
}

// ---- time stamps -----------------------------------------------------------

TEST(PitchTrackTimes, FramesStandForTheirCentres) {
    PitchTrack t;
    t.rate = 10000;
    t.stepSamples = 100;   // 10 ms
    t.windowSamples = 350;  // 35 ms
    t.f0.assign(50, 0.0);
    EXPECT_DOUBLE_EQ(t.FrameTimeMs(0), 17.5);
    EXPECT_DOUBLE_EQ(t.FrameTimeMs(3), 47.5);
    EXPECT_EQ(t.FrameAt(47.5), 3);
    EXPECT_EQ(t.FrameAt(51), 3);
    EXPECT_EQ(t.FrameAt(53), 4);
    EXPECT_EQ(t.FrameAt(-100), 0);
    EXPECT_EQ(t.FrameAt(1e12), 49);
    t.f0.clear();
    EXPECT_EQ(t.FrameAt(10), -1);
}

TEST(PitchTrackTimes, TrackLiesOverTheAudioItWasMeasuredOn) {
    // 150 Hz up to 1.5 s, 210 Hz after it: the change must show at 1.5 s,
    // not half a window (25 ms) early.
    const double rate = 22050;
    std::vector<float> x(static_cast<std::size_t>(3 * rate), 0.0f);
    for (std::size_t i = 0; i < x.size(); i += i < static_cast<std::size_t>(1.5 * rate) ? 147 : 105)
        x[i] = 0.8f;
    const PitchTrackOutcome r = Compute(x, rate, Settings(50, 5));
    ASSERT_TRUE(r.track.computed);
    int lastLow = -1, firstHigh = -1;
    for (int k = 0; k < r.track.Count(); ++k) {
        const double f = r.track.f0[static_cast<std::size_t>(k)];
        if (f == 150.0)
            lastLow = k;
        if (f == 210.0 && firstHigh < 0)
            firstHigh = k;
    }
    ASSERT_GT(lastLow, 0);
    ASSERT_GT(firstHigh, lastLow);
    // Frames in between carry means across the change.
    EXPECT_LE(firstHigh - lastLow, 4);
    EXPECT_NEAR((r.track.FrameTimeMs(lastLow) + r.track.FrameTimeMs(firstHigh)) / 2.0, 1500.0, 10.0);
}

// ---- progress and cancel ---------------------------------------------------

TEST(PitchTrackCompute, ShowsProgressAndCancels) {
    const std::vector<float> x = PulseTrain(22050 * 5, 147);
    // One thread asks after every run of frames and stops at the poll that
    // aborts; several threads are asked about at least once, however soon
    // they finish, and stop after the runs they hold.
    struct Case {
        int threads;
        int abortAt;
    };
    for (const Case c : {Case{1, 3}, Case{4, 0}, Case{0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads");
        WatchedProgress done;
        const PitchTrackOutcome r = ComputePitchTrack(ChannelSampleSource::FromMemory(x.data(), 22050 * 5), 22050,
                                                      Settings(), done, c.threads);
        ASSERT_TRUE(r.track.computed);
        EXPECT_EQ(done.texts, std::vector<std::string>{"Performing Pitch..."});
        ASSERT_FALSE(done.fractions.empty());
        EXPECT_TRUE(std::is_sorted(done.fractions.begin(), done.fractions.end()));
        EXPECT_EQ(done.fractions.back(), 1.0);
        EXPECT_GE(done.polls, 1);

        WatchedProgress abort(c.abortAt);
        const PitchTrackOutcome a = ComputePitchTrack(ChannelSampleSource::FromMemory(x.data(), 22050 * 5), 22050,
                                                      Settings(), abort, c.threads);
        EXPECT_TRUE(a.cancelled);
        EXPECT_FALSE(a.track.computed);
        EXPECT_EQ(a.track.Count(), 0);
        EXPECT_EQ(a.error, "");
        EXPECT_EQ(abort.polls, c.abortAt + 1);
    }
}

}  // namespace
}  // namespace vocomet
