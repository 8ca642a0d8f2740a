/*
 * Computes a grey-scale spectrogram of one channel's sample range and draws it with optional
 * labels, an audio trace, axes and formant dots. SetAnalysisSettings stores the range and queues a
 * deferred Compute. Compute lays the pane out, runs ComputeSpectrogram under a progress object,
 * and paints the result into the cached image m_clean. paintEvent copies that cache and draws the
 * live overlays on top of it: the selection band, marker, playback line and mouse cross-hair. The
 * flags m_computePending, m_computing and m_valid let a resize during a computation trigger a
 * second run. Mouse input goes through m_selection and is mirrored to the main view and the pitch
 * pane.
 */
#include "ui/analysis/CSpectrogramPane.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>
#include <exception>

#include "acquisition/CSoundOut.h"
#include "analysis/ChannelSampleSource.h"
#include "ui/analysis/AnalysisWindowSupport.h"
#include "ui/hosting/MainViewLink.h"
#include "app/StripScale.h"
#include "ui/widgets/DrawingRoutines.h"
#include "ui/widgets/QtText.h"
#include "ui/hosting/ViewPlayback.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "platform/File.h"
#include "platform/Progress.h"
#include "platform/UserPrompts.h"

namespace vocomet {

namespace {

constexpr unsigned kLeft = MainViewLink::kLeftButton;

// Built from the rectangle's own Width and Height, not from its right and bottom edges.
QRect ToQRect(const platform::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Red dots 4 x size across for every formant above 50 Hz, column i at
// left + i x width / columns, inside the plot only.
void DrawFormantMarks(QPainter& dc, const SpectrogramImage& im, const QRect& plot, int size) {
    const double limit = im.frequencyLimit;
    const double count = static_cast<double>(im.formants.size());
    // The negated comparison also rejects a NaN limit. A zero limit or an empty formant list draws
    // nothing.
    if (!(limit > 0.0) || !(count > 0.0))
        return;
    dc.save();
    dc.setPen(Qt::NoPen);
    dc.setBrush(QColor(255, 0, 0));
    const int top = plot.y(), bottom = plot.y() + plot.height();
    // Each dot is 4 pixels per unit of size. A negative size gives empty dots.
    const int d = 4 * std::max(size, 0);
    for (std::size_t i = 0; i < im.formants.size(); ++i) {
        // Columns spread evenly across the plot: with a plot 400 wide and 200 columns, column 10
        // lands at left + 20.
        const int x = plot.x() + static_cast<int>(static_cast<double>(i) * plot.width() / count);
        for (const auto f : im.formants[i]) {
            if (f <= 50)
                continue;
            // Frequency maps linearly upward from the bottom: with a 5000 Hz limit and a plot 250
            // high, 1000 Hz lands at bottom - 50.
            const int y = bottom - static_cast<int>(f * plot.height() / limit);
            // Strict bounds, so a formant exactly on the top or bottom edge is not drawn.
            if (y > top && y < bottom)
                dc.drawEllipse(QRect(x, y, d, d));
        }
    }
    dc.restore();
}

}  // namespace

CSpectrogramPane::CSpectrogramPane(COrielDoc& doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    setObjectName(QStringLiteral("spectrogramPane"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_font = font();
}

CSpectrogramPane::~CSpectrogramPane() = default;

// ---- settings and computation ---------------------------------------------------

void CSpectrogramPane::SetAnalysisSettings(int channel, const std::shared_ptr<platform::File>& dataFile,
                                           double totalSamples, double rate, double startSample, double endSample,
                                           double startMs, double endMs, const SpectrogramSettings& settings) {
    m_channel = channel;
    m_dataFile = dataFile;
    m_totalSamples = totalSamples;
    m_rate = rate;
    m_startSample = startSample;
    m_endSample = endSample;
    m_settings = settings;
    // Times and samples of the channel map through its own rate, as the
    // main view maps them, so a mirrored time lands on the same sample.
    const double duration = rate > 0.0 ? totalSamples * 1000.0 / rate : 0.0;
    m_selection.SetChannel(totalSamples, duration, rate);
    m_selection.SetShownRange(startSample, endSample);
    m_startMs = m_selection.Shown().startMs;
    m_endMs = m_selection.Shown().endMs;
    // The caller's times are used only when the selection's shown range is empty, reversed or NaN.
    if (!(m_endMs > m_startMs)) {
        m_startMs = startMs;
        m_endMs = endMs;
    }
    // Dropping the last error lets the same error be reported again for the new settings.
    m_valid = false;
    m_image = {};
    m_lastError.clear();
    m_settingsPresent = true;
    QueueCompute();
}

void CSpectrogramPane::MovePane(const QRect& rect, bool repaint) {
    setGeometry(rect);
    if (repaint)
        update();
}

bool CSpectrogramPane::LayOut() {
    const QFontMetrics fm(m_font);
    SpectrogramLayoutInputs in;
    in.client = {0, 0, width(), height()};
    // The frequency labels stand 5 pixels left of the plot: room for
    // "99999" and that gap, so 10000 Hz shows whole.
    in.textWidth = fm.horizontalAdvance(QStringLiteral("99999")) + 5 + 2;
    in.textHeight = fm.height();
    // A label strip is reserved only when labels are switched on and at least one label is shown
    // for this channel.
    in.labelHeight = m_settings.drawLabels != 0 && AnyLabels() ? LabelHeight() : 0;
    in.audioTrace = m_settings.drawAudio != 0;
    const SpectrogramLayout before = m_layout;
    m_layout = LayOutSpectrogram(in);
    // The selection's hit tests and marker positions follow the new plot rectangle.
    m_selection.SetPlot(m_layout.plot);
    // True only when the column or bin count changes. A plot that only moves does not force a
    // recompute in resizeEvent.
    return m_layout.columns != before.columns || m_layout.bins != before.bins;
}

void CSpectrogramPane::QueueCompute() {
    // Set before the deferred call runs, so showEvent and resizeEvent can still see that work is
    // owed.
    m_computePending = true;
    m_computeCall.Post(this, [this] {
        // A hidden pane waits for its size (the show and the resize that
        // follow queue again).
        if (isVisible())
            ComputeIfNeeded();
    });
}

bool CSpectrogramPane::ComputeIfNeeded() {
    // m_computing stops a nested run if events are processed while the progress is shown. A
    // missing settings set means there is nothing to compute.
    if (m_computePending && m_settingsPresent && !m_computing) {
        // The QPointer turns null if the pane is deleted during Compute. The method then returns
        // without touching any member.
        const QPointer<CSpectrogramPane> alive(this);
        Compute();
        if (!alive)
            return false;
    }
    return m_valid;
}

int CSpectrogramPane::AnalysedSlot() const {
    // A channel counts only when it is below both the document's channel count and kDocumentSlots;
    // otherwise the result is -1.
    const int count = std::min(m_doc.GetChannelCount(), kDocumentSlots);
    return m_channel >= 0 && m_channel < count ? m_channel : -1;
}

void CSpectrogramPane::Compute() {
    // Cleared first, so a resize during the run sets it again and the check at the end queues a
    // second run.
    m_computePending = false;
    LayOut();
    m_valid = false;
    m_image = {};
    const int slot = AnalysedSlot();
    // With no plot room or no valid channel, the cache is just drawn white.
    if (m_layout.HasPlot() && slot >= 0) {
        // The channel as it is now: its current count bounds every read
        // (after Cut, Paste or Undo), past it the columns read silence.
        const ChannelSampleSource source = ChannelSampleSource::FromChannel(m_doc.Channel(slot));
        SpectrogramInputs in;
        in.rate = m_rate;
        in.rangeStart = m_startSample;
        in.rangeEnd = m_endSample;
        in.columns = m_layout.columns;
        in.rows = m_layout.bins;
        in.settings = m_settings;
        SpectrogramOutcome outcome;
        m_computing = true;
        try {
            // A progress object from the hook takes precedence over the document's. A null result
            // falls back to a progress object that reports nothing.
            std::unique_ptr<platform::Progress> progress = hooks.makeProgress ? hooks.makeProgress()
                                                                                : m_doc.MakeProgress();
            platform::NullProgress none;
            PaneProgress guarded(this, progress ? *progress : none);
            outcome = ComputeSpectrogram(source, in, guarded);
            // Closed while it ran: the pane is gone, nothing more to do.
            if (guarded.Gone())
                return;
        } catch (const std::exception&) {
            outcome = {};
            // Any exception from the routine becomes one fixed error text with no picture.
            outcome.error = kSpectrogramRoutineError;
        }
        m_computing = false;
        ++m_computeCount;
        // An error is shown only when it differs from the previous one, so a repeated identical
        // failure prompts only once.
        if (!outcome.error.empty() && outcome.error != m_lastError)
            m_doc.Prompts().Message(outcome.error, platform::Buttons::Ok, platform::Icon::Warning);
        m_lastError = outcome.error;
        // Only a computed, non-empty picture makes the pane valid; everything else leaves a white
        // pane.
        if (outcome.computed && !outcome.image.Empty()) {
            m_image = std::move(outcome.image);
            m_valid = true;
        }
    }
    DrawSpectrogram();
    update();
    // Listeners learn whether a picture is now shown.
    emit spectrogramComputed(m_valid);
    // Resized while the columns were computed: once more at the new size.
    if (m_computePending)
        QueueCompute();
}

void CSpectrogramPane::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A computation asked for while the pane was hidden runs now.
    if (m_computePending && m_settingsPresent)
        QueueCompute();
}

void CSpectrogramPane::SetRedrawFlag(int flag) {
    // A zero flag, or a pane that has never received settings, does nothing.
    if (flag != 0 && m_settingsPresent)
        QueueCompute();
}

// Repaints from the existing cache; only the overlays are drawn afresh.
void CSpectrogramPane::Invalidate() { update(); }

void CSpectrogramPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_computing) {
        // The layout stays as the running computation has it.
        m_computePending = true;
        return;
    }
    const bool changed = LayOut();
    if (m_settingsPresent && (changed || m_computePending)) {
        QueueCompute();
        // Until then the old picture would sit at the wrong scale.
        m_valid = false;
    }
    DrawSpectrogram();
}

// ---- drawing --------------------------------------------------------------------

bool CSpectrogramPane::AnyLabels() const {
    bool any = false;
    ForEachShownLabel(m_doc, AnalysedSlot(), [&any](const LABEL&) { any = true; });
    return any;
}

int CSpectrogramPane::LabelHeight() const {
    int height = 0;
    ForEachShownLabel(m_doc, AnalysedSlot(), [&height](const LABEL& label) {
        // The strip height is the tallest line height among the shown labels' fonts.
        height = std::max(height, QFontMetrics(ToQFont(label.font)).height());
    });
    return height;
}

void CSpectrogramPane::DrawLabels(QPainter& dc, const QRect& strip, double scale) {
    const double span = m_endMs - m_startMs;
    // An empty strip or a range of zero or negative length places no labels.
    if (strip.isEmpty() || !(span > 0.0))
        return;
    dc.save();
    dc.fillRect(strip, Qt::white);
    dc.setClipRect(strip);
    dc.setBackgroundMode(Qt::TransparentMode);
    ForEachShownLabel(m_doc, AnalysedSlot(), [&](const LABEL& label) {
        // Only labels strictly inside the range, as the main view places
        // them; the stored label itself is not touched.
        if (!(label.time > m_startMs && label.time < m_endMs))
            return;
        QFont f = ToQFont(label.font);
        // A font sized in points follows the device's resolution by itself;
        // one sized in pixels grows by the print scale.
        if (f.pixelSize() > 0)
            f.setPixelSize(std::max(1, static_cast<int>(f.pixelSize() * scale)));
        const QFontMetrics fm(f, dc.device());
        const QString text = FromCp1252(label.Text());
        // With a 0 to 1000 ms range on a 500-pixel strip, a label at 250 ms sits at x + 125.
        // Centred text 40 pixels wide then starts at x + 105.
        int x = strip.x() + static_cast<int>((label.time - m_startMs) * strip.width() / span);
        const int w = fm.horizontalAdvance(text);
        if (label.anchoring == LABEL::kAnchorCentre)
            x -= w / 2;
        else if (label.anchoring == LABEL::kAnchorRight)
            x -= w;
        dc.setFont(f);
        dc.setPen(ToQColor(label.colour));
        // The text's baseline sits one ascent below the strip's top, so the text hangs from the
        // top edge.
        dc.drawText(x, strip.y() + fm.ascent(), text);
    });
    dc.restore();
}

void CSpectrogramPane::DrawAudioTrace(QPainter& dc, const QRect& strip, bool withReference) {
    const int slot = AnalysedSlot();
    if (strip.isEmpty() || slot < 0)
        return;
    dc.save();
    dc.setPen(QPen(Qt::black, 1));
    dc.setBrush(Qt::NoBrush);
    // Shrunk by one pixel so the right and bottom frame lines stay inside the strip.
    dc.drawRect(strip.adjusted(0, 0, -1, -1));
    const CChannels& ch = m_doc.Channel(slot);
    // The main view's scale rule for the channel's mode, over the strip.
    const StripScale scale = StripScaleOf(ch, strip.height(), 0.5);
    dc.setClipRect(strip);
    try {
        // The channel number is converted to a zero-based index. The reference line is drawn only
        // when withReference is set, and DrawLayers passes its print flag for that.
        DrawWaveformBuffer(dc, ch.sourceFile.get(), ch.stride, ch.channelNumber - 1,
                           ch.HasSamples() ? &ch.samples : nullptr, m_startSample, m_endSample, scale.amplitude,
                           scale.baseline, strip, 0, withReference ? ch.reference : 0.0,
                           withReference && ch.drawReference != 0, 0);
    } catch (const std::exception&) {
        // An unreadable data file leaves the strip empty.
    }
    dc.restore();
}

void CSpectrogramPane::DrawGrey(QPainter& dc, const QRect& plot) {
    const SpectrogramImage& im = m_image;
    if (im.Empty() || plot.isEmpty())
        return;
    QImage grey(im.columns, im.rows, QImage::Format_Grayscale8);
    if (grey.isNull())
        return;
    for (int r = 0; r < im.rows; ++r) {
        // Rows are written bottom-up, so row 0, the lowest frequency bin, ends up at the bottom of
        // the image.
        uchar* line = grey.scanLine(im.rows - 1 - r);
        for (int c = 0; c < im.columns; ++c)
            line[c] = im.Grey(c, r);
    }
    // A column stands for the centre of its frame: the picture sits that
    // far right of the range's start, on the same time scale as the audio
    // trace, the axes, the marker and the band.
    const double span = m_endMs - m_startMs;
    int dx = 0;
    // With a 1000 ms range starting at 0, a first column at 10 ms and a plot 500 wide, dx = 5. The
    // ratio is clamped to 0–1, so dx never leaves the plot's width.
    if (span > 0.0 && !im.columnTimesMs.empty())
        dx = static_cast<int>(std::lround(std::clamp((im.columnTimesMs.front() - m_startMs) / span, 0.0, 1.0) *
                                          plot.width()));
    dc.save();
    dc.setClipRect(plot);
    // The grey image is stretched to the plot's size, one column for each computed frame, and
    // clipped to the plot.
    dc.drawImage(QRect(plot.x() + dx, plot.y(), plot.width(), plot.height()), grey);
    if (FormantsFound()) {
        // The formant dots take the same shift as the picture, so they stay over their columns.
        const QRect dots(plot.x() + dx, plot.y(), plot.width(), plot.height());
        DrawFormantMarks(dc, im, dots, m_formantDotSize);
    }
    dc.restore();
}

void CSpectrogramPane::DrawLayers(QPainter& dc, const LayerRects& at) {
    // Labels and the audio trace come first, then the picture, and the axes are drawn last so they
    // sit on top of it.
    if (m_settings.drawLabels != 0)
        DrawLabels(dc, at.labelStrip, at.scale);
    if (m_settings.drawAudio != 0)
        DrawAudioTrace(dc, at.audioStrip, at.print);
    // The dot size follows the print scale but is never less than 1.
    m_formantDotSize = std::max(1, at.scale);
    DrawGrey(dc, at.plot);
    if (m_settings.frequencyGrid != 0)
        DrawValueAxis(dc, at.plot, 0.0, SpectrogramFrequencyLimit(m_settings), m_settings.frequencyGridStepHz,
                      kValueAxisLeft, QStringLiteral("Hz"), at.print, dc.font());
    if (m_settings.timeGrid != 0)
        DrawTimeAxis(dc, at.plot, 0, true, m_startMs, m_endMs,
                     ThinnedTimeStep(m_settings.timeGridStepMs, m_endMs - m_startMs, at.plot.width(),
                                     MinimumGridGap(dc)),
                     false, dc.font());
}

void CSpectrogramPane::DrawSpectrogram() {
    if (width() <= 0 || height() <= 0) {
        // A pane of zero size keeps no cache; paintEvent then fills the pane white.
        m_clean = QImage();
        return;
    }
    m_clean = QImage(size(), QImage::Format_RGB32);
    if (m_clean.isNull())
        return;
    m_clean.fill(Qt::white);
    // An invalid pane keeps a plain white cache.
    if (!m_valid)
        return;
    QPainter dc(&m_clean);
    dc.setFont(m_font);
    LayerRects at;
    at.plot = ToQRect(m_layout.plot);
    at.labelStrip = ToQRect(m_layout.labelStrip);
    at.audioStrip = ToQRect(m_layout.audioStrip);
    DrawLayers(dc, at);
}

void CSpectrogramPane::DrawOverlays(QPainter& dc) const {
    // Overlays are drawn only over a valid picture.
    if (!m_valid)
        return;
    const QRect plot = ToQRect(m_layout.plot);
    const platform::Rect band = m_selection.BandRect();
    if (!band.IsEmpty()) {
        dc.save();
        // The band colour is combined with the pixels by bitwise AND, so the picture stays visible
        // through the band.
        dc.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        dc.fillRect(ToQRect(band), ToQColor(m_doc.displayColours[2]));
        dc.restore();
    }
    const int x = m_selection.MarkerX();
    // The marker cross-hair crosses at the marker's time column and at m_markerHz.
    if (x >= 0 && MarkerShown()) {
        const int y = SpectrogramYAtFrequency(m_layout.plot, SpectrogramFrequencyLimit(m_settings), m_markerHz);
        dc.setPen(QPen(Qt::black, 1));
        dc.drawLine(x, plot.bottom(), x, plot.top());
        dc.drawLine(plot.left(), y, plot.right(), y);
    }
    // The playback line appears only while the playback object reports a drawn position of 0 or
    // more.
    if (const int play = m_playback ? m_playback->m_drawnX : -1; play >= 0) {
        dc.setPen(QPen(ToQColor(m_doc.displayColours[1]), 1));
        dc.drawLine(play, plot.top(), play, plot.bottom());
    }
    // The mouse's cross-hair, when the document asks for it.
    if (m_hover.x() >= 0 && m_doc.settings.display.mouseReadout != 0 && plot.contains(m_hover)) {
        dc.setPen(QPen(ToQColor(m_doc.displayColours[1]), 1));
        dc.drawLine(m_hover.x(), plot.top(), m_hover.x(), plot.bottom());
        dc.drawLine(plot.left(), m_hover.y(), plot.right(), m_hover.y());
    }
}

void CSpectrogramPane::paintEvent(QPaintEvent*) {
    QPainter dc(this);
    // The cache is rebuilt when the pane's size has changed, but not during a computation, whose
    // layout must stay fixed.
    if (m_clean.size() != size() && !m_computing)
        DrawSpectrogram();
    if (m_clean.isNull())
        dc.fillRect(rect(), Qt::white);
    else
        dc.drawImage(0, 0, m_clean);
    // Overlays are drawn on every paint, so moving them only needs update().
    DrawOverlays(dc);
}

// ---- cursor and selection -------------------------------------------------------

void CSpectrogramPane::StopPanePlayback() {
    m_playing = false;
    if (m_playback)
        m_playback->StopAll();
    // Stops both this pane's playback and the application's sound output.
    m_doc.App().acquisition.StopSoundOutput();
}

void CSpectrogramPane::BeginMouseSelection(unsigned /*flags*/, platform::Point point, double timeMs, int source) {
    try {
        if (!m_valid)
            return;
        // Any press stops playback before the selection sees it.
        StopPanePlayback();
        if (!m_selection.Press(point.x, point.y, timeMs, source).accepted)
            return;
        // A time from another window moves the marker along the time axis
        // only; the frequency stays where it was.
        if (source == kMouseFromPoint)
            m_markerHz = SpectrogramFrequencyAtY(m_layout.plot, SpectrogramFrequencyLimit(m_settings), point.y);
        update();
    } catch (const std::exception&) {
    }
}

void CSpectrogramPane::TrackMouse(unsigned flags, platform::Point point, double timeMs, int source) {
    try {
        if (!m_valid)
            return;
        // Tracking is ignored while sound is playing.
        if (const CSoundOut* out = m_doc.App().acquisition.soundOut.get(); out && out->IsPlaying())
            return;
        const bool left = (flags & kLeft) != 0;
        const PaneTrackResult r = m_selection.Track(left, point.x, point.y, timeMs, source);
        if (!r.accepted)
            return;
        if (source == kMouseFromPoint) {
            m_trackHz = SpectrogramFrequencyAtY(m_layout.plot, SpectrogramFrequencyLimit(m_settings), point.y);
            // While the left button is dragging, the hover cross-hair is hidden.
            m_hover = left ? QPoint(-1, -1) : QPoint(point.x, point.y);
        } else {
            m_hover = QPoint(-1, -1);
        }
        update();
        // Pitch carries this pane's own frequency only for its own pointer. Duration is reported
        // only during a press or an existing selection; otherwise it is 0.
        if (hooks.showCursorValues)
            hooks.showCursorValues(TrackingTime(), source == kMouseFromPoint ? m_trackHz : -1.0,
                                   m_selection.Pressed() || SelectionExists() ? SelectionDuration() : 0.0);
    } catch (const std::exception&) {
    }
}

void CSpectrogramPane::EndMouseSelection(unsigned /*flags*/, platform::Point /*point*/, double /*timeMs*/,
                                         int /*source*/) {
    try {
        if (!m_valid)
            return;
        if (m_selection.Release())
            update();
    } catch (const std::exception&) {
    }
}

void CSpectrogramPane::TellOthers(int which, unsigned flags, platform::Point point, double timeMs) {
    // The main view first, then the pitch pane, each with this pane's time.
    MainViewLink* view = hooks.mainView ? hooks.mainView() : nullptr;
    AnalysisPane* pitch = hooks.pitchPane ? hooks.pitchPane() : nullptr;
    // 0 means press, 1 means move, and any other value means release.
    const MouseStep step = which == 0 ? MouseStep::Press : which == 1 ? MouseStep::Move : MouseStep::Release;
    MirrorMouse(step, view, pitch, flags, point, timeMs);
}

void CSpectrogramPane::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const platform::Point point = AcceptedPoint(event);
    // Remembered so that only a press newly taken by the selection is mirrored.
    const bool wasPressed = m_selection.Pressed();
    BeginMouseSelection(kLeft, point, 0.0, kMouseFromPoint);
    // Only a press this pane took is passed on; one beside the plot would
    // hand the others a stale time.
    if (m_selection.Pressed() && !wasPressed)
        TellOthers(0, kLeft, point, MarkerTime());
}

void CSpectrogramPane::mouseMoveEvent(QMouseEvent* event) {
    const platform::Point point = AcceptedPoint(event);
    // Counts as a drag only when the left button is held and the selection took the press.
    const unsigned flags = (event->buttons() & Qt::LeftButton) && m_selection.Pressed() ? kLeft : 0u;
    const double before = TrackingTime();
    const QPoint hoverBefore = m_hover;
    TrackMouse(flags, point, 0.0, kMouseFromPoint);
    // Mirrored only for a valid pane, when the tracking time or hover point actually changed, and
    // while the pointer is inside the plot.
    if (m_valid && (TrackingTime() != before || m_hover != hoverBefore) && m_layout.plot.Contains(point))
        TellOthers(1, flags, point, TrackingTime());
}

void CSpectrogramPane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const platform::Point point = AcceptedPoint(event);
    // A release without a press this pane took is neither handled nor mirrored.
    if (!m_selection.Pressed())
        return;
    EndMouseSelection(0, point, 0.0, kMouseFromPoint);
    TellOthers(2, 0, point, TrackingTime());
}

void CSpectrogramPane::leaveEvent(QEvent* event) {
    // Repaints only when a cross-hair was showing.
    if (m_hover.x() >= 0) {
        m_hover = QPoint(-1, -1);
        update();
    }
    QWidget::leaveEvent(event);
}

std::string CSpectrogramPane::DefaultBitmapFileName() const {
    // "bmp_" and the title without its extension, as the other windows name
    // theirs, with the window's own part.
    const std::string title = m_doc.GetTitle();
    const std::size_t dot = title.find_last_of('.');
    // A title like "take1.wav" gives "take1". A title with no dot, or whose only dot is its first
    // character, is kept whole.
    const std::string stem = dot == std::string::npos || dot == 0 ? title : title.substr(0, dot);
    return std::string(kSpectrogramBitmapPrefix) + stem;
}

}  // namespace vocomet
