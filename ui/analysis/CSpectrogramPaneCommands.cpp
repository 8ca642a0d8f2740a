// The spectrogram pane's commands: play requests, log entries, the formant
// plot export, printing and the bitmap export.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <exception>
#include <memory>

#include "acquisition/AcquisitionState.h"
#include "ui/analysis/AnalysisWindowSupport.h"
#include "ui/analysis/CFormPlotFormantFrame.h"
#include "ui/analysis/CFormPlotFormantView.h"
#include "ui/analysis/CSpectrogramPane.h"
#include "app/LogEntryBuilders.h"
#include "app/PictureExport.h"
#include "app/PlayRoute.h"
#include "ui/hosting/ViewPlayback.h"
#include "app/SpectrogramLogEntries.h"
#include "app/LogEntry.h"
#include "ui/widgets/PrintRoutines.h"
#include "analysis/AnalysisServices.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "platform/File.h"
#include "platform/UserPrompts.h"

namespace vocomet {

namespace {

// Where a formant plot made from the spectrogram opens when no plot window
// has been placed yet.
constexpr WindowPlacement kPlotFromSpectrogramPlacement{50, 50, 500, 400};

// Walks up the parent chain to the first QMdiSubWindow and returns its MDI area. Returns null when
// the pane sits in no sub-window, and PlotFormants then has nowhere to put its plot.
QMdiArea* AreaOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p))
            return sub->mdiArea();
    return nullptr;
}

}  // namespace

// ---- play -----------------------------------------------------------------------

namespace {

// Truncates a sample position to a whole sample. Anything not strictly positive, NaN, or at or
// above 9e18 becomes 0, which keeps the cast inside the int64 range. For example, 1234.7 gives
// 1234, while -3 and NaN both give 0.
std::int64_t WholeSample(double v) { return v > 0.0 && v < 9.0e18 ? static_cast<std::int64_t>(v) : 0; }

}  // namespace

// The playback object is made at the first play and reused; its callback keeps the play cursor
// moving. The call to AdvancePlayCursor right after the request places the cursor at once, and it
// clears m_playing again if the sound is not running.
void CSpectrogramPane::StartPlay(double first, double end, int mode) {
    if (!m_playback)
        m_playback = MakePanePlayback(*this, m_doc.App().acquisition, [this] { AdvancePlayCursor(); });
    m_playing = PlayFromPane(m_doc, *m_playback, m_channel, {WholeSample(first), WholeSample(end)},
                             static_cast<PlayMode>(mode));
    AdvancePlayCursor();
}

// Stays -1 until a play has made the playback object.
int CSpectrogramPane::LastPlayCursorX() const { return m_playback ? m_playback->m_lastX : -1; }

// Without a playback object this is simply not playing. Otherwise Advance maps the sound's time to
// a pane point through the shared selection, and its result says whether the sound still runs.
void CSpectrogramPane::AdvancePlayCursor() {
    m_playing = m_playback && m_playback->Advance([this](double t) { return m_selection.TimeToPoint(t); });
}

// The limits come in samples from the shared selection, so they match what the main view and the
// pitch pane select.
void CSpectrogramPane::PlaySelection() {
    if (CanPlaySelection())
        StartPlay(m_selection.SelectionStartSample(), m_selection.SelectionEndSample(),
                  static_cast<int>(PlayMode::Selection));
}

// Plays the whole analysed range, not just the part on screen.
void CSpectrogramPane::PlayWindow() {
    if (CanPlayWindow())
        StartPlay(m_startSample, m_endSample, static_cast<int>(PlayMode::Window));
}

// ---- log entries ----------------------------------------------------------------

bool CSpectrogramPane::CanLogAtMarker() const { return hooks.logFrame && hooks.logFrame() && MarkerShown(); }

// Needs both a logFrame hook and an open log window, plus a selection on a valid spectrogram.
bool CSpectrogramPane::CanLogDuration() const { return hooks.logFrame && hooks.logFrame() && SelectionExists(); }

// The formant entries also need formant tracking in the settings and formants found in the held
// image.
bool CSpectrogramPane::CanLogFormantsAtMarker() const {
    return CanLogAtMarker() && TracksFormants() && FormantsFound();
}

bool CSpectrogramPane::CanLogFormantsSelection() const {
    return CanLogDuration() && TracksFormants() && FormantsFound();
}

// A failure while building or adding the entry is swallowed, so nothing is logged and no message
// is shown.
void CSpectrogramPane::LogAtMarker() {
    if (!CanLogAtMarker())
        return;
    try {
        hooks.logFrame()->AddEntry(SpectrogramMarkerEntry(m_doc.GetTitle(), MarkerTime(), m_markerHz));
    } catch (const std::exception&) {
    }
}

// The entry gets the range start together with the selection limits measured from that start.
void CSpectrogramPane::LogDuration() {
    if (!CanLogDuration())
        return;
    try {
        hooks.logFrame()->AddEntry(
            SpectrogramDurationEntry(m_doc.GetTitle(), m_startMs, SelectionStart(), SelectionEnd()));
    } catch (const std::exception&) {
    }
}

// One marker time can yield several entries, one set per formant read at that time.
void CSpectrogramPane::LogFormantsAtMarker() {
    if (!CanLogFormantsAtMarker())
        return;
    try {
        hooks.logFrame()->AddEntries(SpectrogramFormantMarkerEntry(m_doc.GetTitle(), m_image, MarkerTime()));
    } catch (const std::exception&) {
    }
}

void CSpectrogramPane::LogFormantsSelection() {
    if (!CanLogFormantsSelection())
        return;
    platform::UserPrompts& prompts = m_doc.Prompts();
    const double step = m_doc.settings.logSelectionStep;
    // A step of 0 or less would never reach the selection's end.
    if (!(step > 0.0) || !std::isfinite(step)) {
        // A NaN step also ends here, because the comparison is false for it, and an infinite step
        // is refused too.
        prompts.Beep();
        prompts.Message(kLogStepNotPositive, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    // The row count is checked before any entry is built, so an oversized request logs nothing.
    if (DataSelectionRowCount(SelectionStart(), SelectionEnd(), step) > kMaxDataSelectionEntries) {
        prompts.Beep();
        prompts.Message(kLogTooManyEntries, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    try {
        const std::vector<LogEntry> entries = SpectrogramFormantSelectionEntries(
            m_doc.GetTitle(), m_image, m_startMs, SelectionStart(), SelectionEnd(), step);
        hooks.logFrame()->AddEntries(entries);
    } catch (const std::exception&) {
    }
}

// ---- formant plot ---------------------------------------------------------------

CFormPlotFormantFrame* CSpectrogramPane::PlotFormants(int selection) {
    if (!CanPlotFormants(selection))
        return nullptr;
    platform::UserPrompts& prompts = m_doc.Prompts();
    // Plot All takes every column, from 0 to columns - 1.
    int first = 0, last = m_image.columns - 1;
    if (selection != 0) {
        // Uses the selection's absolute ms times, not the range-relative SelectionStart, because
        // ColumnAt maps those.
        first = m_image.ColumnAt(m_selection.SelectionStartMs());
        last = m_image.ColumnAt(m_selection.SelectionEndMs());
    }
    // This is empty when no column holds formants, and the load is then skipped below.
    const std::string text = SpectrogramFormantTable(m_image, first, last);

    // The table goes to the plot through a scratch file, as a table file
    // would; the file goes as soon as the plot has read it.
    const std::string path = m_doc.MakeTempFileName();
    {
        platform::File file;
        // The file is scoped to this block, so it is closed before the plot reads the path.
        bool written = file.Open(path, platform::File::Mode::Create);
        if (written) {
            try {
                file.Write(text.data(), text.size());
                file.Close();
            } catch (const std::exception&) {
                written = false;
            }
        }
        // A failed open or write closes the file, removes any partial file and warns; no window is
        // made.
        if (!written) {
            file.Close();
            platform::RemoveFile(path);
            prompts.Message(kSpectrogramTempFileError, platform::Buttons::Ok, platform::Icon::Warning);
            return nullptr;
        }
    }

    // This is a reference into the application settings, so the default set below stays for later
    // plots.
    WindowPlacement& placement = m_doc.App().settings.placements[kPlacementFormantPlot];
    // The plot keeps a document of its own with this one's plot settings,
    // as a plot opened from a file does: its table can still be saved after
    // the recording has been closed, and it never refers to a closed one.
    CFormPlotFormantFrame* frame = nullptr;
    try {
        auto own = std::make_unique<COrielDoc>(m_doc.App(), prompts);
        own->settings.formantPlot = m_doc.settings.formantPlot;
        // If anything here throws, the half-made frame is deleted and the plot is refused.
        frame = new CFormPlotFormantFrame(*own, prompts, placement);
        frame->AdoptDocument(std::move(own));
    } catch (const std::exception&) {
        delete frame;
        frame = nullptr;
    }
    // Shared by every later failure: it deletes the frame (null is fine), drops the scratch file
    // and warns.
    const auto fail = [&] {
        delete frame;
        platform::RemoveFile(path);
        prompts.Beep();
        prompts.Message(kCannotCreateView, platform::Buttons::Ok, platform::Icon::Warning);
        return nullptr;
    };
    if (!frame)
        return fail();
    frame->SetTitle(kPlotFormantsTitle);
    // The view is initialised before it loads the table.
    frame->GetView()->OnInitialUpdate();
    // No formant column: an empty table (nothing to read from the file).
    if (!text.empty() && !frame->GetView()->LoadFormantTable(path))
        return fail();
    platform::RemoveFile(path);

    // The hook wins; otherwise the pane's own MDI area is used. With neither, the frame is
    // deleted.
    if (hooks.addPlotWindow) {
        hooks.addPlotWindow(frame);
    } else if (QMdiArea* area = AreaOf(this)) {
        area->addSubWindow(frame);
    } else {
        return fail();
    }
    // The default placement applies only while none is stored, and PlaceAtPlacement then reads it.
    if (IsUnplaced(placement))
        placement = kPlotFromSpectrogramPlacement;
    frame->PlaceAtPlacement();
    frame->show();
    if (QMdiArea* area = frame->mdiArea())
        area->setActiveSubWindow(frame);
    return frame;
}

// ---- printing and the bitmap export ---------------------------------------------

// The printed or exported picture's strips: the labels (when shown) on top,
// then a quarter of the rest for the audio trace (when shown), then the
// spectrogram; scale: the picture's pixels a screen pixel.
CSpectrogramPane::LayerRects CSpectrogramPane::PrintedLayers(QRect plot, int scale) const {
    // Strips are cut from the top. For example, with a 400-pixel plot, no labels and the trace on,
    // the trace gets 99 rows, the spectrogram starts 100 lower and gets 300. The label height is
    // scaled, with a one-pixel gap below it.
    LayerRects at;
    at.print = true;
    at.scale = scale;
    if (m_settings.drawLabels != 0 && AnyLabels()) {
        const int h = LabelHeight() * scale;
        at.labelStrip = QRect(plot.x(), plot.y(), plot.width(), h);
        plot.setTop(plot.top() + h + 1);
    }
    if (m_settings.drawAudio != 0) {
        const int quarter = plot.height() / 4;
        at.audioStrip = QRect(plot.x(), plot.y(), plot.width(), std::max(quarter - 1, 0));
        plot.setTop(plot.top() + quarter);
    }
    at.plot = plot;
    return at;
}

// The painter state is saved and restored around the page. The unit the frame reports becomes the
// scale, at least 1. Without a valid spectrogram only the frame and title print.
void CSpectrogramPane::PrintSpectrogram(QPainter& dc) {
    dc.save();
    int unit = 0;
    QRect plot = DrawPrintedPictureFrame(dc, m_settings.pictureWidth, m_settings.pictureHeight,
                                         m_settings.inches != 0, m_doc.GetTitle(), unit);
    plot.adjust(5, 5, -5, -5);
    if (m_valid && !plot.isEmpty())
        DrawLayers(dc, PrintedLayers(plot, std::max(unit, 1)));
    dc.restore();
}

bool CSpectrogramPane::PrintTo(QPrinter& printer) {
    return PrintPage(printer, [this](QPainter& dc) { PrintSpectrogram(dc); });
}

// A size that cannot be allocated gives a null image, which is returned unpainted.
QImage CSpectrogramPane::RenderBitmap(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    if (picture.isNull())
        return picture;
    picture.fill(Qt::white);
    QPainter dc(&picture);
    dc.setFont(m_font);
    const QFontMetrics fm(m_font);
    const int tw = fm.horizontalAdvance(QStringLiteral("100000"));
    const int th = fm.height();
    QRect plot(0, 0, width, height);
    // Makes room for the frequency labels, as wide as "100000". For example, a 40-pixel advance
    // moves the plot's left edge to 40.
    if (m_settings.frequencyGrid != 0)
        plot.setLeft(plot.left() + tw);
    // Two text lines at the bottom are kept for the time labels.
    if (m_settings.timeGrid != 0)
        plot.setBottom(plot.bottom() - 2 * th);
    dc.setPen(QPen(Qt::black, 2));
    dc.setBrush(Qt::NoBrush);
    // The outer border and the plot border are both inset by one pixel so the 2-pixel pen stays
    // inside.
    dc.drawRect(QRect(0, 0, width, height).adjusted(1, 1, -1, -1));
    dc.drawRect(plot.adjusted(1, 1, -1, -1));
    if (m_valid && !plot.isEmpty())
        DrawLayers(dc, PrintedLayers(plot, 1));
    return picture;
}

void CSpectrogramPane::SaveAsBmp() {
    if (!m_valid)
        return;
    platform::UserPrompts& prompts = m_doc.Prompts();
    const std::string path = AskBitmapSavePath(prompts, DefaultBitmapFileName());
    // An empty path means no file was chosen; the pane only beeps.
    if (path.empty()) {
        prompts.Beep();
        return;
    }
    SavePictureBitmap(*this, prompts, path, m_settings.pictureWidth, m_settings.pictureHeight,
                      m_settings.inches != 0, [this](int w, int h) { return RenderBitmap(w, h); });
}

}  // namespace vocomet
