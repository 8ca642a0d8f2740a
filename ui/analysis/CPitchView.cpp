/*
 * Shows a pitch pane below a header of captioned read-only fields. The header lists the analysis
 * settings and the time, duration, pitch and intensity at the cursor. The pane is created on first
 * need by OnInitialUpdate, GetPane or SetChannel, and its cursor hook writes into the header
 * fields. PlacePane flows the header and fits the pane under it on every resize and channel
 * change. The document's pitchView pointer is set on activation and cleared on destruction, unless
 * DetachDocument has cut the view off from the document.
 */
#include "ui/analysis/CPitchView.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>

#include "ui/analysis/AnalysisWindowSupport.h"
#include "ui/analysis/CPitchPane.h"
#include "core/COrielDoc.h"

namespace vocomet {

namespace {

// Indexed by the Readout enum, so the order here must match the enum's order.
constexpr const char* kCaptions[CPitchView::kReadoutCount] = {
    "Sample Rate (Hz) = ", "Window length (ms)  = ", "Step size (ms) =  ",
    "Frequency deviation(Hz) =  ", "Threshold (%) = ", "Time (ms)",
    "Duration (ms)", "Pitch (Hz)", "Intensity(dB)",
};

// printf-style, leading blanks removed.
QString Trimmed(const char* format, double value) {
    // A NaN or infinity shows as 0 rather than as the text printf gives for it.
    if (!std::isfinite(value))
        value = 0.0;
    // For example, "%6.0f" of 44100 gives " 44100", which is trimmed to "44100".
    return QString::asprintf(format, value).trimmed();
}

}  // namespace

CPitchView::CPitchView(COrielDoc& doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("pitchReadouts"));
    // A compact header: a point smaller than the window's font.
    QFont font = this->font();
    // Floored at 6 points: a 9-point font gives 8 and a 6.5-point font gives 6. A font sized in
    // pixels reports -1 here and so also gets 6.
    font.setPointSizeF(std::max(6.0, font.pointSizeF() - 1.0));
    for (int i = 0; i < kReadoutCount; ++i) {
        // The captions' trailing blanks only spaced the template's fields.
        m_captions[i] = new QLabel(QString::fromLatin1(kCaptions[i]).trimmed(), m_header);
        m_captions[i]->setFont(font);
        m_readouts[i] = new QLineEdit(m_header);
        m_readouts[i]->setFont(font);
        // The fields only display values: they cannot be edited and never take keyboard focus.
        m_readouts[i]->setReadOnly(true);
        m_readouts[i]->setFocusPolicy(Qt::NoFocus);
        // Names run readout0 to readout8, matching the enum index.
        m_readouts[i]->setObjectName(QStringLiteral("readout%1").arg(i));
    }
    setMinimumSize(200, 150);
}

CPitchView::~CPitchView() {
    // Cleared only while the document still points here, since another view may have become active
    // since. After DetachDocument the document must not be touched at all.
    if (!m_detached && m_doc.pitchView == this)
        m_doc.pitchView = nullptr;
}

void CPitchView::DetachDocument() {
    m_detached = true;
    if (m_pane)
        m_pane->DetachDocument();
}

void CPitchView::OnInitialUpdate() {
    // Runs once; later calls return at once, so callers can use it to make sure the pane exists.
    if (m_pane)
        return;
    m_pane = new CPitchPane(m_doc, this);
    m_pane->setObjectName(QStringLiteral("pitchPane"));
    // Cursor values reported by the pane land in the header's cursor fields.
    m_pane->hooks.showCursorValues = [this](double t, double p, double d, double i) { ShowCursorValues(t, p, d, i); };
    PlacePane();
    m_pane->show();
}

PitchPaneService& CPitchView::GetPane() {
    // Creates the pane if needed, so the returned reference is always to a live pane.
    OnInitialUpdate();
    return *m_pane;
}

void CPitchView::SetChannel(int channel) {
    if (m_detached)
        return;
    OnInitialUpdate();
    m_pane->SetChannel(channel);
    NameAnalysedChannel(*this, channel);
    const PitchSettings& p = m_doc.settings.pitch;
    // The document-wide rate is shown first. It is replaced by the channel's own rate only when
    // the channel is below both the channel count and kDocumentSlots.
    m_readouts[kSampleRate]->setText(Trimmed("%6.0f", m_doc.settings.sampleRate));
    if (channel >= 0 && channel < std::min(m_doc.GetChannelCount(), kDocumentSlots))
        m_readouts[kSampleRate]->setText(Trimmed("%6.0f", m_doc.Channel(channel).rate));
    m_readouts[kWindowLength]->setText(Trimmed("%6.0f", p.windowMs));
    m_readouts[kStepSize]->setText(Trimmed("%6.0f", p.stepMs));
    m_readouts[kDeviation]->setText(Trimmed("%6.0f", p.deviationHz));
    m_readouts[kThreshold]->setText(Trimmed("%6.0f", p.thresholdPercent));
    // Lays out the header and pane again now that the texts have changed.
    PlacePane();
}

void CPitchView::ShowCursorValues(double time, double pitch, double duration, double intensity) {
    // Exactly -1 means "no value": for example, ShowCursorValues(12.0, -1, 3.0, -1) keeps the old
    // pitch and intensity.
    if (time != -1.0)
        m_readouts[kTime]->setText(Trimmed("%20.1f", time));
    if (duration != -1.0)
        m_readouts[kDuration]->setText(Trimmed("%20.1f", duration));
    if (pitch != -1.0)
        m_readouts[kPitch]->setText(Trimmed("%5.1f", pitch));
    if (intensity != -1.0)
        m_readouts[kIntensity]->setText(Trimmed("%20.1f", intensity));
}

void CPitchView::OnActivateView() {
    if (!m_detached)
        m_doc.pitchView = this;
}

QString CPitchView::ReadoutText(int readout) const {
    // An index outside 0 to kReadoutCount - 1 gives an empty string.
    return readout >= 0 && readout < kReadoutCount ? m_readouts[readout]->text() : QString();
}

void CPitchView::PlacePane() {
    std::array<ReadoutPair, kReadoutCount> pairs;
    for (int i = 0; i < kReadoutCount; ++i)
        pairs[static_cast<std::size_t>(i)] = {m_captions[i], m_readouts[i], QString()};
    // The cursor read-outs keep one width: the header does not move under
    // the pointer.
    for (int i : {kTime, kDuration, kIntensity})
        pairs[static_cast<std::size_t>(i)].widest = QStringLiteral("0000000.0");
    // The cursor fields reserve room for their widest expected text, so changing values do not
    // resize them.
    pairs[kPitch].widest = QStringLiteral("000.0");
    // The flow width keeps 6 pixels free on each side and is never negative. The header's height
    // is the flowed height plus 2.
    const int headerHeight = FlowReadouts(pairs, 6, 3, std::max(width() - 12, 0)) + 2;
    m_header->setGeometry(0, 0, width(), headerHeight);
    if (!m_pane)
        return;
    const int top = headerHeight + 5;
    // With a 400 x 300 view and a 42-pixel header, top is 47 and the pane sits at (5, 47) with
    // size 390 x 248.
    m_pane->setGeometry(5, top, std::max(width() - 10, 0), std::max(height() - 5 - top, 0));
}

void CPitchView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlacePane();
}

void CPitchView::wheelEvent(QWheelEvent* event) {
    // The wheel scrolls the pane wherever it turns over the view.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (m_pane && delta != 0)
        m_pane->OnHScroll(delta > 0 ? PaneScrollCode::LineRight : PaneScrollCode::LineLeft);
    // Accepted even without a pane, so the wheel never reaches the parent.
    event->accept();
}

}  // namespace vocomet
