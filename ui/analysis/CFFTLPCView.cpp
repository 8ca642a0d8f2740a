/*
 * Shows the FFT power spectrum and LPC envelope of one stretch of samples, with a header of
 * analysis values, live power and frequency read-outs, and a two-line formant box above the plot.
 * SetData is the only place the analysis runs. It validates the inputs, computes, stores settings,
 * inputs and result, fills header fields 0 to 5 and calls DrawPlot. DrawPlot lays out the child
 * widgets and renders the plot into m_picture; resizes and mouse releases call it again without
 * recomputing. paintEvent copies that picture and overlays the pointer line, and a left press in
 * the plot sets the marker that the marker log command records. Printing, bitmap export and the
 * screen all draw through DrawPanel.
 */
#include "ui/analysis/CFFTLPCView.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QStyle>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/ChannelSampleSource.h"
#include "ui/analysis/AnalysisWindowSupport.h"
#include "app/BitmapFile.h"
#include "app/FftLpcLogEntries.h"
#include "app/PictureExport.h"
#include "app/LogEntry.h"
#include "ui/widgets/DrawingRoutines.h"
#include "ui/widgets/PrintRoutines.h"
#include "core/COrielDoc.h"
#include "dsp/CMathFunc.h"
#include "platform/File.h"
#include "platform/UserPrompts.h"

namespace vocomet {

namespace {

// Caption i labels field i: 0 to 5 are filled by SetData, and 6 and 7 (kFieldPower,
// kFieldFrequency) are filled by mouseMoveEvent as the pointer crosses the plot.
constexpr const char* kCaptions[8] = {
    "Sample Rate (Hz) = ",      "LPC Coefficients  = ",       "Bandwidth (Hz) =  ", "Window Length (pts) =  ",
    "Applied Window (ms) =  ",  "Average Step Size (ms) =  ", "Power (dB) =  ",     "Frequency (Hz) =  ",
};
constexpr platform::ColorRef kFftColour = 0x000000;  // black
// The LPC curve's colour when the output is in colour; monochrome output passes 0 for both curves
// instead.
constexpr platform::ColorRef kLpcColour = 0xFF0000;  // blue (0x00BBGGRR)

// Plain decimal with no padding, for example 44100 gives "44100".
QString Int(long long v) { return QString::asprintf("%lld", v); }

// Truncates toward zero, so 22050.7 gives 22050; values beyond about plus or minus 9e18, and NaN
// (both comparisons fail), give 0 rather than reaching the cast.
long long WholeRate(double rate) { return rate >= -9e18 && rate <= 9e18 ? static_cast<long long>(rate) : 0; }

}  // namespace

CFFTLPCView::CFFTLPCView(COrielDoc& doc, QWidget* parent)
    : QWidget(parent), m_doc(doc), m_prompts(doc.Prompts()), m_math(std::make_unique<CMathFunc>()) {
    // Lets mouseMoveEvent see moves with no button held, which the pointer line and read-outs
    // need.
    setMouseTracking(true);
    // paintEvent draws a picture the size of the whole widget, so Qt does not erase the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPixelSize(12);
    for (int i = 0; i < 8; ++i) {
        // The captions' trailing blanks only spaced the template's fields.
        m_captions[i] = new QLabel(QString::fromLatin1(kCaptions[i]).trimmed(), this);
        // The fields only display values: read-only, and with no focus so they never take keyboard
        // input from the view.
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setReadOnly(true);
        m_fields[i]->setFocusPolicy(Qt::NoFocus);
        // Gives each read-out a distinct name, field0 to field7.
        m_fields[i]->setObjectName(QStringLiteral("field%1").arg(i));
    }
    m_formantBox = new QPlainTextEdit(this);
    m_formantBox->setObjectName(QStringLiteral("formants"));
    m_formantBox->setReadOnly(true);
    m_formantBox->setFocusPolicy(Qt::NoFocus);
    // No wrapping and no scroll bars, because LayoutPlot sizes the box to exactly two lines and
    // aligns them with tab stops.
    m_formantBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_formantBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formantBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumSize(300, 200);
}

CFFTLPCView::~CFFTLPCView() = default;

QString CFFTLPCView::FieldText(int field) const {
    // An index outside 0 to 7 returns an empty string instead of indexing past m_fields.
    return field >= 0 && field < 8 ? m_fields[field]->text() : QString();
}

QString CFFTLPCView::FormantText() const { return m_formantBox->toPlainText(); }

QString CFFTLPCView::FormantBoxText(const FftLpcResult& result) {
    // An empty slot (-1) shows nothing; the log entries still hold -1.
    auto line = [](const char* head, const std::array<double, kFftLpcFormantSlots>& values) {
        QString text = QString::fromLatin1(head);
        for (double v : values)
            text += v < 0.0 ? QStringLiteral("\t") : QStringLiteral("\t") + QString::asprintf("%7.1f", v);
        return text;
    };
    // For example, formants 500 and 1500 followed by empty slots give "Formants\t=\t  500.0\t
    // 1500.0\t\t…", with each value padded to seven characters.
    return line("Formants\t=", result.formants) + QLatin1Char('\n') + line("Bandwidths\t=", result.bandwidths);
}

// No range check here; callers pass 0 to 7.
void CFFTLPCView::SetField(int field, const QString& text) { m_fields[field]->setText(text); }

void CFFTLPCView::SetData(const ChannelSampleSource& source, double firstSample, double lastSample,
                          double sampleCount, double rate, const FftLpcSettings& settings) {
    const FftLpcInputs inputs = MakeFftLpcInputs(firstSample, lastSample, sampleCount, rate, settings);
    const std::string refusal = CheckFftLpcInputs(inputs);
    // A refused setting is reported and the exception is thrown before anything is stored, so the
    // previous result stays on screen.
    if (!refusal.empty()) {
        m_prompts.Message(refusal, platform::Buttons::Ok, platform::Icon::Warning);
        throw platform::UserException();
    }
    // An invalid source is refused silently, with no message.
    if (!source.IsValid())
        throw platform::UserException();
    FftLpcResult result;
    try {
        // The busy indicator lasts only for the computation and ends before any message box
        // appears.
        const platform::BusyGuard busy(m_prompts);
        result = ComputeFftLpc(source, inputs, *m_math);
    } catch (const FftLpcRoutineError&) {
        m_prompts.Message(kFftLpcRoutineError, platform::Buttons::Ok, platform::Icon::Error);
        throw platform::UserException();
    } catch (const platform::FileException& e) {
        // The recording's file was cut short under it.
        m_prompts.Message(e.what(), platform::Buttons::Ok, platform::Icon::Error);
        throw platform::UserException();
    }
    // State changes only after a successful compute. The marker is cleared because its frequency
    // and levels belong to the old result.
    m_settings = settings;
    m_inputs = inputs;
    m_result = std::move(result);
    m_haveData = true;
    m_markerSet = false;
    m_markerFrequency = 0.0;
    m_markerLevels = {};

    const long long wholeRate = WholeRate(rate);
    SetField(0, Int(wholeRate));
    SetField(1, Int(inputs.lpcOrder));
    // Integer division. For example, a rate of 10000 with fftSize 512 shows 19, and an fftSize of
    // 0 shows 0 instead of dividing by zero.
    SetField(2, Int(inputs.fftSize > 0 ? wholeRate / inputs.fftSize : 0));
    SetField(3, Int(inputs.fftSize));
    SetField(4, Int(inputs.appliedWindowMs));
    SetField(5, Int(inputs.averageStepMs));
    DrawPlot();
    update();
}

void CFFTLPCView::LayoutPlot() {
    constexpr int kMargin = 4;
    // The read-outs keep one width, so the form does not move under the
    // pointer; the header fields fit their values.
    std::array<ReadoutPair, 8> pairs;
    for (int i = 0; i < 8; ++i)
        pairs[static_cast<std::size_t>(i)] = {m_captions[i], m_fields[i], QString()};
    // These sample strings reserve the widest expected text for the power and frequency read-outs,
    // so their width is fixed.
    pairs[kFieldPower].widest = QStringLiteral("-000.0");
    pairs[kFieldFrequency].widest = QStringLiteral("00000.0");
    // The value returned here is used as the bottom of the header strip, and the formant box is
    // placed 4 px below it.
    const int headerBottom = FlowReadouts(pairs, kMargin, kMargin, width() - 2 * kMargin);

    // The formant box: a label column, "=" and five values right-aligned
    // on tab stops, two lines. A slot is as wide as the widest value shown
    // and a blank, so values of five digits and more stay apart too.
    const QFontMetrics boxMetrics(m_formantBox->font());
    const int blank = boxMetrics.horizontalAdvance(QStringLiteral("  "));
    // A slot is never narrower than a four-digit value; only picked values that are wider (for
    // example 12345.6) widen it.
    int widest = boxMetrics.horizontalAdvance(QStringLiteral("0000.0"));
    if (m_result.formantsPicked)
        for (const auto* values : {&m_result.formants, &m_result.bandwidths})
            for (double v : *values)
                if (v >= 0.0)
                    widest = std::max(widest, boxMetrics.horizontalAdvance(QString::asprintf("%.1f", v)));
    const int valueWidth = widest + blank;
    QList<QTextOption::Tab> tabs;
    // The one left tab stop comes after the longer label, "Bandwidths", plus a blank, so "=" lines
    // up on both lines.
    int tab = boxMetrics.horizontalAdvance(QStringLiteral("Bandwidths")) + blank;
    tabs.append(QTextOption::Tab(tab, QTextOption::LeftTab));
    // Each following right tab ends one slot. For example, with "Bandwidths" 60 px, a blank of 6,
    // "=" 6 and valueWidth 40, the stops fall at 66 (left), then 112, 152, 192 and so on (right).
    tab += boxMetrics.horizontalAdvance(QStringLiteral("=")) + valueWidth;
    for (int k = 0; k < kFftLpcFormantSlots; ++k, tab += valueWidth)
        tabs.append(QTextOption::Tab(tab, QTextOption::RightTab));
    // The tab stops are set on the document's default option so that text set later by
    // setPlainText uses them.
    QTextOption option = m_formantBox->document()->defaultTextOption();
    option.setTabs(tabs);
    m_formantBox->document()->setDefaultTextOption(option);
    const int frame = m_formantBox->frameWidth();
    const int documentMargin = static_cast<int>(std::ceil(m_formantBox->document()->documentMargin()));
    // Two text lines, plus the frame and document margin on both sides, plus 2 px of slack.
    const int boxHeight = 2 * boxMetrics.lineSpacing() + 2 * frame + 2 * documentMargin + 2;
    m_formantBox->setGeometry(kMargin, headerBottom + 4, std::max(0, width() - 2 * kMargin), boxHeight);

    // The plot leaves room for the level labels on the left, the frequency
    // labels below and half the last frequency label on the right.
    const QFontMetrics plotMetrics(m_font);
    // Leaves room for a level label as wide as "-999", plus 5 px.
    const int left = kMargin + plotMetrics.horizontalAdvance(QStringLiteral("-999")) + 5;
    const int top = m_formantBox->geometry().bottom() + 1 + 5;
    // Half of a "99999" frequency label, less 9, but at least 5 px, is kept free on the right.
    const int right = width() - std::max(5, plotMetrics.horizontalAdvance(QStringLiteral("99999")) / 2 - 9);
    const int bottom = height() - plotMetrics.height() - 4;
    // Clamped to zero width and height so a very small window gives an empty plot rather than a
    // negative one.
    m_plot = QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

SpectrumPanel CFFTLPCView::MakePanel(const QRect& rect, bool labelled, bool colour, bool drawLpc) const {
    const FftLpcResult& r = m_result;
    const bool absolute = m_settings.absoluteDisplay != 0;
    SpectrumPanel p;
    p.levels = r.fftCurve;
    p.levels2 = r.lpcCurve;
    p.firstIndex = 0;
    p.count = r.pointCount;
    p.rect = rect;
    p.penWidthFactor = 1;
    p.levelScale = m_settings.dbRange;
    // Absolute display: the scale spans the dB range above the spectrum's
    // minimum; relative: the spectrum's own range.
    p.maxLevel = absolute ? m_settings.dbRange : r.fftRange;
    p.minLevel = absolute ? 0.0 : r.fftMinimum;
    // Monochrome output passes 0 as the colour of both curves.
    p.colour1 = colour ? kFftColour : 0;
    p.colour2 = colour ? kLpcColour : 0;
    p.frequencyStep = m_settings.frequencyGridStepHz;
    p.topFrequency = m_inputs.maxFrequency;
    p.levelStep = m_settings.levelGridStepDb;
    p.levelMode = 0;
    // The level read-out measures from the spectrum's minimum in absolute
    // display: the axis beside the plot counts the same way.
    p.levelsAboveBottom = absolute;
    // The FFT curve is drawn only when it was computed; whether the LPC curve is drawn is left to
    // the caller.
    p.curve1On = r.fftComputed;
    p.curve2On = drawLpc;
    p.frequencyGrid = m_settings.frequencyGrid != 0;
    p.levelGrid = m_settings.levelGrid != 0;
    // A labelled panel both shows its title and is drawn in print mode.
    p.title = labelled;
    p.print = labelled;
    return p;
}

SpectrumPanel CFFTLPCView::ScreenPanel() const {
    // Uses the same choice as DrawPlot: the LPC curve is shown only if it is both requested and
    // computed.
    return MakePanel(m_plot, false, true, m_settings.drawLpc != 0 && m_result.lpcComputed);
}

void CFFTLPCView::DrawPanel(QPainter& dc, const QRect& rect, bool labelled, bool colour, bool drawLpc) const {
    const SpectrumPanel p = MakePanel(rect, labelled, colour, drawLpc);
    QFont font = m_font;
    if (labelled)
        font.setPixelSize(std::max(8, rect.height() / 25));
    // save and restore keep this pen and brush from reaching DrawSpectrumPanel.
    dc.save();
    dc.setPen(QPen(Qt::black, 1));
    dc.setBrush(Qt::NoBrush);
    // Shrunk by one pixel so the right and bottom edges of the border fall inside rect.
    dc.drawRect(rect.adjusted(0, 0, -1, -1));
    dc.restore();
    DrawSpectrumPanel(dc, p, font);
}

void CFFTLPCView::DrawPlot() {
    // The layout runs first so that m_plot matches the current widget size before anything is
    // drawn.
    LayoutPlot();
    if (width() <= 0 || height() <= 0)
        return;
    // The picture is rebuilt at the widget size; paintEvent compares the two sizes to decide
    // whether to redraw.
    m_picture = QImage(size(), QImage::Format_RGB32);
    if (m_picture.isNull())
        return;
    m_picture.fill(palette().window().color());
    QPainter dc(&m_picture);
    dc.fillRect(m_plot, Qt::white);
    // Without FFT data the plot stays blank white, and the formant box keeps whatever text it had.
    if (!m_haveData || !m_result.fftComputed)
        return;
    const bool drawLpc = m_settings.drawLpc != 0 && m_result.lpcComputed;
    DrawPanel(dc, m_plot, false, true, drawLpc);
    if (m_markerSet && m_result.pointCount > 0) {
        const int x = m_plot.left() +
                      static_cast<int>(m_markerFrequency * m_plot.width() / m_result.pointCount);
        dc.setPen(QPen(Qt::black, 1));
        dc.drawLine(x, m_plot.top() + m_plot.height(), x, m_plot.top());
    }
    // The box text is replaced only when formants were picked.
    if (m_result.formantsPicked)
        m_formantBox->setPlainText(FormantBoxText(m_result));
}

void CFFTLPCView::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    // Covers the first paint and any size change not yet seen by resizeEvent.
    if (m_picture.size() != size())
        DrawPlot();
    dc.drawImage(0, 0, m_picture);
    // The pointer line follows the mouse when the document asks for it.
    if (m_pointerX >= 0 && m_doc.settings.display.mouseReadout != 0) {
        dc.setPen(QPen(QColor(255, 0, 0), 1));
        dc.drawLine(m_pointerX, m_plot.top(), m_pointerX, m_plot.top() + m_plot.height());
    }
}

void CFFTLPCView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only the layout changes: the curves have one point per Hz whatever
    // the size, so nothing is computed again.
    DrawPlot();
    update();
}

void CFFTLPCView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Any left press clears the marker first; a press outside the plot leaves it cleared.
    m_markerSet = false;
    m_markerFrequency = 0.0;
    m_markerLevels = {};
    const QPoint at = event->position().toPoint();
    if (!m_plot.contains(at))
        return;
    // From here the marker counts as set even if no data point is found; in that case the
    // frequency stays 0 and the levels stay empty.
    m_markerSet = true;
    if (!m_haveData || !m_result.fftComputed)
        return;
    const int i = FftLpcPointAt(at.x(), m_plot.left(), m_plot.left() + m_plot.width(), m_result.pointCount);
    if (i < 0)
        return;
    m_markerLevels = FftLpcLevelsAt(m_result, i, m_settings.absoluteDisplay != 0);
    // Index times Hz per point. For example, point 250 at 2 Hz per point gives 500 Hz.
    m_markerFrequency = i * m_result.hzPerPoint;
}

void CFFTLPCView::mouseReleaseEvent(QMouseEvent* event) {
    // The redraw on release makes the marker line appear, move or disappear to match the press.
    DrawPlot();
    update();
    QWidget::mouseReleaseEvent(event);
}

void CFFTLPCView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_plot.contains(at)) {
        // Nothing is done while the pointer stays in the same column.
        if (at.x() != m_pointerX) {
            const int old = m_pointerX;
            m_pointerX = at.x();
            if (m_doc.settings.display.mouseReadout != 0) {
                // Each column repaint is height + 1 tall because paintEvent draws the line from
                // top through top + height inclusive.
                if (old >= 0)
                    update(QRect(old, m_plot.top(), 1, m_plot.height() + 1));
                update(QRect(m_pointerX, m_plot.top(), 1, m_plot.height() + 1));
            }
            // The read-outs update even when the pointer line is switched off. Outside the data
            // they keep their last values.
            if (m_haveData && m_result.fftComputed) {
                const int i =
                    FftLpcPointAt(at.x(), m_plot.left(), m_plot.left() + m_plot.width(), m_result.pointCount);
                if (i >= 0) {
                    const bool absolute = m_settings.absoluteDisplay != 0;
                    SetField(kFieldPower, QString::fromStdString(FftLpcPowerText(m_result, i, absolute)));
                    SetField(kFieldFrequency, QString::fromStdString(FftLpcFrequencyText(m_result, i)));
                }
            }
        }
    }
    QWidget::mouseMoveEvent(event);
}

void CFFTLPCView::leaveEvent(QEvent* event) {
    if (m_pointerX >= 0) {
        // Repaints the column to erase the line; -1 then keeps paintEvent from drawing it.
        update(QRect(m_pointerX, m_plot.top(), 1, m_plot.height() + 1));
        m_pointerX = -1;
    }
    QWidget::leaveEvent(event);
}

// ---- printing and picture export --------------------------------------------

void CFFTLPCView::OnPrint(QPainter& dc) {
    dc.save();
    int unit = 0;
    // Draws the page frame and title and returns the rectangle left for the panel.
    const QRect plot = DrawPrintedPictureFrame(dc, m_settings.pictureWidth, m_settings.pictureHeight,
                                               m_settings.inches != 0, m_doc.GetTitle(), unit);
    if (m_haveData && !plot.isEmpty())
        DrawPanel(dc, plot, true, m_settings.colour != 0, m_settings.drawLpc != 0);
    dc.restore();
}

bool CFFTLPCView::PrintTo(QPrinter& printer) {
    // Printing, the print dialog and the preview all use the same OnPrint callback, so they
    // produce the same page.
    return PrintPage(printer, [this](QPainter& dc) { OnPrint(dc); });
}

void CFFTLPCView::OnFilePrint() {
    PrintWithDialog(this, [this](QPainter& dc) { OnPrint(dc); });
}

void CFFTLPCView::OnFilePrintPreview() {
    PrintPreview(this, [this](QPainter& dc) { OnPrint(dc); });
}

QImage CFFTLPCView::RenderBitmap(int width, int height) const {
    QImage picture(width, height, QImage::Format_RGB32);
    // A size the image cannot be made at returns the null image unchanged.
    if (picture.isNull())
        return picture;
    picture.fill(Qt::white);
    QPainter dc(&picture);
    QFont font = m_font;
    font.setPixelSize(std::max(8, height / 25));
    dc.setFont(font);
    const QFontMetrics fm(font);
    // The panel leaves a left margin as wide as "999" and a bottom margin two text lines high for
    // its labels.
    const int tw = fm.horizontalAdvance(QStringLiteral("999"));
    const int th = fm.height();
    const QRect inner(tw, 0, std::max(0, width - tw), std::max(0, height - 2 * th));
    // A 2 px outer frame and panel frame, each inset by 1 so the whole line stays inside.
    dc.setPen(QPen(Qt::black, 2));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(QRect(0, 0, width, height).adjusted(1, 1, -1, -1));
    dc.drawRect(inner.adjusted(1, 1, -1, -1));
    if (m_haveData && !inner.isEmpty())
        DrawPanel(dc, inner, true, m_settings.colour != 0, m_settings.drawLpc != 0);
    return picture;
}

void CFFTLPCView::OnFileSaveAsBmp() {
    const std::string path = AskBitmapSavePath(m_prompts, kFftLpcBitmapName);
    // An empty path (a refused or cancelled choice) beeps and warns, and nothing is written.
    if (path.empty()) {
        m_prompts.Beep();
        m_prompts.Message(kFftLpcBitmapPathRefused, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    // Starts as failure, so a size that is not allowed or an exception while writing is reported;
    // only a 0 from WriteBitmapFile counts as success.
    int result = 1;
    std::string reason;
    {
        const platform::BusyGuard busy(m_prompts);
        // physicalDpi / 25.4 gives pixels per millimetre; for example, 96 dpi gives about 3.78.
        const PictureSize size = BitmapPictureSize(m_settings.pictureWidth, m_settings.pictureHeight,
                                                   m_settings.inches != 0, physicalDpiX() / 25.4,
                                                   physicalDpiY() / 25.4);
        if (BitmapSizeAllowed(size.width, size.height)) {
            try {
                result = WriteBitmapFile(RenderBitmap(static_cast<int>(size.width), static_cast<int>(size.height)),
                                         path, &reason);
            } catch (...) {
                result = 1;
            }
        }
    }
    if (result != 0)
        ReportBitmapSaveFailure(m_prompts, reason);
}

// ---- log entries -------------------------------------------------------------

bool CFFTLPCView::CanLogEnterAllFFTLPCFrame() const {
    // Tests that logFrame is set before calling it. A null log window, missing data or a missing
    // FFT curve all disable every log command.
    return logFrame && logFrame() && m_haveData && m_result.fftComputed;
}

bool CFFTLPCView::CanLogEnterAtMarker() const { return CanLogEnterAllFFTLPCFrame() && m_markerSet; }

bool CFFTLPCView::CanLogEnterFormantsAndBandwidths() const {
    return CanLogEnterAllFFTLPCFrame() && m_result.formantsPicked;
}

void CFFTLPCView::OnLogEnterAtMarker() {
    if (!CanLogEnterAtMarker())
        return;
    try {
        // Any exception while building or adding the entry is dropped without a message.
        logFrame()->AddEntry(FftLpcMarkerEntry(m_doc.GetTitle(), m_markerFrequency, m_markerLevels,
                                               m_settings.drawLpc != 0));
    } catch (...) {
    }
}

void CFFTLPCView::OnLogEnterFormantsAndBandwidths() {
    if (!CanLogEnterFormantsAndBandwidths())
        return;
    try {
        logFrame()->AddEntry(FftLpcFormantEntry(m_doc.GetTitle(), m_result));
    } catch (...) {
    }
}

void CFFTLPCView::OnLogEnterAllFFTLPCFrame() {
    if (!CanLogEnterAllFFTLPCFrame())
        return;
    try {
        const std::vector<LogEntry> entries =
            FftLpcAllFrameEntries(m_doc.GetTitle(), m_result, m_doc.settings.fftLpc.frameLogStepHz,
                                  m_inputs.maxFrequency,
                                  m_settings.absoluteDisplay != 0, m_settings.drawLpc != 0);
        logFrame()->AddEntries(entries);
    } catch (...) {
    }
}

bool CFFTLPCView::HasLogCommand(std::string_view text) const {
    // Commands are matched by their menu text; the same three strings drive CanLogCommand and
    // OnLogCommand.
    return text == kLogEnterAtMarker || text == kLogEnterFormants || text == kLogEnterAllFrame;
}

bool CFFTLPCView::CanLogCommand(std::string_view text) const {
    if (text == kLogEnterAtMarker)
        return CanLogEnterAtMarker();
    if (text == kLogEnterFormants)
        return CanLogEnterFormantsAndBandwidths();
    if (text == kLogEnterAllFrame)
        return CanLogEnterAllFFTLPCFrame();
    return false;
}

void CFFTLPCView::OnLogCommand(std::string_view text) {
    if (text == kLogEnterAtMarker)
        OnLogEnterAtMarker();
    else if (text == kLogEnterFormants)
        OnLogEnterFormantsAndBandwidths();
    else if (text == kLogEnterAllFrame)
        OnLogEnterAllFFTLPCFrame();
}

}  // namespace vocomet
