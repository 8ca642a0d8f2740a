/*
 * Runs the analysis option dialogs and writes what the user accepts both into the document's
 * settings and into a byte block of the configuration file. Most commands show their dialog with
 * the current values and return false when it yields nothing. Otherwise they store the result in
 * the document and only then patch the file through a Put routine, whose lambda reads the settings
 * already updated. Every Put routine writes little-endian 32-bit ints and 64-bit doubles at fixed
 * cfg offsets, so the values of one dialog may sit in several separate runs of the block.
 * Calibration is saved by its own routine, apart from its dialog command.
 */
#include "app/OptionCommands.h"

#include <cstdint>
#include <optional>

#include "analysis/AnalysisLimits.h"
#include "core/COrielDoc.h"
#include "core/ConfigurationFile.h"
#include "platform/Numbers.h"

namespace vocomet {

namespace {

using platform::WholeInt;

// Every write to the configuration file goes through here; the callback receives the block to
// change, and the bool reports how the patch went.
bool Patch(const std::string& path, const std::function<void(ConfigurationBlock&)>& patch) {
    return PatchConfigurationFile(path, patch);
}

}  // namespace

// ---- fields -------------------------------------------------------------------

void PutDisplayOptions(ConfigurationBlock& block, const DocumentSettings& s) {
    const platform::ByteSpan b = block.Span();
    const DisplaySettings& d = s.display;
    // Width and height are two doubles side by side, so the height sits 8 bytes after
    // kDisplayPictureAt.
    b.F64LE(cfg::kDisplayPictureAt, d.pictureWidth);
    b.F64LE(cfg::kDisplayPictureAt + 8, d.pictureHeight);
    b.I32LE(cfg::kDisplayMouseReadoutAt, d.mouseReadout);  // track mouse
    b.I32LE(cfg::kDisplayTimeGridAt, d.pictureTimeGrid);
    b.I32LE(cfg::kDisplayTimeGridStepAt, d.timeGridStepMs);
    b.I32LE(cfg::kDisplayColourAt, d.pictureColour);
    b.I32LE(cfg::kDisplayInchesAt, d.pictureInches);
}

// The first eight values form one run of 4-byte ints, then comes the picture size, then indices 8
// to 14 at offsets 0 to 24 from kFftIntsBAt; offset 28 is left for PutLogOptions.
void PutFftLpcOptions(ConfigurationBlock& block, const DocumentSettings& s) {
    const platform::ByteSpan b = block.Span();
    const FftLpcSettings& f = s.fftLpc;
    for (int i = 0; i < 8; ++i)
        b.I32LE(cfg::kFftIntsAAt + 4 * i, f.Value(i));
    b.F64LE(cfg::kFftPictureAt, f.pictureWidth);
    b.F64LE(cfg::kFftPictureAt + 8, f.pictureHeight);
    // Values 9 to 15; value 16 (1172) belongs to the log options.
    for (int i = 8; i < 15; ++i)
        b.I32LE(cfg::kFftIntsBAt + 4 * (i - 8), f.Value(i));
}

void PutSpectrogramOptions(ConfigurationBlock& block, const DocumentSettings& s) {
    const platform::ByteSpan b = block.Span();
    const SpectrogramSettings& g = s.spectrogram;
    for (int i = 0; i < 4; ++i)
        b.I32LE(cfg::kSpectroIntsAAt + 4 * i, g.Value(i));
    b.F64LE(cfg::kSpectroPreEmphasisAt, g.preEmphasis);
    for (int i = 4; i < 7; ++i)
        b.I32LE(cfg::kSpectroIntsBAt + 4 * (i - 4), g.Value(i));
    b.F64LE(cfg::kSpectroPictureAt, g.pictureWidth);
    b.F64LE(cfg::kSpectroPictureAt + 8, g.pictureHeight);
    // Show audio; show intensity (1556) and show labels (1560) stay with the
    // document only.
    b.I32LE(cfg::kSpectroIntsCAt, g.drawAudio);
    // Indices 10 to 13 land at 4*(i-7), that is 12 to 24 bytes after kSpectroIntsCAt, leaving the
    // slots at 4 and 8 untouched; Value indices 7 to 9 are not written here.
    for (int i = 10; i < 14; ++i)
        b.I32LE(cfg::kSpectroIntsCAt + 4 * (i - 7), g.Value(i));
}

void PutPitchOptions(ConfigurationBlock& block, const DocumentSettings& s) {
    const platform::ByteSpan b = block.Span();
    const PitchSettings& p = s.pitch;
    // Doubles 0 to 3 and 4 to 7 go to two separate runs of 8-byte slots; the ints are likewise
    // split, 0 to 6 before the picture size and 7 to 11 after it.
    for (int i = 0; i < 4; ++i) {
        b.F64LE(cfg::kPitchDoublesAAt + 8 * i, p.DoubleValue(i));
        b.F64LE(cfg::kPitchDoublesBAt + 8 * i, p.DoubleValue(4 + i));
    }
    for (int i = 0; i < 7; ++i)
        b.I32LE(cfg::kPitchIntsAAt + 4 * i, p.IntValue(i));
    b.F64LE(cfg::kPitchPictureAt, p.pictureWidth);
    b.F64LE(cfg::kPitchPictureAt + 8, p.pictureHeight);
    for (int i = 0; i < 5; ++i)
        b.I32LE(cfg::kPitchIntsBAt + 4 * i, p.IntValue(7 + i));
}

void PutIntensitySmoothOptions(ConfigurationBlock& block, const COrielDoc& doc) {
    const platform::ByteSpan b = block.Span();
    for (int i = 0; i < cfg::kSettingsChannels; ++i) {
        const CChannels& c = doc.Channel(i);
        // Each field is an array of kSettingsChannels 4-byte ints, one per channel; window, step
        // and points are doubles in the channel and are stored through WholeInt.
        b.I32LE(cfg::kIntensityWindowAt + 4 * i, WholeInt(c.intensityWindow));
        b.I32LE(cfg::kIntensityStepAt + 4 * i, WholeInt(c.intensityStep));
        b.I32LE(cfg::kIntensityModeAt + 4 * i, c.relativeIntensity);
        b.I32LE(cfg::kSmoothingSwitchAt + 4 * i, c.smoothingOn);
        b.I32LE(cfg::kSmoothingPointsAt + 4 * i, WholeInt(c.smoothingPoints));
    }
}

void PutLogOptions(ConfigurationBlock& block, const DocumentSettings& s) {
    const platform::ByteSpan b = block.Span();
    // The frame log step lives in the FFT int run at offset 28, the slot PutFftLpcOptions leaves,
    // so the two routines never overwrite each other.
    b.I32LE(cfg::kFftIntsBAt + 4 * 7, s.fftLpc.frameLogStepHz);
    b.F64LE(cfg::kLogStepAt, s.logSelectionStep);
}

void PutZoomOptions(ConfigurationBlock& block, const DocumentSettings& s) {
    block.Span().I32LE(cfg::kZoomAt, WholeInt(s.zoomDuration));
}

void PutCalibrationOptions(ConfigurationBlock& block, const COrielDoc& doc) {
    const platform::ByteSpan b = block.Span();
    for (int i = 0; i < cfg::kSettingsChannels; ++i) {
        const CChannels& c = doc.Channel(i);
        // Each coefficient is an array of 8-byte doubles, one per channel, with calA in the X**3
        // array down to calD in the constant one; units take fixed kUnitSize fields.
        b.F64LE(cfg::kCalibrationX3At + 8 * i, c.calA);
        b.F64LE(cfg::kCalibrationX2At + 8 * i, c.calB);
        b.F64LE(cfg::kCalibrationX1At + 8 * i, c.calC);
        b.F64LE(cfg::kCalibrationX0At + 8 * i, c.calD);
        // At most 31 bytes and a NUL, within the field.
        b.Text(cfg::kUnitAt + cfg::kUnitSize * i, cfg::kUnitSize, c.unit);
    }
}

// ---- values ---------------------------------------------------------------------

PitchSettings PitchDialogValues(const PitchSettings& settings) {
    // Only the first six doubles pass through WholeInt; doubles 6 and 7 and all the ints are
    // copied unchanged.
    PitchSettings v = settings;
    for (int i : {0, 1, 2, 3, 4, 5})
        v.DoubleValue(i) = WholeInt(settings.DoubleValue(i));
    return v;
}

void TakeFftLpcOptions(DocumentSettings& settings, const FftLpcSettings& values) {
    // The dialog's result replaces the whole struct, so the log step, which the log dialog owns,
    // is saved first and put back.
    const int logStep = settings.fftLpc.frameLogStepHz;
    settings.fftLpc = values;
    settings.fftLpc.frameLogStepHz = logStep;
    int& order = settings.fftLpc.lpcOrder;
    // Integer division rounds the LPC order to an even value toward zero: 13 gives 12, and -3
    // gives -2.
    order = order / 2 * 2;
    // The point count is derived from the size index rather than taken from the dialog, so the two
    // cannot disagree.
    settings.fftLpc.points = FftPointsOfIndex(settings.fftLpc.sizeIndex);
}

void TakeSpectrogramOptions(DocumentSettings& settings, const SpectrogramSettings& values) {
    settings.spectrogram = values;
    int& order = settings.spectrogram.lpcOrder;
    order = order / 2 * 2;
    settings.spectrogram.points = FftPointsOfIndex(settings.spectrogram.sizeIndex);
}

// ---- commands ---------------------------------------------------------------------

bool FftLpcOptionsCommand(COrielDoc& doc, AnalysisOptionDialogs& dialogs, const std::string& path) {
    const std::optional<FftLpcSettings> v = dialogs.RunFftLpcOptions(doc.settings.fftLpc, doc.settings.sampleRate);
    if (!v)
        return false;
    TakeFftLpcOptions(doc.settings, *v);
    // The settings are updated first because the lambda captures doc by reference and writes
    // doc.settings as it is when the file is patched; in the other order the old values would be
    // stored.
    Patch(path, [&](ConfigurationBlock& b) { PutFftLpcOptions(b, doc.settings); });
    return true;
}

bool SpectrogramOptionsCommand(COrielDoc& doc, AnalysisOptionDialogs& dialogs, const std::string& path) {
    const std::optional<SpectrogramSettings> v =
        dialogs.RunSpectrogramOptions(doc.settings.spectrogram, doc.settings.sampleRate);
    if (!v)
        return false;
    TakeSpectrogramOptions(doc.settings, *v);
    Patch(path, [&](ConfigurationBlock& b) { PutSpectrogramOptions(b, doc.settings); });
    return true;
}

bool PitchOptionsCommand(COrielDoc& doc, AnalysisOptionDialogs& dialogs, const std::string& path) {
    // The dialog is shown values already made whole, and its result is made whole again on return.
    const std::optional<PitchSettings> v = dialogs.RunPitchOptions(PitchDialogValues(doc.settings.pitch));
    if (!v)
        return false;
    // The dialog's whole numbers come back as doubles.
    doc.settings.pitch = PitchDialogValues(*v);
    Patch(path, [&](ConfigurationBlock& b) { PutPitchOptions(b, doc.settings); });
    return true;
}

bool ZoomOptionsCommand(COrielDoc& doc, AnalysisOptionDialogs& dialogs, const std::string& path) {
    // The zoom duration is shown through WholeInt and stored back through WholeInt, so the setting
    // keeps a whole value.
    const std::optional<double> v = dialogs.RunZoomOptions(WholeInt(doc.settings.zoomDuration));
    if (!v)
        return false;
    doc.settings.zoomDuration = WholeInt(*v);
    Patch(path, [&](ConfigurationBlock& b) { PutZoomOptions(b, doc.settings); });
    return true;
}

bool LogOptionsCommand(COrielDoc& doc, AnalysisOptionDialogs& dialogs, const std::string& path) {
    // LogOptions gathers two values kept in different places: the frame step inside the FFT/LPC
    // settings and the selection step at the top level of the settings.
    LogOptions in;
    in.frameStepHz = doc.settings.fftLpc.frameLogStepHz;
    in.selectionStepMs = doc.settings.logSelectionStep;
    const std::optional<LogOptions> v = dialogs.RunLogOptions(in);
    if (!v)
        return false;
    doc.settings.fftLpc.frameLogStepHz = v->frameStepHz;
    doc.settings.logSelectionStep = v->selectionStepMs;
    Patch(path, [&](ConfigurationBlock& b) { PutLogOptions(b, doc.settings); });
    return true;
}

bool IntensitySmoothOptionsCommand(COrielDoc& doc, AnalysisOptionDialogs& dialogs, const std::string& path) {
    // This dialog edits the document's channels itself, so there is nothing to take over; the file
    // is then written from the channels.
    if (!dialogs.RunIntensitySmoothOptions(doc))
        return false;
    Patch(path, [&](ConfigurationBlock& b) { PutIntensitySmoothOptions(b, doc); });
    return true;
}

bool CalibrationOptionsCommand(COrielDoc& doc, AnalysisOptionDialogs& dialogs) {
    // Nothing is written to the configuration file here; SaveCalibrationToConfig does that as a
    // separate call.
    return dialogs.RunCalibrationOptions(doc);
}

bool StoreDisplayOptionsToConfig(const std::string& path, const DocumentSettings& settings) {
    return Patch(path, [&](ConfigurationBlock& b) { PutDisplayOptions(b, settings); });
}

bool SaveCalibrationToConfig(const std::string& path, const COrielDoc& doc) {
    return Patch(path, [&](ConfigurationBlock& b) { PutCalibrationOptions(b, doc); });
}

}  // namespace vocomet
