#include "ui/shell/EggMarks.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "platform/Pixels.h"
#include "ui/widgets/DrawingRoutines.h"
#include "ui/widgets/QtText.h"

namespace vocomet {

namespace {

constexpr platform::ColorRef kBlack = 0x000000;
// Surfaces wider than this are printer pages: marks scale with the text.
constexpr int kScreenWidthLimit = 2000;
using platform::Trunc;

std::string Format(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// The font and the half bar height of the mark routines.
struct MarkStyle {
    QFont font;
    int half = 5;
};

MarkStyle MarkStyleFor(const QPaintDevice* device, const QFont& appFont) {
    MarkStyle style{appFont, 5};
    if (device && device->width() > kScreenWidthLimit) {
        // As high as "0" in the surface's own text: the printer's units.
        style.font = ArialOfLineHeight(QFontMetrics(appFont, device).height(), device);
        style.half = std::max(1, QFontMetrics(style.font, device).height() / 2);
    }
    return style;
}

struct MarkPoint {
    int dx = 0;  // x offset from the rectangle's left
    int y = 0;
    double scaled = 0.0;  // value x scale
};

// The x offset of a sample index from the rectangle's left.
int DxOf(const MarkMapping& map, double index) {
    const double span = map.windowEnd - map.windowStart;
    return span != 0.0 ? Trunc((index - map.windowStart) * map.rect.width() / span) : 0;
}

inline MarkPoint Map(const MarkMapping& map, double index, double value) {
    MarkPoint p;
    p.dx = DxOf(map, index);
    p.scaled = value * map.scale;
    p.y = map.rect.y() + map.rect.height() - Trunc(p.scaled) - map.offset;
    return p;
}

QRect PaneOf(const MarkMapping& map) {
    return map.pane.isEmpty() ? map.rect : map.pane;
}

QRect BarBox(const MarkMapping& map, int dx, int y, int halfWidth, int half) {
    return QRect(map.rect.x() + dx - halfWidth, y - half, 2 * halfWidth, 2 * half);
}

// The texts kept so far, so that the next is kept only where it stands
// clear of them by a blank's width, as axis labels are thinned. Cycles come
// in time order, so texts left behind by more than the gap are not looked
// at again.
class ClearTexts {
public:
    explicit ClearTexts(int gap) : m_gap(std::max(gap, 1)) {}

    bool StandsClear(const QRect& box) {
        while (m_near < m_written.size() && m_written[m_near].right() + m_gap < box.left())
            ++m_near;
        return std::none_of(m_written.begin() + static_cast<std::ptrdiff_t>(m_near), m_written.end(),
                            [&](const QRect& w) { return w.adjusted(-m_gap, 0, m_gap, 0).intersects(box); });
    }
    void Add(const QRect& box) { m_written.push_back(box); }
    // Asking after a box whose left edge is at `left` or left of it would
    // leave behind none of the texts still looked at.
    bool Settled(int left) const {
        return m_near == m_written.size() || m_written[m_near].right() + m_gap >= left;
    }
    // A box holding `part` would not stand clear of the last text kept,
    // and asking after it would leave behind none of the texts still
    // looked at.
    bool SurelyMeets(const QRect& part) const {
        return m_near < m_written.size() && m_written[m_near].right() + m_gap >= part.left() && LastMeets(part);
    }
    // A box meeting `part` would not stand clear of the last text kept.
    bool LastMeets(const QRect& part) const {
        return !m_written.empty() && m_written.back().adjusted(-m_gap, 0, m_gap, 0).intersects(part);
    }

private:
    int m_gap;
    std::vector<QRect> m_written;
    std::size_t m_near = 0;
};

}  // namespace

void TextAt(QPainter& dc, int x, int top, const QString& text) {
    dc.drawText(x, top + dc.fontMetrics().ascent(), text);
}

StripText StripTextAt(const QPaintDevice* device, const QString& text, QPoint at, int row,
                      platform::ColorRef colour, const QFont& font) {
    const QFontMetrics fm = device ? QFontMetrics(font, device) : QFontMetrics(font);
    const QRect glyphs = fm.tightBoundingRect(text);
    return StripText{text, at, glyphs.translated(at.x(), at.y() + fm.ascent()), row, colour, font};
}

MergedBoxes::Columns& MergedBoxes::ColumnsOf(std::int64_t key) {
    if (m_lastRun < m_columns.size() && m_columns[m_lastRun].first >= 0 && m_columns[m_lastRun].key == key)
        return m_columns[m_lastRun];
    if (2 * (m_runs + 1) > m_columns.size()) {
        // Half full at most: twice the slots, the runs placed anew.
        std::vector<Columns> old(std::max<std::size_t>(64, 2 * m_columns.size()));
        old.swap(m_columns);
        m_runs = 0;
        for (const Columns& run : old)
            if (run.first >= 0) {
                ColumnsOf(run.key) = run;
                ++m_runs;
            }
    }
    const std::size_t mask = m_columns.size() - 1;
    std::uint64_t hash = static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 32;
    std::size_t slot = static_cast<std::size_t>(hash) & mask;
    while (m_columns[slot].first >= 0 && m_columns[slot].key != key)
        slot = (slot + 1) & mask;
    m_columns[slot].key = key;
    m_lastRun = slot;
    return m_columns[slot];
}

void MergedBoxes::Add(const QRect& box) {
    // The same box again (a point after point at a long view, many to a
    // pixel) would be found in the box it went into, whole.
    if (box.isEmpty() || box == m_lastAdded)
        return;
    m_lastAdded = box;
    const std::int64_t key = (static_cast<std::int64_t>(box.left()) << 32) ^ static_cast<std::uint32_t>(box.width());
    Columns& here = ColumnsOf(key);
    for (int i = here.first; i >= 0; i = m_next[static_cast<std::size_t>(i)]) {
        QRect& b = m_boxes[static_cast<std::size_t>(i)];
        // Boxes over the same columns that meet or touch cover one run of rows.
        if (box.top() <= b.bottom() + 1 && b.top() <= box.bottom() + 1) {
            b.setTop(std::min(b.top(), box.top()));
            b.setBottom(std::max(b.bottom(), box.bottom()));
            return;
        }
    }
    const int added = static_cast<int>(m_boxes.size());
    if (here.first < 0) {
        here.first = added;
        ++m_runs;
    } else {
        m_next[static_cast<std::size_t>(here.last)] = added;
    }
    here.last = added;
    m_boxes.push_back(box);
    m_next.push_back(-1);
}

void MarkBoxes::Add(const QRect& box) {
    m_merged.Add(box);
}

bool MarkBoxes::AnyMeets(const QRect& box) {
    const auto byLeft = [](const QRect& a, const QRect& b) { return a.left() < b.left(); };
    if (m_sorted.size() != m_merged.Boxes().size()) {
        const std::span<const QRect> boxes = m_merged.Boxes();
        int left = boxes.front().left(), right = left;
        m_widest = 0;
        for (const QRect& b : boxes) {
            left = std::min(left, b.left());
            right = std::max(right, b.left());
            m_widest = std::max(m_widest, b.width());
        }
        // The boxes lie over the strip's columns, a few to a column: sorted
        // by counting them per left edge, which tells where each left edge's
        // boxes start.
        const std::int64_t columns = static_cast<std::int64_t>(right) - left + 1;
        m_starts.clear();
        if (columns <= 4 * static_cast<std::int64_t>(boxes.size()) + 4096) {
            m_firstLeft = left;
            m_starts.assign(static_cast<std::size_t>(columns) + 1, 0);
            for (const QRect& b : boxes)
                ++m_starts[static_cast<std::size_t>(b.left() - left) + 1];
            for (std::size_t i = 1; i < m_starts.size(); ++i)
                m_starts[i] += m_starts[i - 1];
            m_sorted.resize(boxes.size());
            std::vector<int> next(m_starts.begin(), m_starts.end() - 1);
            for (const QRect& b : boxes)
                m_sorted[static_cast<std::size_t>(next[static_cast<std::size_t>(b.left() - left)]++)] = b;
        } else {
            m_sorted.assign(boxes.begin(), boxes.end());
            std::sort(m_sorted.begin(), m_sorted.end(), byLeft);
        }
    }
    // Only boxes starting less than the widest box's width left of it can
    // reach it.
    const std::int64_t from = static_cast<std::int64_t>(box.left()) - m_widest + 1;
    auto it = m_sorted.begin();
    if (m_starts.empty()) {
        it = std::lower_bound(m_sorted.begin(), m_sorted.end(), QRect(static_cast<int>(from), 0, 1, 1), byLeft);
    } else if (from > m_firstLeft) {
        const std::size_t column = static_cast<std::size_t>(
            std::min<std::int64_t>(from - m_firstLeft, static_cast<std::int64_t>(m_starts.size()) - 1));
        it += m_starts[column];
    }
    for (; it != m_sorted.end() && it->left() <= box.right(); ++it)
        if (it->intersects(box))
            return true;
    return false;
}

namespace {

// The one loop of the mark routines: barsOf(item, bars) adds the bars of
// each item; once all are known they are filled together, bars that meet
// as one, and handed to the marks no text may hide.
template <typename Item, typename BarsOf>
void DrawBars(QPainter& dc, std::span<const Item> items, platform::ColorRef colour, MarkBoxes& marks,
              BarsOf&& barsOf) {
    MergedBoxes bars;
    for (const Item& item : items)
        barsOf(item, bars);
    const QColor c = ToQColor(colour);
    for (const QRect& box : bars.Boxes()) {
        dc.fillRect(box, c);
        marks.Add(box);
    }
}

// Pixels a mark reaches beyond the x of its point: a bar stands on the
// column before it, a velocity bar on the one after.
constexpr int kMarkReach = 2;

// The part of a list in time order whose marks may show in the strip:
// from the first item whose last point lies at the strip's left edge or
// right of it, to the last whose first point lies at its right edge or
// left of it.
template <typename T, typename FirstIndex, typename LastIndex>
std::span<const T> InView(const RecordList<T>& list, const MarkMapping& map, FirstIndex first, LastIndex last) {
    const std::span<const T> all(list.begin(), list.end());
    const auto from = std::partition_point(all.begin(), all.end(),
                                           [&](const T& item) { return DxOf(map, last(item)) < -kMarkReach; });
    const auto shows = [&](double index) { return DxOf(map, index) <= map.rect.width() + kMarkReach; };
    auto to = from;
    // Where x grows with the index, all from `from` on show when the
    // largest of their first points does (a point that is not a number
    // lands at the left edge): a long view, or one at the recording's end,
    // shows them to the last without a pixel worked out for each.
    const double span = map.windowEnd - map.windowStart;
    if (from != all.end() && std::isfinite(map.windowStart) && std::isfinite(span) && span > 0.0 &&
        map.rect.width() >= 0 && shows(first(all.back()))) {
        double largest = -std::numeric_limits<double>::infinity();
        for (auto it = from; it != all.end(); ++it)
            largest = std::max(largest, first(*it));
        if (shows(largest))
            to = all.end();
    }
    while (to != all.end() && shows(first(*to)))
        ++to;
    return all.subspan(static_cast<std::size_t>(from - all.begin()), static_cast<std::size_t>(to - from));
}

// The criterion crossings of a cycle and whether each is drawn: the rising
// one when it lies right of the strip's left edge or its scaled amplitude
// is above 0, the falling one on the same terms and only after it.
struct CriterionMarks {
    MarkPoint rise;
    MarkPoint fall;
    bool riseDrawn = false;
    bool fallDrawn = false;
};

CriterionMarks CriterionMarksOf(const ArrayCycle& cycle, const MarkMapping& map) {
    CriterionMarks m;
    m.rise = Map(map, cycle.criterionRise.sampleIndex, cycle.criterionRise.amplitude);
    m.riseDrawn = m.rise.dx > 0 || m.rise.scaled > 0;
    if (!m.riseDrawn)
        return m;
    m.fall = Map(map, cycle.criterionFall.sampleIndex, cycle.criterionFall.amplitude);
    m.fallDrawn = m.fall.dx > 0 || m.fall.scaled > 0;
    return m;
}

// The ink every one of `characters` has, written after `spaces` blanks,
// on its line from its top-left (empty when they share none).
QRect InkOfEvery(const QFontMetrics& fm, QStringView characters, int spaces = 0) {
    QRect ink(QPoint(-1000000, -1000000), QPoint(1000000, 1000000));
    const QString lead(spaces, QLatin1Char(' '));
    for (const QChar c : characters)
        ink &= fm.tightBoundingRect(lead + c);
    return ink;
}

// The cycle values of a strip as they are offered, in time order, to be
// written or left out: each column is measured where it would stand and
// kept only when it stands whole between the strip's sides, a blank's width
// clear of `keepClear` (the channel's name) and of the columns kept before
// it, and hides none of the marks. A column that cannot stand so is left
// out, never moved: at a long view most cycles keep only their marks. Texts
// are made only for the columns kept, and a text is measured once however
// many cycles show it.
class StripTextChooser {
public:
    struct Offered {
        std::string text;
        QPoint at;  // the top-left corner of its line
        int row = -1;
    };

    StripTextChooser(const QPaintDevice* device, const QFont& font, platform::ColorRef colour, const QRect& strip,
                     const QRect& keepClear, MarkBoxes& marks)
        : m_fm(device ? QFontMetrics(font, device) : QFontMetrics(font)),
          m_ascent(m_fm.ascent()),
          m_font(font),
          m_colour(colour),
          m_strip(strip),
          m_marks(marks),
          m_blank(m_fm.horizontalAdvance(QLatin1Char(' '))),
          m_kept(m_blank),
          m_name(keepClear.adjusted(-m_blank, 0, m_blank, 0)) {}

    void Offer(std::span<const Offered> column) {
        if (column.empty())
            return;
        m_boxes.clear();
        QRect box;
        for (const Offered& t : column) {
            m_boxes.push_back(GlyphsOf(t.text).translated(t.at.x(), t.at.y() + m_ascent));
            box |= m_boxes.back();
        }
        // Whole between the sides (the clip would cut it), clear of the
        // name, of the columns before it and of every mark.
        if (box.left() < m_strip.left() || box.right() > m_strip.right() || box.intersects(m_name) ||
            !m_kept.StandsClear(box) || m_marks.AnyMeets(box))
            return;
        for (std::size_t i = 0; i < column.size(); ++i)
            m_texts.push_back(StripText{QString::fromStdString(column[i].text), column[i].at, m_boxes[i],
                                        column[i].row, m_colour, m_font});
        m_kept.Add(box);
    }

    // A column some of whose ink is sure to lie in `part` cannot stand: it
    // would meet the column kept last. (Its texts need not be made to
    // know.)
    bool Crowded(const QRect& part) const { return m_kept.LastMeets(part); }
    // A column some of whose ink is sure to lie in `part` that cannot
    // stand: it would stand beyond a side or beside the name, or hide a
    // mark. Leaving it out so, without its texts made, leaves out what
    // offering it whole would, and changes nothing else.
    bool LeftOut(const QRect& part) {
        if (part.isEmpty())
            return false;
        if (part.left() < m_strip.left() || part.right() > m_strip.right() || part.intersects(m_name))
            return true;
        return m_kept.Settled(part.left()) && m_marks.AnyMeets(part);
    }
    // A column some of whose ink is sure to lie in `part` that cannot
    // stand, found so without changing anything: LeftOut, or too near the
    // column kept last.
    bool Refused(const QRect& part) { return LeftOut(part) || m_kept.SurelyMeets(part); }
    int Ascent() const { return m_ascent; }
    // The ink every one of `characters` has, on its line from its top-left
    // (empty when they share none).
    QRect InkOfEvery(QStringView characters) const { return vocomet::InkOfEvery(m_fm, characters); }

    std::vector<StripText> Take() { return std::move(m_texts); }

private:
    // The box of a text's characters on its line, from the line's top-left.
    const QRect& GlyphsOf(const std::string& text) {
        auto it = m_glyphs.find(text);
        if (it == m_glyphs.end())
            it = m_glyphs.emplace(text, m_fm.tightBoundingRect(QString::fromStdString(text))).first;
        return it->second;
    }

    QFontMetrics m_fm;
    int m_ascent;
    QFont m_font;
    platform::ColorRef m_colour;
    QRect m_strip;
    MarkBoxes& m_marks;
    int m_blank;
    ClearTexts m_kept;
    QRect m_name;
    std::unordered_map<std::string, QRect> m_glyphs;
    std::vector<QRect> m_boxes;
    std::vector<StripText> m_texts;
};

}  // namespace

std::span<const ArrayCycle> CyclesInView(const RecordList<ArrayCycle>& cycles, const MarkMapping& map) {
    return InView(
        cycles, map, [](const ArrayCycle& c) { return c.start.sampleIndex; },
        [](const ArrayCycle& c) { return c.end.sampleIndex; });
}

std::span<const ArrayData> PointsInView(const RecordList<ArrayData>& points, const MarkMapping& map) {
    const auto at = [](const ArrayData& p) { return p.sampleIndex; };
    return InView(points, map, at, at);
}

void DrawSeriesMarks(QPainter& dc, std::span<const ArrayData> points, const MarkMapping& map,
                     platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks) {
    const int half = MarkStyleFor(dc.device(), appFont).half;
    DrawBars(dc, points, colour, marks, [&](const ArrayData& point, MergedBoxes& bars) {
        const MarkPoint p = Map(map, point.sampleIndex, point.amplitude);
        if (p.dx >= 0)
            bars.Add(BarBox(map, p.dx, p.y, 1, half));
    });
}

void DrawCurveWithScale(QPainter& dc, std::span<const ArrayCycle> cycles, const MarkMapping& map,
                        platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks) {
    const int half = MarkStyleFor(dc.device(), appFont).half;
    DrawBars(dc, cycles, colour, marks, [&](const ArrayCycle& cycle, MergedBoxes& bars) {
        // The pulse's top stays in sight, marked or not.
        const MarkPoint peak = Map(map, cycle.peak.sampleIndex, cycle.peak.amplitude);
        marks.Add(BarBox(map, peak.dx, peak.y, 1, half));
        const CriterionMarks m = CriterionMarksOf(cycle, map);
        if (m.riseDrawn)
            bars.Add(BarBox(map, m.rise.dx, m.rise.y, 1, half));
        if (m.fallDrawn)
            bars.Add(BarBox(map, m.fall.dx, m.fall.y, 1, half));
    });
}

void DrawSeriesBars(QPainter& dc, std::span<const ArrayCycle> cycles, const MarkMapping& map,
                    platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks) {
    (void)appFont;  // these marks keep their size on every surface
    DrawBars(dc, cycles, colour, marks, [&](const ArrayCycle& cycle, MergedBoxes& bars) {
        for (const ArrayCycle::Point* point : {&cycle.rise10, &cycle.rise90, &cycle.fall90, &cycle.fall10}) {
            const MarkPoint p = Map(map, point->sampleIndex, point->amplitude);
            if (p.dx == 0 && p.scaled == 0.0)
                break;
            bars.Add(BarBox(map, p.dx, p.y, 1, 5));
        }
    });
}

void DrawDerivativeCurve(QPainter& dc, std::span<const ArrayCycle> cycles, const MarkMapping& map,
                         platform::ColorRef colour, const QFont& appFont, MarkBoxes& marks) {
    const int half = MarkStyleFor(dc.device(), appFont).half;
    DrawBars(dc, cycles, colour, marks, [&](const ArrayCycle& cycle, MergedBoxes& bars) {
        const MarkPoint p = Map(map, cycle.velocityMax.sampleIndex, cycle.velocityMax.value);
        bars.Add(QRect(map.rect.x() + p.dx + 1, p.y - half, 1, 2 * half));
    });
}

std::vector<StripText> ChooseQuotients(const QPaintDevice* device, std::span<const ArrayCycle> cycles,
                                       const MarkMapping& map, const QFont& appFont, const QRect& strip,
                                       const QRect& keepClear, MarkBoxes& marks) {
    const MarkStyle style = MarkStyleFor(device, appFont);
    const QRect pane = PaneOf(map);
    const QFontMetrics fm(style.font, device);
    // Rows a text height apart at least, so that the quotients never write
    // over one another; those the pane holds whole.
    const int row = std::max(2 * style.half, fm.height());
    int rows = 0;
    while (rows < 4 && pane.y() + rows * row + fm.height() <= pane.y() + pane.height())
        ++rows;
    StripTextChooser chooser(device, style.font, kBlack, strip, keepClear, marks);
    // A quotient's text starts with its first character's ink where the
    // line starts ("%5.3f" pads no value): the ink that every character it
    // may start with has there is sure to be in its column's box. At a long
    // view most columns meet the one kept before them there, and are left
    // out without their texts being made.
    const QRect sure = InkOfEvery(fm, u"0123456789-ni");
    // The text of a finite value (five characters at least, never padded)
    // starts with a digit's ink, or with the minus sign's where its sign is
    // set: at a long view many cycles share a pixel column, whose texts
    // there would hide the marks, and are left out without being made.
    const QRect digitInk = chooser.InkOfEvery(u"0123456789");
    const QRect minusInk = chooser.InkOfEvery(u"-");
    std::array<StripTextChooser::Offered, 4> column;
    for (const ArrayCycle& cycle : cycles) {
        const CriterionMarks m = CriterionMarksOf(cycle, map);
        if (!m.fallDrawn || rows == 0)
            continue;
        // Each quotient in its own row, just right of the falling mark's bar.
        const double quotients[] = {cycle.cq, cycle.cqH, cycle.cqPM, cycle.cqHT};
        const int x = map.rect.x() + m.fall.dx + 1;
        if (!sure.isEmpty() && chooser.Crowded(sure.translated(x, pane.y() + chooser.Ascent())))
            continue;
        // The box of those characters' ink over the column's rows.
        int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
        for (int k = 0; k < rows; ++k) {
            const double q = quotients[k];
            const QRect& first = std::signbit(q) ? minusInk : digitInk;
            if (!std::isfinite(q) || first.isEmpty())
                continue;
            const int line = pane.y() + k * row + chooser.Ascent();
            left = std::min(left, x + first.left());
            right = std::max(right, x + first.right());
            top = std::min(top, line + first.top());
            bottom = std::max(bottom, line + first.bottom());
        }
        if (left <= right && chooser.LeftOut(QRect(QPoint(left, top), QPoint(right, bottom))))
            continue;
        for (int k = 0; k < rows; ++k)
            column[static_cast<std::size_t>(k)] = {Format("%5.3f", quotients[k]), QPoint(x, pane.y() + k * row), k};
        chooser.Offer(std::span<const StripTextChooser::Offered>(column.data(), static_cast<std::size_t>(rows)));
    }
    return chooser.Take();
}

std::vector<StripText> ChooseVelocityValues(const QPaintDevice* device, std::span<const ArrayCycle> cycles,
                                            const MarkMapping& map, platform::ColorRef colour, const QFont& appFont,
                                            const QRect& strip, const QRect& keepClear, MarkBoxes& marks) {
    const MarkStyle style = MarkStyleFor(device, appFont);
    const QRect pane = PaneOf(map);
    const QFontMetrics fm(style.font, device);
    const int textHeight = fm.height();
    StripTextChooser chooser(device, style.font, colour, strip, keepClear, marks);
    // "%5.1f" pads a value with spaces to five characters: its first ink is
    // a digit's or the minus sign's, after two, one or no spaces, which the
    // value tells without being written. The ink every character of the
    // kind has there is sure to be in the text's box: at a long view most
    // values' boxes would hide a mark or meet the value kept before, and
    // are left out without their texts being made.
    std::array<std::array<QRect, 2>, 3> sure;  // by spaces, then digit or minus
    for (int spaces = 0; spaces < 3; ++spaces)
        for (int minus = 0; minus < 2; ++minus)
            sure[static_cast<std::size_t>(spaces)][static_cast<std::size_t>(minus)] =
                InkOfEvery(fm, minus ? u"-" : u"0123456789", spaces);
    // The spaces before a value's first character; -1 where only writing it
    // tells: not a number, or so near a rounding to another number of
    // digits.
    const auto spacesBefore = [](double v) {
        const double a = std::fabs(v);
        if (!std::isfinite(v) || std::fabs(a - 9.95) < 1e-6 || std::fabs(a - 99.95) < 1e-6)
            return -1;
        const int digits = a < 9.95 ? 1 : a < 99.95 ? 2 : 3;
        return std::max(0, 5 - (std::signbit(v) ? 1 : 0) - digits - 2);
    };
    for (const ArrayCycle& cycle : cycles) {
        const MarkPoint p = Map(map, cycle.velocityMax.sampleIndex, cycle.velocityMax.value);
        // Above the bar, inside the pane: not below it either, where the
        // next part of the strip begins.
        const int top = std::max(pane.y(), std::min(p.y - style.half - 30, pane.y() + pane.height() - textHeight));
        if (top + textHeight > pane.y() + pane.height())
            continue;
        const int spaces = spacesBefore(cycle.velocityMax.value);
        if (spaces >= 0) {
            const QRect& ink = sure[static_cast<std::size_t>(spaces)][std::signbit(cycle.velocityMax.value) ? 1 : 0];
            if (!ink.isEmpty() && chooser.Refused(ink.translated(map.rect.x() + p.dx + 2, top + chooser.Ascent())))
                continue;
        }
        // Beside the bar, which stays whole.
        const StripTextChooser::Offered value{Format("%5.1f", cycle.velocityMax.value),
                                              QPoint(map.rect.x() + p.dx + 2, top), -1};
        chooser.Offer(std::span<const StripTextChooser::Offered>(&value, 1));
    }
    return chooser.Take();
}

void WriteStripTexts(QPainter& dc, std::span<const StripText> texts, platform::ColorRef background,
                     const QRect& inside) {
    dc.save();
    const QColor fill = ToQColor(background);
    for (const StripText& t : texts) {
        dc.fillRect(t.box.intersected(inside), fill);
        dc.setFont(t.font);
        dc.setPen(ToQColor(t.colour));
        TextAt(dc, t.at.x(), t.at.y(), t.text);
    }
    dc.restore();
}

}  // namespace vocomet
