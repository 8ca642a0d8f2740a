/*
 * These tests check how document settings move between a DocumentSettings value and a binary
 * configuration block. CustomBlock serialises settings chosen to differ from the reset defaults.
 * Each test then overwrites single fields at their cfg:: byte offsets, runs a reader, and checks
 * whether the value was taken or replaced by its reset default. Table rows go through
 * ExpectProbes, one field at a time. RangeCase rows cover rules that span a whole polynomial, font
 * or EGG group. Further tests cover short and foreign files, the loaded-document reader,
 * truncation on write, and rate-derived defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "ConfigurationTestUtil.h"
#include "core/ConfigurationFile.h"
#include "core/DocumentSettings.h"

namespace vocomet {
namespace {

// NaN never equals anything, so the check in ExpectProbes that a probe differs from the fallback
// passes for it. NaN appears only in refused probes, so no test ever compares NaN with NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A block of settings that differ from every default, so a field that is
// taken shows its file value and a field that is refused shows its default.
ConfigurationBlock CustomBlock() {
    // Starting from Reset means any field not set below is written with its default.
    DocumentSettings s = DocumentSettings::Reset();
    // Positional initialisation follows the member order of the display struct. The read test
    // expects pictureWidth 5.5, mouseReadout 1 and pictureInches 0 from it, so reordering members
    // changes what is tested.
    s.display = {0, 5.5, 3.5, 0, 1, 1, 0};
    s.zoomDuration = 250.0;
    s.fftLpc.windowMs = 40;
    s.fftLpc.lpcOrder = 12;
    s.spectrogram.lpcOrder = 18;
    s.spectrogram.preEmphasis = 0.9;
    s.pitch.windowMs = 40.0;
    s.pitch.inches = 0;
    // The header bytes come first and the sample rate second. The table addresses them as
    // kGenericAnswersAt and kGenericAnswersAt + 4.
    s.genericAnswers = {44, 8000, 0, 0, 0};
    for (int i = 0; i < kPersistedChannels; ++i) {
        // Each channel gets its own window, 20 + i, so a read from the wrong channel shows.
        // Channel 15 reads back 35 and channel 1 reads back 21.
        s.channels[i].intensityWindow = 20 + i;
        s.channels[i].intensityStep = 5;
        s.channels[i].smoothingPoints = 3;
        // The array runs from the X3 to the X0 coefficient. The probes use index 2 for
        // kCalibrationX1At and index 3 for the constant at kCalibrationX0At.
        s.channels[i].calibration = {0.0, 0.5, 2.0, -1.0};
        s.channels[i].unit = "kPa";
    }
    s.logSelectionStep = 2.5;
    s.egg = {4, 30, 2.0, 3.0, 1, 1, 0, 1, 0};
    s.formantPlot.rangeHz[1] = 2600;  // F2
    s.formantPlot.fontColour = 0x0000FF;
    s.formantPlot.font.faceName = "Serif";
    ConfigurationBlock b;
    // The short-file test writes the front of this block to disk and expects
    // ReadDocumentConfiguration to accept it, so the signature must be present.
    b.PutSignature();
    // This lays out every field at the cfg:: offsets that the probes below overwrite.
    WriteDocumentPart(b, s);
    return b;
}

// ReadDocumentPart fills a default-constructed value from a block that holds only custom values.
// Every check here therefore shows a field that was taken or one that the reader sets on its own.
TEST(DocumentSettingsRead, TakesWhatTheBlockHolds) {
    const ConfigurationBlock block = CustomBlock();
    DocumentSettings s;
    ReadDocumentPart(block, s);
    // The block's own rate is ignored, and the default-constructed value stays.
    EXPECT_EQ(11025.0, s.sampleRate);  // rate, count and duration are not taken
    EXPECT_EQ(5.5, s.display.pictureWidth);
    // The block holds 1 here as well, so this check alone cannot tell a forced 1 from a read one.
    // The loaded-part test, which writes 0, shows the difference.
    EXPECT_EQ(1, s.display.mouseReadout);  // always 1 for a new document
    EXPECT_EQ(0, s.display.pictureInches);
    EXPECT_EQ(250.0, s.zoomDuration);
    EXPECT_EQ(40, s.fftLpc.windowMs);
    EXPECT_EQ(18, s.spectrogram.lpcOrder);
    EXPECT_EQ(0.9, s.spectrogram.preEmphasis);
    EXPECT_EQ(0, s.pitch.inches);
    EXPECT_EQ(8000, s.genericAnswers.sampleRate);
    // The expected 35 comes from 20 + 15 in CustomBlock's loop.
    EXPECT_EQ(35.0, s.channels[15].intensityWindow);
    EXPECT_EQ((std::array<double, 4>{0.0, 0.5, 2.0, -1.0}), s.channels[7].calibration);
    EXPECT_EQ("kPa", s.channels[0].unit);
    EXPECT_EQ(2.5, s.logSelectionStep);
    EXPECT_EQ(4, s.egg.channel);
    EXPECT_EQ(2.0, s.egg.velocitySmoothing);
    EXPECT_EQ(1, s.egg.showValleys);
    EXPECT_EQ(2600, s.formantPlot.rangeHz[1]);
    EXPECT_EQ("Serif", s.formantPlot.font.faceName);
    EXPECT_EQ(0x0000FFu, s.formantPlot.fontColour);
}

// A field of the block as the document holds it.
struct Field {
    const char* name;
    std::size_t offset;
    bool isDouble;
    std::function<double(const DocumentSettings&)> get;
};

// A value put into the field of an otherwise good block: taken as it is, or
// refused so the field keeps its reset value.
struct Probe {
    double value;
    bool taken;
};

// A finite value beyond every accepted range. It is used only with double fields, because casting
// it to int for an int field would overflow.
constexpr double kHuge = 1e300;
constexpr double kInf = std::numeric_limits<double>::infinity();
// The int extremes probe range checks at the ends of the 32-bit range, for example FFT points at
// kIntMin.
constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::min();

// Each probe is written into a fresh custom block, read back with the given reader, and compared
// with either the probe value or the Reset default.
void ExpectProbes(const Field& f, const std::vector<Probe>& probes,
                  void (*read)(const ConfigurationBlock&, DocumentSettings&)) {
    // The fallback comes from Reset, not from the default-constructed target. A refused field must
    // therefore be set to its reset value, not just left alone.
    const double fallback = f.get(DocumentSettings::Reset());
    for (const Probe& p : probes) {
        // Puts the field name and probe value into any failure message from this iteration.
        SCOPED_TRACE(std::string(f.name) + " = " + std::to_string(p.value));
        // A new block per probe keeps one probe's write from leaking into the next.
        ConfigurationBlock block = CustomBlock();
        // Int probes are cast to int before the write, so their values must fit in 32 bits.
        if (f.isDouble)
            block.Span().F64LE(f.offset, p.value);
        else
            block.Span().I32LE(f.offset, static_cast<int>(p.value));
        // A probe equal to its default would pass whether it was taken or refused, so it would
        // prove nothing.
        ASSERT_NE(p.value, fallback);  // else the probe shows nothing
        DocumentSettings s;
        // Passing the reader as a function pointer lets the full reader and the loaded-document
        // reader share these tables.
        read(block, s);
        const double got = f.get(s);
        if (p.taken)
            EXPECT_EQ(p.value, got);
        else
            EXPECT_EQ(fallback, got);
    }
}

// Each row gives one field and the boundary values around its accepted range. For example, FFT
// points 32 and 8192 are taken while 16, 100 and 16384 are refused, and an LPC order of 4 or 100
// is taken while 2, 13 and 102 are not.
TEST(DocumentSettingsRead, ValuesOutsideTheirDialogsFallBackToTheDefault) {
    // Fields in these int groups sit 4 bytes apart, so a row's offset is its group base plus 4
    // times the field's index.
    const std::size_t fft = cfg::kFftIntsAAt, fftB = cfg::kFftIntsBAt;
    const std::size_t spA = cfg::kSpectroIntsAAt, spB = cfg::kSpectroIntsBAt, spC = cfg::kSpectroIntsCAt;
    const struct {
        Field field;
        std::vector<Probe> probes;
    } table[] = {
        {{"FFT size index", fft, false, [](auto& s) { return s.fftLpc.sizeIndex; }},
         {{-1, false}, {0, true}, {8, true}, {9, false}, {kIntMax, false}}},
        {{"FFT points", fft + 4, false, [](auto& s) { return s.fftLpc.points; }},
         {{0, false}, {-256, false}, {16, false}, {32, true}, {100, false}, {8192, true}, {16384, false},
          {kIntMax, false}, {kIntMin, false}}},
        {{"FFT applied window", fft + 8, false, [](auto& s) { return s.fftLpc.windowMs; }},
         {{0, false}, {1, true}, {8192, true}, {8193, false}, {kIntMax, false}}},
        {{"FFT average step", fft + 12, false, [](auto& s) { return s.fftLpc.averageStepMs; }},
         {{0, false}, {-10, false}, {25, true}}},
        {{"FFT top frequency", fft + 16, false, [](auto& s) { return s.fftLpc.topFrequencyHz; }},
         {{0, false}, {-5000, false}, {4000, true}}},
        {{"FFT absolute flag", fft + 20, false, [](auto& s) { return s.fftLpc.absoluteDisplay; }},
         {{0, true}, {2, false}, {-1, false}}},
        {{"FFT frequency grid spacing", fftB + 8, false, [](auto& s) { return s.fftLpc.frequencyGridStepHz; }},
         {{0, true}, {-1, false}}},
        {{"FFT LPC order", fftB + 20, false, [](auto& s) { return s.fftLpc.lpcOrder; }},
         {{0, false}, {2, false}, {4, true}, {13, false}, {100, true}, {102, false}, {-26, false}, {kIntMax, false}}},
        {{"FFT frame log step", fftB + 28, false, [](auto& s) { return s.fftLpc.frameLogStepHz; }},
         {{0, false}, {1, true}, {5000, true}, {5001, false}}},
        {{"FFT picture width", cfg::kFftPictureAt, true, [](auto& s) { return s.fftLpc.pictureWidth; }},
         {{0.5, true}, {100.0, true}, {100.5, false}, {0.0, false}, {-2.0, false}, {kHuge, false}, {kNaN, false},
          {kInf, false}}},
        {{"spectrogram points", spA, false, [](auto& s) { return s.spectrogram.points; }},
         {{128, true}, {48, false}, {1 << 20, false}, {-64, false}}},
        {{"spectrogram size index", spA + 4, false, [](auto& s) { return s.spectrogram.sizeIndex; }},
         {{0, true}, {9, false}}},
        {{"spectrogram dynamic range", spA + 12, false, [](auto& s) { return s.spectrogram.dynamicRangeDb; }},
         {{0, false}, {70, true}}},
        {{"spectrogram pre-emphasis", cfg::kSpectroPreEmphasisAt, true,
          [](auto& s) { return s.spectrogram.preEmphasis; }},
         {{0.0, true}, {1.0, true}, {-0.1, false}, {1.5, false}, {kNaN, false}, {kHuge, false}}},
        {{"spectrogram LPC order", spB + 4, false,
          [](auto& s) { return s.spectrogram.lpcOrder; }},
         {{-4, false}, {99, false}, {101, false}, {40, true}}},
        {{"spectrogram time grid spacing", spC + 24, false, [](auto& s) { return s.spectrogram.timeGridStepMs; }},
         {{0, true}, {-500, false}}},
        {{"pitch window", cfg::kPitchDoublesAAt, true, [](auto& s) { return s.pitch.windowMs; }},
         {{20.0, true}, {0.0, false}, {-35.0, false}, {kHuge, false}, {kNaN, false}, {kInf, false}}},
        {{"pitch lower limit", cfg::kPitchDoublesAAt + 24, true, [](auto& s) { return s.pitch.lowerLimitHz; }},
         {{75.0, true}, {0.0, false}, {3e9, false}}},
        {{"pitch threshold", cfg::kPitchDoublesBAt, true, [](auto& s) { return s.pitch.thresholdPercent; }},
         {{0.0, true}, {-1.0, false}, {kHuge, false}}},
        {{"pitch display lower limit", cfg::kPitchIntsAAt + 4, false, [](auto& s) { return s.pitch.displayLowerHz; }},
         {{0, true}, {-50, false}}},
        {{"pitch method", cfg::kPitchIntsAAt + 24, false, [](auto& s) { return s.pitch.method; }},
         {{0, true}, {2, false}}},
        {{"display picture width", cfg::kDisplayPictureAt, true, [](auto& s) { return s.display.pictureWidth; }},
         {{100.0, true}, {0.0, false}, {kHuge, false}, {kNaN, false}}},
        {{"display grid spacing", cfg::kDisplayTimeGridStepAt, false, [](auto& s) { return s.display.timeGridStepMs; }},
         {{250, true}, {-1, false}}},
        {{"display inches", cfg::kDisplayInchesAt, false, [](auto& s) { return s.display.pictureInches; }},
         {{0, true}, {2, false}, {-1, false}}},
        {{"zoom", cfg::kZoomAt, false, [](auto& s) { return s.zoomDuration; }},
         {{1, true}, {kIntMax, true}, {0, false}, {-5, false}}},
        {{"intensity window", cfg::kIntensityWindowAt, false, [](auto& s) { return s.channels[0].intensityWindow; }},
         {{1, true}, {32767, true}, {32768, false}, {0, false}, {-1, false}, {kIntMax, false}}},
        {{"intensity step", cfg::kIntensityStepAt + 4 * 3, false, [](auto& s) { return s.channels[3].intensityStep; }},
         {{1, true}, {0, false}, {40000, false}}},
        {{"smoothing points", cfg::kSmoothingPointsAt + 4 * 15, false,
          [](auto& s) { return s.channels[15].smoothingPoints; }},
         {{1, true}, {0, false}, {kIntMax, false}}},
        {{"intensity mode (any non-zero is set)", cfg::kIntensityModeAt, false,
          [](auto& s) { return s.channels[0].intensityMode; }},
         {{-1, true}, {1, true}}},
        {{"calibration x", cfg::kCalibrationX1At + 8 * 5, true, [](auto& s) { return s.channels[5].calibration[2]; }},
         {{-9999.5, true}, {9999.99999999, true}, {10000.0, false}, {-10000.0, false}, {kHuge, false},
          {-kHuge, false}, {kNaN, false}, {kInf, false}}},
        {{"calibration constant", cfg::kCalibrationX0At, true, [](auto& s) { return s.channels[0].calibration[3]; }},
         {{-1.0, true}, {5e4, false}, {kNaN, false}}},
        {{"log selection step", cfg::kLogStepAt, true, [](auto& s) { return s.logSelectionStep; }},
         {{0.01, true}, {100.0, true}, {0.0, false}, {-1.0, false}, {100.5, false}, {kHuge, false}, {kNaN, false}}},
        {{"EGG threshold", cfg::kEggThresholdAt, false, [](auto& s) { return s.egg.thresholdPercent; }},
         {{0, true}, {100, true}, {101, false}, {-1, false}}},
        {{"EGG smoothing", cfg::kEggVelocitySmoothingAt, false, [](auto& s) { return s.egg.velocitySmoothing; }},
         {{0, true}, {-1, false}}},
        {{"EGG show peaks", cfg::kEggShowPeaksAt, false, [](auto& s) { return s.egg.showPeaks; }},
         {{1, true}, {2, false}, {-1, false}}},
        {{"formant pair", cfg::kFormantPlotAt, false, [](auto& s) { return s.formantPlot.plotType; }},
         {{2, true}, {3, false}, {-1, false}}},
        {{"formant F1 range", cfg::kFormantPlotAt + 4 * 6, false, [](auto& s) { return s.formantPlot.rangeHz[0]; }},
         {{1000, true}, {4800, true}, {1100, false}, {800, false}, {5000, false}, {0, false}}},
        {{"formant font colour", cfg::kFormantFontColourAt, false,
          [](auto& s) { return static_cast<double>(s.formantPlot.fontColour); }},
         {{0xFFFFFF, true}, {0x1000000, false}, {-1, false}}},
        {{"generic rate", cfg::kGenericAnswersAt + 4, false, [](auto& s) { return s.genericAnswers.sampleRate; }},
         {{0, false}, {-8000, false}, {22050, true}}},
        {{"generic header", cfg::kGenericAnswersAt, false, [](auto& s) { return s.genericAnswers.headerBytes; }},
         {{-1, false}, {512, true}}},
        {{"generic 16-bit flag", cfg::kGenericAnswersAt + 12, false,
          [](auto& s) { return s.genericAnswers.sixteenBit; }},
         {{0, true}, {16, false}}},
    };
    // Each row builds its own blocks, so the order of the rows does not matter.
    for (const auto& row : table)
        ExpectProbes(row.field, row.probes, ReadDocumentPart);
}

// Cases a single field and value do not show.
struct RangeCase {
    const char* name;
    std::function<void(ConfigurationBlock&)> poke;
    std::function<bool(const DocumentSettings&)> expect;
};

TEST(DocumentSettingsRead, WholeFieldChecks) {
    // Returns a poke that writes one int. The offset and value are captured by value, so the
    // lambda stays valid after i32 returns.
    auto i32 = [](std::size_t off, int v) { return [=](ConfigurationBlock& b) { b.Span().I32LE(off, v); }; };
    // Each table is laid out per coefficient with 8 bytes per channel, so off + 8 * 4 is channel
    // 4's entry in that table.
    const RangeCase cases[] = {
        {"one bad coefficient resets the whole polynomial",
         [](ConfigurationBlock& b) { b.Span().F64LE(cfg::kCalibrationX3At + 8 * 4, 1e12); },
         [](auto& s) {
             // One out-of-range coefficient resets channel 4 to the identity {0, 0, 1, 0}, while
             // neighbouring channel 3 keeps its custom polynomial.
             return s.channels[4].calibration == std::array<double, 4>{0, 0, 1, 0} &&
                    s.channels[3].calibration == std::array<double, 4>{0, 0.5, 2, -1};
         }},
        {"calibration all zero",
         [](ConfigurationBlock& b) {
             // With every coefficient zero, the polynomial also falls back to the identity.
             for (std::size_t off : {cfg::kCalibrationX3At, cfg::kCalibrationX2At, cfg::kCalibrationX1At,
                                     cfg::kCalibrationX0At})
                 b.Span().F64LE(off + 8 * 9, 0.0);
         },
         [](auto& s) {
             return s.channels[9].calibration == std::array<double, 4>{0, 0, 1, 0} &&
                    s.channels[8].calibration == std::array<double, 4>{0, 0.5, 2, -1};
         }},
        {"calibration constant only",
         [](ConfigurationBlock& b) {
             // A polynomial with only a constant term is not all zero, so it is taken as {0, 0, 0,
             // -1}.
             for (std::size_t off : {cfg::kCalibrationX3At, cfg::kCalibrationX2At, cfg::kCalibrationX1At})
                 b.Span().F64LE(off + 8 * 9, 0.0);
         },
         [](auto& s) { return s.channels[9].calibration == std::array<double, 4>{0, 0, 0, -1}; }},
        {"EGG channel 19", i32(cfg::kEggChannelAt, 19),
         [](auto& s) { return s.egg.channel == 19 && s.egg.velocitySmoothing == 2.0; }},
        {"EGG channel 20", i32(cfg::kEggChannelAt, 20),
         [](auto& s) { return s.egg.channel == -1 && s.egg.velocitySmoothing == 1.0 && s.egg.showVelocity == 0; }},
        {"EGG channel -1", i32(cfg::kEggChannelAt, -1),
         [](auto& s) { return s.egg.channel == -1 && s.egg.velocitySmoothing == 1.0; }},
        {"EGG channel -2", i32(cfg::kEggChannelAt, -2), [](auto& s) { return s.egg.channel == -1; }},
        {"font weight beyond the font dialog",
         [](ConfigurationBlock& b) { b.Span().I32LE(cfg::kFormantFontAt + 16, 5000); },
         [](auto& s) { return s.formantPlot.font == platform::DefaultGuiFont(); }},
        {"font height beyond the font dialog",
         [](ConfigurationBlock& b) { b.Span().I32LE(cfg::kFormantFontAt, -1000000); },
         [](auto& s) { return s.formantPlot.font == platform::DefaultGuiFont(); }},
        {"empty unit", [](ConfigurationBlock& b) { b.Span().Text(cfg::kUnitAt + 32 * 2, 32, ""); },
         [](auto& s) { return s.channels[2].unit == "normalized"; }},
        {"unit of 32 bytes without NUL",
         [](ConfigurationBlock& b) {
             // This fills all 32 bytes of channel 2's unit with letters and no terminator. The
             // expect then shows the reader takes exactly 32 characters and does not run into
             // channel 3's unit.
             for (int i = 0; i < 32; ++i)
                 b.data()[cfg::kUnitAt + 32 * 2 + i] = static_cast<std::uint8_t>('a' + i % 26);
         },
         [](auto& s) { return s.channels[2].unit == "abcdefghijklmnopqrstuvwxyzabcdef" && s.channels[3].unit == "kPa"; }},
    };
    // In every case the poked block is read, and then checked against a copy to show that reading
    // leaves it unchanged.
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigurationBlock block = CustomBlock();
        c.poke(block);
        // Copied after the poke, so the comparison covers only what ReadDocumentPart might change.
        const ConfigurationBlock before = block;
        DocumentSettings s;
        ReadDocumentPart(block, s);
        EXPECT_TRUE(c.expect(s));
        EXPECT_EQ(before, block);
    }
}

// A file cut short still reads successfully. Fields that lie wholly before the cut are taken, and
// those after it get their defaults.
TEST(DocumentSettingsRead, ShortFileFieldsTakeTheirDefaults) {
    const std::string path = test::FreshTempDir() + "/VocometConf.cfg";
    // The file ends inside the calibration tables.
    test::WriteAll(path, test::BytesOf(CustomBlock()).substr(0, cfg::kCalibrationX1At + 8 * 4));
    // The cut at kCalibrationX1At + 32 keeps channels 0 to 3 of the X1 table and drops every X0
    // constant. Channel 0's whole polynomial is therefore reset, even though its X3, X2 and X1 are
    // present.
    DocumentSettings s;
    EXPECT_TRUE(ReadDocumentConfiguration(path, test::GoldenApplication(), s));
    EXPECT_EQ(250.0, s.zoomDuration);
    EXPECT_EQ((std::array<double, 4>{0, 0, 1, 0}), s.channels[0].calibration);  // constant missing
    EXPECT_EQ("normalized", s.channels[0].unit);
    EXPECT_EQ(1.0, s.logSelectionStep);
    EXPECT_EQ(-1, s.egg.channel);
    EXPECT_EQ(platform::DefaultGuiFont(), s.formantPlot.font);
    // The file keeps its cut length, so reading neither pads nor rewrites a short file.
    EXPECT_EQ(std::size_t(cfg::kCalibrationX1At + 32), test::ReadAll(path).size());  // file untouched
}

// A block of 0x11 bytes fails the signature check. The reader returns false, resets the settings
// and overwrites the file with the default block.
TEST(DocumentSettingsRead, ForeignFileIsReplacedByDocumentDefaults) {
    const std::string path = test::FreshTempDir() + "/VocometConf.cfg";
    test::WriteAll(path, std::string(cfg::kBlockSize, '\x11'));
    DocumentSettings s;
    // A non-default value makes the reset visible, since 1.0 is the Reset value.
    s.logSelectionStep = 99.0;
    EXPECT_FALSE(ReadDocumentConfiguration(path, test::GoldenApplication(), s));
    EXPECT_EQ(1.0, s.logSelectionStep);
    EXPECT_EQ(test::BytesOf(MakeDocumentDefaultBlock(test::GoldenApplication(), DocumentSettings::Reset())),
              test::ReadAll(path));
}

// ReadLoadedDocumentPart takes the rate and the mouse read-out that ReadDocumentPart ignores, and
// it still range-checks. Here the count of -1 falls back to 0.0 and the zoom of 0 falls back to
// 1000.
TEST(DocumentSettingsRead, LoadedPartTakesRateDisplayAndChecksRanges) {
    ConfigurationBlock block = CustomBlock();
    block.Span().F64LE(cfg::kSampleRateAt, 16000.0);
    block.Span().F64LE(cfg::kSampleCountAt, -1.0);
    block.Span().I32LE(cfg::kDisplayMouseReadoutAt, 0);
    block.Span().I32LE(cfg::kZoomAt, 0);
    DocumentSettings s = DocumentSettings::Reset();
    s.logSelectionStep = 4.0;
    s.channels[1].unit = "mm";
    // The calibration, unit, log step and EGG fields keep whatever s held before the call.
    ReadLoadedDocumentPart(block, s);
    EXPECT_EQ(16000.0, s.sampleRate);
    EXPECT_EQ(0.0, s.sampleCount);
    EXPECT_EQ(0, s.display.mouseReadout);
    EXPECT_EQ(1000.0, s.zoomDuration);
    // The value 21 is channel 1's 20 + 1, so intensity settings are still read.
    EXPECT_EQ(21.0, s.channels[1].intensityWindow);
    // Calibration, units, log step, EGG and formant plot are not applied.
    EXPECT_EQ(4.0, s.logSelectionStep);
    EXPECT_EQ("mm", s.channels[1].unit);
    EXPECT_EQ((std::array<double, 4>{0, 0, 1, 0}), s.channels[1].calibration);
    EXPECT_EQ(-1, s.egg.channel);
}

// The rate accepts values up to 2147483647 but refuses 0.5, zero, negative and non-finite values.
TEST(DocumentSettingsRead, LoadedPartChecksRateCountDurationAndReadOut) {
    const struct {
        Field field;
        std::vector<Probe> probes;
    } table[] = {
        {{"sample rate", cfg::kSampleRateAt, true, [](auto& s) { return s.sampleRate; }},
         {{8000.0, true}, {2147483647.0, true}, {0.0, false}, {0.5, false}, {-8000.0, false}, {kHuge, false},
          {kNaN, false}, {kInf, false}}},
        {{"sample count", cfg::kSampleCountAt, true, [](auto& s) { return s.sampleCount; }},
         {{1e6, true}, {-1.0, false}, {kNaN, false}, {kInf, false}}},
        {{"duration", cfg::kDurationAt, true, [](auto& s) { return s.duration; }},
         {{500.0, true}, {-1.0, false}, {kNaN, false}}},
        {{"mouse read-out", cfg::kDisplayMouseReadoutAt, false, [](auto& s) { return s.display.mouseReadout; }},
         {{0, true}, {7, false}}},
        {{"FFT points", cfg::kFftIntsAAt + 4, false, [](auto& s) { return s.fftLpc.points; }},
         {{512, true}, {500, false}, {kIntMax, false}}},
    };
    for (const auto& row : table)
        ExpectProbes(row.field, row.probes, ReadLoadedDocumentPart);
}

// WriteSavedDocumentPart truncates toward zero, so 1234.9 is written as 1234 and 29.99 as 29. A
// value too large for an int is clamped to 2147483647.
TEST(DocumentSettingsWrite, WholeNumberFieldsAreTruncated) {
    DocumentSettings s = DocumentSettings::Reset();
    s.zoomDuration = 1234.9;
    s.channels[0].intensityWindow = 29.99;
    s.channels[0].smoothingPoints = 5.7;
    s.channels[1].intensityStep = 1e300;
    ConfigurationBlock b;
    WriteSavedDocumentPart(b, s);
    EXPECT_EQ(1234, b.View().I32LE(cfg::kZoomAt));
    EXPECT_EQ(29, b.View().I32LE(cfg::kIntensityWindowAt));
    EXPECT_EQ(5, b.View().I32LE(cfg::kSmoothingPointsAt));
    // Intensity steps are 4 bytes per channel, so channel 1 sits at kIntensityStepAt + 4.
    EXPECT_EQ(2147483647, b.View().I32LE(cfg::kIntensityStepAt + 4));
}

// At 22050 Hz the derived defaults are an 11 ms window, an 11000 Hz top frequency and LPC order
// 26.
TEST(DocumentSettingsDefaults, RateDerivedValues) {
    EXPECT_EQ(11, DefaultAnalysisWindowMs(22050));
    EXPECT_EQ(11000, DefaultTopFrequency(22050));
    EXPECT_EQ(26, DefaultLpcOrder(22050));
    const DocumentSettings start = DocumentSettings::StartDefaults(48000.0);
    EXPECT_EQ(48000.0, start.sampleRate);
    // StartDefaults keeps the given rate but builds the FFT window for 22050 Hz, so 48000 still
    // yields 11 ms.
    EXPECT_EQ(11, start.fftLpc.windowMs);  // always made for 22050
    EXPECT_EQ(10.0, start.logSelectionStep);
}

}  // namespace
}  // namespace vocomet
