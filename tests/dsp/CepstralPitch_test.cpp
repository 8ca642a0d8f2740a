#include "dsp/CMathFunc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdint>
#include <vector>

namespace vocomet {
namespace {

// Unit pulses every period samples from the first.
std::vector<float> PulseTrain(std::size_t count, int period) {
    std::vector<float> x(count, 0.0f);
    for (std::size_t i = 0; i < count; i += static_cast<std::size_t>(period))
        x[i] = 1.0f;
    return x;
}

TEST(CepstralPitchFloatTest, IntegerPeriodPulseTrainsGiveTheirExactF0) {
    struct Case {
        double rate;
        int period, fftSize, window;
        double low, high;
    };
    for (const Case& c : {Case{11025, 92, 1024, 386, 50, 500}, Case{11025, 92, 2048, 1000, 60, 400},
                          Case{22050, 147, 2048, 771, 50, 500}, Case{44100, 200, 4096, 1543, 50, 500},
                          Case{44100, 100, 4096, 3500, 75, 600}, Case{8000, 40, 512, 300, 80, 400},
                          Case{96000, 400, 4096, 3360, 50, 500}, Case{192000, 1000, 4096, 4096, 100, 500}}) {
        SCOPED_TRACE(::testing::Message() << c.rate << " Hz, period " << c.period << ", N " << c.fftSize);
        std::vector<float> x = PulseTrain(20000, c.period);
        const double f0 = CMathFunc().CepstralPitchFloat(x.data(), 1000.0, 20000.0, c.rate, c.low, c.high,
                                                         c.fftSize, c.window);
        EXPECT_DOUBLE_EQ(f0, c.rate / c.period);
    }
    std::vector<float> x = PulseTrain(5000, 92);
    EXPECT_NEAR(CMathFunc().CepstralPitchFloat(x.data(), 37.0, 5000.0, 11025.0, 50.0, 500.0, 1024, 386), 119.83696,
                1e-5);
}

TEST(CepstralPitchFloatTest, HarmonicsWithNothingAboveThemGiveTheirF0) {
    // Harmonics below 4 kHz under three resonances and nothing above them,
    // as in a recording made at a lower rate: there the log spectrum is the
    // window's own, whose dips repeat every N/n bins. Their peaks in the
    // cepstrum, at |k n - j N|, lie in the band of 50 .. 500 Hz for each of
    // these sizes and must not be taken for the period.
    struct Case {
        double rate;
        int window, fftSize;
    };
    for (const Case& c : {Case{16000, 560, 1024},     // 2n - N = 96
                          Case{32000, 1120, 2048},    // 2n - N = 192
                          Case{44100, 1543, 4096},    // 3n - N = 533
                          Case{48000, 1680, 4096},    // N - 2n = 736
                          Case{96000, 3360, 4096}}) { // N - n = 736
        for (double f0 : {100.0, 150.0}) {
            SCOPED_TRACE(::testing::Message() << c.rate << " Hz, F0 " << f0);
            std::vector<float> x(static_cast<std::size_t>(c.rate));
            for (std::size_t i = 0; i < x.size(); ++i) {
                double v = 0.0;
                for (int h = 1; h * f0 < 4000.0; ++h) {
                    double gain = 0.0;
                    for (double formant : {300.0, 600.0, 2400.0})
                        gain += 1.0 / (1.0 + std::pow((h * f0 - formant) / 60.0, 2));
                    v += gain / h * std::cos(2 * M_PI * h * f0 * static_cast<double>(i) / c.rate + 0.3 * h * h);
                }
                x[i] = static_cast<float>(0.2 * v);
            }
            CMathFunc math;
            int frames = 0, wrong = 0;
            double firstWrong = 0.0;
            for (double start = 1000; start + c.window < static_cast<double>(x.size()); start += c.rate / 97) {
                const double got = math.CepstralPitchFloat(x.data(), start, static_cast<double>(x.size()), c.rate,
                                                           50, 500, c.fftSize, c.window);
                if (!(std::fabs(got - f0) <= f0 * 0.01) && wrong++ == 0)
                    firstWrong = got;
                ++frames;
            }
            EXPECT_GT(frames, 80);
            EXPECT_EQ(wrong, 0) << "of " << frames << " frames, the first at " << firstWrong << " Hz";
        }
    }
}

TEST(CepstralPitchFloatTest, SilenceAndFlatFramesGiveZero) {
    // At every rate: a plain peak search would answer the highest F0 for
    // a silent frame here.
    std::vector<float> silent(6000, 0.0f);
    for (double rate : {8000.0, 11025.0, 22050.0, 44100.0, 96000.0})
        for (int n : {1024, 4096})
            EXPECT_EQ(CMathFunc().CepstralPitchFloat(silent.data(), 0.0, 6000.0, rate, 50.0, 500.0, n, n - 1), 0.0)
                << rate << " " << n;
    // A frame wholly past the end of the data reads nothing: silence.
    std::vector<float> x = PulseTrain(3000, 92);
    EXPECT_EQ(CMathFunc().CepstralPitchFloat(x.data(), 3000.0, 3000.0, 11025.0, 50.0, 500.0, 1024, 386), 0.0);
}

TEST(CepstralPitchFloatTest, RangeEdges) {
    std::vector<float> x = PulseTrain(5000, 92);  // 119.84 Hz at 11025 Hz
    struct Case {
        const char* name;
        double rate, low, high;
        int fftSize, window;
        double end;
        double expect;  // < -1: the pulse train's F0
    };
    const double f0 = 11025.0 / 92;
    for (const Case& c : {
             Case{"N 1000 is refused", 11025, 50, 500, 1000, 386, 5000, -1},
             Case{"N 1024 is accepted", 11025, 50, 500, 1024, 386, 5000, -2},
             Case{"N 8192 is accepted", 11025, 50, 500, 8192, 386, 5000, -2},
             Case{"N 16384 is refused", 11025, 50, 500, 16384, 386, 5000, -1},
             Case{"lowest F0 0 is refused", 11025, 0, 500, 1024, 386, 5000, -1},
             Case{"highest F0 below 0 is refused", 11025, 50, -5, 1024, 386, 5000, -1},
             Case{"rate 0 is refused", 0, 50, 500, 1024, 386, 5000, -1},
             Case{"window longer than N is refused", 11025, 50, 500, 1024, 1025, 5000, -1},
             Case{"window 0 is refused", 11025, 50, 500, 1024, 0, 5000, -1},
             // The band starts at the whole part of 92.5: the peak at 92 is in
             // it, but its F0 lies above the highest.
             Case{"peak in the band, F0 above the range", 11025, 50, 11025 / 92.5, 1024, 386, 5000, 0},
             Case{"peak in the band, F0 at the highest", 11025, 50, 11025 / 92.0, 1024, 386, 5000, -2},
             Case{"band past N/2 is clamped", 11025, 5, 500, 1024, 386, 5000, -2},
             Case{"highest F0 above the rate: band from 1", 11025, 50, 20000, 1024, 386, 5000, -2},
             Case{"lowest above highest: empty band", 11025, 500, 50, 1024, 386, 5000, 0},
             Case{"frame cut short by the end still finds it", 11025, 50, 500, 1024, 386, 1300, -2},
         }) {
        SCOPED_TRACE(c.name);
        const double got =
            CMathFunc().CepstralPitchFloat(x.data(), 1000.0, c.end, c.rate, c.low, c.high, c.fftSize, c.window);
        if (c.expect < -1.5)
            EXPECT_DOUBLE_EQ(got, f0);
        else
            EXPECT_EQ(got, c.expect);
    }
}

TEST(CepstralPitchFloatTest, ReadsNothingPastTheEndOrBeforeTheStart) {
    // Exactly sized data: the window reaches past both ends (checked by the
    // sanitizer build).
    std::vector<float> x = PulseTrain(500, 92);
    CMathFunc f;
    EXPECT_GE(f.CepstralPitchFloat(x.data(), 300.0, 500.0, 11025.0, 50.0, 500.0, 512, 512), 0.0);
    EXPECT_GE(f.CepstralPitchFloat(x.data(), -200.0, 500.0, 11025.0, 50.0, 500.0, 512, 512), 0.0);
    EXPECT_EQ(f.CepstralPitchFloat(x.data(), std::nan(""), 500.0, 11025.0, 50.0, 500.0, 512, 512), 0.0);
}

// A voice as a sum of its harmonics below limit Hz, each at 1/h under
// the resonances (centre, bandwidth in Hz) of a vowel; its F0 at sample i
// is f0(i), the harmonics' phases following it.
template <typename F0>
std::vector<float> Voice(std::size_t count, double rate, F0&& f0,
                         const std::vector<std::pair<double, double>>& formants, double limit) {
    std::vector<float> x(count);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double f = f0(static_cast<double>(i));
        double v = 0.0;
        for (int h = 1; h * f < limit; ++h) {
            double gain = 1.0 / h;
            for (const auto& [centre, bandwidth] : formants)
                gain *= centre * centre / std::hypot(centre * centre - h * f * h * f, bandwidth * h * f);
            v += gain * std::cos(2 * M_PI * h * phase);
        }
        x[i] = static_cast<float>(v);
        phase += f / rate;
    }
    const float peak = std::fabs(*std::max_element(x.begin(), x.end(), [](float a, float b) {
        return std::fabs(a) < std::fabs(b);
    }));
    for (float& v : x)
        v /= peak;
    return x;
}

const std::vector<std::pair<double, double>> kVowelA = {{700, 80}, {1200, 90}, {2600, 120}};
const std::vector<std::pair<double, double>> kVowelU = {{300, 60}, {870, 70}, {2250, 100}};

// The period found lies on a whole quefrency: within one of the signal's,
// or within 1 % of it where the window holds few periods.
void ExpectPeriodOf(double got, double rate, double f0) {
    ASSERT_GT(got, 0.0);
    EXPECT_LT(std::fabs(rate / got - rate / f0), std::max(1.0, 0.01 * rate / f0)) << got << " Hz for " << f0 << " Hz";
}

TEST(CepstralPitchFloatTest, VoicesOfKnownF0GiveIt) {
    // Periods of a whole number of samples and of none, voices low and high,
    // harmonics up to half the rate or only below 4 kHz, at the window
    // lengths and transform sizes the pitch track uses. Among them: low
    // voices whose few periods in the window leave a weak peak below the
    // vowel's own at short quefrencies, and high voices whose peaks at two,
    // three or four times the period stand nearly as high as the period's.
    struct Case {
        double rate, f0;
        int fftSize, window;
        bool vowelA;
        double limit;
    };
    for (const Case& c : {Case{11025, 119.84, 1024, 386, true, 5500},  Case{11025, 117.3, 1024, 386, false, 5500},
                          Case{22050, 183.7, 2048, 771, true, 11000},  Case{22050, 70.4, 1024, 771, true, 11000},
                          Case{22050, 71.3, 1024, 771, false, 11000},  Case{22050, 96.1, 2048, 771, false, 4000},
                          Case{44100, 133.3, 4096, 1543, true, 22000}, Case{44100, 78.6, 4096, 1543, false, 4000},
                          Case{44100, 412.5, 4096, 1543, true, 22000}, Case{48000, 151.1, 4096, 1680, true, 4000},
                          Case{16000, 101.7, 1024, 560, false, 4000},  Case{8000, 211.9, 512, 300, true, 3900},
                          Case{11025, 308.4, 1024, 771, false, 5500},  Case{11025, 356.7, 1024, 771, false, 5500}}) {
        const std::vector<float> x =
            Voice(static_cast<std::size_t>(c.rate / 2), c.rate, [&](double) { return c.f0; }, c.vowelA ? kVowelA : kVowelU,
                  c.limit);
        CMathFunc math;
        for (const double start : {1000.0, 1000.0 + c.rate / c.f0 / 3, 3000.0}) {
            SCOPED_TRACE(::testing::Message() << c.rate << " Hz, F0 " << c.f0 << ", N " << c.fftSize << ", window "
                                              << c.window << ", from " << start);
            ExpectPeriodOf(math.CepstralPitchFloat(x.data(), start, static_cast<double>(x.size()), c.rate, 50, 500,
                                                   c.fftSize, c.window),
                           c.rate, c.f0);
        }
    }
}

TEST(CepstralPitchFloatTest, ALowVoiceIsNotTakenForTheRippleOfItsFirstFormant) {
    // Frames of low voices of a vowel whose first formant (300 Hz) leaves a
    // ripple in the cepstrum near a third or a quarter of the period, about
    // as high as the period's own peak: only the period's repeating tells
    // the two apart.
    struct Frame {
        double f0, start;
    };
    for (const Frame& f : {Frame{52.0, 1000}, Frame{57.0, 3000}, Frame{60.5, 1000}, Frame{64.5, 1000},
                           Frame{65.5, 3000}}) {
        SCOPED_TRACE(::testing::Message() << "F0 " << f.f0 << ", from " << f.start);
        const std::vector<float> x = Voice(11025, 22050, [&](double) { return f.f0; }, kVowelU, 11025);
        ExpectPeriodOf(CMathFunc().CepstralPitchFloat(x.data(), f.start, static_cast<double>(x.size()), 22050, 50,
                                                      500, 1024, 771),
                       22050, f.f0);
    }
}

TEST(CepstralPitchFloatTest, AGlidingVoiceGivesTheF0ItHasInEachFrame) {
    // Glottal-like pulses gliding between 90 and 170 Hz, voiced two parts
    // in three, under a little noise; one part silent. Each voiced frame
    // answers an F0 the voice has within the frame, a silent one none.
    const double rate = 22050;
    const auto f0 = [](double i) { return 130 + 40 * std::sin(i / 6000.0); };
    std::vector<float> x(40000);
    std::uint32_t seed = 7;
    auto noise = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
    };
    double phase = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double pulse = std::pow(0.5 + 0.5 * std::cos(2 * M_PI * phase), 12);
        phase += f0(static_cast<double>(i)) / rate;
        const bool voiced = (i / 5000) % 3 != 2;
        x[i] = static_cast<float>((voiced ? pulse : 0.0) + (i / 5000 == 5 ? 0.0 : 0.01 * noise()));
    }
    CMathFunc math;
    int voiced = 0;
    for (int N : {1024, 2048, 4096, 8192}) {
        const int n = 771;
        for (double start = 0; start + n < 40000; start += 301.5) {
            const auto first = static_cast<std::size_t>(start), last = first + n - 1;
            const double got = math.CepstralPitchFloat(x.data(), start, 40000, rate, 50, 500, N, n);
            SCOPED_TRACE(::testing::Message() << "N " << N << ", start " << start);
            if (first >= 25000 && last < 30000) {
                EXPECT_EQ(got, 0.0);
            } else if (first / 5000 == last / 5000 && (first / 5000) % 3 != 2) {
                double lowest = 1e9, highest = 0;
                for (std::size_t i = first; i <= last; ++i) {
                    lowest = std::min(lowest, f0(static_cast<double>(i)));
                    highest = std::max(highest, f0(static_cast<double>(i)));
                }
                // Within 2 % of the F0s the frame holds, whose periods
                // change by up to 4 % within it.
                EXPECT_GE(got, 0.98 * lowest) << lowest << " .. " << highest << " Hz";
                EXPECT_LE(got, 1.02 * highest) << lowest << " .. " << highest << " Hz";
                ++voiced;
            }
        }
    }
    EXPECT_GT(voiced, 200);
}

}  // namespace
}  // namespace vocomet
