// The pitch pane's commands: zoom, play requests, log entries, printing and
// the bitmap export.

#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "acquisition/CSoundOut.h"
#include "ui/analysis/AnalysisWindowSupport.h"
#include "ui/analysis/CPitchPane.h"
#include "app/PictureExport.h"
#include "app/PitchLogEntries.h"
#include "app/PlayRoute.h"
#include "app/LogEntry.h"
#include "ui/widgets/PrintRoutines.h"
#include "ui/hosting/ViewPlayback.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "platform/UserPrompts.h"

namespace vocomet {

namespace {

std::int64_t WholeSamples(double v) {
    if (!std::isfinite(v) || v <= 0.0)
        return 0;
    return static_cast<std::int64_t>(std::min(v, 9.0e18));
}

// The title without its extension: the last four characters when they
// are one ("take1.wav" gives "take1"); a title without one stays whole.
std::string WithoutExtension(const std::string& title) {
    // The size must exceed four, so ".wav" on its own stays whole and the result is never empty.
    if (title.size() > 4 && title[title.size() - 4] == '.')
        return title.substr(0, title.size() - 4);
    return title;
}

}  // namespace

// ---- zoom ---------------------------------------------------------------------

bool CPitchPane::CanZoom(int mode) const {
    // Out needs a zoom to undo, and FromCursor needs a shown marker without a selection. A value
    // outside the enum falls through to false.
    switch (static_cast<PaneZoomMode>(mode)) {
    case PaneZoomMode::Out: return m_sel.Zoomed();
    case PaneZoomMode::Selection: return m_sel.SelectionExists();
    case PaneZoomMode::FromCursor: return m_sel.MarkerShown() && !m_sel.SelectionExists();
    case PaneZoomMode::UnZoom:
    case PaneZoomMode::In:
    case PaneZoomMode::Home: return true;
    }
    return false;
}

void CPitchPane::Zoom(int mode) {
    // Modes outside 0..5 are rejected before the cast. When the selection's Zoom refuses, nothing
    // is redrawn.
    if (mode < 0 || mode > 5 || !m_sel.Zoom(static_cast<PaneZoomMode>(mode)))
        return;
    // The scroll bar is synced first so it matches the new range. m_redraw then makes the next
    // paint rebuild the picture.
    SyncScrollBar();
    m_redraw = true;
    update();
}

// ---- play requests ------------------------------------------------------------

bool CPitchPane::CanPlay(int mode) const {
    // Without a valid track nothing plays. Selection mode also needs a selection.
    if (!m_trackValid)
        return false;
    return static_cast<PlayMode>(mode) != PlayMode::Selection || m_sel.SelectionExists();
}

void CPitchPane::StartPlay(const PlayRange& range, int mode) {
    // The playback is made at the first play. Its callback moves this pane's play cursor.
    if (!m_playback)
        m_playback = MakePanePlayback(*this, m_doc.App().acquisition, [this] { AdvancePlayCursor(); });
    m_playing = PlayFromPane(m_doc, *m_playback, m_channel, range, static_cast<PlayMode>(mode));
    // Advancing once right away places the cursor and sets m_playing again from the playback
    // itself.
    AdvancePlayCursor();
}

int CPitchPane::LastPlayCursorX() const { return m_playback ? m_playback->m_lastX : -1; }

void CPitchPane::AdvancePlayCursor() {
    // A detached pane ends the playback before advancing it.
    if (m_detached && m_playback)
        m_playback->End();
    // Times go through m_sel.TimeToPoint, the same mapping as the dots. Without a playback,
    // m_playing is false.
    m_playing = m_playback && m_playback->Advance([this](double t) { return m_sel.TimeToPoint(t); });
}

void CPitchPane::PlayAll() {
    if (!CanPlay(static_cast<int>(PlayMode::All)))
        return;
    // The whole recording, from sample 0 up to the sample count.
    StartPlay({0, WholeSamples(m_sel.SampleCount())}, static_cast<int>(PlayMode::All));
}

void CPitchPane::PlaySelection() {
    if (!CanPlay(static_cast<int>(PlayMode::Selection)))
        return;
    StartPlay({WholeSamples(m_sel.SelectionStartSample()), WholeSamples(m_sel.SelectionEndSample())},
              static_cast<int>(PlayMode::Selection));
}

void CPitchPane::PlayWindow() {
    if (!CanPlay(static_cast<int>(PlayMode::Window)))
        return;
    // The shown range's sample positions can be fractional; WholeSamples truncates them.
    const PaneRange& shown = m_sel.Shown();
    StartPlay({WholeSamples(shown.startSample), WholeSamples(shown.endSample)}, static_cast<int>(PlayMode::Window));
}

// ---- log entries --------------------------------------------------------------

bool CPitchPane::CanLogPitchAll() const { return hooks.logFrame && hooks.logFrame() && m_trackValid; }

bool CPitchPane::CanLogPitchAtMarker() const {
    // Same condition as the FromCursor zoom: a shown marker and no selection.
    return CanLogPitchAll() && m_sel.MarkerShown() && !m_sel.SelectionExists();
}

bool CPitchPane::CanLogPitchSelection() const { return CanLogPitchAll() && m_sel.SelectionExists(); }

void CPitchPane::LogPitchAtMarker() {
    if (!CanLogPitchAtMarker())
        return;
    // Exceptions are swallowed, so a failed entry leaves the log as it was.
    try {
        hooks.logFrame()->AddEntry(PitchMarkerEntry(m_doc.GetTitle(), m_markerTime, m_markerPitch, m_markerIntensity));
    } catch (const std::exception&) {
    }
}

void CPitchPane::LogPitchSelection() {
    if (!CanLogPitchSelection())
        return;
    try {
        // The log is fetched once; CanLogPitchSelection has just checked that it is there. If
        // AddEntry throws partway, the entries already added stay.
        LogSink* log = hooks.logFrame();
        for (const LogEntry& e :
             PitchSelectionEntries(m_doc.GetTitle(), m_track, m_sel.SelectionStartMs(), m_sel.SelectionEndMs(),
                                   [this](double t) { return IntensityAt(t); }))
            log->AddEntry(e);
    } catch (const std::exception&) {
    }
}

void CPitchPane::LogPitchAll() {
    if (!CanLogPitchAll())
        return;
    try {
        LogSink* log = hooks.logFrame();
        for (const LogEntry& e : PitchAllEntries(m_doc.GetTitle(), m_track, [this](double t) { return IntensityAt(t); }))
            log->AddEntry(e);
    } catch (const std::exception&) {
    }
}

// ---- printing and export ------------------------------------------------------

void CPitchPane::PrintTrack(QPainter& dc) {
    // save and restore hand the caller back its painter state, whatever the frame and layers set.
    dc.save();
    // One scale for printing: it multiplies the label strip height, the dot size and the label
    // font.
    int unit = 3;
    // Whole units of the print size (the fraction is dropped). The frame
    // leaves the page's print font set: the axes are labelled in it, as on
    // every other printout.
    const QRect frame = DrawPrintedPictureFrame(dc, std::trunc(m_settings.pictureWidth),
                                                std::trunc(m_settings.pictureHeight), m_settings.inches != 0,
                                                m_doc.GetTitle(), unit);
    // The plot starts 5 pixels inside the printed frame on each side.
    const QRect inner = frame.adjusted(5, 5, -5, -5);
    if (m_trackValid && inner.width() > 0 && inner.height() > 0) {
        // The label height is scaled by unit to match the scaled label font. The intensity shares
        // the audio strip, 1 pixel above the plot.
        const Layout l = LayoutFrom(inner, unit * m_labelHeight, 1, true);
        Style style;
        style.screen = false;
        style.colour = m_settings.colour != 0;
        style.dotSize = unit;
        style.labelFontScale = unit;
        style.intensityInAudioOnly = true;
        style.printAxes = true;
        DrawLayers(dc, l, style);
    }
    dc.restore();
}

QImage CPitchPane::RenderBitmap(int width, int height) {
    // Both sides are at least 1. A null image (one that could not be made) is returned undrawn.
    QImage picture(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.fill(Qt::white);
    QPainter dc(&picture);
    dc.setFont(AppFont());
    const QFontMetrics fm(AppFont());
    // The left margin fits four digits of frequency labels. The bottom keeps two text lines plus a
    // pixel for the time labels.
    const int w = fm.horizontalAdvance(QStringLiteral("9999"));
    const int h = fm.height();
    QRect inner(0, 0, width, height);
    if (m_settings.frequencyGrid != 0)
        inner.setLeft(w);
    if (m_settings.timeGrid != 0)
        inner.setBottom(height - 2 * h - 1);
    dc.setPen(QPen(Qt::black, 1));
    dc.setBrush(Qt::NoBrush);
    // Shrunk by one so the 1-pixel outline's right and bottom edges land inside the picture.
    dc.drawRect(inner.adjusted(0, 0, -1, -1));
    if (m_trackValid && inner.width() > 0 && inner.height() > 0) {
        // Unlike the printout, the label height and dot size stay unscaled.
        const Layout l = LayoutFrom(inner, m_labelHeight, 1, true);
        Style style;
        style.screen = false;
        style.colour = m_settings.colour != 0;
        style.intensityInAudioOnly = true;
        DrawLayers(dc, l, style);
    }
    return picture;
}

void CPitchPane::SaveAsBmp() {
    if (!m_trackValid)
        return;
    platform::UserPrompts& prompts = m_doc.Prompts();
    const std::string path = AskBitmapSavePath(prompts, kPitchBitmapPrefix + WithoutExtension(m_doc.GetTitle()));
    // An empty path means no file was chosen: beep and write nothing.
    if (path.empty()) {
        prompts.Beep();
        return;
    }
    // The picture size and unit go along with a callback, so the bitmap is drawn by RenderBitmap
    // at whatever pixel size SavePictureBitmap passes in.
    SavePictureBitmap(*this, prompts, path, m_settings.pictureWidth, m_settings.pictureHeight,
                      m_settings.inches != 0, [this](int w, int h) { return RenderBitmap(w, h); });
}

}  // namespace vocomet
