// The main view's mouse, keyboard-focus, timer and label-mode handling: the
// widget side of MouseSelection and LabelEdits. Events become calls on the
// state machine; its answers become column repaints of the composite
// surface, status-window read-outs, scroll steps and label edits.
//
// The band and the marker are drawn on the composite (clean picture plus
// overlays) one column range at a time: a move repaints only the columns it
// changes, and never rebuilds the traces.

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "ui/shell/ViewMouse.h"

#include <QMenu>

#include "acquisition/AcquisitionState.h"
#include "ui/acquisition/CFormRecordPlay.h"
#include "ui/acquisition/CFrameRecordPlay.h"
#include "app/StatusTable.h"
#include "app/ViewMessages.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CommandRouting.h"
#include "ui/shell/CLabelEntry.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/CStatusWindow.h"
#include "ui/widgets/QtText.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"

namespace vocomet {

namespace {

// Shown by StopRecordingForPress when the recording loader is missing, returns false or throws.
constexpr const char* kRecordingSaveError = "Error in saving the recorded file.";

// One text measurer for the whole process, built on first use. MouseContextNow and the label calls
// all share it.
const platform::TextMeasurer& Measurer() {
    static const QtTextMeasurer measurer;
    return measurer;
}

// A rectangle the full height of the viewport over columns [left, right). The width is clamped at
// zero, so a reversed span gives an empty rectangle: (10, 14, 300) covers x 10 to 13, and (14, 10,
// 300) covers nothing.
QRect ColumnsRect(int left, int right, int height) {
    return QRect(left, 0, std::max(right - left, 0), height);
}

// Fills the label dialog from the given values and runs it modally. Cancel gives nullopt. Accept
// reads all five fields back. This is used only when hooks.labelEntry is unset.
std::optional<LabelEntryValues> RunLabelEntryDialog(QWidget* parent, platform::UserPrompts& prompts,
                                                    const LabelEntryValues& values) {
    CLabelEntry dialog(parent);
    dialog.SetText(values.text);
    dialog.SetFontRecord(values.font);
    dialog.SetColour(values.colour);
    dialog.SetJustification(values.justification);
    dialog.SetAddLine(values.addLine);
    dialog.SetPrompts(&prompts);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    LabelEntryValues result;
    result.text = dialog.Text();
    result.addLine = dialog.AddLine();
    result.font = dialog.FontRecord();
    result.colour = dialog.Colour();
    result.justification = dialog.Justification();
    return result;
}

}  // namespace

// ---- state ----

MouseContext COrielView::MouseContextNow() {
    // Built fresh for every call on m_mouse, so scrolling, resizing, a recording starting or
    // output finishing is seen by the next event.
    MouseContext c;
    c.channels = ChannelsInUse();
    c.hasData = m_doc.IsDataLoaded();
    const AcquisitionState& acquisition = m_doc.App().acquisition;
    c.recording = acquisition.recording.load() != 0;
    // Output counts as busy only while a sound-out object exists and is not idle.
    c.outputBusy = acquisition.soundOut && !acquisition.soundOut->IsIdle();
    c.hoverCursor = m_doc.settings.display.mouseReadout != 0;
    c.client = {0, 0, viewport()->width(), viewport()->height()};
    c.verticalOffset = m_scroll.verticalOffset;
    c.stackHeight = m_layout.StackHeight();
    c.horizontalPage = m_scroll.horizontal.page;
    c.canScroll = m_scroll.canScroll;
    c.axis = Axis();
    c.measurer = &Measurer();
    return c;
}

// Every call on m_mouse is bracketed by FlagsToMouse before and FlagsFromMouse after. This way
// changes made by either side are not lost. The document keeps selectionPresent as an int, the
// state machine as a bool.
void COrielView::FlagsToMouse() {
    m_mouse.selectionShown = selectionShown;
    m_mouse.markerShown = markerShown;
    m_mouse.labelMode = labelMode;
    m_mouse.clickedChannel = clickedChannel;
    m_mouse.selectionPresent = m_doc.selectionPresent != 0;
}

void COrielView::FlagsFromMouse() {
    selectionShown = m_mouse.selectionShown;
    markerShown = m_mouse.markerShown;
    labelMode = m_mouse.labelMode;
    clickedChannel = m_mouse.clickedChannel;
    m_doc.selectionPresent = m_mouse.selectionPresent ? 1 : 0;
}

// Null when clickedChannel is -1 or past the channels in use, so callers must check before using
// the channel.
CChannels* COrielView::ClickedChannel() {
    const std::span<CChannels> channels = ChannelsInUse();
    if (clickedChannel < 0 || clickedChannel >= static_cast<int>(channels.size()))
        return nullptr;
    return &channels[static_cast<std::size_t>(clickedChannel)];
}

// ---- overlays on the composite ----

std::pair<int, int> COrielView::OverlayRows() const {
    // The rows an overlay covers: from the first strip's top to the bottom of the strips, both
    // moved by the vertical offset and clamped to the composite. For example, a top of 10 with
    // offset 20 gives row 30, and a bottom past the image height becomes the height.
    const int height = m_surfaces[kComposite].height();
    const std::span<CChannels> channels = ChannelsInUse();
    const int top = channels.empty() ? 0 : channels[0].strip.top + m_scroll.verticalOffset;
    const int bottom = m_layout.StripsBottom() + m_scroll.verticalOffset;
    return {std::clamp(top, 0, height), std::clamp(bottom, 0, height)};
}

// Copies whole rows of the chosen columns from the clean picture back onto the composite. This
// relies on both images being 4 bytes per pixel and the same size. The columns are clamped first,
// so out-of-range spans shrink or do nothing.
void COrielView::RestoreColumns(int left, int right) {
    QImage& composite = m_surfaces[kComposite];
    left = std::max(left, 0);
    right = std::min(right, composite.width());
    if (right <= left)
        return;
    const QImage& clean = m_surfaces[kClean];
    // For example, columns 100 to 110 copy 40 bytes per row, starting at byte 400.
    const int bytes = (right - left) * 4;
    for (int y = 0; y < composite.height(); ++y)
        std::memcpy(composite.scanLine(y) + left * 4, clean.constScanLine(y) + left * 4,
                    static_cast<std::size_t>(bytes));
    // Columns still inside the band keep their tint.
    const int l = std::max(left, m_composedBand.left);
    const int r = std::min(right, m_composedBand.right);
    if (l < r)
        TintColumns(l, r);
}

// ANDs the selection tint surface onto the composite, only over the strips' rows and only within
// the given columns. An empty column or row range leaves the composite as it was.
void COrielView::TintColumns(int left, int right) {
    QImage& composite = m_surfaces[kComposite];
    left = std::max(left, 0);
    right = std::min(right, composite.width());
    const auto [top, bottom] = OverlayRows();
    if (right <= left || bottom <= top)
        return;
    QPainter dc(&composite);
    dc.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    const QRect band(left, top, right - left, bottom - top);
    dc.drawImage(band.topLeft(), m_surfaces[kSelectionTint], band);
}

// Brings the composite in line with what the flags ask for. It compares the wanted band, marker
// and label outline with the ones already drawn (the m_composed members) and repaints only the
// columns that differ. It does nothing until both surfaces exist.
void COrielView::SyncOverlays() {
    QImage& composite = m_surfaces[kComposite];
    if (composite.isNull() || m_surfaces[kClean].isNull())
        return;
    const int height = composite.height();

    // What the flags ask for. While a press is held the band follows the
    // mouse and no marker is shown; otherwise both stand on the selected
    // times, through the view's time axis. The band covers every time a
    // channel has selected: a channel that ends early holds only its part
    // of a selection (Select All, Select Window), the longer ones the rest.
    ColumnSpan band;
    // -1 means no marker. An empty outline means no label is being dragged.
    int marker = -1;
    platform::Rect outline;
    const std::span<CChannels> channels = ChannelsInUse();
    if (m_mouse.Pressed()) {
        band = m_mouse.BandColumns();
        if (m_mouse.labelDragged)
            outline = m_mouse.hitLabelRect;
    } else if (!channels.empty() && (selectionShown || markerShown)) {
        const ViewAxis axis = Axis();
        const TimeSpan selected = SelectedTimes(channels);
        const ColumnSpan columns = axis.ColumnsOf(selected.start, selected.end);
        if (markerShown)
            marker = columns.left;
        if (selectionShown)
            band = columns;
    }
    // Nothing changed: a mouse move that leaves the overlays alone costs no drawing.
    if (band == m_composedBand && marker == m_composedMarkerX && outline == m_composedOutline)
        return;

    // The old label outline goes first: its area comes back from the clean
    // picture (a label drag has no band).
    if (!(outline == m_composedOutline) && !m_composedOutline.IsEmpty()) {
        const platform::Rect& o = m_composedOutline;
        // One pixel wider and taller, because a 1-pixel pen rectangle covers width + 1 by height +
        // 1 pixels.
        const QRect area = QRect(o.left, o.top, o.Width() + 1, o.Height() + 1).intersected(composite.rect());
        QPainter dc(&composite);
        dc.setCompositionMode(QPainter::CompositionMode_Source);
        dc.drawImage(area.topLeft(), m_surfaces[kClean], area);
        viewport()->update(area);
        m_composedOutline = {};
    }

    // Restoring or tinting a column under the drawn marker wipes its line. Then the marker must be
    // drawn again even though its column did not change.
    bool markerTouched = false;
    if (!(band == m_composedBand)) {
        const BandRepaint repaint = RepaintForBand(m_composedBand, band);
        // Updated before the restores, because RestoreColumns re-tints whatever lies inside
        // m_composedBand, which must already be the new band.
        m_composedBand = band;
        for (const ColumnSpan& s : repaint.restore) {
            RestoreColumns(s.left, s.right);
            viewport()->update(ColumnsRect(s.left, s.right, height));
            markerTouched = markerTouched || (m_composedMarkerX >= s.left && m_composedMarkerX < s.right);
        }
        for (const ColumnSpan& s : repaint.tint) {
            TintColumns(s.left, s.right);
            viewport()->update(ColumnsRect(s.left, s.right, height));
            markerTouched = markerTouched || (m_composedMarkerX >= s.left && m_composedMarkerX < s.right);
        }
    }
    // The old marker column is restored from the clean picture; RestoreColumns re-tints it if it
    // lies inside the band.
    if (marker != m_composedMarkerX && m_composedMarkerX >= 0) {
        RestoreColumns(m_composedMarkerX, m_composedMarkerX + 1);
        viewport()->update(ColumnsRect(m_composedMarkerX, m_composedMarkerX + 1, height));
    }
    // The marker runs from row 0 to the last row of the strips, not the full image height.
    if (marker >= 0 && (marker != m_composedMarkerX || markerTouched)) {
        const int bottom = OverlayRows().second;
        QPainter dc(&composite);
        dc.setPen(QPen(Qt::black, 1));
        dc.drawLine(marker, 0, marker, std::max(bottom - 1, 0));
        viewport()->update(ColumnsRect(marker, marker + 1, height));
    }
    m_composedMarkerX = marker;

    // The new outline is drawn last, so it sits over the band and the marker.
    if (!outline.IsEmpty() && !(outline == m_composedOutline)) {
        QPainter dc(&composite);
        dc.setPen(QPen(Qt::black, 1));
        dc.setBrush(Qt::NoBrush);
        dc.drawRect(outline.left, outline.top, outline.Width(), outline.Height());
        viewport()->update(QRect(outline.left, outline.top, outline.Width() + 1, outline.Height() + 1));
    }
    m_composedOutline = outline;
}

// ---- the mouse core ----

void COrielView::BeginMouseSelection(unsigned /*flags*/, platform::Point point, double timeMs, int source) {
    FlagsToMouse();
    // The context and flags go in; the flags are read back only when the press acted.
    const PressResult result = m_mouse.Begin(MouseContextNow(), point.x, point.y, timeMs, source);
    if (!result.acted)
        return;
    FlagsFromMouse();
    // A press ends playback through the sound card. An input object that
    // is still recording is left to the recording's own stop path.
    AcquisitionState& acquisition = m_doc.App().acquisition;
    // Playback is stopped on every acting press. The input object is dropped only while no
    // recording runs.
    acquisition.StopSoundOutput();
    if (acquisition.soundIn && acquisition.recording.load() == 0)
        acquisition.soundIn.reset();
    SyncOverlays();
    // A new press starts the shown duration at zero.
    if (statusWindow)
        statusWindow->ShowDuration(this, 0.0);
}

void COrielView::TrackMouse(unsigned flags, platform::Point point, double timeMs, int source) {
    FlagsToMouse();
    const TrackResult result =
        m_mouse.Track(MouseContextNow(), (flags & kLeftButton) != 0, point.x, point.y, timeMs, source);
    if (!result.acted)
        return;
    FlagsFromMouse();
    // Both the old and the new hover columns are repainted, and m_hover is switched between the
    // two updates. The paint then draws the hover at its new place only.
    if (result.hoverMoved) {
        const int height = viewport()->height();
        viewport()->update(ColumnsRect(m_hover.left, m_hover.right, height));
        m_hover = result.newHover;
        viewport()->update(ColumnsRect(m_hover.left, m_hover.right, height));
    }
    SyncOverlays();
    if (result.autoScroll != AutoScroll::None) {
        // Posted like a scroll-bar click: every move past the edge scrolls a
        // line, and the paint after them rebuilds once.
        const ScrollCode code =
            result.autoScroll == AutoScroll::LineLeft ? ScrollCode::LineBack : ScrollCode::LineForward;
        // Queued so the scroll runs after this event returns. Each move past the edge scrolls one
        // line.
        QMetaObject::invokeMethod(this, [this, code] { OnHScroll(code, 0); }, Qt::QueuedConnection);
    }
    // Shown only when the move produced a duration.
    if (statusWindow && result.durationMs)
        statusWindow->ShowDuration(this, *result.durationMs);
    ShowReadouts(result);
}

// Repaints and forgets the hover column, and clears it in the state machine too, so the next move
// reports a hover again.
void COrielView::DropHoverColumn() {
    if (!m_hover.IsEmpty())
        viewport()->update(ColumnsRect(m_hover.left, m_hover.right, viewport()->height()));
    m_hover = {};
    m_mouse.ForgetHover();
}

// For each row, each of the four values is shown when present and cleared when absent, so no stale
// number remains. Nothing happens without a status window or a readout.
void COrielView::ShowReadouts(const TrackResult& result) {
    if (!statusWindow || !result.readout)
        return;
    for (const CursorReadout& r : result.rows) {
        const auto show = [&](int column, const std::optional<double>& value) {
            if (value)
                statusWindow->ShowCursorValue(this, r.row, column, *value);
            else
                statusWindow->ClearCursorValue(this, r.row, column);
        };
        show(kStatusValue, r.value);
        show(kStatusIntensity, r.intensity);
        show(kStatusVelocity, r.velocity);
        show(kStatusAcceleration, r.acceleration);
    }
    statusWindow->ShowCursorTime(this, result.cursorTime);
}

void COrielView::EndMouseSelection(unsigned /*flags*/, platform::Point point, double timeMs, int source) {
    FlagsToMouse();
    const ReleaseResult result = m_mouse.End(MouseContextNow(), point.x, point.y, timeMs, source);
    if (!result.acted)
        return;
    FlagsFromMouse();
    switch (result.action) {
    case ReleaseAction::None:
        break;
    // The overlays are synced before the full repaint, so it shows the final band and marker.
    case ReleaseAction::Invalidate:
        SyncOverlays();
        Invalidate();
        break;
    case ReleaseAction::Redraw:
        // m_redraw makes the next paint rebuild the traces, not just the overlays.
        m_redraw = true;
        Invalidate();
        break;
    case ReleaseAction::MoveDraggedLabel:
        SyncOverlays();
        MoveDraggedLabel(m_mouse.hitLabel, m_mouse.hitLabelRect);
        break;
    case ReleaseAction::EditHitLabel:
    case ReleaseAction::EnterNewLabel: {
        SyncOverlays();
        // The hook wins when set; otherwise the lambda is turned into the hook's function type and
        // runs the Qt label dialog.
        const auto entry = hooks.labelEntry ? hooks.labelEntry
                                            : [this](const LabelEntryValues& v) {
                                                  return RunLabelEntryDialog(this, m_doc.Prompts(), v);
                                              };
        // The label entry can change the state machine's flags, so they are read back once more
        // after it.
        RunLabelEntry(m_mouse, result.action, ClickedChannel(), m_scroll.verticalOffset, Measurer(),
                      LabelWindowsNow(), entry);
        FlagsFromMouse();
        Invalidate();
        break;
    }
    }
}

// ---- labels ----

LabelWindows COrielView::LabelWindowsNow() {
    // Collected from the hooks on each call; a hook that is unset gives a null window. Label edits
    // call modifiedAndRedraw to mark the document modified and rebuild the picture.
    LabelWindows w;
    w.spectrogram = hooks.spectrogramPane ? hooks.spectrogramPane() : nullptr;
    w.pitch = hooks.pitchPane ? hooks.pitchPane() : nullptr;
    w.labelList = hooks.labelList ? hooks.labelList() : nullptr;
    w.modifiedAndRedraw = [this] {
        m_doc.SetModifiedFlag(true);
        m_redraw = true;
        Invalidate();
    };
    return w;
}

void COrielView::StoreLabelAtPress(const LABEL& label, bool isNew) {
    // Nothing is stored when no valid channel was clicked.
    if (CChannels* channel = ClickedChannel())
        vocomet::StoreLabelAtPress(m_mouse, *channel, label, isNew, m_scroll.verticalOffset, Measurer(),
                                   LabelWindowsNow());
}

void COrielView::MoveDraggedLabel(const LABEL& label, const platform::Rect& rect) {
    if (CChannels* channel = ClickedChannel())
        vocomet::MoveDraggedLabel(m_mouse, *channel, label, rect, m_scroll.verticalOffset, LabelWindowsNow());
}

void COrielView::DeleteHitLabel(LABEL label) {
    // The channel may be null here; it is passed on as it is.
    vocomet::DeleteHitLabel(m_mouse, ClickedChannel(), label, LabelWindowsNow());
}

void COrielView::ClearSelection() {
    // Bracketed like the mouse handlers, then the hover is dropped and the whole picture is
    // rebuilt.
    FlagsToMouse();
    m_mouse.ClearSelection(ChannelsInUse());
    FlagsFromMouse();
    DropHoverColumn();
    m_redraw = true;
    Invalidate();
}

void COrielView::OnLabelsMode() {
    // Only the view's flag changes; m_mouse takes it at the next FlagsToMouse.
    labelMode = !labelMode;
}

void COrielView::OnLabelsViewLabels() {
    if (hooks.viewLabels)
        hooks.viewLabels();
}

// ---- timers ----

void COrielView::SetTimer(int id, int milliseconds) {
    // One single-shot timer per id, made on first use and owned by the view. Starting it again
    // replaces any pending timeout, and a negative delay becomes 0.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(std::max(milliseconds, 0));
}

void COrielView::KillTimer(int id) {
    // An id that was never set is ignored.
    if (const auto it = m_timers.find(id); it != m_timers.end())
        it->second->stop();
}

bool COrielView::IsTimerSet(int id) const {
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

void COrielView::OnTimer(int id) {
    // Stopped first, so IsTimerSet reports false while the action runs and the action can set the
    // timer again.
    KillTimer(id);
    const auto run = [](const std::function<void()>& f) {
        if (f)
            f();
    };
    // ActionOfTimer maps the id to an action. An action whose hook is unset is skipped.
    switch (ActionOfTimer(id)) {
    case ViewTimerAction::StartRecording:
        run(hooks.startRecording);
        break;
    case ViewTimerAction::CaptureScreen:
        CaptureScreen();
        break;
    case ViewTimerAction::ShowRecordingMonitor:
        run(hooks.showRecordingMonitor);
        break;
    case ViewTimerAction::AdvancePlayCursor:
        run(hooks.advancePlayCursor);
        break;
    case ViewTimerAction::InvalidateAll:
        Invalidate();
        break;
    case ViewTimerAction::None:
        break;
    }
}

// ---- messages ----

void COrielView::TellPanes(void (MouseMirror::*call)(unsigned, platform::Point, double, int), unsigned flags,
                           platform::Point point) {
    // The spectrogram first, then the pitch pane, as the user sees them
    // follow.
    for (const auto& pane : {hooks.spectrogramPane, hooks.pitchPane})
        if (pane)
            if (AnalysisPane* p = pane())
                (p->*call)(flags, point, CursorTime(), kFromPane);
}

void COrielView::StopRecordingForPress() {
    // Order matters: the shared recording state is cleared, the input is stopped, the file is
    // taken, and the input object is dropped before the loader runs.
    AcquisitionState& acquisition = m_doc.App().acquisition;
    // Only a sound-card recording of this view's document is stopped here;
    // a device recording belongs to its record window.
    if (!acquisition.soundIn || !acquisition.RecordsInto(m_doc))
        return;
    // The flag and the document link go first, so nothing still takes this document as being
    // recorded into.
    acquisition.recording.store(0);
    acquisition.recordingDocument = nullptr;
    acquisition.soundIn->StopInput();
    acquisition.soundIn->Stop();
    // The loader owns the recording file from here on; the input object
    // (which would remove a file nobody took) goes first.
    platform::File recording = acquisition.soundIn->TakeRecordFile();
    acquisition.soundIn.reset();
    bool loaded = false;
    try {
        // A missing loader and a loader that throws both count as a failed load.
        loaded = hooks.loadRecording && hooks.loadRecording(recording);
    } catch (const std::exception&) {
        loaded = false;
    }
    // Buffers and layout are redone whether or not the load worked. Only a successful load resets
    // the vertical extent from the new stack height.
    ReleaseBuffers();
    LayoutChannels();
    if (!loaded) {
        Invalidate();
        m_doc.Prompts().Message(kRecordingSaveError, platform::Buttons::Ok, platform::Icon::Error);
        return;
    }
    m_redraw = true;
    m_scroll.SetVerticalExtent(m_layout.StackHeight(), viewport()->height());
    SyncScrollBars();
    Invalidate();
}

void COrielView::mousePressEvent(QMouseEvent* event) {
    // Only the left button selects; other buttons go to the base class.
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    event->accept();
    // The hook stops the play cursor, and its answer tells RouteOfPress whether playback was
    // running.
    const bool playing = hooks.stopPlayCursor && hooks.stopPlayCursor();
    const AcquisitionState& acquisition = m_doc.App().acquisition;
    // Sorts the recording state into none, this document, or another document.
    const RecordingAt recording = acquisition.recording.load() == 0 ? RecordingAt::None
                                  : acquisition.RecordsInto(m_doc) ? RecordingAt::ThisDocument
                                                                   : RecordingAt::OtherDocument;
    switch (RouteOfPress(playing, recording)) {
    case PressRoute::StopRecording:
        // The press is used up here and m_mouse is never pressed. Because of that, the following
        // moves do not drag and the release ends nothing.
        StopRecordingForPress();
        return;
    case PressRoute::Ignore:
        return;
    case PressRoute::Select:
    case PressRoute::StopPlayCursorAndSelect:
        break;
    }
    const QPoint p = event->position().toPoint();
    const platform::Point point{p.x(), p.y()};
    // The time is left at 0.0 with kFromView; the panes get the view's cursor time through
    // TellPanes instead.
    BeginMouseSelection(kLeftButton, point, 0.0, kFromView);
    // The cursor is where the press was (a press comes without a move
    // before it): the panes take that time, not the last move's.
    m_mouse.cursorTime = m_mouse.anchorTime;
    TellPanes(&MouseMirror::BeginMouseSelection, kLeftButton, point);
}

void COrielView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    // A held button drags only what a press of this view began (not the
    // press that stopped a recording).
    const unsigned flags = (event->buttons() & Qt::LeftButton) && m_mouse.Pressed() ? kLeftButton : 0u;
    const QPoint p = event->position().toPoint();
    const platform::Point point{p.x(), p.y()};
    TrackMouse(flags, point, 0.0, kFromView);
    TellPanes(&MouseMirror::TrackMouse, flags, point);
}

void COrielView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // The release of a press that stopped a recording ends nothing.
    if (!m_mouse.Pressed())
        return;
    const QPoint p = event->position().toPoint();
    const platform::Point point{p.x(), p.y()};
    // A selection runs to where the button is let go, also when no move
    // came there first (a label being dragged keeps to its moves).
    if (point.x != m_mouse.previousMarkerX && !(m_mouse.labelMode && m_mouse.labelHit)) {
        // The machine and the panes both take this last stretch as a drag with the left button
        // held.
        TrackMouse(kLeftButton, point, 0.0, kFromView);
        TellPanes(&MouseMirror::TrackMouse, kLeftButton, point);
    }
    // The release is reported with no button held, to the view first and then to the panes.
    EndMouseSelection(0, point, 0.0, kFromView);
    TellPanes(&MouseMirror::EndMouseSelection, 0, point);
}

void COrielView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    OnSetFocus();
}

// On each focus gain, the status window shows this document. The record/play form's savedDocument
// becomes 1 when the document has been saved (neverSaved is 0).
void COrielView::OnSetFocus() {
    if (statusWindow) {
        statusWindow->SetTitle(QString::fromStdString(m_doc.GetTitle()));
        statusWindow->ShowDocument(this, &m_doc);
    }
    // The record/play options say whether the active recording was ever
    // saved.
    if (CFrameRecordPlay* frame = m_doc.App().acquisition.recordPlayFrame; frame && frame->Form())
        frame->Form()->savedDocument = m_doc.neverSaved == 0 ? 1 : 0;
}

// ---- menu ----

void AddLabelModeCommand(QMenu& labels, std::function<CChildFrame*()> activeFrame) {
    // Toggles label mode on the active frame's view and does nothing without one.
    // DeclareViewCommand ties it to its enable rule.
    QAction* mode = labels.addAction(QStringLiteral("Enable Label Entry Mode"));
    QObject::connect(mode, &QAction::triggered, &labels, [activeFrame] {
        if (CChildFrame* frame = activeFrame(); frame && frame->GetView())
            frame->GetView()->OnLabelsMode();
    });
    DeclareViewCommand(mode, ViewCommand::LabelsMode);
}

}  // namespace vocomet
