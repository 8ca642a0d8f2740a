#include "ui/shell/EggMarks.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/Pixels.h"

namespace vocomet {
namespace {

// Boxes merged as the rule says, the long way: each box is looked for among
// all the boxes made before it over the same columns.
std::vector<QRect> PlainMerge(const std::vector<QRect>& added) {
    std::vector<QRect> boxes;
    for (const QRect& box : added) {
        if (box.isEmpty())
            continue;
        bool merged = false;
        for (QRect& b : boxes)
            if (b.left() == box.left() && b.width() == box.width() && box.top() <= b.bottom() + 1 &&
                b.top() <= box.bottom() + 1) {
                b.setTop(std::min(b.top(), box.top()));
                b.setBottom(std::max(b.bottom(), box.bottom()));
                merged = true;
                break;
            }
        if (!merged)
            boxes.push_back(box);
    }
    return boxes;
}

TEST(MergedBoxes, KeepTheBoxesOfThePlainMerge) {
    // Bars as a long view makes them: many to a pixel column, runs of
    // columns far apart and side by side (thousands of them, so the table
    // of runs grows many times over), widths that share a left edge, bars
    // that touch, overlap or stand apart, the same bars over and over, and
    // empty boxes.
    struct Case {
        const char* name;
        int columns;     // left edges drawn from
        int spread;      // pixels between two left edges
        int perColumn;   // bars per left edge, in a row
        int rows;        // tops drawn from
    };
    const Case cases[] = {
        {"many to a column", 40, 1, 60, 80},
        {"thousands of columns", 6000, 1, 3, 400},
        {"far apart", 500, 1 << 20, 4, 50},
        {"negative and wide", 300, -7, 8, 30},
        {"a few boxes over and over", 3, 1, 300, 12},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QRect> added;
        for (int column = 0; column < c.columns; ++column)
            for (int k = 0; k < c.perColumn; ++k) {
                const int left = static_cast<int>(random() % static_cast<unsigned>(c.columns)) * c.spread;
                const int width = 1 + static_cast<int>(random() % 3);
                const int top = static_cast<int>(random() % static_cast<unsigned>(c.rows));
                const int height = static_cast<int>(random() % 12);  // 0: empty
                added.emplace_back(left, top, width, height);
            }
        MergedBoxes merged;
        for (const QRect& box : added)
            merged.Add(box);
        const std::vector<QRect> plain = PlainMerge(added);
        ASSERT_EQ(merged.Boxes().size(), plain.size());
        for (std::size_t i = 0; i < plain.size(); ++i)
            ASSERT_EQ(merged.Boxes()[i], plain[i]) << "box " << i;
    }
    // A bar made again once a box made before it has grown to touch it
    // goes into that box, as the first it touches.
    MergedBoxes merged;
    for (const QRect& bar : {QRect(0, 30, 2, 10), QRect(0, 10, 2, 10), QRect(0, 20, 2, 10), QRect(0, 10, 2, 10)})
        merged.Add(bar);
    ASSERT_EQ(merged.Boxes().size(), 2u);
    EXPECT_EQ(merged.Boxes()[0], QRect(0, 10, 2, 30));
    EXPECT_EQ(merged.Boxes()[1], QRect(0, 10, 2, 10));
}

TEST(PointsInView, AreThoseTheWalkFromTheFirstInViewFindsToTheLast) {
    // The points from the first whose mark may show at the strip's left to
    // the one before the first beyond its right, as a walk one by one finds
    // them: for points in time order and out of it, points that are not a
    // number or infinite, and windows over the whole list, at its start,
    // middle and end, beyond it, and reversed.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> lists;
    std::vector<double> ordered;
    for (int i = 0; i < 3000; ++i)
        ordered.push_back(i * 33.3);
    lists.push_back(ordered);
    std::vector<double> late = ordered;  // one far right in the middle
    late[1500] = 1.0e9;
    lists.push_back(late);
    std::vector<double> strange = ordered;
    strange[10] = nan;
    strange[2999] = nan;
    strange[2000] = inf;
    lists.push_back(strange);
    std::vector<double> early = ordered;  // one far left near the end
    early[2990] = -5.0e5;
    lists.push_back(early);
    const std::pair<double, double> windows[] = {{0.0, 100000.0},   {0.0, 3000.0},  {45000.0, 48000.0},
                                                 {97000.0, 100000.0}, {-500.0, 99000.0}, {2.0e5, 3.0e5},
                                                 {100000.0, 0.0},     {0.0, 0.0}};
    for (std::size_t l = 0; l < lists.size(); ++l) {
        RecordList<ArrayData> points;
        for (const double index : lists[l])
            points.Add(ArrayData{index, 0.0, 0.0});
        const std::span<const ArrayData> all(points.begin(), points.end());
        for (const auto& window : windows) {
            const double start = window.first, end = window.second;
            SCOPED_TRACE("list " + std::to_string(l) + ", window " + std::to_string(start) + " to " +
                         std::to_string(end));
            const MarkMapping map{start, end, QRect(50, 0, 400, 100), 1.0, 0, QRect()};
            const auto dx = [&](double index) {
                const double span = end - start;
                const double at = span != 0.0 ? (index - start) * 400 / span : 0.0;
                return std::isnan(at) ? 0 : static_cast<int>(std::clamp(at, -1.0e7, 1.0e7));
            };
            const auto from = std::partition_point(all.begin(), all.end(),
                                                   [&](const ArrayData& p) { return dx(p.sampleIndex) < -2; });
            auto to = from;
            while (to != all.end() && dx(to->sampleIndex) <= 402)
                ++to;
            const std::span<const ArrayData> shown = PointsInView(points, map);
            EXPECT_EQ(shown.data() - all.data(), from - all.begin());
            EXPECT_EQ(shown.size(), static_cast<std::size_t>(to - from));
        }
    }
}

// Cycles whose falling criterion crossings lie at `falls` (sample indexes),
// every crossing above the trace's baseline, with the quotients given.
std::vector<ArrayCycle> CyclesFalling(const std::vector<double>& falls, const std::vector<std::array<double, 4>>& q) {
    std::vector<ArrayCycle> cycles(falls.size());
    for (std::size_t i = 0; i < falls.size(); ++i) {
        ArrayCycle& c = cycles[i];
        c.criterionRise = {0.0, 20.0, falls[i] - 5.0};
        c.criterionFall = {0.0, 20.0, falls[i]};
        c.cq = q[i][0];
        c.cqH = q[i][1];
        c.cqPM = q[i][2];
        c.cqHT = q[i][3];
    }
    return cycles;
}

// A cycle's column of quotients as a strip would write it, measured the
// long way from its texts: the texts and the box they take.
struct PlainColumn {
    std::vector<StripText> texts;
    QRect box;
};
PlainColumn PlainColumnOf(const QPaintDevice* device, const ArrayCycle& cycle, const MarkMapping& map,
                          const QFont& font) {
    const QFontMetrics fm(font, device);
    const QRect pane = map.pane.isEmpty() ? map.rect : map.pane;
    const int row = std::max(10, fm.height());
    const double span = map.windowEnd - map.windowStart;
    const int dx = static_cast<int>((cycle.criterionFall.sampleIndex - map.windowStart) * map.rect.width() / span);
    const int x = map.rect.x() + dx + 1;
    const double quotients[] = {cycle.cq, cycle.cqH, cycle.cqPM, cycle.cqHT};
    PlainColumn column;
    for (int k = 0; k < 4 && k * row + fm.height() <= pane.height(); ++k) {
        char printed[64];
        std::snprintf(printed, sizeof printed, "%5.3f", quotients[k]);
        const QString text = QString::fromLatin1(printed);
        const QPoint at(x, pane.y() + k * row);
        column.texts.push_back(
            {text, at, fm.tightBoundingRect(text).translated(at.x(), at.y() + fm.ascent()), k, 0, font});
        column.box |= column.texts.back().box;
    }
    return column;
}

// The quotients a strip writes, chosen the long way: every column measured
// and compared with every column kept and every mark.
std::vector<StripText> PlainQuotients(const QPaintDevice* device, const std::vector<ArrayCycle>& cycles,
                                      const MarkMapping& map, const QFont& font, const QRect& strip,
                                      const QRect& keepClear, const std::vector<QRect>& marks) {
    const QFontMetrics fm(font, device);
    const int blank = std::max(1, fm.horizontalAdvance(QLatin1Char(' ')));
    const QRect name = keepClear.adjusted(-blank, 0, blank, 0);
    std::vector<StripText> kept;
    std::vector<QRect> columns;
    for (const ArrayCycle& cycle : cycles) {
        const PlainColumn column = PlainColumnOf(device, cycle, map, font);
        const QRect& box = column.box;
        const auto meets = [&](const QRect& other) { return other.intersects(box); };
        const auto nearKept = [&](const QRect& other) { return other.adjusted(-blank, 0, blank, 0).intersects(box); };
        if (box.left() < strip.left() || box.right() > strip.right() || box.intersects(name) ||
            std::any_of(columns.begin(), columns.end(), nearKept) || std::any_of(marks.begin(), marks.end(), meets))
            continue;
        columns.push_back(box);
        kept.insert(kept.end(), column.texts.begin(), column.texts.end());
    }
    return kept;
}

TEST(ChooseQuotients, LeaveOutWhatTheLongWayLeavesOut) {
    // A strip 400 pixels wide whose cycles crowd (many to a pixel column)
    // or stand apart, beside the name and at both sides, with quotients of
    // every kind of text (one digit before the point or two, negative, -0,
    // not a number) and marks in their way: dots scattered over the strip
    // above the pane (the trace's part) and over the pane's rows. The
    // columns written are those the long way writes, none more and none
    // fewer.
    QImage surface(600, 300, QImage::Format_RGB32);
    const QFont font = QApplication::font();
    const QFontMetrics fm(font, &surface);
    const QRect strip(100, 20, 400, 200);
    const MarkMapping map{0.0, 100000.0, strip, 1.0, 0, strip.adjusted(0, 40, 0, 0)};
    const QRect name(102, 22, 40, fm.height());
    struct Case {
        const char* name;
        int cycles;
        int dots;
        int kinds;  // 1: values under 1; 5: every kind of text
    };
    const Case cases[] = {
        {"crowded, no marks", 4000, 0, 1},     {"crowded, a few dots", 4000, 12, 5},
        {"crowded, many dots", 4000, 90, 5},   {"apart, no marks", 40, 0, 5},
        {"apart, a few dots", 60, 10, 5},      {"apart, many dots", 80, 60, 1},
    };
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int trial = 0; trial < 6; ++trial) {
            std::vector<double> falls;
            std::vector<std::array<double, 4>> q;
            for (int i = 0; i < c.cycles; ++i) {
                // Over the whole window and a little beyond its right side.
                falls.push_back((i + unit(random)) * 104000.0 / c.cycles);
                std::array<double, 4> values{};
                for (double& v : values) {
                    switch (static_cast<int>(random() % static_cast<unsigned>(c.kinds))) {
                    case 0: v = unit(random); break;
                    case 1: v = 10.0 + 90.0 * unit(random); break;
                    case 2: v = -unit(random); break;
                    case 3: v = -0.0; break;
                    default: v = random() % 4 == 0 ? nan : unit(random); break;
                    }
                }
                q.push_back(values);
            }
            const std::vector<ArrayCycle> cycles = CyclesFalling(falls, q);
            std::vector<QRect> dots;
            for (int i = 0; i < c.dots; ++i)
                dots.emplace_back(strip.x() + static_cast<int>(random() % 400u),
                                  strip.y() + static_cast<int>(random() % 120u), 1, 1);
            // And as many just outside a column's box, on one of its sides:
            // a column measured by more than its own ink would hide one.
            for (int i = 0; i < c.dots; ++i) {
                const QRect box =
                    PlainColumnOf(&surface, cycles[random() % cycles.size()], map, font).box.adjusted(-1, -1, 1, 1);
                const int alongX = box.left() + static_cast<int>(random() % static_cast<unsigned>(box.width()));
                const int alongY = box.top() + static_cast<int>(random() % static_cast<unsigned>(box.height()));
                const QPoint sides[] = {{alongX, box.top()}, {alongX, box.bottom()}, {box.left(), alongY},
                                        {box.right(), alongY}};
                dots.emplace_back(sides[random() % 4], QSize(1, 1));
            }
            MarkBoxes marks;
            for (const QRect& dot : dots)
                marks.Add(dot);
            const std::vector<StripText> chosen = ChooseQuotients(&surface, cycles, map, font, strip, name, marks);
            const std::vector<StripText> plain = PlainQuotients(&surface, cycles, map, font, strip, name, dots);
            ASSERT_EQ(chosen.size(), plain.size()) << "trial " << trial;
            for (std::size_t i = 0; i < plain.size(); ++i) {
                ASSERT_EQ(chosen[i].text, plain[i].text) << "trial " << trial << ", text " << i;
                ASSERT_EQ(chosen[i].at, plain[i].at) << "trial " << trial << ", text " << i;
                ASSERT_EQ(chosen[i].box, plain[i].box) << "trial " << trial << ", text " << i;
                ASSERT_EQ(chosen[i].row, plain[i].row) << "trial " << trial << ", text " << i;
            }
        }
    }
}

TEST(ChooseQuotients, AColumnNotANumberIsMeasuredByItsOwnInk) {
    // "  nan" has no digit's ink: a mark where every digit has ink at the
    // line's start, above the letters, hides nothing of it.
    QImage surface(600, 300, QImage::Format_RGB32);
    const QFont font = QApplication::font();
    const QFontMetrics fm(font, &surface);
    const QRect strip(100, 20, 400, 200);
    const MarkMapping map{0.0, 100000.0, strip, 1.0, 0, QRect()};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<ArrayCycle> cycles = CyclesFalling({50000.0}, {{nan, nan, nan, nan}});
    const int x = strip.x() + 200 + 1;
    QRect digits = fm.tightBoundingRect(QStringLiteral("0"));
    for (const QChar c : QStringLiteral("123456789"))
        digits &= fm.tightBoundingRect(QString(c));
    ASSERT_FALSE(digits.isEmpty());
    const QPoint dot(x + digits.left(), strip.y() + fm.ascent() + digits.top());
    ASSERT_LT(dot.y(), strip.y() + fm.ascent() + fm.tightBoundingRect(QStringLiteral("  nan")).top());
    MarkBoxes marks;
    marks.Add(QRect(dot, QSize(1, 1)));
    const std::vector<StripText> chosen = ChooseQuotients(&surface, cycles, map, font, strip, QRect(), marks);
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(chosen.front().text, QStringLiteral("  nan"));
    EXPECT_EQ(chosen.front().at, QPoint(x, strip.y()));
}

TEST(VelocityValues, KeepTheTextsOfThePlainChoice) {
    // Velocity maxima crowded many to a pixel column, and spread out, with
    // values that print padded by two, one or no spaces, negative ones,
    // ones that round up to another number of digits, not-a-number, bars
    // across the pane and a name at its left: the values written are those
    // the rule keeps when each cycle's text is made and offered in turn.
    const QImage device(1200, 400, QImage::Format_RGB32);
    const QFont font = QApplication::font();
    MarkMapping map;
    map.rect = QRect(55, 10, 1000, 360);
    map.pane = QRect(55, 150, 1000, 140);
    map.scale = 0.4;
    map.offset = 90;
    const QRect name(55, 150, 70, 14);
    const double values[] = {5.0,   45.6,  123.4, -3.2,  -45.6,  -123.4, 9.96,  99.96, -0.04,
                             0.0,   std::numeric_limits<double>::quiet_NaN(), 1234.5, 9.95, 99.95, 250.0, -999.94};
    const QFontMetrics fm(font, &device);
    const int blank = fm.horizontalAdvance(QLatin1Char(' '));
    for (const double perPixel : {12.0, 0.4}) {
        SCOPED_TRACE(perPixel);
        map.windowStart = 0.0;
        map.windowEnd = 100000.0;
        std::vector<ArrayCycle> cycles;
        std::mt19937 random(11);
        for (double at = 0.0; at < map.windowEnd; at += map.windowEnd / map.rect.width() / perPixel) {
            ArrayCycle c;
            c.velocityMax.sampleIndex = at;
            c.velocityMax.value = values[random() % std::size(values)] * (random() % 4 == 0 ? 1.001 : 1.0);
            cycles.push_back(c);
        }
        std::vector<QRect> bars;
        for (int x = map.rect.x() + 40; x < map.rect.right(); x += 97)
            bars.emplace_back(x, map.pane.y() + (x % 3) * 30, 2, 20);
        MarkBoxes marks;
        for (const QRect& b : bars)
            marks.Add(b);
        const std::vector<StripText> chosen =
            ChooseVelocityValues(&device, cycles, map, 0x0000FF, font, map.rect, name, marks);

        // The plain choice: every text made, measured and tried in turn
        // against the sides, the name, the texts kept (those left behind by
        // more than a blank by a text tried before are not looked at again)
        // and the bars.
        std::vector<QRect> kept;
        std::size_t near = 0;
        std::vector<std::pair<std::string, QPoint>> expected;
        const int half = 5, textHeight = fm.height();
        for (const ArrayCycle& c : cycles) {
            const double span = map.windowEnd - map.windowStart;
            const int dx = platform::Trunc((c.velocityMax.sampleIndex - map.windowStart) * map.rect.width() / span);
            const int y = map.rect.y() + map.rect.height() - platform::Trunc(c.velocityMax.value * map.scale) - map.offset;
            const int top = std::max(map.pane.y(), std::min(y - half - 30, map.pane.bottom() + 1 - textHeight));
            if (top + textHeight > map.pane.bottom() + 1)
                continue;
            char text[64];
            std::snprintf(text, sizeof text, "%5.1f", c.velocityMax.value);
            const QPoint at(map.rect.x() + dx + 2, top);
            const QRect box = fm.tightBoundingRect(QString::fromLatin1(text)).translated(at.x(), at.y() + fm.ascent());
            if (box.left() < map.rect.left() || box.right() > map.rect.right() ||
                box.intersects(name.adjusted(-blank, 0, blank, 0)))
                continue;
            while (near < kept.size() && kept[near].right() + blank < box.left())
                ++near;
            const bool clear =
                std::none_of(kept.begin() + static_cast<std::ptrdiff_t>(near), kept.end(),
                             [&](const QRect& k) { return k.adjusted(-blank, 0, blank, 0).intersects(box); }) &&
                std::none_of(bars.begin(), bars.end(), [&](const QRect& b) { return b.intersects(box); });
            if (clear) {
                kept.push_back(box);
                expected.emplace_back(text, at);
            }
        }
        ASSERT_GT(expected.size(), 5u);
        ASSERT_EQ(chosen.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(chosen[i].text.toStdString(), expected[i].first) << "text " << i;
            EXPECT_EQ(chosen[i].at, expected[i].second) << "text " << i;
        }
    }
}

}  // namespace
}  // namespace vocomet
