#include "ui/shell/ChannelPainter.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <cstdio>
#include <string>
#include <vector>

#include "app/TraceFetcher.h"
#include "app/ZoomScroll.h"
#include "ui/widgets/DrawingRoutines.h"
#include "ui/widgets/QtText.h"
#include "core/COrielDoc.h"
#include "platform/File.h"
#include "platform/Pixels.h"
#include "ui/widgets/PixelRects.h"

namespace vocomet {

namespace {

constexpr platform::ColorRef kBlack = 0x000000;
constexpr platform::ColorRef kRed = 0x0000FF;
constexpr platform::ColorRef kGreen = 0x00FF00;
constexpr platform::ColorRef kBlue = 0xFF0000;
using platform::Trunc;

std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string FormatInt(long long value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", value);
    return buffer;
}

std::string TrimLeading(std::string s) {
    const std::size_t first = s.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : s.substr(first);
}

long long TruncToInteger(double v) {
    if (!std::isfinite(v))
        return 0;
    return static_cast<long long>(std::clamp(v, -9.0e18, 9.0e18));
}

// Keeps what is drawn for a strip's data inside the strip (intersected with
// any clip the caller set): a value beyond the scale must not draw over the
// neighbouring channel.
class StripClip {
public:
    StripClip(QPainter& dc, const QRect& strip) : m_dc(dc) {
        m_dc.save();
        m_dc.setClipRect(strip, Qt::IntersectClip);
    }
    ~StripClip() { m_dc.restore(); }
    StripClip(const StripClip&) = delete;
    StripClip& operator=(const StripClip&) = delete;

private:
    QPainter& m_dc;
};

}  // namespace

// ---- scale rules ----

ScaleLabels ScaleLabelsOf(const CChannels& ch) {
    ScaleLabels labels;
    const int bits = std::clamp(ch.bits, 0, 62);
    const long long full = static_cast<long long>(std::ldexp(1.0, bits));
    const long long half = full / 2;
    switch (ch.scaleMode) {
    case 0:
        labels.top = TrimLeading(Format("%10.2f", static_cast<double>(TruncToInteger(half - ch.reference))));
        labels.bottom = TrimLeading(Format("%10.5f", static_cast<double>(TruncToInteger(-half - ch.reference))));
        break;
    case 1:
        labels.top = FormatInt(TruncToInteger(full - ch.reference));
        labels.bottom = FormatInt(TruncToInteger(0 - ch.reference));
        break;
    case 3:
        labels.top = TrimLeading(Format("%10.2f", ch.CalibrateValue(1.0)));
        labels.bottom = TrimLeading(Format("%10.2f", ch.CalibrateValue(-1.0)));
        break;
    default:
        break;
    }
    return labels;
}

// ---- painting ----

ChannelPainter::ChannelPainter(MinMaxSummaryCache* cache)
    : m_fetcher(std::make_unique<TraceFetcher>(cache)) {}

ChannelPainter::~ChannelPainter() = default;

void ChannelPainter::CloseIntensityFiles() {
    m_intensityFiles.clear();
}

const platform::File* ChannelPainter::IntensityFile(int slot, const std::string& path) {
    std::unique_ptr<platform::File>& f = m_intensityFiles[slot];
    if (f && f->IsOpen() && f->GetFilePath() == path)
        return f.get();
    f = std::make_unique<platform::File>();
    if (!f->Open(path, platform::File::Mode::Read)) {
        f.reset();
        return nullptr;
    }
    return f.get();
}

// What one channel is drawn into and with what, once its reads are fetched.
struct ChannelPainter::Target {
    int index = 0;
    QRect r;
    StripScale scale;
    int trace = -1;
    int intensity = -1;
    int velocity = -1;
    int acceleration = -1;
};

namespace {

// Pixels per unit of a derived pane's curve: the larger of its extremes
// reaches the pane's edge.
double PaneScale(double maximum, double minimum, int stripHeight, double split) {
    const double extent = 2.0 * std::max(std::fabs(maximum), std::fabs(minimum));
    return extent > 0.0 && std::isfinite(extent) ? stripHeight * split / extent : 0.0;
}

}  // namespace

// The differences between the screen and a picture.
struct ChannelPainter::ContentStyle {
    platform::ColorRef frame = kStripFrameColour;
    platform::ColorRef background = 0xFFFFFF;  // behind the name and the cycle values
    bool clickedFrame = false;  // the inner frame of the clicked channel
    QFont nameFont;
    int nameRight = 2;  // the name's top-left corner from the strip's
    int nameDown = 0;
    platform::ColorRef trace = kBlack;
    platform::ColorRef reference = kGridColour;
    std::array<platform::ColorRef, 5> series{kRed, kGreen, kBlue, kBlue, kBlue};
    platform::ColorRef cycleMarks = kCycleMarkColour;
    platform::ColorRef intensity = kBlue;
    platform::ColorRef velocity = kRed;
    platform::ColorRef acceleration = kBlue;
    // Scale labels and pane captions in the left margin (screen only); the
    // panes' value texts are written left of the strip in both, in
    // marginFont fitted to the room the margin leaves.
    bool scaleTexts = true;
    QFont marginFont;
};

void ChannelPainter::FetchTargets(std::span<CChannels> channels, std::vector<Target>& targets) {
    TraceFetcher& fetcher = *m_fetcher;
    fetcher.Clear();
    double previousBaseline = 0.5;
    for (Target& s : targets) {
        CChannels& ch = channels[static_cast<std::size_t>(s.index)];
        s.scale = StripScaleOf(ch, s.r.height(), previousBaseline);
        previousBaseline = s.scale.baseline;
        if (s.r.width() <= 0)
            continue;
        TraceFetcher::Request t;
        t.windowStart = ch.shownStart;
        t.windowEnd = ch.shownEnd;
        t.width = s.r.width();
        t.slot = s.index;
        t.summary = ch.samplesSummary;
        if (ch.HasSamples()) {
            // The samples the channel holds: a block may carry a few more,
            // which would also make a summary made at load time look stale.
            t.memory = std::span<const float>(
                ch.samples.data(), static_cast<std::size_t>(std::max<std::int64_t>(ch.ReadableCount(), 0)));
            s.trace = fetcher.Add(t);
        } else if (ch.sourceFile && ch.sourceFile->IsOpen()) {
            t.file = ch.sourceFile.get();
            t.channelsPerFrame = std::max(ch.stride, 1);
            t.channel = std::max(ch.channelNumber - 1, 0);
            s.trace = fetcher.Add(t);
        }
        if (ch.intensityValid != 0 && ch.drawIntensity != 0 && ch.sampleCount > 0.0) {
            TraceFetcher::Request in;
            const double factor = ch.intensityCount / ch.sampleCount;
            in.windowStart = ch.shownStart * factor;
            in.windowEnd = ch.shownEnd * factor;
            in.width = s.r.width();
            in.slot = s.index;
            in.kind = MinMaxSummaryCache::Kind::Intensity;
            if (!ch.intensity.IsNull()) {
                in.memory = std::span<const float>(ch.intensity.data(), ch.intensity.size());
                s.intensity = fetcher.Add(in);
            } else if (const platform::File* f = IntensityFile(s.index, ch.intensityFilePath)) {
                in.file = f;
                s.intensity = fetcher.Add(in);
            }
        }
        // The derived panes' curves, the velocity's from the summary made
        // with it.
        const auto addPane = [&](const DoubleBlock& curve, const std::shared_ptr<const SampleSummary>& summary,
                                 double maximum, double minimum) {
            if (curve.IsNull())
                return -1;
            TraceFetcher::Request pane;
            pane.doubles = std::span<const double>(curve.data(), curve.size());
            pane.windowStart = ch.shownStart;
            pane.windowEnd = ch.shownEnd;
            pane.width = s.r.width();
            pane.slot = s.index;
            pane.summary = summary;
            pane.pixelScale = PaneScale(maximum, minimum, s.r.height(), s.scale.split);
            return fetcher.Add(pane);
        };
        if (ShowsVelocity(ch))
            s.velocity = addPane(ch.velocity, ch.velocitySummary, ch.velocityMax, ch.velocityMin);
        if (ShowsAcceleration(ch))
            s.acceleration = addPane(ch.acceleration, nullptr, ch.accelerationMax, ch.accelerationMin);
    }
    fetcher.Fetch();
    m_framesRead = fetcher.FramesRead();
    m_incomplete = fetcher.Incomplete();
}

// Where a strip's parts lie and how its trace is scaled.
struct ChannelPainter::StripGeometry {
    QRect r;
    int h = 0;
    int bottom = 0;
    double split = 1.0;  // the trace's share of the strip's height
    double traceScale = 0.0;
    double traceFraction = 0.0;
    StripPanes parts;
    QRect traceRect;

    StripGeometry(const CChannels& ch, const QRect& strip, const StripScale& scale)
        : r(strip),
          h(strip.height()),
          bottom(strip.y() + strip.height()),
          split(scale.split),
          traceScale(scale.amplitude * scale.split),
          traceFraction(scale.baseline + scale.shift),
          parts(StripPanesOf(ch, platform::Rect{r.x(), r.y(), r.x() + r.width(), bottom}, scale)),
          traceRect(ToQRect(parts.trace)) {}
};

// Margin texts end `gap` pixels left of the strip, each fitted to the room
// between the surface's left edge and there, so that none reaches the
// strip's frame. They are placed in turn, each in the rows of its part of
// the strip (or, when that part is lower than the text, of the strip), as
// near its wanted row as texts placed before it leave room for; one that
// finds no room is left out, so none writes over another or over a
// neighbouring channel's.
class ChannelPainter::MarginWriter {
public:
    MarginWriter(QPainter& dc, const QRect& strip, const QFont& font, std::vector<MarginText>& placed)
        : m_dc(dc), m_r(strip), m_font(font), m_placed(placed) {
        m_placed.clear();
    }

    FittedText Fit(int gap, const std::string& text, TextKind kind) const {
        return FitText(FromCp1252(text), m_font, m_r.x() - gap, kind, m_dc.device());
    }

    void Place(const FittedText& t, int gap, int wantedTop, const QRect& part, const std::string& source,
               platform::ColorRef colour) {
        if (!t.fits)
            return;
        const int x = m_r.x() - gap - t.width;
        const int th = t.height;
        int lo = part.y();
        int hi = part.y() + part.height() - th;
        if (hi < lo) {
            lo = m_r.y();
            hi = std::max(lo, m_r.y() + m_r.height() - th);
        }
        const auto freeAt = [&](int top) {
            const QRect box(x, top, t.width, th);
            return std::none_of(m_placed.begin(), m_placed.end(),
                                [&](const MarginText& m) { return m.box.intersects(box); });
        };
        const int wanted = std::clamp(wantedTop, lo, hi);
        for (int d = 0; d <= hi - lo; ++d) {
            for (const int top : {wanted + d, wanted - d}) {
                if (top < lo || top > hi || !freeAt(top))
                    continue;
                m_placed.push_back(MarginText{ToCp1252(t.text), source, QRect(x, top, t.width, th), colour, t.font});
                m_dc.setFont(t.font);
                m_dc.setPen(ToQColor(colour));
                TextAt(m_dc, x, top, t.text);
                return;
            }
        }
    }

    // A number placed with its top at wantedTop.
    void Number(int gap, int wantedTop, const QRect& part, const std::string& text, platform::ColorRef colour) {
        Place(Fit(gap, text, TextKind::Number), gap, wantedTop, part, text, colour);
    }

    // A number placed with its bottom at wantedBottom.
    void NumberAbove(int gap, int wantedBottom, const QRect& part, const std::string& text,
                     platform::ColorRef colour) {
        const FittedText t = Fit(gap, text, TextKind::Number);
        Place(t, gap, wantedBottom - t.height, part, text, colour);
    }

private:
    QPainter& m_dc;
    QRect m_r;
    QFont m_font;
    std::vector<MarginText>& m_placed;
};

// What a velocity or acceleration pane draws.
struct ChannelPainter::PaneCurve {
    const DoubleBlock& curve;
    int fetched = -1;  // its values among the fetcher's results
    double maximum = 0.0;
    double minimum = 0.0;
    platform::Rect part;
    platform::ColorRef colour = 0;
    const char* title = "";
};

QRect ChannelPainter::DrawFrame(QPainter& dc, const QRect& r, const ContentStyle& style) {
    const int h = r.height();
    dc.setBrush(Qt::NoBrush);
    dc.setPen(QPen(ToQColor(style.frame), 1));
    if (r.width() > 0 && h > 0)
        dc.drawRect(r.adjusted(0, 0, -1, -1));
    if (style.clickedFrame && r.width() > 4 && h > 4) {
        dc.setPen(QPen(ToQColor(kClickedFrameColour), 1));
        dc.drawRect(r.adjusted(2, 2, -3, -3));
        return r.adjusted(3, 3, -3, -3);
    }
    return r.adjusted(1, 1, -1, -1);
}

StripText ChannelPainter::NameOf(QPainter& dc, const CChannels& ch, const QRect& r, const ContentStyle& style) {
    const QPoint at(r.x() + style.nameRight, r.y() + style.nameDown);
    StripText name = StripTextAt(dc.device(), FromCp1252(ch.name), at, -1, kBlack, style.nameFont);
    if (name.text.isEmpty())
        name.box = QRect();
    return name;
}

void ChannelPainter::DrawTrace(QPainter& dc, const CChannels& ch, const Target& s, const StripGeometry& g,
                               const ContentStyle& style) const {
    if (s.trace >= 0) {
        const StripClip clip(dc, g.r);
        DrawWaveformValues(dc, m_fetcher->Result(s.trace), g.traceScale, g.traceFraction, g.r, style.trace, 1,
                           ch.reference, ch.drawReference != 0, style.reference);
    } else if (ch.drawReference != 0 && g.r.width() > 0) {
        const StripClip clip(dc, g.r);
        TraceValues none;
        DrawWaveformValues(dc, none, g.traceScale, g.traceFraction, g.r, style.trace, 1, ch.reference, true,
                           style.reference);
    }
}

void ChannelPainter::DrawScaleTexts(MarginWriter& margin, const CChannels& ch, const StripGeometry& g) {
    const ScaleLabels labels = ScaleLabelsOf(ch);
    if (labels.top.empty())
        return;
    margin.Number(5, g.r.y(), g.traceRect, labels.top, kBlack);
    const int half = Trunc(g.h * g.split * 0.5);
    if (ch.scaleMode == 0)
        margin.NumberAbove(5, g.r.y() + 2 * half, g.traceRect, labels.bottom, kBlack);
    else if (ch.scaleMode == 3)
        margin.NumberAbove(15, g.r.y() + 2 * half, g.traceRect, labels.bottom, kBlack);
    else if (ch.scaleMode == 1)
        margin.NumberAbove(5, g.bottom - Trunc(g.h * g.traceFraction), g.traceRect, labels.bottom, kBlack);
}

MarkMapping ChannelPainter::DrawEggMarks(QPainter& dc, const CChannels& ch, const StripGeometry& g,
                                         const ContentStyle& style, MarkBoxes& marks,
                                         std::optional<std::span<const ArrayCycle>>& cycles) {
    const StripClip clip(dc, g.r);
    const MarkMapping traceMap{ch.shownStart, ch.shownEnd, g.r, g.traceScale, Trunc(g.h * g.traceFraction),
                               g.traceRect};
    // Peaks and valleys come in time order from the analysis: only those
    // in view are walked. The other point series are drawn whole.
    const auto all = [](const RecordList<ArrayData>& points) {
        return std::span<const ArrayData>(points.begin(), points.end());
    };
    if (ch.eggPoints2Valid != 0 && ch.drawEggPoints2 != 0)
        DrawSeriesMarks(dc, all(ch.eggPoints2), traceMap, style.series[0], style.nameFont, marks);
    if (ch.peaksValid != 0 && ch.drawPeaks != 0)
        DrawSeriesMarks(dc, PointsInView(ch.peaks, traceMap), traceMap, style.series[1], style.nameFont, marks);
    if (ch.valleysValid != 0 && ch.drawValleys != 0)
        DrawSeriesMarks(dc, PointsInView(ch.valleys, traceMap), traceMap, style.series[2], style.nameFont, marks);
    if (ch.eggPoints3Valid != 0 && ch.drawEggPoints3 != 0)
        DrawSeriesMarks(dc, all(ch.eggPoints3), traceMap, style.series[3], style.nameFont, marks);
    if (ch.eggPoints4Valid != 0 && ch.drawEggPoints4 != 0)
        DrawSeriesMarks(dc, all(ch.eggPoints4), traceMap, style.series[4], style.nameFont, marks);
    if (ch.cyclesValid != 0 && ch.drawThresholdMarks != 0) {
        cycles = CyclesInView(ch.cycles, traceMap);
        DrawSeriesBars(dc, *cycles, traceMap, style.cycleMarks, style.nameFont, marks);
        DrawCurveWithScale(dc, *cycles, traceMap, style.cycleMarks, style.nameFont, marks);
    }
    return traceMap;
}

void ChannelPainter::DrawIntensity(QPainter& dc, const CChannels& ch, const Target& s, const StripGeometry& g,
                                   const ContentStyle& style) const {
    if (s.intensity < 0)
        return;
    const double range = ch.relativeIntensity != 0 ? ch.intensityMax - ch.intensityMin : ch.intensityMax;
    const double scale = range != 0.0 && std::isfinite(range) ? g.h / range : 0.0;
    const StripClip clip(dc, g.r);
    DrawWaveformValues(dc, m_fetcher->Result(s.intensity), scale, 0.0, g.r, style.intensity, 1, 0.0, false, kBlack);
}

MarkMapping ChannelPainter::DrawPane(QPainter& dc, MarginWriter& margin, const CChannels& ch, const StripGeometry& g,
                                     const PaneCurve& pane, const ContentStyle& style) const {
    const QRect paneRect = ToQRect(pane.part);
    const double scale = PaneScale(pane.maximum, pane.minimum, g.h, g.split);
    const int paneHalf = Trunc(g.h * g.split * 0.5);
    const int offset = (g.bottom - pane.part.bottom) + paneHalf;
    // Half a pixel over, so that the drawing's truncation lands on offset.
    const double fraction = g.h > 0 ? (offset + 0.5) / g.h : 0.0;
    if (!pane.curve.IsNull()) {
        // From the minimum and maximum of every pixel column, as a trace.
        const StripClip clip(dc, g.r);
        const TraceValues none;
        DrawWaveformValues(dc, pane.fetched >= 0 ? m_fetcher->Result(pane.fetched) : none, scale, fraction, g.r,
                           pane.colour, 2, ch.reference, ch.drawReference != 0, style.reference);
    }
    const int base = g.bottom - offset;
    const std::string maxText = FormatInt(TruncToInteger(pane.maximum));
    const FittedText max = margin.Fit(5, maxText, TextKind::Number);
    if (style.scaleTexts)
        margin.Place(margin.Fit(5, pane.title, TextKind::Title), 5, base - paneHalf + max.height, paneRect,
                     pane.title, pane.colour);
    margin.Place(max, 5, base - paneHalf, paneRect, maxText, pane.colour);
    margin.NumberAbove(5, base + paneHalf, paneRect, FormatInt(TruncToInteger(pane.minimum)), pane.colour);
    const FittedText zero = margin.Fit(5, "0", TextKind::Number);
    margin.Place(zero, 5, base - zero.height / 2, paneRect, "0", pane.colour);
    return MarkMapping{ch.shownStart, ch.shownEnd, g.r, scale, offset, paneRect};
}

void ChannelPainter::DrawTarget(QPainter& dc, CChannels& ch, const Target& s, const ContentStyle& style) {
    const StripGeometry g(ch, s.r, s.scale);
    const QRect inside = DrawFrame(dc, g.r, style);
    const StripText name = NameOf(dc, ch, g.r, style);
    MarginWriter margin(dc, g.r, style.marginFont, m_marginTexts[s.index]);
    DrawTrace(dc, ch, s, g, style);
    // Scale labels in the left margin, beside the trace.
    if (style.scaleTexts)
        DrawScaleTexts(margin, ch, g);
    // EGG marks on the trace; the cycle values are chosen once every mark
    // of the strip is drawn, and written after every curve, so that none
    // runs through them and none hides a mark.
    MarkBoxes marks;
    std::optional<std::span<const ArrayCycle>> cycles;
    const MarkMapping traceMap = DrawEggMarks(dc, ch, g, style, marks, cycles);
    const auto cyclesInView = [&] {
        if (!cycles)
            cycles = CyclesInView(ch.cycles, traceMap);
        return *cycles;
    };
    std::optional<MarkMapping> velocityMap;
    // Intensity over the whole strip, from 0 at its bottom.
    DrawIntensity(dc, ch, s, g, style);
    // Velocity and acceleration panes below the trace, each in its own part
    // of the strip with its baseline in the middle.
    if (ShowsVelocity(ch)) {
        const MarkMapping map = DrawPane(
            dc, margin, ch, g,
            PaneCurve{ch.velocity, s.velocity, ch.velocityMax, ch.velocityMin, g.parts.velocity, style.velocity,
                      "Velocity"},
            style);
        if (ch.cyclesValid != 0 && !ch.velocity.IsNull()) {
            const StripClip clip(dc, g.r);
            DrawDerivativeCurve(dc, cyclesInView(), map, style.velocity, style.nameFont, marks);
            velocityMap = map;
        }
    }
    if (ShowsAcceleration(ch))
        DrawPane(dc, margin, ch, g,
                 PaneCurve{ch.acceleration, s.acceleration, ch.accelerationMax, ch.accelerationMin,
                           g.parts.acceleration, style.acceleration, "Acceleration"},
                 style);
    CycleTexts& cycleTexts = m_cycleTexts[s.index];
    cycleTexts = CycleTexts{g.r, name, {}};
    if (ch.cyclesValid != 0 && ch.drawThresholdMarks != 0)
        cycleTexts.values =
            ChooseQuotients(dc.device(), cyclesInView(), traceMap, style.nameFont, g.r, name.box, marks);
    if (velocityMap) {
        const std::vector<StripText> velocityTexts =
            ChooseVelocityValues(dc.device(), cyclesInView(), *velocityMap, style.velocity, style.nameFont, g.r,
                                 name.box, marks);
        cycleTexts.values.insert(cycleTexts.values.end(), velocityTexts.begin(), velocityTexts.end());
    }
    // The name and the cycle values last, each over its own background
    // inside the frame, so that they read clearly over whatever the strip
    // shows there.
    const StripClip clip(dc, g.r);
    WriteStripTexts(dc, std::span<const StripText>(&name, name.text.isEmpty() ? 0 : 1), style.background, inside);
    WriteStripTexts(dc, cycleTexts.values, style.background, inside);
}

std::span<const MarginText> ChannelPainter::MarginTextsOf(int slot) const {
    const auto it = m_marginTexts.find(slot);
    if (it == m_marginTexts.end())
        return {};
    return it->second;
}

ChannelPainter::CycleTexts ChannelPainter::CycleTextsOf(int slot) const {
    const auto it = m_cycleTexts.find(slot);
    if (it == m_cycleTexts.end())
        return {};
    return it->second;
}

void ChannelPainter::PaintChannels(QPainter& dc, COrielDoc& doc, const PaintContext& ctx) {
    m_marginTexts.clear();
    m_cycleTexts.clear();
    const int count = std::clamp(doc.GetChannelCount(), 0, kDocumentSlots);
    if (count == 0)
        return;
    std::span<CChannels> channels(doc.Channels().data(), static_cast<std::size_t>(count));
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setRenderHint(QPainter::TextAntialiasing, true);
    dc.setBackgroundMode(Qt::TransparentMode);
    dc.setFont(ctx.appFont);

    // The time grid across the stack, from the reference channel's strip
    // down, over the columns of the shown strips: a hidden reference
    // channel has no strip, and the first shown strip stands in for it.
    const auto shown = [&](int i) { return count == 1 || channels[static_cast<std::size_t>(i)].show != 0; };
    int gridChannel = std::max(ZoomScroll::ReferenceChannel(channels), 0);
    if (!shown(gridChannel)) {
        gridChannel = -1;
        for (int i = 0; i < count && gridChannel < 0; ++i)
            if (shown(i))
                gridChannel = i;
    }
    const platform::Rect rs = gridChannel >= 0 ? channels[static_cast<std::size_t>(gridChannel)].strip : platform::Rect{};
    const QRect grid(rs.left, rs.top + ctx.verticalOffset, std::max(rs.Width(), 0),
                     std::max(ctx.stackHeight - rs.top, 0));
    if (gridChannel >= 0 && grid.width() > 0 && grid.height() > 0 && ctx.visibleEndTime > ctx.visibleStartTime)
        DrawTimeAxis(dc, grid, 0, true, ctx.visibleStartTime, ctx.visibleEndTime, doc.settings.display.timeGridStepMs, false,
                     ctx.appFont, kGridColour);

    // Which channels are drawn, and the reads their traces need, together.
    std::vector<Target> targets;
    for (int i = 0; i < count; ++i) {
        CChannels& ch = channels[static_cast<std::size_t>(i)];
        if (count > 1 && ch.show == 0)
            continue;
        Target s;
        s.index = i;
        s.r = ToQRect(ch.strip).translated(0, ctx.verticalOffset);
        targets.push_back(s);
    }
    FetchTargets(channels, targets);

    ContentStyle style;
    style.background = ctx.background;
    style.nameFont = ctx.appFont;
    style.marginFont = ctx.appFont;
    for (const Target& s : targets) {
        CChannels& ch = channels[static_cast<std::size_t>(s.index)];
        style.clickedFrame = s.index == ctx.clickedChannel;
        DrawTarget(dc, ch, s, style);
        DrawChannelLabels(dc, ch, ctx, 1.0);
    }
    // The requests hold the channels' summaries and files: let go of them
    // until the next repaint (the fetcher keeps only its buffers).
    m_fetcher->Clear();
    dc.restore();
}

void ChannelPainter::PaintPicture(QPainter& dc, COrielDoc& doc, std::span<const PictureChannelBox> boxes,
                                  const PictureStyle& picture) {
    const int count = std::clamp(doc.GetChannelCount(), 0, kDocumentSlots);
    std::span<CChannels> channels(doc.Channels().data(), static_cast<std::size_t>(count));
    std::vector<Target> targets;
    for (const PictureChannelBox& box : boxes) {
        if (box.slot < 0 || box.slot >= count)
            continue;
        Target s;
        s.index = box.slot;
        s.r = box.rect;
        targets.push_back(s);
    }
    m_marginTexts.clear();
    m_cycleTexts.clear();
    if (targets.empty())
        return;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setRenderHint(QPainter::TextAntialiasing, true);
    dc.setBackgroundMode(Qt::TransparentMode);
    FetchTargets(channels, targets);

    ContentStyle style;
    style.frame = kBlack;
    style.background = 0xFFFFFF;  // the picture's
    style.nameFont = picture.nameFont;
    style.nameRight = picture.nameInset;
    style.nameDown = picture.nameInset;
    style.marginFont = picture.nameFont;
    style.scaleTexts = false;
    if (picture.colour) {
        style.reference = platform::Rgb(200, 200, 200);
        style.intensity = picture.paper ? kBlue : kRed;
        style.series = {kGridColour, kGreen, kBlue, kBlue, kBlue};
        style.velocity = kRed;
        style.acceleration = kBlue;
    } else {
        style.reference = style.intensity = style.velocity = style.acceleration = style.cycleMarks = kBlack;
        style.series.fill(kBlack);
    }
    for (const Target& s : targets) {
        CChannels& ch = channels[static_cast<std::size_t>(s.index)];
        const bool intensityShown = s.intensity >= 0;
        // The first series is drawn in the colour of the item before it.
        if (picture.colour)
            style.series[0] = intensityShown ? style.intensity : platform::Rgb(200, 200, 200);
        DrawTarget(dc, ch, s, style);
        DrawPictureLabels(dc, ch, s.r, picture);
    }
    m_fetcher->Clear();
    dc.restore();
}

void ChannelPainter::DrawPictureLabels(QPainter& dc, const CChannels& ch, const QRect& box,
                                       const PictureStyle& style) {
    const double start = style.visibleStartTime;
    const double end = style.visibleEndTime;
    if (!(end > start))
        return;
    dc.save();
    dc.setBackgroundMode(Qt::TransparentMode);
    for (int i = 0; i < ch.labels.GetSize(); ++i) {
        const LABEL& label = ch.labels.GetAt(i);
        if (!(label.time > start && label.time < end))
            continue;
        const int x = box.x() + Trunc((label.time - start) * box.width() / (end - start));
        const int y = box.y() + Trunc(label.relativeHeight * box.height());
        platform::LogFontA font = label.font;
        font.height = Trunc(font.height * style.labelFontScale);
        const QFont qfont = ToQFont(font);
        const QString text = FromCp1252(label.Text());
        const int w = QFontMetrics(qfont, dc.device()).horizontalAdvance(text);
        int left = x;
        if (label.anchoring == LABEL::kAnchorCentre)
            left = x - w / 2;
        else if (label.anchoring == LABEL::kAnchorRight)
            left = x - w;
        if (label.markerLine != 0) {
            dc.setPen(QPen(Qt::black, 1));
            dc.drawLine(x, box.y(), x, box.y() + box.height() - 1);
        }
        dc.setFont(qfont);
        dc.setPen(style.colour ? ToQColor(label.colour) : QColor(Qt::black));
        TextAt(dc, left, y, text);
    }
    dc.restore();
}

void ChannelPainter::DrawChannelLabels(QPainter& dc, CChannels& ch, const PaintContext& ctx, double fontScale) {
    const QtTextMeasurer measurer;
    dc.save();
    dc.setBackgroundMode(Qt::TransparentMode);
    for (int i = 0; i < ch.labels.GetSize(); ++i) {
        LABEL label;
        if (ch.PlaceLabel(i, label, ctx.visibleStartTime, ctx.visibleEndTime, measurer) == 0)
            continue;
        int x = label.rect.left;
        if (label.anchoring == LABEL::kAnchorCentre)
            x = (label.rect.left + label.rect.right) / 2;
        else if (label.anchoring == LABEL::kAnchorRight)
            x = label.rect.right;
        if (label.markerLine != 0) {
            dc.setPen(QPen(Qt::black, 1));
            dc.drawLine(x, ch.strip.top + ctx.verticalOffset, x, ch.strip.bottom - 1 + ctx.verticalOffset);
        }
        platform::LogFontA font = label.font;
        font.height = Trunc(font.height * fontScale);
        dc.setFont(ToQFont(font));
        dc.setPen(ToQColor(label.colour));
        TextAt(dc, label.rect.left, label.rect.top + ctx.verticalOffset, FromCp1252(label.Text()));
    }
    dc.restore();
}

}  // namespace vocomet
