#pragma once
// The EGG strip's marks and texts: the bars drawn at the points of the EGG
// analysis and its cycles, on the trace and in the velocity pane, and the
// cycle values written beside them where they hide none of the marks and
// stand clear of one another.
//
// Belongs to the user-interface thread.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ChannelRecords.h"
#include "core/RecordList.h"
#include "platform/WinTypes.h"

class QPaintDevice;
class QPainter;

namespace vocomet {

// How the EGG marks map samples to pixels: x = (index - start) x width /
// (end - start) + left, y = bottom - trunc(value x scale) - offset.
struct MarkMapping {
    double windowStart = 0.0;
    double windowEnd = 0.0;
    QRect rect;
    double scale = 0.0;
    int offset = 0;
    // The part of the strip the marks' texts belong to (the trace's or a
    // pane's); empty: the whole of rect.
    QRect pane;
};

// A text written inside a strip over its own background (the channel's name
// and the cycle values): the text, where it is written (the top-left corner
// of its line), the box its characters take on the surface (all that its
// background covers), and its row (0 to 3 in a quotient column; -1 for the
// name and a velocity maximum's value).
struct StripText {
    QString text;
    QPoint at;
    QRect box;
    int row = -1;
    platform::ColorRef colour = 0;
    QFont font;
};
// `text` written in `font` on `device` with its line's top-left corner at
// `at`, and the box of its characters there.
StripText StripTextAt(const QPaintDevice* device, const QString& text, QPoint at, int row,
                      platform::ColorRef colour, const QFont& font);

// Boxes drawn or kept clear together, boxes over the same columns that
// meet or touch merged into one: the rows they cover stay exactly those of
// the boxes added, however many of them there are.
class MergedBoxes {
public:
    void Add(const QRect& box);
    std::span<const QRect> Boxes() const { return m_boxes; }

private:
    // The boxes over one run of columns (a left edge and a width), in the
    // order they were made: the first, and the last to link the next to.
    struct Columns {
        std::int64_t key = 0;
        int first = -1;  // -1: a free slot
        int last = -1;
    };
    Columns& ColumnsOf(std::int64_t key);

    std::vector<QRect> m_boxes;
    // Per box, the next one over the same columns (-1: none).
    std::vector<int> m_next;
    // A table of the runs of columns, open addressed: a bar per cycle at a
    // long view makes many thousands of lookups, most to the run looked up
    // last.
    std::vector<Columns> m_columns;
    std::size_t m_runs = 0;
    std::size_t m_lastRun = 0;
    // The box added last: added again at once, it changes nothing.
    QRect m_lastAdded;
};

// The boxes of what a strip draws for its cycles, which no text may hide:
// every mark's bar, and each cycle's peak.
class MarkBoxes {
public:
    void Add(const QRect& box);
    // Any of the boxes meets `box`.
    bool AnyMeets(const QRect& box);

private:
    MergedBoxes m_merged;
    std::vector<QRect> m_sorted;  // by their left edges
    int m_widest = 0;
    // Where the sorted boxes with each left edge from m_firstLeft on start
    // (empty: looked for by halves).
    std::vector<int> m_starts;
    int m_firstLeft = 0;
};

// The cycles, and the points of a series, whose marks may show between
// the mapping's sides (a mark may stand a pixel or two beside its point),
// of a list in time order: a repaint walks what it shows, not the whole
// recording.
std::span<const ArrayCycle> CyclesInView(const RecordList<ArrayCycle>& cycles, const MarkMapping& map);
std::span<const ArrayData> PointsInView(const RecordList<ArrayData>& points, const MarkMapping& map);

// The mark routines draw their bars together once all are known (FillBars),
// bars that meet drawn as one, and add them to `marks`.
//
// Filled 2-pixel bars, 10 high (twice half the height of "0" on surfaces
// wider than 2000 pixels), at every point with x at or right of the strip's
// left edge.
void DrawSeriesMarks(QPainter& dc, std::span<const ArrayData> points, const MarkMapping& map,
                     platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks);
// Criterion crossings of each cycle; each cycle's peak is added to `marks`
// as well.
void DrawCurveWithScale(QPainter& dc, std::span<const ArrayCycle> cycles, const MarkMapping& map,
                        platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks);
// The 10 % and 90 % crossings of each cycle.
void DrawSeriesBars(QPainter& dc, std::span<const ArrayCycle> cycles, const MarkMapping& map,
                    platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks);
// A bar at each cycle's velocity maximum; `map` is the velocity pane's
// mapping.
void DrawDerivativeCurve(QPainter& dc, std::span<const ArrayCycle> cycles, const MarkMapping& map,
                         platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks);

// The cycle values to write, once every mark of the strip is drawn. Each
// cycle whose criterion marks are drawn offers the column of its four
// quotients, each in its own row: one under the other from the pane's top,
// a text height apart at least, just right of the falling mark; rows that
// would leave the pane are left out whole. Each velocity maximum offers its
// value beside its bar, 30 pixels above it or at the pane's top, inside the
// pane. Of the columns, taken in time order, those are written that lie
// whole between the strip's sides, a blank's width clear of `keepClear`
// (the channel's name) and of the columns kept before them, and hide none
// of the marks. A column that cannot stand so is left out, never moved: at
// a long view most cycles keep only their marks. Returns their texts, for
// WriteStripTexts.
std::vector<StripText> ChooseQuotients(const QPaintDevice* device, std::span<const ArrayCycle> cycles,
                                       const MarkMapping& map, const QFont& appFont, const QRect& strip,
                                       const QRect& keepClear, MarkBoxes& marks);
std::vector<StripText> ChooseVelocityValues(const QPaintDevice* device, std::span<const ArrayCycle> cycles,
                                            const MarkMapping& map, platform::ColorRef colour, const QFont& appFont,
                                            const QRect& strip, const QRect& keepClear, MarkBoxes& marks);
// Writes texts, each over its box filled with the background as far as the
// box lies `inside` (the strip within its frames), so that it reads clearly
// whatever trace, curve or mark lies under it. Goes after everything else
// drawn in the strip.
void WriteStripTexts(QPainter& dc, std::span<const StripText> texts, platform::ColorRef background,
                     const QRect& inside);

// Writes text in the painter's font with its line's top-left corner at
// (x, top).
void TextAt(QPainter& dc, int x, int top, const QString& text);

}  // namespace vocomet
