/*
 * Draws a channel's pitch track as dots over optional label, waveform and intensity strips, and
 * drives a time selection from the mouse and a horizontal scroll bar. SetChannel copies the
 * document's pitch settings and posts a computation. ComputeIfNeeded runs ComputePitchTrack under
 * a progress display and has the window closed on a failure or cancel. Painting keeps a cached
 * background picture, rebuilt when m_redraw is set or the size changes, and lays the selection
 * band, marker, cursor and playback lines over a copy of it. m_sel holds the shown range, plot
 * rectangle and selection, while DetachDocument clears the hooks and makes later calls return
 * early.
 */
#include "ui/analysis/CPitchPane.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "acquisition/AcquisitionState.h"
#include "analysis/ChannelSampleSource.h"
#include "app/ChannelCommands.h"
#include "ui/hosting/MainViewLink.h"
#include "ui/widgets/CProgressDialog.h"
#include "ui/widgets/DrawingRoutines.h"
#include "ui/widgets/QtText.h"
#include "ui/hosting/ViewPlayback.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "platform/FailureText.h"
#include "platform/File.h"
#include "platform/Pixels.h"
#include "platform/UserPrompts.h"
#include "ui/widgets/PixelRects.h"

namespace vocomet {

namespace {

constexpr platform::ColorRef kTrackColour = 0xFF0000;      // blue (0x00BBGGRR)
constexpr platform::ColorRef kIntensityColour = 0xFF0000;  // blue
constexpr platform::ColorRef kTimeGridColour = 0xC8C8C8;
// Compared with the flags passed to TrackMouse to tell a left-button drag from a plain move.
constexpr unsigned kLeftButton = 1;

using platform::Trunc;

}  // namespace

CPitchPane::CPitchPane(COrielDoc& doc, QWidget* parent) : QWidget(parent), m_doc(doc) {
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->setObjectName(QStringLiteral("pitchScrollBar"));
    m_scrollBar->setRange(0, 0);
    // m_syncingBar is set while SyncScrollBar moves the bar, so a value set by the code is not fed
    // back as a user scroll.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncingBar)
            OnHScroll(PaneScrollCode::ThumbTrack, value);
    });
}

// A playback this pane started ends with it (its playback, a child, stops
// the output and the device workers first).
CPitchPane::~CPitchPane() = default;

// After this, SetChannel, painting, resizing and mouse input all return early, and clearing hooks
// stops any callback reaching the host. m_closing makes a queued computation return without work,
// and m_detached makes a running one return without storing its track.
void CPitchPane::DetachDocument() {
    m_detached = true;
    m_closing = true;
    m_newChannel = false;
    m_playing = false;
    if (m_playback)
        m_playback->StopAll();
    m_trackValid = false;
    m_track = PitchTrack{};
    m_background = QImage();
    hooks = Hooks{};
}

QFont CPitchPane::AppFont() const {
    // Falls back to the application font when there is no main-view hook or it yields no view.
    if (hooks.mainView)
        if (MainViewLink* v = hooks.mainView())
            return v->AppFont();
    return QApplication::font();
}

CChannels* CPitchPane::ChannelData() const {
    // Only slots below both the document's channel count and kDocumentSlots are valid; a negative
    // or larger m_channel gives nullptr.
    const int count = std::min(m_doc.GetChannelCount(), kDocumentSlots);
    if (m_channel < 0 || m_channel >= count)
        return nullptr;
    return &m_doc.Channel(m_channel);
}

QRect CPitchPane::PlotRect() const {
    const platform::Rect& p = m_sel.Plot();
    return FromEdges(p.left, p.top, p.right, p.bottom);
}

// ---- channel and computation ---------------------------------------------------

void CPitchPane::SetChannel(int channel) {
    if (m_detached)
        return;
    m_channel = channel;
    // The settings are copied here, so later edits to the document's pitch settings take effect
    // only on the next SetChannel.
    m_settings = m_doc.settings.pitch;
    CChannels* ch = ChannelData();
    if (ch)
        m_sel.SetChannel(ch->sampleCount, ch->duration, ch->rate);
    else
        m_sel.SetChannel(0.0, 0.0, 0.0);
    m_markerTime = m_markerPitch = m_markerIntensity = 0.0;
    // Only a real channel starts a computation; with none, the plot stays empty.
    m_newChannel = ch != nullptr;
    m_redraw = true;
    SyncScrollBar();
    if (m_newChannel)
        RequestComputation();
    update();
}

void CPitchPane::RequestComputation() {
    // Posted rather than run inline so SetChannel returns first. The QPointer checks that the pane
    // survived the computation, whose progress display runs while it works, before Close touches
    // it.
    m_computeCall.Post(this, [this] {
        const QPointer<CPitchPane> alive(this);
        if (!ComputeIfNeeded() && alive)
            Close();
    });
}

bool CPitchPane::ComputeIfNeeded() {
    // With nothing new, or with a computation already running (this call arrived re-entrantly), it
    // returns true so the window stays. Once closing, it returns false.
    if (!m_newChannel || m_computing || m_closing)
        return !m_closing;
    // Cleared before the work so a SetChannel during the run can set it again and be noticed
    // below.
    m_newChannel = false;
    m_track = PitchTrack{};
    m_trackValid = false;
    m_redraw = true;
    update();
    CChannels* ch = ChannelData();
    if (!ch)
        return true;
    const PitchTrackSettings settings = PitchTrackSettings::FromDocument(m_settings);
    // The other method computes no track: the plot stays empty.
    if (settings.method == 0.0)
        return true;
    // An unreadable sample source closes the window.
    const ChannelSampleSource source = ChannelSampleSource::FromChannel(*ch);
    if (!source.IsValid())
        return false;

    PitchTrackOutcome outcome;
    {
        std::unique_ptr<platform::Progress> progress;
        // The host may supply the progress; otherwise a CProgressDialog is shown and repainted at
        // once, so its text appears before the blocking computation starts.
        if (hooks.makeProgress)
            progress = hooks.makeProgress();
        if (!progress) {
            auto dialog = std::make_unique<CProgressDialog>();
            dialog->SetProgressText(QStringLiteral("Performing Pitch..."));
            dialog->show();
            dialog->repaint();
            progress = std::move(dialog);
        }
        // PaneProgress reports, through Gone, that the pane was destroyed while the computation
        // reported progress.
        PaneProgress guarded(this, *progress);
        m_computing = true;
        try {
            outcome = ComputePitchTrack(source, ch->rate, settings, guarded);
        } catch (const std::exception&) {
            // Any std::exception thrown by the computation is treated as a cancel, which closes
            // the window.
            outcome.cancelled = true;
        }
        // Closed while it ran: the pane (and maybe the document) is gone.
        if (guarded.Gone())
            return true;
        // Cleared only after the Gone check, because writing members of a destroyed pane is
        // exactly what that check prevents.
        m_computing = false;
        // Detached during the run: the result is discarded.
        if (m_detached)
            return false;
    }
    if (!outcome.error.empty()) {
        // A computation error is shown as a warning, and returning false then closes the window.
        m_doc.Prompts().Message(outcome.error, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    if (outcome.cancelled)
        return false;
    // The channel changed again while this ran: its own computation follows.
    if (m_newChannel) {
        RequestComputation();
        return true;
    }
    m_track = std::move(outcome.track);
    // The track's own computed flag decides validity, so a run that returned normally can still
    // leave the plot empty.
    m_trackValid = m_track.computed;
    // The intensity is computed (and, for a file-backed channel, written)
    // only when the window shows it.
    if (m_trackValid && m_settings.addIntensity != 0) {
        try {
            ch->ComputeIntensity();
        } catch (const std::exception& e) {
            // Said as the main view's Intensity command says it: the
            // sentence, then why (the curve's file not made, the memory
            // gone).
            m_doc.Prompts().Message(platform::WithReason(kIntensityFailed, platform::FailureReason(e)),
                                    platform::Buttons::Ok, platform::Icon::Warning);
            return false;
        }
    }
    m_redraw = true;
    update();
    return true;
}

void CPitchPane::Close() {
    // Runs once. The track is dropped at once so nothing more is drawn, and the host's close is
    // queued with this pane as context, so the window goes only after the current call, such as
    // ComputeIfNeeded, has unwound.
    if (m_closing)
        return;
    m_closing = true;
    m_track = PitchTrack{};
    m_trackValid = false;
    if (hooks.closeWindow)
        QMetaObject::invokeMethod(this, [close = hooks.closeWindow] { close(); }, Qt::QueuedConnection);
}

void CPitchPane::SetRedrawFlag(int flag) { m_redraw = flag != 0; }

void CPitchPane::Invalidate() { update(); }

double CPitchPane::PitchAt(double timeMs) const {
    if (!m_trackValid)
        return 0.0;
    // FrameAt gives a negative index for a time outside the track, which reads as 0 Hz, the same
    // as having no track.
    const int k = m_track.FrameAt(timeMs);
    return k >= 0 ? m_track.f0[static_cast<std::size_t>(k)] : 0.0;
}

double CPitchPane::IntensityAt(double timeMs) {
    // Intensity is read only when the window shows it, because only then is it computed; a missing
    // curve or a read error gives 0.
    if (m_settings.addIntensity == 0)
        return 0.0;
    CChannels* ch = ChannelData();
    if (!ch || !ch->intensityValid)
        return 0.0;
    try {
        return ch->GetIntensityAt(timeMs);
    } catch (const std::exception&) {
        return 0.0;
    }
}

// ---- display ------------------------------------------------------------------

int CPitchPane::LabelStripHeight(bool* present) const {
    // The strip is as tall as the tallest shown label's font. With no labels it is 0, and present,
    // when given, is set false.
    int height = 0;
    bool any = false;
    ForEachShownLabel(m_doc, m_channel, [&](const LABEL& label) {
        any = true;
        height = std::max(height, QFontMetrics(ToQFont(label.font)).height());
    });
    if (present)
        *present = any;
    return height;
}

CPitchPane::Layout CPitchPane::LayoutFrom(const QRect& first, int labelHeight, int audioGap,
                                          bool intensityInAudioOnly) const {
    // Strips are stacked from the top. The label strip takes labelHeight plus a 5 px gap, and
    // audio takes a sixth of what remains, less audioGap. Intensity shares the audio strip when
    // there is one, else takes its own sixth unless intensityInAudioOnly is set, and the plot gets
    // the rest. For top 0, bottom 600, audio only and a gap of 3, audio runs 0 to 97 and the plot
    // 100 to 600.
    Layout l;
    int left = first.left(), top = first.top(), right = RightOf(first), bottom = BottomOf(first);
    if (m_settings.addLabels != 0) {
        l.labels = FromEdges(left, top, right, top + labelHeight);
        top += labelHeight + 5;
    }
    if (m_settings.addAudio != 0) {
        const int newTop = top + (bottom - top) / 6;
        l.audio = FromEdges(left, top, right, newTop - audioGap);
        top = newTop;
    }
    if (m_settings.addIntensity != 0) {
        if (!l.audio.isNull()) {
            l.intensity = l.audio;
        } else if (!intensityInAudioOnly) {
            const int newTop = top + (bottom - top) / 6;
            l.intensity = FromEdges(left, top, right, newTop - audioGap);
            top = newTop;
        }
    }
    l.plot = FromEdges(left, top, right, bottom);
    return l;
}

void CPitchPane::CreateDisplay() {
    // The scroll bar takes the bottom of the pane at its preferred height, and everything else is
    // laid out in the area above it.
    const int barHeight = m_scrollBar->sizeHint().height();
    m_scrollBar->setGeometry(0, std::max(height() - barHeight, 0), width(), barHeight);
    m_client = QRect(0, 0, width(), std::max(height() - barHeight, 0));
    const QFontMetrics fm(AppFont());
    // The plot leaves room on the left for five digits of axis values and below for one and a half
    // text lines of time labels; with a 16 px font, that is 24 px.
    const int w = fm.horizontalAdvance(QStringLiteral("99999"));
    const int h = fm.height();
    const QRect first = FromEdges(m_client.left() + w, m_client.top(), RightOf(m_client), BottomOf(m_client) - h * 3 / 2);
    m_labelHeight = LabelStripHeight(&m_labelsPresent);
    const Layout l = LayoutFrom(first, m_labelHeight, 3, false);
    m_labelStrip = l.labels;
    m_audioStrip = l.audio;
    m_intensityStrip = l.intensity;
    // The plot rectangle lives in m_sel, which maps mouse positions and times against it.
    m_sel.SetPlot({l.plot.left(), l.plot.top(), RightOf(l.plot), BottomOf(l.plot)});
}

void CPitchPane::RebuildPicture() {
    CreateDisplay();
    // Cleared before drawing so a failed build is not retried on every paint.
    m_redraw = false;
    if (width() <= 0 || height() <= 0) {
        m_background = QImage();
        return;
    }
    QImage picture(size(), QImage::Format_RGB32);
    if (picture.isNull()) {
        // No memory for the picture: the window cannot be shown.
        m_doc.Prompts().Message(kPitchDisplayError, platform::Buttons::Ok, platform::Icon::Error);
        Close();
        return;
    }
    picture.fill(Qt::white);
    QPainter dc(&picture);
    Layout l;
    l.plot = PlotRect();
    l.audio = m_audioStrip;
    l.intensity = m_intensityStrip;
    l.labels = m_labelStrip;
    Style style;
    DrawLayers(dc, l, style);
    dc.end();
    m_background = std::move(picture);
}

void CPitchPane::DrawLayers(QPainter& dc, const Layout& l, const Style& style) {
    // Without a valid track nothing is drawn, not even the audio or labels, so the picture stays
    // white.
    if (!m_trackValid)
        return;
    if (m_settings.addLabels != 0 && !l.labels.isEmpty())
        DrawLabels(dc, l.labels, style.labelFontScale);
    if (m_settings.addAudio != 0 && !l.audio.isEmpty())
        DrawAudio(dc, l.audio);
    if (m_settings.addIntensity != 0 && !l.intensity.isEmpty())
        DrawIntensity(dc, l.intensity, style.colour ? ToQColor(kIntensityColour) : QColor(Qt::black));
    // The grids come after the dots, so their lines and labels lie on top of the track.
    DrawTrack(dc, l.plot, style.dotSize, style.colour ? ToQColor(kTrackColour) : QColor(Qt::black));
    DrawGrids(dc, l.plot, style.printAxes);
}

void CPitchPane::DrawLabels(QPainter& dc, const QRect& strip, double fontScale) {
    const PaneRange& shown = m_sel.Shown();
    const double span = shown.SpanMs();
    // A zero or NaN span has no time scale, so no label is placed.
    if (!(span > 0.0))
        return;
    dc.save();
    dc.setBackgroundMode(Qt::TransparentMode);
    ForEachShownLabel(m_doc, m_channel, [&](const LABEL& label) {
        // Labels exactly at either end of the shown range are left out, as are those outside it.
        if (!(label.time > shown.startMs && label.time < shown.endMs))
            return;
        platform::LogFontA font = label.font;
        // The font height is scaled and truncated; for a scale of 1.5, a height of 12 becomes 18.
        font.height = Trunc(font.height * fontScale);
        const QFont qfont = ToQFont(font);
        const QString text = FromCp1252(label.Text());
        const QFontMetrics fm(qfont, dc.device());
        int x = AnalysisPaneSelection::TimeToX(label.time, shown.startMs, shown.endMs, strip.left(), strip.width());
        // Centre anchoring puts the label's middle at its time and right anchoring puts its end
        // there; otherwise its start is at its time.
        if (label.anchoring == LABEL::kAnchorCentre)
            x -= fm.horizontalAdvance(text) / 2;
        else if (label.anchoring == LABEL::kAnchorRight)
            x -= fm.horizontalAdvance(text);
        dc.setFont(qfont);
        dc.setPen(ToQColor(label.colour));
        dc.drawText(x, strip.top() + fm.ascent(), text);
    });
    dc.restore();
}

void CPitchPane::DrawAudio(QPainter& dc, const QRect& strip) {
    CChannels* ch = ChannelData();
    if (!ch)
        return;
    dc.save();
    dc.setPen(QPen(Qt::black, 1));
    dc.setBrush(Qt::NoBrush);
    dc.drawRect(strip.adjusted(0, 0, -1, -1));
    dc.restore();
    // Samples are full scale at +-1: the strip holds the whole range, with
    // the baseline where the channel's scale mode puts it.
    double baseline = 0.5;
    // The baseline fraction given to DrawWaveformBuffer is 1.0 for scale mode -1, 0.0 for mode 1
    // and 0.5 for any other mode.
    switch (ch->scaleMode) {
    case -1: baseline = 1.0; break;
    case 1: baseline = 0.0; break;
    default: baseline = 0.5; break;
    }
    const double amplitude = strip.height() / 2.0;
    const PaneRange& shown = m_sel.Shown();
    try {
        // With no samples in memory, the waveform is read from the channel's source file. The
        // stride is at least 1, and the zero-based channel column comes from channelNumber and is
        // never below 0.
        const platform::File* file = ch->HasSamples() ? nullptr : ch->sourceFile.get();
        DrawWaveformBuffer(dc, file, std::max(ch->stride, 1), std::max(ch->channelNumber - 1, 0),
                           ch->HasSamples() ? &ch->samples : nullptr, shown.startSample, shown.endSample, amplitude,
                           baseline, strip, 0x000000, 0.0, false, 0);
    } catch (const std::exception&) {
        // A read error leaves the strip empty; the track is still drawn.
    }
}

void CPitchPane::DrawIntensity(QPainter& dc, const QRect& strip, QColor colour) {
    CChannels* ch = ChannelData();
    if (!ch || !ch->intensityValid || !(ch->sampleCount > 0.0) || !(ch->intensityCount > 0.0))
        return;
    // The intensity curve has its own length, so the shown sample range is scaled by
    // intensityCount over sampleCount. With 44100 samples and 441 intensity values, samples 22050
    // to 33075 map to entries 220 to 330.
    const double ratio = ch->intensityCount / ch->sampleCount;
    const PaneRange& shown = m_sel.Shown();
    // A relative curve is scaled over max minus min; otherwise max alone sets the scale. A zero,
    // negative or non-finite range draws nothing.
    const double range = ch->relativeIntensity ? ch->intensityMax - ch->intensityMin : ch->intensityMax;
    if (!(range > 0.0) || !std::isfinite(range))
        return;
    ChannelWaveform w;
    w.filePath = ch->intensityFilePath;
    w.samples = ch->intensity.IsNull() ? nullptr : &ch->intensity;
    w.windowStart = std::floor(shown.startSample * ratio);
    w.windowEnd = std::floor(shown.endSample * ratio);
    w.amplitudeScale = strip.height() / range;
    // The baseline fraction is 0, with the strip's height covering the whole range.
    w.baselineFraction = 0.0;
    w.rect = strip;
    w.traceColour = platform::Rgb(colour.red(), colour.green(), colour.blue());
    try {
        DrawChannelWaveform(dc, w);
    } catch (const std::exception&) {
    }
}

void CPitchPane::DrawTrack(QPainter& dc, const QRect& plot, int dotSize, QColor colour) {
    const int n = m_track.Count();
    const PaneRange& shown = m_sel.Shown();
    const double span = shown.SpanMs();
    const double upper = m_settings.displayUpperHz;
    const double lower = m_settings.displayLowerHz;
    // Nothing is drawn without frames, without a time span, with an empty or inverted display
    // range, or with an empty plot.
    if (n == 0 || !(span > 0.0) || !(upper > lower) || plot.isEmpty())
        return;
    // Each dot is 4 px across per unit of dotSize, so never less than 4.
    const int across = 4 * std::max(dotSize, 1);
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(Qt::NoPen);
    dc.setBrush(colour);
    // One frame either side of the shown range is visited, clamped to the track, and each dot is
    // then checked against the exact range below.
    const int first = std::max(m_track.FrameAt(shown.startMs) - 1, 0);
    const int last = std::min(m_track.FrameAt(shown.endMs) + 1, n - 1);
    const int bottom = BottomOf(plot);
    for (int k = first; k <= last; ++k) {
        const double v = m_track.f0[static_cast<std::size_t>(k)];
        // Values outside the open display range, including values equal to either limit, are
        // skipped rather than clipped.
        if (!(v > lower && v < upper))
            continue;
        const double t = m_track.FrameTimeMs(k);
        if (t < shown.startMs || t > shown.endMs)
            continue;
        // The dot is centred on the time its frame stands for.
        const int x = AnalysisPaneSelection::TimeToX(t, shown.startMs, shown.endMs, plot.left(), plot.width());
        // Height is linear in Hz over the display range: with limits 50 and 450 and a 400 px plot,
        // 250 Hz lands 200 px above the bottom.
        const int y = bottom - Trunc((v - lower) * plot.height() / (upper - lower));
        dc.drawEllipse(x - across / 2, y - across / 2, across, across);
    }
    dc.restore();
}

void CPitchPane::DrawGrids(QPainter& dc, const QRect& plot, bool print) {
    // The application font is sized in screen pixels; on paper the labels
    // take the page's print font, which the painter holds.
    const QFont font = print ? dc.font() : AppFont();
    // The frequency grid needs a positive step; a step of 0 or less draws no frequency axis.
    if (m_settings.frequencyGrid != 0 && m_settings.frequencyGridStepHz > 0)
        DrawValueAxis(dc, plot, m_settings.displayLowerHz, m_settings.displayUpperHz,
                      m_settings.frequencyGridStepHz, kValueAxisLeft, QStringLiteral("Hz"), print, font);
    if (m_settings.timeGrid != 0) {
        const PaneRange& shown = m_sel.Shown();
        // Lines closer than a few pixels would only grey the plot over.
        const int spacing = ThinnedTimeStep(std::max(m_settings.timeGridStepMs, 0), shown.SpanMs(), plot.width(),
                                            MinimumGridGap(dc));
        // A negative step is passed on as 0, and on paper the time lines are black instead of the
        // screen grey.
        DrawTimeAxis(dc, plot, 0, true, shown.startMs, shown.endMs, spacing, false, font,
                     print ? platform::ColorRef{0x000000} : kTimeGridColour);
    }
}

void CPitchPane::paintEvent(QPaintEvent*) {
    // A detached pane only paints white, touching neither the document nor the track.
    if (m_detached) {
        QPainter(this).fillRect(rect(), Qt::white);
        return;
    }
    // The cached picture is rebuilt when flagged or when the pane's size no longer matches it.
    if (m_redraw || m_background.size() != size())
        RebuildPicture();
    QPainter window(this);
    if (m_background.isNull()) {
        window.fillRect(rect(), Qt::white);
        return;
    }
    // The overlays go on a copy, so the cached picture stays clean and they can move without a
    // rebuild.
    QImage frame = m_background.copy();
    {
        QPainter dc(&frame);
        const platform::Rect band = m_sel.BandRect();
        if (m_trackValid && !band.IsEmpty()) {
            // The band is combined with the picture by a bitwise AND with the band colour; the
            // normal mode is then restored for the lines.
            dc.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            dc.fillRect(FromEdges(band.left, band.top, band.right, band.bottom), ToQColor(m_doc.displayColours[2]));
            dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        const int marker = m_trackValid ? m_sel.MarkerX() : -1;
        const QRect plot = PlotRect();
        if (marker >= 0 && !plot.isEmpty()) {
            dc.setPen(QPen(Qt::black, 1));
            dc.drawLine(marker, plot.top(), marker, BottomOf(plot) - 1);
        }
        // The cursor line shows only when the document's mouse readout is on; TrackMouse sets
        // m_cursorX to -1 while dragging.
        if (m_trackValid && m_cursorX >= 0 && m_doc.settings.display.mouseReadout != 0 && !plot.isEmpty()) {
            dc.setPen(QPen(ToQColor(m_doc.displayColours[1]), 1));
            dc.drawLine(m_cursorX, plot.top(), m_cursorX, BottomOf(plot) - 1);
        }
        // The playback line uses the position the playback last drew, which is -1 when it has
        // none.
        if (const int play = m_playback ? m_playback->m_drawnX : -1; play >= 0 && !plot.isEmpty()) {
            dc.setPen(QPen(ToQColor(m_doc.displayColours[1]), 1));
            dc.drawLine(play, plot.top(), play, BottomOf(plot) - 1);
        }
    }
    window.drawImage(0, 0, frame);
}

void CPitchPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_detached)
        return;
    // Only the layout changes; the track is never computed again here.
    m_redraw = true;
    // Laid out now rather than at the next paint, so m_sel maps mouse positions against the new
    // plot straight away.
    CreateDisplay();
    update();
}

// ---- scroll bar ---------------------------------------------------------------

void CPitchPane::SyncScrollBar() {
    m_syncingBar = true;
    // For a page between 1 and kNoThumbPage, the bar's maximum plus its page step equals
    // kNoThumbPage, so the thumb shows the visible share of the whole. The single step is a tenth
    // of the page, at least 1, so a page of 100 steps by 10.
    const int page = m_sel.ScrollPage();
    m_scrollBar->setRange(0, std::max(0, AnalysisPaneSelection::kNoThumbPage - page));
    m_scrollBar->setPageStep(std::max(page, 1));
    m_scrollBar->setSingleStep(std::max(page / 10, 1));
    m_scrollBar->setValue(m_sel.ScrollPosition());
    // The bar is usable only while zoomed.
    m_scrollBar->setEnabled(m_sel.Zoomed());
    m_syncingBar = false;
}

void CPitchPane::OnHScroll(PaneScrollCode code, int thumb) {
    // Scroll returns false when the position does not change, and then nothing is redrawn.
    if (!m_sel.Scroll(code, thumb))
        return;
    SyncScrollBar();
    m_redraw = true;
    update();
}

void CPitchPane::wheelEvent(QWheelEvent* event) {
    // Vertical wheel movement is used when present, else horizontal; turning away from the user
    // scrolls one line right.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (delta > 0)
        OnHScroll(PaneScrollCode::LineRight);
    else if (delta < 0)
        OnHScroll(PaneScrollCode::LineLeft);
    event->accept();
}

// ---- mouse --------------------------------------------------------------------

void CPitchPane::StopPlayback() {
    m_playing = false;
    if (m_playback)
        m_playback->StopAll();
    // Also stops the application's sound output, even when this pane did not start it.
    m_doc.App().acquisition.StopSoundOutput();
}

void CPitchPane::ShowValues() {
    if (!hooks.showCursorValues)
        return;
    const double t = m_sel.TrackedTime();
    hooks.showCursorValues(t, PitchAt(t), m_sel.SelectionDurationMs(), IntensityAt(t));
}

void CPitchPane::BeginMouseSelection(unsigned, platform::Point point, double timeMs, int source) {
    // Without a track, presses are ignored, so no selection or marker can be made.
    if (!m_trackValid)
        return;
    StopPlayback();
    // Playback stops before the press is handled, even for a press that m_sel then rejects.
    if (!m_sel.Press(point.x, point.y, timeMs, source).accepted)
        return;
    // The marker's pitch comes from the press time and its intensity from the tracked time.
    m_markerTime = m_sel.PressTime();
    m_markerPitch = PitchAt(m_markerTime);
    m_markerIntensity = IntensityAt(m_sel.TrackedTime());
    update();
}

void CPitchPane::TrackMouse(unsigned flags, platform::Point point, double timeMs, int source) {
    if (!m_trackValid)
        return;
    const AcquisitionState& acquisition = m_doc.App().acquisition;
    // Moves are ignored while sound is playing, so the selection does not change under the
    // playback.
    if (acquisition.soundOut && !acquisition.soundOut->IsIdle())
        return;
    // Only flags equal to the left button's count as a drag.
    const PaneTrackResult r = m_sel.Track(flags == kLeftButton, point.x, point.y, timeMs, source);
    if (!r.accepted)
        return;
    if (r.autoScroll != PaneAutoScroll::None) {
        const PaneScrollCode code =
            r.autoScroll == PaneAutoScroll::LineLeft ? PaneScrollCode::LineLeft : PaneScrollCode::LineRight;
        // The auto-scroll is queued so the current move finishes before the view shifts.
        QMetaObject::invokeMethod(this, [this, code] { OnHScroll(code); }, Qt::QueuedConnection);
    }
    m_cursorX = r.dragging ? -1 : r.x;
    update();
    ShowValues();
}

void CPitchPane::EndMouseSelection(unsigned, platform::Point, double, int) {
    if (!m_trackValid)
        return;
    // Repaints only when the release changed the selection.
    if (m_sel.Release())
        update();
}

void CPitchPane::Mirror(MouseStep step, unsigned flags, platform::Point point, double timeMs) {
    // Either target may be absent, and MirrorMouse then receives nullptr for it.
    MainViewLink* view = hooks.mainView ? hooks.mainView() : nullptr;
    AnalysisPane* spectrogram = hooks.spectrogramPane ? hooks.spectrogramPane() : nullptr;
    MirrorMouse(step, view, spectrogram, flags, point, timeMs);
}

void CPitchPane::OnMouse(MouseStep step, QMouseEvent* event) {
    if (m_detached)
        return;
    const platform::Point point = AcceptedPoint(event);
    // Any std::exception from the selection or mirroring is dropped here, so a mouse event never
    // unwinds out of the handler.
    try {
        switch (step) {
        case MouseStep::Press:
            BeginMouseSelection(kLeftButton, point, 0.0, kMouseFromPoint);
            // The others get the press time, the previous one when this
            // press missed the plot.
            Mirror(step, kLeftButton, point, m_sel.PressTime());
            break;
        case MouseStep::Move: {
            // A move counts as a drag only while the left button is down and m_sel holds a press.
            const unsigned flags = (event->buttons() & Qt::LeftButton) && m_sel.Pressed() ? kLeftButton : 0u;
            const double before = m_sel.TrackedTime();
            TrackMouse(flags, point, 0.0, kMouseFromPoint);
            // Moves are mirrored only when the tracked time changed or a drag is under way, so the
            // other windows get no repeated moves.
            if (m_sel.TrackedTime() != before || flags != 0)
                Mirror(step, flags, point, m_sel.TrackedTime());
            break;
        }
        case MouseStep::Release:
            EndMouseSelection(0, point, 0.0, kMouseFromPoint);
            Mirror(step, 0, point, m_sel.TrackedTime());
            break;
        }
    } catch (const std::exception&) {
    }
}

// Other buttons go to the widget, but not once the pane is detached.
void CPitchPane::mousePressEvent(QMouseEvent* event) {
    if (!m_detached && event->button() != Qt::LeftButton)
        QWidget::mousePressEvent(event);
    else
        OnMouse(MouseStep::Press, event);
}

// Moves go to OnMouse whichever buttons are held.
void CPitchPane::mouseMoveEvent(QMouseEvent* event) { OnMouse(MouseStep::Move, event); }

void CPitchPane::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_detached && event->button() != Qt::LeftButton)
        QWidget::mouseReleaseEvent(event);
    else
        OnMouse(MouseStep::Release, event);
}

}  // namespace vocomet
