/*
 * Implements the helpers the analysis windows share: turning and mirroring mouse events, a queued
 * call that folds repeats, walking labels, laying out read-outs, framing printed pictures, saving
 * bitmaps, and the placed MDI frame. PlacedAnalysisFrame builds its title from the document title,
 * a suffix and the analysed channel. It passes File and Log commands to whatever view
 * ForwardCommandsTo set. Once storing is switched on, either at first show or by a subclass, it
 * copies its geometry into the shared placement. Everything here runs on the UI thread.
 */
#include "ui/analysis/AnalysisWindowSupport.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <exception>
#include <utility>

#include "analysis/AnalysisServices.h"
#include "app/BitmapFile.h"
#include "app/PictureExport.h"
#include "ui/widgets/PrintRoutines.h"
#include "core/COrielDoc.h"
#include "platform/UserPrompts.h"

namespace vocomet {

platform::Point AcceptedPoint(QMouseEvent* event) {
    event->accept();
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

void CoalescedCall::Post(QObject* receiver, std::function<void()> work) {
    if (m_queued)
        return;
    // The flag is set before posting and cleared inside the queued call before work runs, so a
    // Post made from within work queues a fresh call instead of being folded away.
    m_queued = true;
    QMetaObject::invokeMethod(
        receiver,
        [this, work = std::move(work)] {
            m_queued = false;
            work();
        },
        Qt::QueuedConnection);
}

void ForEachShownLabel(const COrielDoc& doc, int analysed, const std::function<void(const LABEL&)>& visit) {
    // Channels past kDocumentSlots are never visited, even when the document reports more.
    const int count = std::min(doc.GetChannelCount(), kDocumentSlots);
    for (int i = 0; i < count; ++i) {
        const CChannels& ch = doc.Channel(i);
        // The analysed channel is visited even when hidden; analysed = -1 matches no index, so
        // then only shown channels count.
        if (ch.show == 0 && i != analysed)
            continue;
        for (int k = 0; k < ch.labels.GetSize(); ++k)
            visit(ch.labels.GetAt(k));
    }
}

int FlowReadouts(std::span<const ReadoutPair> pairs, int left, int top, int width) {
    int x = left, y = top, rowHeight = 0;
    for (const ReadoutPair& p : pairs) {
        const QFontMetrics captionMetrics(p.caption->font());
        const QFontMetrics fieldMetrics(p.field->font());
        const int captionWidth = captionMetrics.horizontalAdvance(p.caption->text()) + 2;
        QString widest = p.widest.isEmpty() ? p.field->text() : p.widest;
        // Texts shorter than two characters are measured as "00", so an empty field still gets a
        // usable width.
        if (widest.size() < 2)
            widest = QStringLiteral("00");
        // The frame and the line edit's own margins on either side.
        const int fieldWidth = fieldMetrics.horizontalAdvance(widest) +
                               2 * p.field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8;
        const int height = std::max(p.field->sizeHint().height(), p.caption->sizeHint().height());
        const int pairWidth = captionWidth + 2 + fieldWidth;
        // A row wraps only when the pair would overflow and is not already first in its row, so a
        // pair wider than width sits alone on its row. Example: left 0, width 200, x 150,
        // pairWidth 80 gives 230 > 200, so x returns to 0 and y moves down by rowHeight + 2.
        if (x > left && x + pairWidth > left + width) {
            x = left;
            y += rowHeight + 2;
            rowHeight = 0;
        }
        p.caption->setGeometry(x, y, captionWidth, height);
        p.field->setGeometry(x + captionWidth + 2, y, fieldWidth, height);
        rowHeight = std::max(rowHeight, height);
        // The gap after each pair is two spaces in the caption's font and is not part of the wrap
        // test.
        x += pairWidth + captionMetrics.horizontalAdvance(QStringLiteral("  "));
    }
    // With no pairs this is just top.
    return y + rowHeight;
}

QAction* ActionTexted(QMenu* menu, const char* text) {
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String(text))
            return a;
    return nullptr;
}

namespace {

template <typename Target>
void MirrorStep(Target& target, MouseStep step, unsigned flags, platform::Point point, double timeMs) {
    // Every mirrored step carries kMouseFromOtherWindow.
    switch (step) {
    case MouseStep::Press:
        target.BeginMouseSelection(flags, point, timeMs, kMouseFromOtherWindow);
        break;
    case MouseStep::Move:
        target.TrackMouse(flags, point, timeMs, kMouseFromOtherWindow);
        break;
    case MouseStep::Release:
        target.EndMouseSelection(flags, point, timeMs, kMouseFromOtherWindow);
        break;
    }
}

}  // namespace

void MirrorMouse(MouseStep step, MouseMirror* view, AnalysisPane* pane, unsigned flags, platform::Point point,
                 double timeMs) {
    // The main view gets the step before the other pane.
    if (view)
        MirrorStep(*view, step, flags, point, timeMs);
    if (pane)
        MirrorStep(*pane, step, flags, point, timeMs);
}

QRect DrawPrintedPictureFrame(QPainter& dc, double width, double height, bool inches, const std::string& title,
                              int& unit) {
    QFont font(QStringLiteral("Arial"));
    // The new font's pixel size comes from the painter's current font height, at least 1.
    font.setPixelSize(std::max(1, dc.fontMetrics().height()));
    dc.setFont(font);
    QRect plot;
    // unit is preset to 3 before DrawPrintFrame receives it by reference.
    unit = 3;
    DrawPrintFrame(dc, width, height, inches, QString::fromStdString(title), plot, unit, true);
    return plot;
}

void SavePictureBitmap(const QWidget& widget, platform::UserPrompts& prompts, const std::string& path,
                       double pictureWidth, double pictureHeight, bool inches,
                       const std::function<QImage(int, int)>& render) {
    // result starts as failure, so a size BitmapSizeAllowed rejects, which skips the write, still
    // reports a failure. An exception from render or the write does the same, with whatever reason
    // had been set.
    int result = 1;
    std::string reason;
    {
        // The guard's scope closes before the failure report, so the message appears once the busy
        // state is over.
        const platform::BusyGuard busy(prompts);
        // Dividing physical dots per inch by 25.4 gives pixels per millimetre.
        const PictureSize size = BitmapPictureSize(pictureWidth, pictureHeight, inches, widget.physicalDpiX() / 25.4,
                                                   widget.physicalDpiY() / 25.4);
        if (BitmapSizeAllowed(size.width, size.height)) {
            try {
                result = WriteBitmapFile(render(static_cast<int>(size.width), static_cast<int>(size.height)), path,
                                         &reason);
            } catch (const std::exception&) {
                result = 1;
            }
        }
    }
    if (result != 0)
        ReportBitmapSaveFailure(prompts, reason);
}

PlacedAnalysisFrame::PlacedAnalysisFrame(COrielDoc& doc, WindowPlacement& placement, bool placedWhenShown,
                                         QWidget* parent)
    : QMdiSubWindow(parent), m_doc(doc), m_placement(placement), m_placedWhenShown(placedWhenShown) {
    setAttribute(Qt::WA_DeleteOnClose);
}

void PlacedAnalysisFrame::SetTitleSuffix(const QString& suffix) {
    m_titleSuffix = suffix;
    OnUpdateFrameTitle();
}

void PlacedAnalysisFrame::OnUpdateFrameTitle() {
    QString title = QString::fromStdString(m_doc.GetTitle()) + m_titleSuffix;
    // The channel part is added only for an index inside both the document's channels and the
    // slots. Index 1, for example, appends "- " and NumberedChannelName(2, name), so the shown
    // number is one-based.
    if (m_analysedChannel >= 0 && m_analysedChannel < std::min(m_doc.GetChannelCount(), kDocumentSlots)) {
        if (!title.endsWith(QLatin1Char(' ')))
            title += QLatin1Char(' ');
        title += QStringLiteral("- ") +
                 QString::fromStdString(NumberedChannelName(m_analysedChannel + 1, m_doc.Channel(m_analysedChannel).name));
    }
    setWindowTitle(title);
}

void PlacedAnalysisFrame::SetAnalysedChannel(int index) {
    m_analysedChannel = index;
    OnUpdateFrameTitle();
}

void NameAnalysedChannel(QWidget& view, int index) {
    // Climbs the parent chain to the nearest PlacedAnalysisFrame; without one nothing is named.
    for (QWidget* w = &view; w; w = w->parentWidget())
        if (auto* frame = qobject_cast<PlacedAnalysisFrame*>(w)) {
            frame->SetAnalysedChannel(index);
            return;
        }
}

void PlacedAnalysisFrame::OnFilePrint() {
    // With no forwarded view the commands do nothing and the queries return false.
    if (m_commands)
        m_commands->OnFilePrint();
}

void PlacedAnalysisFrame::OnFilePrintPreview() {
    if (m_commands)
        m_commands->OnFilePrintPreview();
}

void PlacedAnalysisFrame::OnFileSaveAsBmp() {
    if (m_commands)
        m_commands->OnFileSaveAsBmp();
}

bool PlacedAnalysisFrame::HasLogCommand(std::string_view text) const {
    return m_commands && m_commands->HasLogCommand(text);
}

bool PlacedAnalysisFrame::CanLogCommand(std::string_view text) const {
    return m_commands && m_commands->CanLogCommand(text);
}

void PlacedAnalysisFrame::OnLogCommand(std::string_view text) {
    if (m_commands)
        m_commands->OnLogCommand(text);
}

bool PlacedAnalysisFrame::TakesScreenDump() const { return m_commands && m_commands->TakesScreenDump(); }

void PlacedAnalysisFrame::StorePlacement() {
    // Maximised or minimised geometry is never written, so the shared placement keeps the last
    // normal rectangle.
    if (!m_storePlacement || isMaximized() || isMinimized())
        return;
    const QRect g = geometry();
    m_placement = {g.x(), g.y(), g.width(), g.height()};
}

void PlacedAnalysisFrame::showEvent(QShowEvent* event) {
    // Until storing starts, moves and resizes made while the opener places the window leave the
    // shared placement untouched.
    QMdiSubWindow::showEvent(event);
    // Placed by its opener: from here on the window is placed by the user.
    if (m_placedWhenShown)
        m_storePlacement = true;
}

void PlacedAnalysisFrame::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    StorePlacement();
}

void PlacedAnalysisFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    StorePlacement();
}

}  // namespace vocomet
