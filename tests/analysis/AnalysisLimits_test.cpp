/*
 * Tests the limits, defaults and input checks that the analysis dialogs share, across several
 * sample rates. Defaults are derived from the rate and then fed back through the matching Validate
 * and Check functions, which must accept them. Each refusal names the field it blames. Validate
 * functions return an optional that holds a refusal (a field and a message), and Check functions
 * return a message string that is empty on acceptance. The refusal strings are compared against
 * the exported k* constants.
 */
#include "analysis/AnalysisLimits.h"

#include <gtest/gtest.h>

#include <string>

namespace vocomet {
namespace {

// Each label shows the rate divided by the point count with the fraction dropped: 11025 / 32 =
// 344.5 is shown as 344, and 11025 / 8192 = 1.35 as 1. Points double with each index from 32, so
// index 8 gives 32 · 2^8 = 8192.
TEST(AnalysisLimits, FftSizeListLabelsFollowTheRate) {
    EXPECT_EQ(FftSizeLabel(0, 11025.0), "  344  Hz  (  32 pts)");
    EXPECT_EQ(FftSizeLabel(1, 11025.0), "  172  Hz  (  64 pts)");
    EXPECT_EQ(FftSizeLabel(3, 11025.0), "  43  Hz   ( 256 pts)");
    EXPECT_EQ(FftSizeLabel(8, 11025.0), "  1  Hz   (8192 pts)");
    EXPECT_EQ(FftSizeLabel(0, 44100.0), "  1378  Hz  (  32 pts)");
    EXPECT_EQ(FftPointsOfIndex(0), 32);
    EXPECT_EQ(FftPointsOfIndex(8), 8192);
}

TEST(AnalysisLimits, DefaultsFollowTheRate) {
    // One row per rate: the expected applied window, range and LPC orders. At 200000 Hz the window
    // drops to 1 ms, and the order is held at the top of the 4..100 range.
    struct Case {
        double rate;
        int window, range, order, spectrogramOrder;
    };
    const Case cases[] = {
        {11025.0, 23, 5000, 14, 14},
        {44100.0, 5, 22000, 48, 48},
        {8000.0, 32, 4000, 12, 12},
        // The dialogs never offer an order their window or the 4..100 range refuses.
        {200000.0, 1, 100000, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        FftLpcSettings current;
        current.frameLogStepHz = 77;
        const FftLpcSettings f = FftLpcDefaults(current, c.rate);
        EXPECT_EQ(f.sizeIndex, 3);
        EXPECT_EQ(f.points, 256);
        EXPECT_EQ(f.windowMs, c.window);
        EXPECT_EQ(f.averageStepMs, 10);
        EXPECT_EQ(f.topFrequencyHz, c.range);
        EXPECT_EQ(f.lpcOrder, c.order);
        EXPECT_EQ(f.frameLogStepHz, 77);
        // The streamed message is evaluated only when the assertion fails, so the optional is
        // dereferenced only when it holds a refusal.
        EXPECT_FALSE(ValidateFftLpcOptions(f, c.rate)) << ValidateFftLpcOptions(f, c.rate)->message;
        EXPECT_TRUE(CheckFftLpcLimits(f.topFrequencyHz, f.lpcOrder, c.rate).empty());

        // The spectrogram defaults use 128 points (index 2) but the same range and order as the
        // FFT/LPC defaults for each rate.
        const SpectrogramSettings s = SpectrogramDefaults(SpectrogramSettings{}, c.rate);
        EXPECT_EQ(s.points, 128);
        EXPECT_EQ(s.sizeIndex, 2);
        EXPECT_EQ(s.topFrequencyHz, c.range);
        EXPECT_EQ(s.lpcOrder, c.spectrogramOrder);
        EXPECT_FALSE(ValidateSpectrogramOptions(s, c.rate));
        EXPECT_TRUE(CheckSpectrogramLimits(s.topFrequencyHz, s.lpcOrder, c.rate).empty());
    }
}

TEST(AnalysisLimits, CorrectionsOfTheDialogs) {
    struct Case {
        int typed, even;
    };
    // Odd orders round down to the even one below, and anything above 400 is capped there: 403
    // gives 400, and 1000 gives 400.
    for (const Case c : {Case{15, 14}, Case{13, 12}, Case{14, 14}, Case{4, 4}, Case{401, 400}, Case{403, 400},
                         Case{1000, 400}}) {
        EXPECT_EQ(EvenLpcOrder(c.typed), c.even) << c.typed;
    }
    // 256 samples at 11025 Hz last 23.2 ms and 8192 last 743.04 ms, so both results are the
    // duration with the fraction dropped.
    EXPECT_EQ(MaxAppliedWindowMs(256, 11025.0), 23);
    EXPECT_EQ(MaxAppliedWindowMs(8192, 11025.0), 743);
    // The range a dialog adjusts to is one the window accepts: 5000, not 5512.
    EXPECT_EQ(MaxAnalysisFrequency(11025.0), 5000);
    EXPECT_EQ(MaxAnalysisFrequency(8000.0), 4000);
    // The window allows 21 at 11025 Hz, and the dialog offers the even 20 below it. At 96000 Hz
    // the dialog stops at the range's ceiling of 100.
    EXPECT_EQ(MaxWindowLpcOrder(11025.0), 21);
    EXPECT_EQ(MaxWindowLpcOrder(44100.0), 54);
    EXPECT_EQ(MaxDialogLpcOrder(11025.0), 20);
    EXPECT_EQ(MaxDialogLpcOrder(44100.0), 54);
    EXPECT_EQ(MaxDialogLpcOrder(96000.0), 100);
}

TEST(AnalysisLimits, WindowsRefuseBeyondTheirLimits) {
    // At 11025 Hz, exactly MaxAnalysisFrequency (5000) and MaxWindowLpcOrder (21) pass, one above
    // either is refused, and a range of 0 is refused too.
    EXPECT_TRUE(CheckFftLpcLimits(5000, 21, 11025.0).empty());
    EXPECT_EQ(CheckFftLpcLimits(5001, 14, 11025.0), kFftLpcFrequencyRefused);
    EXPECT_EQ(CheckFftLpcLimits(5000, 22, 11025.0), kFftLpcOrderRefused);
    EXPECT_EQ(CheckFftLpcLimits(0, 14, 11025.0), kFftLpcFrequencyRefused);
    EXPECT_TRUE(CheckSpectrogramLimits(4000, 18, 8000.0).empty());
    EXPECT_EQ(CheckSpectrogramLimits(4001, 18, 8000.0), kSpectrogramFrequencyRefused);
    EXPECT_EQ(CheckSpectrogramLimits(22000, 55, 44100.0), kSpectrogramOrderRefused);
}

// Each value a dialog must refuse, and the field it names.
TEST(AnalysisLimits, FftLpcDialogRefusesWhatItsWindowWouldRefuseOrCouldNotDraw) {
    struct Case {
        const char* what;
        int index;  // -1 width, -2 height
        double value;
        int field;
    };
    // Each row starts from the 11025 Hz defaults and changes one value. For fields written through
    // Value(index), the blamed field number is that same index.
    const Case cases[] = {
        {"range above the window's limit", 4, 5512, 4},
        {"range 0", 4, 0, 4},
        {"LPC order above the window's limit", 13, 22, 13},
        {"LPC order below 4", 13, 2, 13},
        {"applied window above the FFT", 2, 24, 2},
        {"average step 0", 3, 0, 3},
        {"dB range 0", 6, 0, 6},
        {"frequency grid 0", 10, 0, 10},
        {"power grid negative", 12, -5, 12},
        {"width 0", -1, 0.0, kFftLpcWidthField},
        {"height above 100", -2, 250.0, kFftLpcHeightField},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Value(index) hands back a writable int for the numbered field, so a double case value is
        // truncated on assignment.
        FftLpcSettings v = FftLpcDefaults(FftLpcSettings{}, 11025.0);
        if (c.index == -1)
            v.pictureWidth = c.value;
        else if (c.index == -2)
            v.pictureHeight = c.value;
        else
            v.Value(c.index) = static_cast<int>(c.value);
        const auto r = ValidateFftLpcOptions(v, 11025.0);
        // ASSERT stops the case here, so r is never dereferenced when no refusal came back.
        ASSERT_TRUE(r);
        EXPECT_EQ(r->field, c.field);
        EXPECT_FALSE(r->message.empty());
    }
    // Grid spacings are not checked while their grid is off.
    FftLpcSettings off = FftLpcDefaults(FftLpcSettings{}, 11025.0);
    off.frequencyGrid = 0;
    off.frequencyGridStepHz = 0;
    EXPECT_FALSE(ValidateFftLpcOptions(off, 11025.0));
    EXPECT_EQ(ValidateFftLpcOptions(FftLpcDefaults(FftLpcSettings{}, 11025.0), 11025.0), std::nullopt);
}

TEST(AnalysisLimits, PitchDialogRefusesWindowStepAndLimitsThatBreakTheTrack) {
    struct Case {
        const char* what;
        // Captureless lambdas convert to this plain function pointer, so each row carries its own
        // change.
        void (*change)(PitchSettings&);
        int field;
    };
    const Case cases[] = {
        {"window 0", [](PitchSettings& p) { p.windowMs = 0; }, 0},
        {"step 0", [](PitchSettings& p) { p.stepMs = 0; }, 1},
        {"lower calculation limit 0", [](PitchSettings& p) { p.lowerLimitHz = 0; }, 3},
        {"lower calculation limit at the upper",
         [](PitchSettings& p) {
             p.lowerLimitHz = 300;
             p.upperLimitHz = 300;
         },
         3},
        {"display lower above upper",
         [](PitchSettings& p) {
             p.displayLowerHz = 600;
             p.displayUpperHz = 500;
         },
         kPitchIntsField + 1},
        {"display upper 0",
         [](PitchSettings& p) {
             p.displayUpperHz = 0;
             p.displayLowerHz = 0;
         },
         kPitchIntsField + 0},
        {"frequency grid 0", [](PitchSettings& p) { p.frequencyGridStepHz = 0; }, kPitchIntsField + 3},
        {"time grid negative", [](PitchSettings& p) { p.timeGridStepMs = -1; }, kPitchIntsField + 5},
        {"width 0", [](PitchSettings& p) { p.pictureWidth = 0; }, kPitchWidthField},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PitchSettings p = PitchDefaults(PitchSettings{});
        // The untouched defaults must pass first, so any refusal afterwards comes from the one
        // change alone.
        ASSERT_FALSE(ValidatePitchOptions(p));
        c.change(p);
        const auto r = ValidatePitchOptions(p);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->field, c.field);
    }
    // Time grid 0 is automatic spacing.
    PitchSettings automatic = PitchDefaults(PitchSettings{});
    automatic.timeGridStepMs = 0;
    EXPECT_FALSE(ValidatePitchOptions(automatic));
}

TEST(AnalysisLimits, SmallDialogsAndTables) {
    // A truthy result means refused. The first LogOptions field is refused at 0 and 5001, and the
    // second at 0.0 and at 100.5.
    EXPECT_FALSE(ValidateLogOptions(LogOptions{1, 0.5}));
    EXPECT_TRUE(ValidateLogOptions(LogOptions{0, 1.0}));
    EXPECT_TRUE(ValidateLogOptions(LogOptions{5001, 1.0}));
    EXPECT_TRUE(ValidateLogOptions(LogOptions{10, 0.0}));
    EXPECT_TRUE(ValidateLogOptions(LogOptions{10, 100.5}));
    EXPECT_TRUE(ValidateZoomOptions(0));
    EXPECT_FALSE(ValidateZoomOptions(1));
    // A first field of 101 is refused and 100 is accepted. With a first field of 50, a -1.0 in the
    // seventh field is still refused.
    EXPECT_TRUE(ValidateEggOptions(EggOptions{101, 0, 0, 0, 0, 0, 1.0, 1.0}));
    EXPECT_FALSE(ValidateEggOptions(EggOptions{100, 0, 0, 0, 0, 0, 0.0, 0.0}));
    EXPECT_TRUE(ValidateEggOptions(EggOptions{50, 0, 0, 0, 0, 0, -1.0, 1.0}));
    EXPECT_TRUE(CheckIntensityWholeNumber(1).empty());
    // 0 and 32768 are both refused, and 1 is accepted.
    EXPECT_FALSE(CheckIntensityWholeNumber(0).empty());
    EXPECT_FALSE(CheckIntensityWholeNumber(32768).empty());
    EXPECT_EQ(IntegerRangePrompt(4, 20), "Please enter an integer between 4 and 20.");
    // 10000 lies just outside the range quoted in the prompt, so the check returns that prompt.
    EXPECT_EQ(CheckCalibrationCoefficient(10000.0), "Please enter a number between -9999.99999999 and 9999.99999999.");
}

}  // namespace
}  // namespace vocomet
