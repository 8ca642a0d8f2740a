#include "ui/widgets/DrawingRoutines.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "app/WaveformColumns.h"
#include "ui/widgets/QtText.h"
#include "platform/File.h"
#include "platform/Pixels.h"
#include "ui/widgets/PixelRects.h"
#include "ui/widgets/WideStrokes.h"

namespace vocomet {

namespace {

using platform::Trunc;

// Saves the painter's state and draws unsmoothed, as pixel tests expect.
class PainterState {
public:
    explicit PainterState(QPainter& dc) : m_dc(dc) {
        m_dc.save();
        m_dc.setRenderHint(QPainter::Antialiasing, false);
        m_dc.setBrush(Qt::NoBrush);
        m_dc.setBackgroundMode(Qt::TransparentMode);
    }
    ~PainterState() { m_dc.restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter& m_dc;
};

// Walks the lines i = 1, 2, ... count of a grid whose line i stands
// offsetOf(i) pixels from the grid's start (a later line never nearer) and
// visits (i, offset) for the lines before `end`: each line where they stand
// a pixel or more apart; where they stand closer, the first line of each
// pixel, found by firstFrom(p), the least whole i whose line lies p pixels
// out or beyond. Every step moves on by a pixel, so a walk costs at most
// what the extent costs, whatever the count and however large an index
// grows (past 2^53 adding 1 no longer moves a double on).
template <typename OffsetOf, typename FirstFrom, typename Visit>
void WalkGridLines(double count, int end, const OffsetOf& offsetOf, const FirstFrom& firstFrom, const Visit& visit) {
    double i = 1.0;
    for (int p = 0; p < end;) {
        if (offsetOf(i) < p) {
            // Line i shares the pixel drawn last: on to the next pixel's first.
            i = std::max(i, firstFrom(p));
            if (offsetOf(i) < p)
                i += 1.0;  // rounding left it a pixel short
        }
        if (!(i <= count))
            return;
        const int offset = offsetOf(i);
        if (offset >= end)
            return;
        if (offset >= p)
            visit(i, offset);
        p = std::max(p, offset) + 1;
        i += 1.0;
    }
}

// Square caps: a 1-pixel polyline then paints both of its end points, as a
// trace needs for its first and last column.
QPen SolidPen(platform::ColorRef colour, int width, Qt::PenCapStyle cap = Qt::SquareCap) {
    return QPen(ToQColor(colour), std::max(1, width), Qt::SolidLine, cap, Qt::MiterJoin);
}

QPen DashedPen(platform::ColorRef colour, int width = 1) {
    QPen pen(ToQColor(colour), std::max(1, width), Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

// An "Arial" font of weight 400 whose cell is as high as a line of text in
// `reference` (the measured height of "X" or "0" is the font's cell height);
// a sans font stands in when Arial is not installed.
QFont ArialAsHighAs(const QFont& reference) {
    platform::LogFontA lf;
    lf.height = std::max(1, QFontMetrics(reference).height());
    lf.weight = 400;
    lf.faceName = "Arial";
    return ToQFont(lf);
}

// Writes text with its top-left corner at (x, top).
void TextAt(QPainter& dc, int x, int top, const QString& text) {
    dc.drawText(x, top + dc.fontMetrics().ascent(), text);
}

// --- traces -------------------------------------------------------------

// Where a trace's samples come from.
struct TraceSource {
    // Samples first .. first + count - 1 as doubles (fewer at the end).
    std::function<void(std::int64_t first, std::size_t count, std::vector<double>& out)> read;
    std::function<void(const WaveformColumns& columns, std::vector<ColumnExtent>& out)> extents;
};

template <typename T>
TraceSource MemorySource(std::span<const T> samples) {
    return {[samples](std::int64_t first, std::size_t count, std::vector<double>& out) {
                const auto n = static_cast<std::int64_t>(samples.size());
                const std::int64_t end = std::min<std::int64_t>(n, first + static_cast<std::int64_t>(count));
                const std::int64_t lo = std::clamp<std::int64_t>(first, 0, n);
                out.assign(samples.begin() + lo, samples.begin() + std::max(lo, end));
            },
            [samples](const WaveformColumns& c, std::vector<ColumnExtent>& out) {
                ScanColumnExtents(samples, c, out);
            }};
}

TraceSource FileSource(const platform::File& file, int channelsPerFrame, int channel) {
    return {[&file, channelsPerFrame, channel](std::int64_t first, std::size_t count, std::vector<double>& out) {
                std::vector<float> values;
                ReadChannelSamples(file, channelsPerFrame, channel, first, count, values);
                out.assign(values.begin(), values.end());
            },
            [&file, channelsPerFrame, channel](const WaveformColumns& c, std::vector<ColumnExtent>& out) {
                ScanColumnExtents(file, channelsPerFrame, channel, c, out);
            }};
}

// Repeated points are left out: the raster engine would drop the last pixel
// of a polyline that ends on a repeated point.
void AddPoint(QPolygon& path, QPoint point) {
    if (path.isEmpty() || path.back() != point)
        path << point;
}

// Draws what a trace's samples came to: a polyline through every sample of
// a short window, two points per column (its maximum, then its minimum)
// otherwise.
void DrawValues(QPainter& dc, const TraceValues& t, double scale, double fraction, const QRect& rect,
                const QPen& tracePen, bool drawReference, double referenceValue,
                platform::ColorRef referenceColour) {
    const int w = rect.width();
    const int left = rect.x();
    const int b = BottomOf(rect);
    const int m = Trunc(rect.height() * fraction);
    auto yOf = [&](double v) { return b - Trunc(v * scale) - m; };

    PainterState state(dc);
    if (drawReference) {
        dc.setPen(DashedPen(referenceColour));
        const int y = yOf(referenceValue);
        dc.drawLine(left, y, RightOf(rect), y);
    }
    if (t.columns.IsEmpty() || t.columns.Width() != w)
        return;
    dc.setPen(tracePen);
    const double start = t.windowStart;
    const double n = t.windowEnd - t.windowStart;
    QPolygon path;
    if (t.perSample) {
        path.reserve(static_cast<int>(t.values.size()));
        for (std::size_t j = 0; j < t.values.size(); ++j) {
            const double i = static_cast<double>(t.firstSample + static_cast<std::int64_t>(j));
            AddPoint(path, QPoint(left + Trunc((i - start) * w / n), yOf(t.values[j])));
        }
    } else {
        path.reserve(2 * w);
        for (int p = 0; p < w && p < static_cast<int>(t.extents.size()); ++p) {
            const ColumnExtent& e = t.extents[static_cast<std::size_t>(p)];
            if (e.empty)
                continue;
            const int y1 = yOf(e.max);
            const int y2 = yOf(e.min);
            // With a negative scale the maximum lies lower; the stroke is the same.
            AddPoint(path, QPoint(left + p, std::min(y1, y2)));
            AddPoint(path, QPoint(left + p, std::max(y1, y2)));
        }
    }
    if (path.size() > 1)
        DrawWidePolyline(dc, path);
    if (!path.isEmpty())
        dc.drawPoint(path.back());
}

void DrawTrace(QPainter& dc, const TraceSource& source, double start, double end, double scale, double fraction,
               const QRect& rect, const QPen& tracePen, bool drawReference, double referenceValue,
               platform::ColorRef referenceColour) {
    TraceValues t;
    t.windowStart = start;
    t.windowEnd = end;
    t.columns = WaveformColumns(start, end, rect.width());
    if (!t.columns.IsEmpty()) {
        t.perSample = t.columns.SamplesPerPixel() < 4.0;
        if (t.perSample) {
            t.firstSample = t.columns.Boundary(0);
            source.read(t.firstSample, static_cast<std::size_t>(t.columns.Boundary(rect.width()) - t.firstSample),
                        t.values);
        } else {
            source.extents(t.columns, t.extents);
        }
    }
    DrawValues(dc, t, scale, fraction, rect, tracePen, drawReference, referenceValue, referenceColour);
}

// The first step of 1, 2, 5, 10, 25, 50, 75, 100, 250, 500, 750, 1000, ...
// (1, 2.5, 5 and 7.5 times each power of ten from 100 on) that divides the
// range into at most 30 parts, so that the 30 ticks reach across any range.
double AutomaticTimeStep(double range) {
    for (double s : {1.0, 2.0, 5.0, 10.0, 25.0, 50.0, 75.0})
        if (std::floor(range / s) <= 30.0)
            return s;
    for (double decade = 100.0;; decade *= 10.0)
        for (double k : {1.0, 2.5, 5.0, 7.5}) {
            const double s = k * decade;
            // Only a range near the largest double runs the steps out.
            if (!std::isfinite(s))
                return range;
            if (std::floor(range / s) <= 30.0)
                return s;
        }
}

// The label an axis writes at its tick n, n counted from the axis's zero;
// false when the label would not stand whole where labels may go.
using LabelAt = std::function<bool(long long n, AxisLabel& label)>;

// Space between two label boxes along the axis (negative: they overlap).
int SpaceBetween(const QRect& a, const QRect& b, Qt::Orientation along) {
    if (along == Qt::Horizontal)
        return std::max(b.x() - RightOf(a), a.x() - RightOf(b));
    return std::max(b.y() - BottomOf(a), a.y() - BottomOf(b));
}

double CentreDistance(const QRect& a, const QRect& b, Qt::Orientation along) {
    return along == Qt::Horizontal ? std::abs((a.x() + RightOf(a)) - (b.x() + RightOf(b))) / 2.0
                                   : std::abs((a.y() + BottomOf(a)) - (b.y() + BottomOf(b))) / 2.0;
}

}  // namespace

// The labels of ticks first .. last (pitch pixels apart) that an axis
// writes: those of every k-th tick (n a multiple of k), one k for the whole
// axis, the least (to within a sixty-fourth) that keeps each label at
// least `gap` pixels from the one before it. The labels that show thus stand at one even step; a label left
// out at either end (labelAt false) leaves the others where they are.
std::vector<AxisLabel> EveryKthAxisLabel(long long first, long long last, double pitch, Qt::Orientation along,
                                         int gap, const LabelAt& labelAt) {
    std::vector<AxisLabel> labels;
    if (last < first || !(pitch > 0.0) || !std::isfinite(pitch))
        return labels;
    // Labels closer than the gap cannot both stand: a lower bound on k.
    long long k = std::max(1LL, static_cast<long long>(std::min(gap / pitch, 1.0e15)));
    const long long ticks = last - first + 1;
    while (k <= ticks) {
        labels.clear();
        double worst = 1.0;  // anchor distance needed over anchor distance had
        const long long from = first >= 0 ? (first + k - 1) / k * k : -((-first) / k * k);
        for (long long n = from; n <= last; n += k) {
            AxisLabel label;
            if (!labelAt(n, label))
                continue;
            if (!labels.empty()) {
                const int space = SpaceBetween(labels.back().ink, label.ink, along);
                if (space < gap) {
                    const double had = std::max(CentreDistance(labels.back().ink, label.ink, along), 0.5);
                    worst = std::max(worst, (had + gap - space) / had);
                }
            }
            labels.push_back(label);
        }
        if (worst <= 1.0)
            return labels;
        // Spacing grows in proportion to k: go on from about the k that
        // gives the pair that lacked most its room (and by a sixty-fourth at
        // least, so that ticks far closer than a pixel cost few rounds).
        k = std::max({k + 1, k + k / 64, static_cast<long long>(std::floor(k * worst))});
    }
    // Not even two labels find room: the one nearest the first tick alone.
    labels.clear();
    for (long long n = first; n <= last && labels.empty(); ++n) {
        AxisLabel label;
        if (labelAt(n, label))
            labels.push_back(label);
        if (n - first > 64)
            break;
    }
    return labels;
}


void DrawWaveformBuffer(QPainter& dc, const platform::File* dataFile, int channelsPerFrame, int channel,
                        const platform::FloatBlock* samples, double windowStart, double windowEnd,
                        double amplitudeScale, double baselineFraction, const QRect& rect,
                        platform::ColorRef traceColour, double referenceValue, bool drawReference,
                        platform::ColorRef referenceColour) {
    TraceSource source;
    if (samples && !samples->IsNull())
        source = MemorySource(std::span<const float>(samples->data(), samples->size()));
    else if (dataFile && dataFile->IsOpen())
        source = FileSource(*dataFile, channelsPerFrame, channel);
    else
        source = MemorySource(std::span<const float>());
    DrawTrace(dc, source, windowStart, windowEnd, amplitudeScale, baselineFraction, rect, SolidPen(traceColour, 1),
              drawReference, referenceValue, referenceColour);
}

void DrawChannelWaveform(QPainter& dc, const ChannelWaveform& c) {
    if (c.samples && !c.samples->IsNull()) {
        DrawWaveformBuffer(dc, nullptr, c.channelsPerFrame, c.channel, c.samples, c.windowStart, c.windowEnd,
                           c.amplitudeScale, c.baselineFraction, c.rect, c.traceColour, c.referenceValue,
                           c.drawReference, c.referenceColour);
        return;
    }
    // Open for this call only; the file object closes it on every way out.
    const platform::File file(c.filePath, platform::File::Mode::Read);
    DrawWaveformBuffer(dc, &file, c.channelsPerFrame, c.channel, nullptr, c.windowStart, c.windowEnd,
                       c.amplitudeScale, c.baselineFraction, c.rect, c.traceColour, c.referenceValue,
                       c.drawReference, c.referenceColour);
}

void DrawWaveformValues(QPainter& dc, const TraceValues& values, double amplitudeScale, double baselineFraction,
                        const QRect& rect, platform::ColorRef traceColour, int penWidth, double referenceValue,
                        bool drawReference, platform::ColorRef referenceColour) {
    DrawValues(dc, values, amplitudeScale, baselineFraction, rect, SolidPen(traceColour, penWidth), drawReference,
               referenceValue, referenceColour);
}

std::vector<AxisLabel> ValueAxisLabels(const QRect& rect, double lowest, double highest, double step,
                                       int orientation, const QString& unit, const QFontMetrics& fm,
                                       const QRect& bounds) {
    const double span = highest - lowest;
    if (!(std::isfinite(span) && span > 0.0 && std::isfinite(step) && step > 0.0) ||
        (orientation != kValueAxisLeft && orientation != kValueAxisBottom))
        return {};
    const int left = rect.x(), bottom = BottomOf(rect);
    // More lines than pixels would only overdraw each other.
    const int extent = orientation == kValueAxisLeft ? rect.height() : rect.width();
    const int steps = static_cast<int>(std::min(std::floor(span / step), static_cast<double>(extent) + 1.0));
    const int gap = std::max(1, fm.horizontalAdvance(QLatin1Char(' ')));
    // The unit text stands where the lowest value of the bottom axis would be.
    const int unitEnd = left + fm.horizontalAdvance(unit);
    // Ticks counted from the value 0 when the lowest value is on the grid,
    // so that the labels kept are round multiples of the step.
    const double lowestSteps = lowest / step;
    const long long zero =
        std::fabs(lowestSteps) < 1.0e15 && lowestSteps == std::floor(lowestSteps) ? static_cast<long long>(lowestSteps)
                                                                                   : 0;
    const auto labelAt = [&](long long n, AxisLabel& label) {
        const double i = static_cast<double>(n - zero);
        const QString text = QString::number(Trunc(lowest + i * step));
        const int w = fm.horizontalAdvance(text);
        QRect ink;
        if (orientation == kValueAxisLeft) {
            const int y = bottom - Trunc(i * step * rect.height() / span);
            ink = QRect(left - 5 - w, y - fm.height() / 2, w, fm.height());
        } else {
            const int x = left + Trunc(i * step * rect.width() / span);
            ink = QRect(x - w / 2, bottom, w, fm.height());
            if (ink.x() - unitEnd < gap)
                return false;
        }
        if (!bounds.isEmpty() && !bounds.contains(ink))
            return false;
        label = {text, ink.topLeft(), ink};
        return true;
    };
    const int firstTick = orientation == kValueAxisLeft ? 0 : 1;
    // Upwards the labels need only not overlap; across, a blank between them.
    return EveryKthAxisLabel(zero + firstTick, zero + steps, step * extent / span,
                         orientation == kValueAxisLeft ? Qt::Vertical : Qt::Horizontal,
                         orientation == kValueAxisLeft ? 0 : gap, labelAt);
}

void DrawValueAxis(QPainter& dc, const QRect& rect, double lowest, double highest, double step, int orientation,
                   const QString& unit, bool useArial, const QFont& appFont) {
    PainterState state(dc);
    dc.setFont(useArial ? ArialAsHighAs(appFont) : appFont);
    const QFontMetrics fm = dc.fontMetrics();
    const int left = rect.x(), top = rect.y(), right = RightOf(rect), bottom = BottomOf(rect);
    const double span = highest - lowest;
    const QPen textPen(Qt::black);

    if (std::isfinite(span) && span > 0.0 && std::isfinite(step) && step > 0.0 &&
        (orientation == kValueAxisLeft || orientation == kValueAxisBottom)) {
        const int extent = orientation == kValueAxisLeft ? rect.height() : rect.width();
        const int steps = static_cast<int>(std::min(std::floor(span / step), static_cast<double>(extent) + 1.0));
        dc.setPen(DashedPen(platform::Rgb(200, 200, 200)));
        for (int i = orientation == kValueAxisLeft ? 0 : 1; i <= steps; ++i) {
            if (orientation == kValueAxisLeft) {
                const int y = bottom - Trunc(i * step * rect.height() / span);
                dc.drawLine(left, y, right, y);
            } else {
                const int x = left + Trunc(i * step * rect.width() / span);
                dc.drawLine(x, top, x, bottom);
            }
        }
    }
    dc.setPen(textPen);
    for (const AxisLabel& label : ValueAxisLabels(rect, lowest, highest, step, orientation, unit, fm, dc.viewport()))
        TextAt(dc, label.at.x(), label.at.y(), label.text);
    if (orientation == kValueAxisBottom)
        TextAt(dc, left, bottom, unit);  // where the lowest value would be labelled
    else
        TextAt(dc, left - 5 - fm.horizontalAdvance(unit), bottom + fm.height() / 2 + 2, unit);
}

int MinimumGridGap(const QPainter& dc) {
    const QPaintDevice* device = dc.device();
    const int dpi = device ? device->logicalDpiX() : 96;
    return std::max(4, 4 * dpi / 96);
}

int ThinnedTimeStep(int stepMs, double spanMs, int widthPx, int minGapPx) {
    if (stepMs <= 0 || !(spanMs > 0.0) || !std::isfinite(spanMs) || widthPx <= 0)
        return stepMs;
    const double perMs = widthPx / spanMs;
    for (long long decade = 1; decade <= 1000000000LL; decade *= 10)
        for (long long k : {1LL, 2LL, 5LL}) {
            const long long step = stepMs * k * decade;
            if (step > 2147483647LL)
                return 2147483647;
            if (step * perMs >= minGapPx)
                return static_cast<int>(step);
        }
    return stepMs;
}

namespace {

// The ticks of a time axis: tick i (1 .. count) at time first + i x step.
struct TimeTicks {
    double step = 0.0;
    double count = 0.0;
    double first = 0.0;
    double startMs = 0.0;
    double perMs = 0.0;  // pixels per ms
    int left = 0;

    int XOf(double i) const { return left + Trunc((i * step + first - startMs) * perMs); }

    // Visits (i, x) for the ticks left of `limit`, where ticks lie closer
    // than a pixel the first of each pixel column: a huge range with a small
    // step costs what the width costs.
    template <typename Visit>
    void ForEach(int limit, Visit&& visit) const {
        WalkGridLines(
            count, limit - left, [this](double i) { return XOf(i) - left; },
            [this](int p) { return std::ceil((p / perMs + startMs - first) / step); },
            [this, &visit](double i, int offset) { visit(i, left + offset); });
    }
};

// False when the range or the rectangle leaves nothing to draw.
bool TimeTicksOf(const QRect& rect, double startMs, double endMs, int stepMs, TimeTicks& ticks) {
    const double range = endMs - startMs;
    if (!std::isfinite(startMs) || !std::isfinite(range) || range <= 0.0 || rect.width() <= 0)
        return false;
    ticks.step = stepMs;
    if (ticks.step > 0) {
        ticks.count = std::floor(range / ticks.step) + 1.0;
    } else {
        ticks.step = AutomaticTimeStep(range);
        ticks.count = 30.0;
    }
    ticks.first = ticks.step * std::floor(startMs / ticks.step);
    ticks.startMs = startMs;
    ticks.perMs = rect.width() / range;
    ticks.left = rect.x();
    return true;
}

QString TimeUnit() { return QStringLiteral("(ms)"); }

// A time at an end of the axis, to a thousandth of a ms: whole ms as they
// are, a fraction with the decimals it needs.
QString EndTimeText(double ms) {
    const double thousandths = std::round(ms * 1000.0);
    if (thousandths == 0.0)
        return QStringLiteral("0");
    int decimals = 3;
    while (decimals > 0 && std::fmod(thousandths, std::pow(10.0, 4 - decimals)) == 0.0)
        --decimals;
    return QString::number(thousandths / 1000.0, 'f', decimals);
}

// The ticks' labels with the two ends of the axis labelled as well: the
// start's time written from the left edge (unless the unit text stands
// there), the end's up to the right edge. A tick's label that would come
// within `gap` of an end's gives way to it; of two ends that would, the
// start's stays.
std::vector<TimeAxisLabel> WithEndLabels(const std::vector<TimeAxisLabel>& ticks, const QRect& rect,
                                         double startValue, double endValue, int top, int unitEnd, int gap,
                                         const QFontMetrics& fm) {
    const int left = rect.x(), right = RightOf(rect);
    const auto endLabel = [&](double value, bool atLeft) -> std::optional<TimeAxisLabel> {
        const QString text = EndTimeText(value);
        const int width = fm.horizontalAdvance(text);
        const int x = atLeft ? left : right - width;
        if (x < left || x + width > right || x - unitEnd < gap)
            return std::nullopt;
        return TimeAxisLabel{text, QPoint(x, top), QRect(x, top, width, fm.height())};
    };
    const std::optional<TimeAxisLabel> first = endLabel(startValue, true);
    std::optional<TimeAxisLabel> last = endLabel(endValue, false);
    if (first && last && SpaceBetween(first->ink, last->ink, Qt::Horizontal) < gap)
        last.reset();
    const auto clearOf = [gap](const std::optional<TimeAxisLabel>& end, const TimeAxisLabel& t) {
        return !end || SpaceBetween(end->ink, t.ink, Qt::Horizontal) >= gap;
    };
    std::vector<TimeAxisLabel> labels;
    if (first)
        labels.push_back(*first);
    for (const TimeAxisLabel& t : ticks)
        if (clearOf(first, t) && clearOf(last, t))
            labels.push_back(t);
    if (last)
        labels.push_back(*last);
    return labels;
}

}  // namespace

std::vector<TimeAxisLabel> TimeAxisLabels(const QRect& rect, double startMs, double endMs, int stepMs,
                                          bool relativeLabels, const QFontMetrics& fm) {
    TimeTicks ticks;
    if (!TimeTicksOf(rect, startMs, endMs, stepMs, ticks))
        return {};
    const int left = rect.x(), right = RightOf(rect);
    const int top = BottomOf(rect) + fm.height() / 2;
    // Labels keep at least a blank's width between them.
    const int gap = std::max(1, fm.horizontalAdvance(QLatin1Char(' ')));
    int unitEnd = left - gap;
    if (relativeLabels) {
        // The unit text stands first on the row.
        const QString unit = TimeUnit();
        unitEnd = left + fm.height() / static_cast<int>(unit.size()) + fm.horizontalAdvance(unit);
    }
    // Tick i writes the time i x step from the range's start, or the
    // absolute time first + i x step: n counts steps from the time 0.
    const double firstSteps = ticks.first / ticks.step;
    if (!(std::fabs(firstSteps) + ticks.count < 1.0e15))
        return {};
    const long long offset = relativeLabels ? 0 : static_cast<long long>(firstSteps);
    const auto labelAt = [&](long long n, AxisLabel& label) {
        const double i = static_cast<double>(n - offset);
        const int x = ticks.XOf(i);
        // A tick at or right of the right edge cannot have its whole label inside.
        if (x >= right)
            return false;
        const double value = relativeLabels ? i * ticks.step : i * ticks.step + ticks.first;
        const QString text = QString::asprintf("%5.0f", value);
        const int textX = x - fm.horizontalAdvance(text) / 2;
        // The padding blanks may stick out; the characters must fit.
        qsizetype blanks = 0;
        while (blanks < text.size() && text[blanks] == QLatin1Char(' '))
            ++blanks;
        const int inkLeft = textX + fm.horizontalAdvance(text.left(blanks));
        const int inkRight = textX + fm.horizontalAdvance(text);
        if (inkLeft < left || inkRight > right || inkLeft - unitEnd < gap)
            return false;
        label = {text, QPoint(textX, top), QRect(inkLeft, top, inkRight - inkLeft, fm.height())};
        return true;
    };
    const long long count = static_cast<long long>(ticks.count);
    std::vector<TimeAxisLabel> labels =
        EveryKthAxisLabel(offset + 1, offset + count, ticks.step * ticks.perMs, Qt::Horizontal, gap, labelAt);
    // A range whose ticks write no time, or one so short that the automatic
    // spacing is down to whole ms and has fewer than its 30 steps, has its
    // ends labelled too: a recording of a few samples shows where it starts
    // and ends.
    const double range = endMs - startMs;
    if (labels.empty() || (stepMs <= 0 && range < 30.0)) {
        const double base = relativeLabels ? 0.0 : startMs;
        labels = WithEndLabels(labels, rect, base, base + range, top, unitEnd, gap, fm);
    }
    return labels;
}

void DrawTimeAxis(QPainter& dc, const QRect& rect, int tickLength, bool gridLines, double startMs, double endMs,
                  int stepMs, bool relativeLabels, const QFont& appFont, platform::ColorRef gridColour) {
    TimeTicks ticks;
    if (!TimeTicksOf(rect, startMs, endMs, stepMs, ticks))
        return;
    PainterState state(dc);
    const int left = rect.x(), top = rect.y(), right = RightOf(rect), bottom = BottomOf(rect);
    const int baseline = bottom - tickLength;

    // Every tick keeps its line, also where its label is left out.
    dc.setPen(DashedPen(gridColour));
    ticks.ForEach(right, [&](double, int x) {
        if (x <= left)
            return;
        if (gridLines)
            dc.drawLine(x, baseline, x, top);
        else
            dc.drawLine(x, baseline, x, baseline - tickLength / 2);
    });

    dc.setFont(relativeLabels ? ArialAsHighAs(appFont) : appFont);
    const QFontMetrics fm = dc.fontMetrics();
    dc.setPen(QPen(Qt::black));
    for (const TimeAxisLabel& label : TimeAxisLabels(rect, startMs, endMs, stepMs, relativeLabels, fm))
        TextAt(dc, label.at.x(), label.at.y(), label.text);
    if (relativeLabels) {
        const QString unit = TimeUnit();
        TextAt(dc, left + fm.height() / static_cast<int>(unit.size()), bottom + fm.height() / 2, unit);
    }
}

namespace {

// The largest size in smallest .. largest at which fits holds, for a fits
// that holds up to some size and not beyond it; smallest when it holds at
// none.
template <class Fits>
int LargestSizeWithin(int smallest, int largest, Fits fits) {
    int lo = smallest, hi = std::max(smallest, largest);
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

}  // namespace

QFont ArialOfLineHeight(int height, const QPaintDevice* device) {
    QFont font(QStringLiteral("Arial"));
    font.setWeight(QFont::Normal);
    const auto lineAt = [&](int px) {
        font.setPixelSize(px);
        return (device ? QFontMetrics(font, device) : QFontMetrics(font)).height();
    };
    // Lines grow with the size.
    font.setPixelSize(LargestSizeWithin(1, std::max(1, height), [&](int px) { return lineAt(px) <= height; }));
    return font;
}

int LegibleTextPixels(const QPaintDevice* device) {
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    return std::max(1, (6 * dpi + 36) / 72);
}

namespace {

int PixelSizeOf(const QFont& font, const QPaintDevice* device) {
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const int dpi = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 96;
    return std::max(1, static_cast<int>(std::lround(font.pointSizeF() * dpi / 72.0)));
}

int AdvanceOf(const QString& text, const QFont& font, const QPaintDevice* device) {
    const QFontMetricsF fm = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    return static_cast<int>(std::ceil(fm.horizontalAdvance(text)));
}

// `text` at the largest pixel size from `largest` down to `smallest` at
// which it takes at most `room` pixels across.
bool FitSize(const QString& text, const QFont& font, int largest, int smallest, int room,
             const QPaintDevice* device, FittedText& out) {
    QFont f = font;
    const auto widthAt = [&](int px) {
        f.setPixelSize(px);
        return AdvanceOf(text, f, device);
    };
    if (widthAt(smallest) > room)
        return false;
    // Widths grow with the size.
    f.setPixelSize(LargestSizeWithin(smallest, largest, [&](int px) { return widthAt(px) <= room; }));
    out.text = text;
    out.font = f;
    out.width = AdvanceOf(text, f, device);
    out.height = (device ? QFontMetrics(f, device) : QFontMetrics(f)).height();
    out.fits = true;
    return true;
}

}  // namespace

FittedText FitText(const QString& text, const QFont& font, int room, TextKind kind, const QPaintDevice* device) {
    FittedText out;
    out.text = text;
    out.font = font;
    if (room <= 0 || text.isEmpty())
        return out;
    const int size = PixelSizeOf(font, device);
    const int legible = std::min(size, LegibleTextPixels(device));
    if (FitSize(text, font, size, legible, room, device, out))
        return out;
    if (kind == TextKind::Number) {
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        if (point > 0)
            FitSize(text.left(point), font, size, legible, room, device, out);
        return out;
    }
    QFont f = font;
    f.setPixelSize(legible);
    const QFontMetrics fm = device ? QFontMetrics(f, device) : QFontMetrics(f);
    const QString elided = fm.elidedText(text, Qt::ElideRight, room);
    // An ellipsis alone says nothing.
    if (elided.size() > 1 && AdvanceOf(elided, f, device) <= room) {
        out.text = elided;
        out.font = f;
        out.width = AdvanceOf(elided, f, device);
        out.height = fm.height();
        out.fits = true;
    }
    return out;
}

std::vector<AxisLabel> SpectrumPanelLabels(const SpectrumPanel& s, const QFontMetrics& fm) {
    std::vector<AxisLabel> labels;
    const QRect& r = s.rect;
    const int left = r.x(), top = r.y(), right = RightOf(r), bottom = BottomOf(r);
    if (r.width() <= 0 || r.height() <= 0)
        return labels;
    const int factor = std::max(1, s.penWidthFactor);
    const int gap = std::max(1, fm.horizontalAdvance(QLatin1Char(' ')));
    if (s.frequencyGrid && s.frequencyStep > 0 && s.topFrequency > 0) {
        const auto labelAt = [&](long long j, AxisLabel& label) {
            const long long f = j * s.frequencyStep;
            const int x = left + Trunc(static_cast<double>(f) * r.width() / s.topFrequency);
            if (x > right - 10 * factor)
                return false;
            const QString text = QString::number(f);
            const int w = fm.horizontalAdvance(text);
            const QRect ink(x - w / 2, bottom + 2, w, fm.height());
            if (ink.x() < left)
                return false;
            label = {text, ink.topLeft(), ink};
            return true;
        };
        const std::vector<AxisLabel> frequencies =
            EveryKthAxisLabel(1, s.topFrequency / s.frequencyStep,
                          static_cast<double>(s.frequencyStep) * r.width() / s.topFrequency, Qt::Horizontal, gap,
                          labelAt);
        labels.insert(labels.end(), frequencies.begin(), frequencies.end());
    }
    const double levelSpan = s.maxLevel - s.minLevel;
    if (s.levelGrid && s.levelStep > 0 && std::isfinite(levelSpan) && levelSpan > 0.0) {
        const auto labelAt = [&](long long i, AxisLabel& label) {
            const double level = static_cast<double>(i) * s.levelStep;
            const int y = top + Trunc(level * r.height() / levelSpan);
            if (y >= bottom)
                return false;
            const QString text = s.levelsAboveBottom ? QString::number(Trunc(levelSpan - level))
                                                     : QString::asprintf(s.levelMode == 0 ? "-%d" : "%d", Trunc(level));
            const int w = fm.horizontalAdvance(text);
            const QRect ink(left - 5 - w, y - fm.height() / 2, w, fm.height());
            if (ink.y() < top - fm.height())
                return false;
            label = {text, ink.topLeft(), ink};
            return true;
        };
        const double steps = std::min(std::floor(levelSpan / s.levelStep), static_cast<double>(r.height()) + 1.0);
        const std::vector<AxisLabel> levels =
            EveryKthAxisLabel(1, static_cast<long long>(steps), s.levelStep * r.height() / levelSpan, Qt::Vertical, 0,
                          labelAt);
        labels.insert(labels.end(), levels.begin(), levels.end());
    }
    return labels;
}

void DrawSpectrumPanel(QPainter& dc, const SpectrumPanel& s, const QFont& appFont) {
    const QRect& r = s.rect;
    const int left = r.x(), top = r.y(), right = RightOf(r), bottom = BottomOf(r);
    const int width = r.width(), height = r.height();
    if (width <= 0 || height <= 0)
        return;
    PainterState state(dc);
    dc.setFont(appFont);
    const QFontMetrics fm = dc.fontMetrics();
    const int factor = std::max(1, s.penWidthFactor);
    const double levelSpan = s.maxLevel - s.minLevel;
    const bool levelsMapped = std::isfinite(levelSpan) && levelSpan != 0.0;
    const platform::ColorRef gridColour = s.print ? platform::Rgb(0xAA, 0xAA, 0xAA) : 0;

    // Point i of a curve, or nothing when the buffer does not hold it.
    auto yOf = [&](std::span<const double> levels, int i, int& y) {
        const long long at = static_cast<long long>(s.firstIndex) + i;
        if (at < 0 || at >= static_cast<long long>(levels.size()))
            return false;
        double v = levels[static_cast<std::size_t>(at)];
        if (s.levelMode == 1)
            v += s.levelScale + 20.0;
        y = std::clamp(bottom - Trunc(v * height / levelSpan), top, bottom);
        return true;
    };

    if (s.count > 0 && levelsMapped) {
        if (s.curve1On) {
            dc.setPen(SolidPen(s.colour1, s.penWidth1 * factor));
            QPolygon path;
            for (int i = 5; i < s.count; ++i) {
                int y = 0;
                if (yOf(s.levels, i, y))
                    path << QPoint(left + Trunc(static_cast<double>(i) * width / s.count), y);
            }
            if (path.size() > 1)
                dc.drawPolyline(path);
        }
        if (s.curve2On) {
            const std::span<const double> levels = s.levels2.empty() ? s.levels : s.levels2;
            dc.setPen(SolidPen(s.colour2, s.penWidth2 * factor));
            QPolygon path;
            for (int p = 0; p < width; ++p) {
                const int i = Trunc(static_cast<double>(p) * s.count / width);
                int y = 0;
                if (i >= 5 && yOf(levels, i, y))
                    path << QPoint(left + p, y);
            }
            if (path.size() > 1)
                dc.drawPolyline(path);
        }
    }

    if (s.frequencyGrid && s.frequencyStep > 0 && s.topFrequency > 0) {
        dc.setPen(DashedPen(gridColour, factor));
        // Lines up to the top frequency, none within 10 pen widths of the right edge.
        WalkGridLines(
            std::floor(static_cast<double>(s.topFrequency) / s.frequencyStep), width - 10 * factor + 1,
            [&](double i) { return Trunc(i * s.frequencyStep * width / s.topFrequency); },
            [&](int p) { return std::ceil(p * static_cast<double>(s.topFrequency) / width / s.frequencyStep); },
            [&](double, int offset) { dc.drawLine(left + offset, top, left + offset, bottom); });
        const QString hz = QStringLiteral("Hz");
        dc.setPen(QPen(Qt::black));
        TextAt(dc, left - fm.horizontalAdvance(hz) - 2, bottom + 2, hz);
    }
    if (s.levelGrid && s.levelStep > 0 && levelsMapped && levelSpan > 0.0) {
        dc.setPen(DashedPen(gridColour, factor));
        WalkGridLines(
            std::numeric_limits<double>::infinity(), height,
            [&](double i) { return Trunc(i * s.levelStep * height / levelSpan); },
            [&](int p) { return std::ceil(p * levelSpan / height / s.levelStep); },
            [&](double, int offset) { dc.drawLine(left, top + offset, right, top + offset); });
    }
    dc.setPen(QPen(Qt::black));
    for (const AxisLabel& label : SpectrumPanelLabels(s, fm))
        TextAt(dc, label.at.x(), label.at.y(), label.text);

    if (s.title) {
        const QString label = QString::number(Trunc(s.maxLevel));
        dc.setPen(QPen(Qt::black));
        TextAt(dc, left - 5 - fm.horizontalAdvance(QStringLiteral("9999")), top - fm.height() / 2, label);
    }
}

void DrawFormantDots(QPainter& dc, std::span<const FormantFrame> frames, const QRect& rect, double topFrequency,
                     int dotSize) {
    if (frames.empty() || !(topFrequency > 0.0))
        return;
    PainterState state(dc);
    dc.setPen(Qt::NoPen);
    dc.setBrush(ToQColor(platform::Rgb(255, 0, 0)));
    const int top = rect.y(), bottom = BottomOf(rect);
    const int size = 4 * std::max(0, dotSize);
    const double count = static_cast<double>(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int x = rect.x() + Trunc(static_cast<double>(i) * rect.width() / count);
        for (std::int16_t f : frames[i]) {
            if (f <= 50)
                continue;
            const int y = bottom - Trunc(f * rect.height() / topFrequency);
            if (y > top && y < bottom)
                dc.drawEllipse(QRect(x, y, size, size));
        }
    }
}

void DrawValueDots(QPainter& dc, std::span<const double> values, double first, double end, int left, int bottom,
                   int height, int width, double upper, double lower, int dotSize, platform::ColorRef colour) {
    const double span = end - first;
    const double range = upper - lower;
    if (!(span > 0.0) || !(range > 0.0) || !std::isfinite(first) || !std::isfinite(end))
        return;
    PainterState state(dc);
    dc.setPen(Qt::NoPen);
    dc.setBrush(ToQColor(colour));
    const int size = 4 * std::max(0, dotSize);
    const long long from = std::max<long long>(0, static_cast<long long>(first));
    const long long to = std::min<long long>(static_cast<long long>(values.size()), static_cast<long long>(end));
    const long long origin = static_cast<long long>(first);
    for (long long i = from; i < to; ++i) {
        const double v = values[static_cast<std::size_t>(i)];
        if (!(v > lower && v < upper))
            continue;
        const int x = left + Trunc(static_cast<double>(i - origin) * width / span);
        const int y = bottom - Trunc((v - lower) * height / range);
        dc.drawEllipse(QRect(x, y, size, size));
    }
}

void DrawGreySpectrogram(QPainter& dc, std::span<const std::span<const double>> columns, int binCount,
                         const QRect& rect, double range) {
    if (columns.empty() || binCount <= 0 || !(range > 0.0) || !std::isfinite(range))
        return;
    PainterState state(dc);
    const int cols = static_cast<int>(columns.size());
    const int w = std::max(1, rect.width() / cols);
    const int base = BottomOf(rect) - 2 * w;
    QPen pens[256];
    for (int i = 0; i < 256; ++i)
        pens[i] = SolidPen(platform::Rgb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                         static_cast<std::uint8_t>(i)),
                           w, Qt::FlatCap);  // bins meet without overlapping
    for (int j = 0; j < cols; ++j) {
        const std::span<const double> column = columns[static_cast<std::size_t>(j)];
        const int x = rect.x() + 2 * w + Trunc(static_cast<double>(j) * rect.width() / cols);
        const int bins = std::min(binCount, static_cast<int>(column.size()));
        int y = base;
        for (int k = 0; k < bins; ++k) {
            const int next = base - Trunc(static_cast<double>(k) * rect.height() / binCount);
            const double v = column[static_cast<std::size_t>(k)];
            // Out-of-range levels take the nearest pen; a NaN level draws white.
            const int pen = std::isnan(v) ? 255 : std::clamp(Trunc(255.0 - v * 255.0 / range), 0, 255);
            if (next != y) {
                dc.setPen(pens[pen]);
                dc.drawLine(x, y, x, next);
            }
            y = next;
        }
    }
}

}  // namespace vocomet
