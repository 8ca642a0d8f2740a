/*
 * Builds the spectrogram window's frame around one CSpectrogramView, forwards the frame's commands
 * to it, and adds the spectrogram suffix to the window title.
 */
#include "ui/analysis/CSpectrogramFrame.h"

#include "ui/analysis/CSpectrogramView.h"
#include "core/COrielDoc.h"

namespace vocomet {

CSpectrogramFrame::CSpectrogramFrame(COrielDoc& doc, WindowPlacement& placement, QWidget* parent)
    : PlacedAnalysisFrame(doc, placement, true, parent) {
    setObjectName(QStringLiteral("spectrogramFrame"));
    m_view = new CSpectrogramView(doc, this);
    setWidget(m_view);
    ForwardCommandsTo(m_view);
    SetTitleSuffix(QString::fromLatin1(kSpectrogramTitleSuffix));
}

CSpectrogramFrame::~CSpectrogramFrame() = default;


}  // namespace vocomet
