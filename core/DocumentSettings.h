#pragma once
// The settings a recording document keeps in the settings block: display,
// zoom, FFT/LPC, spectrogram, pitch, generic-file answers, the persisted
// settings of the first sixteen channels (intensity, smoothing, calibration,
// unit), the log selection step, the EGG settings and the formant plot.
// Every new document starts from the block; the routines here read that part
// of a block (checking every value, so a bad field takes its default) and
// write it back.

#include <array>
#include <string>

#include "platform/WinTypes.h"

namespace vocomet {

class ConfigurationBlock;

// Display options: the picture that printing and bitmap export make of the
// waveform view (its size and unit, its time grid, colour or black and
// white), the step of the time grid on the screen and in that picture, and
// the mouse read-out.
struct DisplaySettings {
    int pictureInches = 1;  // 1 picture size in inches, 0 in cm
    double pictureWidth = 6.0;
    double pictureHeight = 4.0;
    int pictureTimeGrid = 1;  // the picture's time grid on (the screen always has one)
    int timeGridStepMs = 0;   // 0: a step chosen for the span shown
    int pictureColour = 0;    // 1 picture in colour, 0 black and white
    int mouseReadout = 1;
};

// FFT/LPC window settings. The block keeps the sixteen ints as its FFT/LPC
// values 1 to 16, in this order, and the picture size between values 8 and 9.
struct FftLpcSettings {
    int sizeIndex = 3;       // FFT size: 32 << sizeIndex points, 0 to 8
    int points = 256;        // the FFT size in points, kept with its index
    int windowMs = 23;       // applied analysis window
    int averageStepMs = 10;  // step between the frames averaged over a selection
    int topFrequencyHz = 5000;
    int absoluteDisplay = 1;  // 1 levels on an absolute scale of dbRange dB, 0 relative
    int dbRange = 80;
    int inches = 1;  // 1 picture size in inches, 0 in cm
    int colour = 0;  // 1 picture in colour, 0 black and white
    int frequencyGrid = 1;
    int frequencyGridStepHz = 1000;
    int levelGrid = 1;  // the power grid
    int levelGridStepDb = 20;
    int lpcOrder = 14;
    int drawLpc = 1;
    int frameLogStepHz = 10;  // step of the entire-frame log entries, set by the log options
    double pictureWidth = 6.0;
    double pictureHeight = 4.0;

    // Value k (0 to 15) of the sixteen ints, in block order, for code that
    // walks them all.
    static constexpr int kValueCount = 16;
    int& Value(int k);
    int Value(int k) const;

    bool operator==(const FftLpcSettings&) const = default;
};

// Spectrogram window settings. The block keeps the fourteen ints as its
// spectrogram values 1 to 14, in this order, with the pre-emphasis after
// value 4 and the picture size after value 7.
struct SpectrogramSettings {
    int points = 64;    // the FFT size in points, kept with its index
    int sizeIndex = 2;  // FFT size: 32 << sizeIndex points, 0 to 8
    int topFrequencyHz = 5000;
    int dynamicRangeDb = 55;
    int trackFormants = 1;
    int lpcOrder = 14;  // of the formant tracking
    int inches = 1;     // 1 picture size in inches, 0 in cm
    int drawAudio = 0;
    int drawIntensity = 0;  // a check the dialog hides; nothing draws from it
    int drawLabels = 0;
    int frequencyGrid = 1;
    int frequencyGridStepHz = 1000;
    int timeGrid = 1;
    int timeGridStepMs = 500;  // 0: a step chosen for the span shown
    double preEmphasis = 0.98;
    double pictureWidth = 6.0;   // the options dialog shows it as "Height"
    double pictureHeight = 4.0;  // and this as "Width"

    // Value k (0 to 13) of the fourteen ints, in block order.
    static constexpr int kValueCount = 14;
    int& Value(int k);
    int Value(int k) const;
};

// Pitch window settings. The block keeps the eight doubles as its pitch
// doubles 1 to 8 and the twelve ints as its pitch ints 1 to 12, in this
// order; the pitch window's four unpersisted ints stay with the document.
struct PitchSettings {
    double windowMs = 35.0;
    double stepMs = 10.0;
    double upperLimitHz = 500.0;  // the range the track is computed in
    double lowerLimitHz = 50.0;
    double thresholdPercent = 1.0;  // tracking threshold: share of the strongest frame's energy
    double deviationHz = 100.0;     // a value further than this from a neighbour is dropped
    double double7 = 1.0;           // kept and stored; no dialog shows it and nothing reads it
    double double8 = 100.0;         // likewise
    int displayUpperHz = 500;       // the range the window shows
    int displayLowerHz = 50;
    int frequencyGrid = 1;
    int frequencyGridStepHz = 20;
    int timeGrid = 1;
    int timeGridStepMs = 500;  // 0: a step chosen for the span shown
    int method = 1;            // 1 cepstral; 0 autocorrelation, which computes no track
    int addAudio = 1;
    int addIntensity = 1;
    int addLabels = 1;
    int colour = 1;  // 1 picture in colour, 0 black and white
    int inches = 1;  // 1 picture size in inches, 0 in cm
    double pictureWidth = 6.0;
    double pictureHeight = 4.0;

    // Double k (0 to 7) and int k (0 to 11), in block order.
    static constexpr int kDoubleCount = 8;
    static constexpr int kIntCount = 12;
    double& DoubleValue(int k);
    double DoubleValue(int k) const;
    int& IntValue(int k);
    int IntValue(int k) const;

    bool operator==(const PitchSettings&) const = default;
};

// The last answers of the generic-file dialog.
struct GenericFileAnswers {
    int headerBytes = 0;
    int sampleRate = 10000;
    int integerBinary = 1;  // 1 integer binary, 0 ASCII
    int sixteenBit = 1;     // 1 16-bit, 0 8-bit
    int highByteFirst = 1;  // 1 high byte first, 0 low byte first
};

// What the block keeps of each of the first sixteen channels.
struct ChannelSettings {
    double intensityWindow = 30.0;  // ms, stored whole
    double intensityStep = 10.0;    // ms, stored whole
    int intensityMode = 0;          // absolute/relative flag
    int smoothingSwitch = 0;
    double smoothingPoints = 5.0;   // stored whole
    // Coefficients of x^3, x^2, x and the constant.
    std::array<double, 4> calibration{0.0, 0.0, 1.0, 0.0};
    std::string unit = "normalized";  // 8-bit text, at most 31 bytes stored
};

// EGG settings: the EGG channel, the threshold the EGG options stored last
// (kept and written back; a new document's channel keeps its own) and, for
// that channel, its smoothing times and show flags.
struct EggSettings {
    int channel = -1;  // -1 none, else 0 to 19
    int thresholdPercent = 25;
    double velocitySmoothing = 1.0;      // ms, stored whole
    double accelerationSmoothing = 1.0;  // ms, stored whole
    int showVelocity = 0;
    int showAcceleration = 0;
    int showPeaks = 0;
    int showValleys = 0;
    int showThreshold = 0;
};

struct FormantPlotSettings {
    int plotType = 0;  // F1 against 0 F2, 1 F2', 2 F3
    // Draw data, ellipse, mean, mean label and individual labels.
    std::array<int, 5> draw{1, 1, 1, 1, 1};
    std::array<int, 3> rangeHz{1600, 3000, 3000};  // F1, F2 and F3 axis ranges
    platform::LogFontA font = platform::DefaultGuiFont();
    platform::ColorRef fontColour = 0;
};

inline constexpr int kDocumentSlots = 20;          // channel slots of a document
inline constexpr int kPersistedChannels = 16;      // channels whose settings the block keeps

// The default member values are those of a freshly constructed document;
// ResetSettings gives the defaults the document falls back to.
struct DocumentSettings {
    double sampleRate = 11025.0;
    double sampleCount = 0.0;
    double duration = 0.0;  // ms
    DisplaySettings display;
    double zoomDuration = 1000.0;  // ms, stored whole
    FftLpcSettings fftLpc;
    SpectrogramSettings spectrogram;
    PitchSettings pitch;
    GenericFileAnswers genericAnswers;
    std::array<ChannelSettings, kPersistedChannels> channels{};
    double logSelectionStep = 1.0;  // ms
    EggSettings egg;
    FormantPlotSettings formantPlot;

    // The document's reset values: rate 22050, the FFT/LPC and spectrogram
    // values that follow from it, log step 1.0, calibration 0, 0, 1, 0 and
    // unit "normalized" for every persisted channel, the default font.
    void ResetSettings();
    static DocumentSettings Reset();

    // What the start-up default writer stores: the reset values with the
    // given rate, a colour picture of 8.0 x 6.0, log step 10.0, EGG
    // smoothing 0 and 0 and show flags 0, 0, 1, 1, 1.
    static DocumentSettings StartDefaults(double currentSampleRate);
};

// The values that follow from the rate the defaults are made for (22050 in
// every default writer): the analysis window of 256 points in whole ms, the
// top frequency (half the rate, rounded down to a thousand) and the LPC
// order.
int DefaultAnalysisWindowMs(double rate);
int DefaultTopFrequency(double rate);
int DefaultLpcOrder(double rate);

// What a recording opened at `rate` can be analysed with: a frequency range
// (FFT/LPC and spectrogram) above half the rate comes down to
// DefaultTopFrequency, an LPC order above what the analysis windows accept
// at that rate (rate / 1000 + 10) to the rate's own even default order, as
// a fresh recording at that rate gets, and an FFT/LPC applied window longer
// than its FFT size at that rate to the longest it allows. Values that fit
// stay; below 2000 Hz nothing is changed.
void LimitAnalysisToRate(DocumentSettings& settings, double rate);

// --- the document part of a block ------------------------------------------

// What a new document takes from the block: everything of the document part
// except the sample rate, count and duration (1032-1055) and the mouse
// read-out setting, which is set to 1. The EGG channel's smoothing times and
// show flags are taken only for a channel index of 0 to 19. A field that the
// file did not reach, or that holds a value its option dialog would not have
// stored (an FFT size the size lists do not offer, an odd LPC order or one
// outside 4 to 100, a calibration coefficient beyond the calibration grid's
// "####.########", a flag other than 0 or 1, a non-finite number, ...),
// takes its reset value.
void ReadDocumentPart(const ConfigurationBlock& block, DocumentSettings& settings);

// What Load Configuration applies to an open document (1032-1735): sample
// rate, count and duration, display (with the mouse read-out), zoom,
// FFT/LPC, intensity and smoothing of the first sixteen channels,
// spectrogram, pitch and generic-file answers. Calibration, units, log step,
// EGG and formant plot stay as they are. Checked like ReadDocumentPart.
void ReadLoadedDocumentPart(const ConfigurationBlock& block, DocumentSettings& settings);

// Writes every document field: 1032-1735, calibration and units
// (1736-2759), log step (2760), EGG (2836-2871) and formant plot with its
// font and colour (2872-2971). Used by both default writers.
void WriteDocumentPart(ConfigurationBlock& block, const DocumentSettings& settings);

// Writes what Save Configuration takes from a document: 1032-1735, with the
// zoom, intensity window and step and smoothing points as whole numbers.
void WriteSavedDocumentPart(ConfigurationBlock& block, const DocumentSettings& settings);

}  // namespace vocomet
