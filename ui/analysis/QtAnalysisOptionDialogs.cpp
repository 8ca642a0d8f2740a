/*
 * Each Run method builds a dialog on the stack, parented to m_parent and speaking through
 * m_prompts, and copies the incoming values into its public fields. It then runs the dialog with
 * DoModal and, on Accepted, copies those fields back out. Cancel gives std::nullopt, or false, so
 * callers keep their old settings. The two document-bound dialogs take the document by pointer
 * instead and report only whether OK closed them.
 */
#include "ui/analysis/QtAnalysisOptionDialogs.h"

#include <cmath>

#include "ui/analysis/COptionCalibration.h"
#include "ui/analysis/COptionEGG.h"
#include "ui/analysis/COptionEGGChannelAssign.h"
#include "ui/analysis/COptionFFTLPC.h"
#include "ui/analysis/COptionIntensitySmooth.h"
#include "ui/analysis/COptionLog.h"
#include "ui/analysis/COptionPitch.h"
#include "ui/analysis/COptionSpectrogram.h"
#include "ui/analysis/COptionZoom.h"

namespace vocomet {

std::optional<FftLpcSettings> QtAnalysisOptionDialogs::RunFftLpcOptions(const FftLpcSettings& values, double rate) {
    // m_parent is a QPointer, so a parent widget that was already destroyed passes as null and the
    // dialog opens without an owner.
    COptionFFTLPC dialog(m_prompts, m_parent);
    dialog.values = values;
    dialog.sampleRate = rate;
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values;
}

std::optional<SpectrogramSettings> QtAnalysisOptionDialogs::RunSpectrogramOptions(const SpectrogramSettings& values,
                                                                                  double rate) {
    COptionSpectrogram dialog(m_prompts, m_parent);
    dialog.values = values;
    dialog.sampleRate = rate;
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values;
}

std::optional<PitchSettings> QtAnalysisOptionDialogs::RunPitchOptions(const PitchSettings& values) {
    COptionPitch dialog(m_prompts, m_parent);
    dialog.values = values;
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values;
}

std::optional<double> QtAnalysisOptionDialogs::RunZoomOptions(double zoomDurationMs) {
    COptionZoom dialog(m_prompts, m_parent);
    // Casting a NaN or out-of-range double to int is undefined, so only finite values whose
    // magnitude is below 2147483647 convert; anything else starts the edit at 0. The cast
    // truncates toward zero: 12.9 ms shows as 12, and -0.5 as 0.
    dialog.zoomMs = std::isfinite(zoomDurationMs) && std::fabs(zoomDurationMs) < 2147483647.0
                        ? static_cast<int>(zoomDurationMs)
                        : 0;
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    // The int result widens back to double for the caller.
    return dialog.zoomMs;
}

std::optional<LogOptions> QtAnalysisOptionDialogs::RunLogOptions(const LogOptions& values) {
    COptionLog dialog(m_prompts, m_parent);
    dialog.values = values;
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values;
}

bool QtAnalysisOptionDialogs::RunIntensitySmoothOptions(COrielDoc& document) {
    COptionIntensitySmooth dialog(m_prompts, m_parent);
    dialog.document = &document;
    // Only whether the dialog ended with OK comes back; any change it made is held in document.
    return dialog.DoModal() == QDialog::Accepted;
}

bool QtAnalysisOptionDialogs::RunCalibrationOptions(COrielDoc& document) {
    COptionCalibration dialog(m_prompts, m_parent);
    dialog.document = &document;
    return dialog.DoModal() == QDialog::Accepted;
}

std::optional<EggOptions> QtAnalysisOptionDialogs::RunEggOptions(const EggOptions& values) {
    COptionEGG dialog(m_prompts, m_parent);
    dialog.values = values;
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dialog.values;
}

std::optional<int> QtAnalysisOptionDialogs::RunEggChannelAssign(const std::vector<std::string>& channelNames,
                                                                int currentChannel) {
    COptionEGGChannelAssign dialog(m_prompts, m_parent);
    dialog.channelNames = channelNames;
    // currentChannel is handed over as is; on OK the dialog's channel field is the answer.
    dialog.channel = currentChannel;
    if (dialog.DoModal() != QDialog::Accepted)
        return std::nullopt;
    return dialog.channel;
}

}  // namespace vocomet
