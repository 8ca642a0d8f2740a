#include "ui/widgets/WideStrokes.h"

#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygon>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// The raster engine fills a wide stroke as one outline, and its cost grows
// with the square of the edges that cross a scan line: a min/max trace of
// long vertical strokes across a wide strip took a second. Here a stroke is
// drawn in three steps that give the engine's pixels at a small part of its
// cost:
//   1. the outline: made as the engine's stroker makes it (MiterOutline for
//      square caps and miter joins, Qt's stroker for other caps and joins);
//   2. the scan conversion: as the engine converts the outline, its corners
//      rounded to 1/64 pixel, each edge crossing the scan lines whose centres
//      it spans at the x it reaches there in 16.16 fixed point, a pixel
//      filled where the windings of the crossings at or left of it do not
//      sum to zero (CrossingStarts);
//   3. the runs to rectangles: each column's runs of filled pixels, joined
//      with the same run of the column before, painted as rectangles.
// Where this does not hold, DrawWidePolyline strokes the polyline in bands
// of columns instead, or as QPainter does.

namespace vocomet {

namespace {

// A pen wider than a pixel, on a raster surface that is at most shifted by
// whole pixels and drawn unsmoothed: the raster engine fills the outline of
// its stroke, pixel by pixel where the winding number at the pixel's centre
// is not zero.
bool WideRasterPen(const QPainter& dc) {
    const QPen& pen = dc.pen();
    const QTransform t = dc.deviceTransform();
    return pen.widthF() > 1.0 && !pen.isCosmetic() && pen.style() == Qt::SolidLine && dc.paintEngine() &&
           dc.paintEngine()->type() == QPaintEngine::Raster && t.type() <= QTransform::TxTranslate &&
           t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) &&
           !dc.testRenderHint(QPainter::Antialiasing);
}

// --- 1. the outline ------------------------------------------------------

// The outline the engine's stroker makes of an open polyline for a pen
// with square caps and miter joins, corner by corner in the order it makes
// them: one side forward, a cap, the other side back, the cap at the start.
// The same steps on the same line arithmetic give the same corners, without
// building a path of them.
class MiterOutline {
public:
    MiterOutline(const QPen& pen, std::vector<QPointF>& corners)
        : m_width(pen.widthF()), m_miterLimit(pen.miterLimit()), m_corners(corners) {}

    void Stroke(const QPolygon& path) {
        const QLineF start = Side(path, false, false);
        Side(path, true, true);
        if (!start.isNull())
            Join(QPointF(path.front()), start, true);
    }

private:
    void Emit(QPointF p) {
        m_back2 = m_back1;
        m_back1 = p;
        m_corners.push_back(p);
    }

    // From the last corner to the start of `next`, the line offset from the
    // path's segment that leaves `focal`: a square cap, or a miter join
    // (cut back to the pen's miter limit, or a straight cut inside a turn).
    void Join(QPointF focal, const QLineF& next, bool cap) {
        if (qFuzzyCompare(m_back1.x(), next.x1()) && qFuzzyCompare(m_back1.y(), next.y1()))
            return;
        const QLineF previous(m_back2, m_back1);
        if (cap) {
            const qreal offset = m_width / 2;
            QLineF l1(previous);
            l1.translate(l1.dx(), l1.dy());
            l1.setLength(offset);
            QLineF l2(next.p2(), next.p1());
            l2.translate(l2.dx(), l2.dy());
            l2.setLength(offset);
            Emit(l1.p2());
            Emit(l2.p2());
            Emit(l2.p1());
            return;
        }
        QPointF meet;
        const QLineF::IntersectionType type = previous.intersects(next, &meet);
        const auto inside = [&] {
            const qreal angle = QLineF(previous.p2(), next.p1()).angleTo(previous);
            return angle > 90 && !qFuzzyCompare(angle, qreal(90));
        };
        if (type == QLineF::BoundedIntersection || inside()) {
            Emit(focal);
            Emit(next.p1());
            return;
        }
        const qreal limit = m_width * m_miterLimit;
        if (type == QLineF::NoIntersection || QLineF(m_back1, meet).length() > limit) {
            QLineF l1(previous);
            l1.setLength(limit);
            l1.translate(previous.dx(), previous.dy());
            QLineF l2(next);
            l2.setLength(limit);
            l2.translate(-l2.dx(), -l2.dy());
            Emit(l1.p2());
            Emit(l2.p1());
        } else {
            Emit(meet);
        }
        Emit(next.p1());
    }

    // One side of the stroke, each segment offset by half the pen to its
    // left as it is walked; the offset line of its first segment.
    QLineF Side(const QPolygon& path, bool backward, bool capFirst) {
        const int n = static_cast<int>(path.size());
        const auto at = [&](int i) { return QPointF(path[backward ? n - 1 - i : i]); };
        QPointF from = at(0);
        QLineF first;
        bool started = false;
        for (int i = 1; i < n; ++i) {
            const QPointF to = at(i);
            QLineF line(from, to);
            if (line.p1() == line.p2())
                continue;
            QLineF normal = line.normalVector();
            normal.setLength(m_width / 2);
            line.translate(normal.dx(), normal.dy());
            if (started) {
                Join(from, line, false);
            } else {
                if (capFirst)
                    Join(from, line, true);
                else
                    Emit(line.p1());
                first = line;
                started = true;
            }
            Emit(line.p2());
            from = to;
        }
        return first;
    }

    qreal m_width, m_miterLimit;
    std::vector<QPointF>& m_corners;
    QPointF m_back1, m_back2;
};

// A stroke's outline: its contours' corners one contour after the other,
// each contour closed (its last corner is its first).
struct Outline {
    std::vector<QPointF> corners;
    std::vector<std::size_t> contourEnds;  // one past each contour's last corner

    // Ends the contour that began at corner `start`, closing it where its
    // last corner is not its first.
    void CloseContour(std::size_t start) {
        if (corners.size() > start && corners.back() != corners[start])
            corners.push_back(corners[start]);
        if (corners.size() > start)
            contourEnds.push_back(corners.size());
    }
};

// The outline of the pen's stroke along the open polyline `path`, in the
// painter's coordinates; nothing where it has curves (caps or joins that
// are round), which are not scan-converted here.
std::optional<Outline> StrokeOutline(const QPen& pen, const QPolygon& path) {
    Outline outline;
    if (pen.capStyle() == Qt::SquareCap && pen.joinStyle() == Qt::MiterJoin) {
        outline.corners.reserve(3 * static_cast<std::size_t>(path.size()) + 8);
        MiterOutline(pen, outline.corners).Stroke(path);
        outline.CloseContour(0);
        return outline;
    }
    QPainterPath line;
    line.addPolygon(QPolygonF(path));
    const QPainterPath stroke = QPainterPathStroker(pen).createStroke(line);
    std::size_t start = 0;
    for (int i = 0; i < stroke.elementCount(); ++i) {
        const QPainterPath::Element& e = stroke.elementAt(i);
        if (e.isCurveTo())
            return std::nullopt;
        if (e.isMoveTo()) {
            if (i == stroke.elementCount() - 1)
                continue;
            outline.CloseContour(start);
            start = outline.corners.size();
        }
        outline.corners.push_back(e);
    }
    outline.CloseContour(start);
    return outline;
}

// --- 2. the scan conversion ----------------------------------------------

// A corner on the device in 26.6 fixed point, as the engine rounds it.
struct FixedCorner {
    std::int64_t x, y;
};

std::vector<FixedCorner> DeviceCorners(const std::vector<QPointF>& corners, const QTransform& t) {
    std::vector<FixedCorner> device;
    device.reserve(corners.size());
    for (const QPointF& q : corners) {
        const QPointF d = t.map(q);
        device.push_back(FixedCorner{qRound(d.x() * 64), qRound(d.y() * 64)});
    }
    return device;
}

// The pixels an outline's crossings can reach: scan lines top ..
// top + rows - 2, with a row spare below for where runs end, and columns
// left .. left + width - 1.
struct ScanArea {
    int left = 0, top = 0, width = 0, rows = 0;
};

// Whether the outline is scan-converted here: kNothing where no scan line's
// centre lies inside it (there is nothing to paint), kRefused where it comes
// within a pixel of the surface's edge (where the engine clips it) or covers
// more pixels than it is worth holding.
enum class ScanFit { kNothing, kRefused, kFits };

ScanFit AreaOf(const std::vector<FixedCorner>& corners, const QPaintDevice& device, ScanArea& area) {
    std::int64_t minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const FixedCorner& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    const int top = static_cast<int>((minY + 32) >> 6);
    const int bottom = static_cast<int>((maxY - 32) >> 6);
    if (top > bottom)
        return ScanFit::kNothing;
    if (minX < 64 || maxX > 64 * static_cast<std::int64_t>(device.width() - 1) || top < 0 ||
        bottom >= device.height())
        return ScanFit::kRefused;
    area.left = static_cast<int>(minX >> 6) - 1;
    area.width = static_cast<int>(maxX >> 6) + 3 - area.left;
    area.top = top;
    area.rows = bottom - top + 2;
    constexpr std::int64_t kMostCells = std::int64_t{1} << 22;
    return std::int64_t{area.width} * area.rows > kMostCells ? ScanFit::kRefused : ScanFit::kFits;
}

// Per column of the area (stored one after the other), per scan line: the
// windings of the outline's crossings that begin there, less those that
// ended on the line above. Summed down a column they give the windings
// that cross the scan lines at that column.
class CrossingStarts {
public:
    explicit CrossingStarts(const ScanArea& area)
        : m_area(area), m_starts(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.rows), 0) {}

    const ScanArea& Area() const { return m_area; }
    const std::int32_t* Column(int c) const {
        return m_starts.data() + static_cast<std::size_t>(c) * static_cast<std::size_t>(m_area.rows);
    }

    // The crossings of the edge from a to b: upward edges wind -1, downward
    // ones +1.
    void AddEdge(FixedCorner a, FixedCorner b) {
        int winding = 1;
        if (a.y > b.y) {
            std::swap(a, b);
            winding = -1;
        }
        const int firstLine = static_cast<int>((a.y + 32) >> 6);
        const int lastLine = static_cast<int>((b.y - 32) >> 6);
        if (firstLine > lastLine)
            return;
        const std::int64_t startX = 32768 + a.x * 1024;  // 16.16, half a pixel over
        if (a.x == b.x) {
            Cross(static_cast<int>(startX >> 16), firstLine, lastLine, winding);
            return;
        }
        const double slope = static_cast<double>(b.x - a.x) / static_cast<double>(b.y - a.y);
        const auto step = static_cast<std::int64_t>(slope * 65536.0);
        std::int64_t x = startX + ((step * ((std::int64_t{firstLine} << 16) + 32768 - a.y * 1024)) >> 16);
        // The scan lines the edge crosses in one column are entered at once.
        int runX = static_cast<int>(x >> 16);
        int runFirst = firstLine;
        for (int y = firstLine; y <= lastLine; ++y, x += step) {
            const int here = static_cast<int>(x >> 16);
            if (here != runX) {
                Cross(runX, runFirst, y - 1, winding);
                runX = here;
                runFirst = y;
            }
        }
        Cross(runX, runFirst, lastLine, winding);
    }

private:
    // A crossing in column x of scan lines firstLine .. lastLine.
    void Cross(int x, int firstLine, int lastLine, int winding) {
        std::int32_t* column =
            m_starts.data() + static_cast<std::size_t>(x - m_area.left) * static_cast<std::size_t>(m_area.rows);
        column[firstLine - m_area.top] += winding;
        column[lastLine + 1 - m_area.top] -= winding;
    }

    ScanArea m_area;
    std::vector<std::int32_t> m_starts;
};

// The crossings of every edge of every contour.
CrossingStarts ScanConvert(const std::vector<FixedCorner>& corners, const std::vector<std::size_t>& contourEnds,
                           const ScanArea& area) {
    CrossingStarts crossings(area);
    std::size_t first = 0;
    for (const std::size_t end : contourEnds) {
        for (std::size_t j = first; j + 1 < end; ++j)
            crossings.AddEdge(corners[j], corners[j + 1]);
        first = end;
    }
    return crossings;
}

// --- 3. the runs to rectangles -------------------------------------------

// Left to right: the winding at each pixel of the column (the windings of
// the crossings at or left of it), then its runs of filled pixels (winding
// not zero), each a rectangle one column wide, or widened where the column
// before has a run over the same rows. `shift` is the painter's shift to
// the device, which the rectangles are drawn through.
std::vector<QRect> FilledRuns(const CrossingStarts& crossings, QPoint shift) {
    const ScanArea& area = crossings.Area();
    std::vector<std::int32_t> winding(static_cast<std::size_t>(area.rows), 0);
    std::vector<QRect> runs;
    for (int c = 0; c < area.width; ++c) {
        const std::int32_t* column = crossings.Column(c);
        std::int32_t active = 0;
        int runStart = -1;
        for (int y = 0; y < area.rows; ++y) {
            active += column[y];
            winding[static_cast<std::size_t>(y)] += active;
            const bool filled = winding[static_cast<std::size_t>(y)] != 0;
            if (filled && runStart < 0) {
                runStart = y;
            } else if (!filled && runStart >= 0) {
                const QRect run(area.left + c - shift.x(), area.top + runStart - shift.y(), 1, y - runStart);
                if (!runs.empty() && runs.back().right() + 1 == run.x() && runs.back().y() == run.y() &&
                    runs.back().height() == run.height())
                    runs.back().setWidth(runs.back().width() + 1);
                else
                    runs.push_back(run);
                runStart = -1;
            }
        }
    }
    return runs;
}

// The stroke of the painter's pen along `path`, by the three steps above.
// False (nothing painted) where they do not give the engine's pixels: a pen
// that is not one opaque colour drawn over, a polyline that closes on its
// first point (stroked as a closed path), an outline with curves, one that
// comes within a pixel of the surface's edge or that covers more pixels
// than it is worth holding.
bool FillStrokeOutline(QPainter& dc, const QPolygon& path) {
    const QPen& pen = dc.pen();
    if (pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255 ||
        dc.compositionMode() != QPainter::CompositionMode_SourceOver || path.size() < 2 ||
        path.front() == path.back())
        return false;

    const std::optional<Outline> outline = StrokeOutline(pen, path);
    if (!outline)
        return false;
    const QTransform t = dc.deviceTransform();
    const std::vector<FixedCorner> corners = DeviceCorners(outline->corners, t);
    if (corners.size() < 3)
        return true;
    ScanArea area;
    const ScanFit fit = AreaOf(corners, *dc.device(), area);
    if (fit != ScanFit::kFits)
        return fit == ScanFit::kNothing;
    const CrossingStarts crossings = ScanConvert(corners, outline->contourEnds, area);

    const std::vector<QRect> runs =
        FilledRuns(crossings, QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy())));
    dc.save();
    dc.setPen(Qt::NoPen);
    dc.setBrush(pen.color());
    dc.drawRects(runs.data(), static_cast<int>(runs.size()));
    dc.restore();
    return true;
}

}  // namespace

// Where the outline cannot be filled as above, a polyline of a wide pen on
// a raster surface whose points run left to right is drawn in bands of
// columns: each band clipped to itself and stroked through the points that
// reach into it paints the very pixels the whole stroke paints there (the
// part of the polyline left out of a band, with the caps that now end it,
// lies further from the band than the pen and its miter joins reach),
// without the cost of one wide outline.
void DrawWidePolyline(QPainter& dc, const QPolygon& path) {
    constexpr int kBandWidth = 16;
    const QPen& pen = dc.pen();
    const int n = static_cast<int>(path.size());
    if (!WideRasterPen(dc) || n < 2) {
        dc.drawPolyline(path);
        return;
    }
    if (FillStrokeOutline(dc, path))
        return;
    const bool leftToRight =
        std::is_sorted(path.begin(), path.end(), [](QPoint a, QPoint b) { return a.x() < b.x(); });
    if (!leftToRight || n <= 2 || path.back().x() - path.front().x() <= 2 * kBandWidth) {
        dc.drawPolyline(path);
        return;
    }
    // How far from its points the stroke reaches: square caps and miter
    // joins (clipped at the miter limit, in pen widths), with a pixel spare.
    const int reach = static_cast<int>(std::ceil(pen.widthF() * std::max(1.0, pen.miterLimit()))) + 2;
    const QRect all = path.boundingRect().adjusted(-reach, -reach, reach, reach);
    int first = 0;  // the last point left of the band's reach
    // The bands cover the caps beyond the first and the last point too.
    for (int left = all.x(); left <= all.right(); left += kBandWidth) {
        const int right = left + kBandWidth;  // one past the band
        while (first + 1 < n && path[first + 1].x() < left - reach)
            ++first;
        int last = first;  // the first point right of the band's reach
        while (last + 1 < n && path[last].x() <= right + reach)
            ++last;
        if (last == first)
            continue;
        dc.save();
        dc.setClipRect(QRect(left, all.y(), kBandWidth, all.height()), Qt::IntersectClip);
        dc.drawPolyline(path.constData() + first, last - first + 1);
        dc.restore();
    }
}

}  // namespace vocomet
