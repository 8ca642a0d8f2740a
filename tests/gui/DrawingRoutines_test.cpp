#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QTransform>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ui/widgets/DrawingRoutines.h"
#include "ui/widgets/WideStrokes.h"
#include "platform/File.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

const QRgb kWhite = qRgb(255, 255, 255);

QImage Render(int w, int h, const std::function<void(QPainter&)>& draw, QRgb background = kWhite) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(background);
    QPainter p(&img);
    draw(p);
    p.end();
    return img;
}

// Topmost and bottommost painted row of a pixel column (-1, -1 when none).
std::pair<int, int> PaintedSpan(const QImage& img, int x) {
    int top = -1, bottom = -1;
    for (int y = 0; y < img.height(); ++y)
        if (img.pixel(x, y) != kWhite) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return {top, bottom};
}

bool AnyPaintedIn(const QImage& img, int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
        if (img.pixel(x, y) != kWhite)
            return true;
    return false;
}

platform::FloatBlock Block(const std::vector<float>& v) {
    auto b = platform::FloatBlock::Allocate(v.size());
    std::copy(v.begin(), v.end(), b.begin());
    return b;
}

// A data file of two interleaved channels with `x` as channel 1.
std::string WriteSecondChannel(const std::vector<float>& x) {
    const std::string path = test::FreshTempDir() + "/data.raw";
    std::vector<float> frames;
    for (float v : x) {
        frames.push_back(-7.0f);
        frames.push_back(v);
    }
    platform::File f(path, platform::File::Mode::Create);
    f.Write(frames.data(), frames.size() * sizeof(float));
    return path;
}

// Trace geometry of the waveform tests: left 10, bottom 110, baseline
// fraction 0.5 (50 pixels), 40 pixels per unit: 0 at y 60, +1 at 20, -1 at 100.
const QRect kTraceRect(10, 10, 60, 100);
constexpr double kScale = 40.0, kFraction = 0.5;

TEST(DrawingRoutines, MinMaxColumnsCoverEverySampleForMemoryAndFile) {
    // 4.75 samples per pixel: isolated spikes on the last sample of some
    // columns, which a column of only trunc(s) samples, or one that drifts,
    // would miss or put into the wrong column.
    const int w = kTraceRect.width();
    const double start = 3.25, s = 4.75, end = start + w * s;
    std::vector<float> x(300, 0.0f);
    std::vector<int> spikeSign(w, 0);
    for (int p = 5; p < w - 2; p += 5) {
        spikeSign[p] = (p / 5) % 2 ? 1 : -1;
        x[static_cast<std::size_t>(std::floor(start + (p + 1) * s)) - 1] = static_cast<float>(spikeSign[p]);
    }
    const auto block = Block(x);
    const std::string path = WriteSecondChannel(x);
    const platform::File file(path, platform::File::Mode::Read);

    const QImage fromMemory = Render(80, 130, [&](QPainter& p) {
        DrawWaveformBuffer(p, nullptr, 1, 0, &block, start, end, kScale, kFraction, kTraceRect, 0, 0, false, 0);
    });
    const QImage fromFile = Render(80, 130, [&](QPainter& p) {
        DrawWaveformBuffer(p, &file, 2, 1, nullptr, start, end, kScale, kFraction, kTraceRect, 0, 0, false, 0);
    });
    EXPECT_EQ(fromMemory, fromFile);

    for (int p = 0; p < w; ++p) {
        const auto [top, bottom] = PaintedSpan(fromMemory, kTraceRect.left() + p);
        const bool nearSpike = (p > 0 && spikeSign[p - 1]) || (p + 1 < w && spikeSign[p + 1]);
        if (spikeSign[p] > 0) {
            EXPECT_EQ(top, 20) << "column " << p;
            EXPECT_EQ(bottom, 60) << "column " << p;
        } else if (spikeSign[p] < 0) {
            EXPECT_EQ(top, 60) << "column " << p;
            EXPECT_EQ(bottom, 100) << "column " << p;
        } else if (!nearSpike) {
            EXPECT_EQ(top, 60) << "column " << p;
            EXPECT_EQ(bottom, 60) << "column " << p;
        }
    }
    EXPECT_EQ(PaintedSpan(fromMemory, kTraceRect.left() - 1).first, -1);
    EXPECT_EQ(PaintedSpan(fromMemory, kTraceRect.left() + w).first, -1);
}

TEST(DrawingRoutines, FewSamplesPerPixelDrawAPolylineThroughEverySample) {
    // Half a sample per pixel from 2.5: sample i at x = left + trunc((i - 2.5) x 2).
    const double start = 2.5, end = start + 30.0;
    std::vector<float> x(40);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = i % 2 ? 0.5f : -0.5f;  // y 40 and 80
    const auto block = Block(x);
    const std::string path = WriteSecondChannel(x);

    const QImage fromMemory = Render(80, 130, [&](QPainter& p) {
        DrawWaveformBuffer(p, nullptr, 1, 0, &block, start, end, kScale, kFraction, kTraceRect, 0, 0, false, 0);
    });
    ChannelWaveform byPath;
    byPath.filePath = path;
    byPath.channelsPerFrame = 2;
    byPath.channel = 1;
    byPath.windowStart = start;
    byPath.windowEnd = end;
    byPath.amplitudeScale = kScale;
    byPath.baselineFraction = kFraction;
    byPath.rect = kTraceRect;
    const QImage fromFile = Render(80, 130, [&](QPainter& p) { DrawChannelWaveform(p, byPath); });
    EXPECT_EQ(fromMemory, fromFile);

    for (int i = 3; i < 32; ++i) {
        const int px = kTraceRect.left() + static_cast<int>((i - start) * 2);
        const int py = i % 2 ? 40 : 80;
        EXPECT_NE(fromMemory.pixel(px, py), kWhite) << "sample " << i;
    }
    // Sample 2, the first of the window, lies half a sample (a pixel) left of it.
    EXPECT_NE(fromMemory.pixel(kTraceRect.left() - 1, 80), kWhite);

    byPath.filePath = test::FreshTempDir() + "/missing.raw";
    EXPECT_THROW(Render(80, 130, [&](QPainter& p) { DrawChannelWaveform(p, byPath); }), platform::FileException);
}

// The pixels a trace of pen width `penWidth` had when it was stroked as one
// polyline through its points (max, then min, of every column; or every
// sample), with the trace's pen: the reference for the drawing in bands.
QImage PolylineReference(const QSize& size, const TraceValues& t, double scale, double fraction, const QRect& rect,
                         int penWidth, const QTransform& transform, const QRect& clip) {
    return Render(size.width(), size.height(), [&](QPainter& dc) {
        dc.setTransform(transform);
        dc.setClipRect(clip);
        dc.setPen(QPen(Qt::red, penWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        const int w = rect.width(), left = rect.x(), b = rect.y() + rect.height();
        const int m = static_cast<int>(rect.height() * fraction);
        const auto yOf = [&](double v) { return b - static_cast<int>(v * scale) - m; };
        QPolygon path;
        const auto add = [&](QPoint q) {
            if (path.isEmpty() || path.back() != q)
                path << q;
        };
        if (t.perSample) {
            for (std::size_t j = 0; j < t.values.size(); ++j) {
                const double i = static_cast<double>(t.firstSample + static_cast<std::int64_t>(j));
                add(QPoint(left + static_cast<int>((i - t.windowStart) * w / (t.windowEnd - t.windowStart)),
                           yOf(t.values[j])));
            }
        } else {
            for (const ColumnExtent& e : t.extents) {
                const int p = static_cast<int>(&e - t.extents.data());
                if (e.empty)
                    continue;
                add(QPoint(left + p, std::min(yOf(e.max), yOf(e.min))));
                add(QPoint(left + p, std::max(yOf(e.max), yOf(e.min))));
            }
        }
        dc.drawPolyline(path);
        dc.drawPoint(path.back());
    });
}

TEST(DrawingRoutines, WideTracePensPaintThePixelsOfTheWholePolyline) {
    // A trace drawn with a pen wider than a pixel (the main view's panes,
    // the .bmp's, a pen scaled up for a large picture) paints exactly the
    // pixels of the one polyline it stands for: min/max columns with long
    // strokes and gaps, strokes leaving the strip, a polyline through the
    // samples, under a translation and a clip narrower than the strip or
    // wide enough for the caps at either end.
    struct Case {
        const char* name;
        int width, height, penWidth;
        bool perSample;
        double scale;
        QPoint shift;
        int clipInset;
    };
    const Case cases[] = {
        {"min/max, 2 px", 1920, 150, 2, false, 60.0, {0, 0}, 0},
        {"min/max, 2 px, shifted and clipped", 1500, 120, 2, false, 90.0, {37, 11}, 23},
        {"min/max, upside down", 1000, 150, 2, false, -70.0, {0, 0}, 0},
        {"min/max, 7 px, caps beyond the strip", 2400, 400, 7, false, 150.0, {5, 3}, -6},
        {"every sample, 2 px", 1920, 150, 2, true, 60.0, {3, 0}, 9},
        {"every sample, 5 px, caps beyond the strip", 1600, 300, 5, true, 100.0, {0, 0}, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect rect(4, 6, c.width, c.height);
        const QSize size(c.width + 60, c.height + 40);
        const double fraction = 0.5;
        TraceValues t;
        t.windowStart = 0.0;
        t.perSample = c.perSample;
        // A gliding oscillation whose swings grow past the strip, with a
        // silent stretch of empty columns in the middle.
        const auto value = [](double i) { return std::sin(i * i * 1e-6 + i * 0.05) * (0.2 + i * 1e-3); };
        if (c.perSample) {
            t.windowEnd = c.width / 2.3;
            t.columns = WaveformColumns(t.windowStart, t.windowEnd, c.width);
            for (int j = 0; j < static_cast<int>(t.windowEnd); ++j)
                t.values.push_back(value(j * 40.0));
        } else {
            t.windowEnd = c.width * 300.0;
            t.columns = WaveformColumns(t.windowStart, t.windowEnd, c.width);
            for (int p = 0; p < c.width; ++p) {
                ColumnExtent e;
                e.empty = p > c.width / 2 && p < c.width / 2 + 40;
                const double a = value(p * 1.0), b = value(p + 0.5) * ((p % 7) == 0 ? -0.3 : 0.9);
                e.min = std::min(a, b);
                e.max = std::max(a, b);
                t.extents.push_back(e);
            }
        }
        const QTransform shift = QTransform::fromTranslate(c.shift.x(), c.shift.y());
        const QRect clip = rect.adjusted(c.clipInset, 0, -c.clipInset, 0);
        const QImage drawn = Render(size.width(), size.height(), [&](QPainter& dc) {
            dc.setTransform(shift);
            dc.setClipRect(clip);
            DrawWaveformValues(dc, t, c.scale, fraction, rect, 0x0000FF, c.penWidth, 0.0, false, 0);
        });
        const QImage reference = PolylineReference(size, t, c.scale, fraction, rect, c.penWidth, shift, clip);
        int differing = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                differing += drawn.pixel(x, y) != reference.pixel(x, y);
        EXPECT_EQ(differing, 0);
        EXPECT_NE(drawn, Render(size.width(), size.height(), [](QPainter&) {}));
    }
}

TEST(DrawingRoutines, WidePolylinesPaintThePixelsQPainterPaints) {
    // Polylines of every shape (steps across, up, back, of a pixel or many,
    // hairpins, runs of min/max columns) with pens of 2 to 9 pixels, square
    // and other caps and joins, shifted and clipped, some within a pixel of
    // the picture's edge or closing on their first point: the same pixels as
    // the painter's own polyline, drawn on a second picture.
    std::mt19937 random(20261213);
    const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QSize size(260, 200);
    int differingPictures = 0, firstDiffering = -1;
    for (int k = 0; k < 600; ++k) {
        QPolygon path;
        if (k % 3 == 0) {  // min/max columns, left to right
            int y = uniform(20, 180);
            for (int x = uniform(0, 30); x < 240; ++x) {
                y = std::clamp(y + uniform(-40, 40), 8, 192);
                const int other = std::clamp(y + uniform(-30, 30), 8, 192);
                for (const QPoint q : {QPoint(x, std::min(y, other)), QPoint(x, std::max(y, other))})
                    if (path.isEmpty() || path.back() != q)
                        path << q;
            }
        } else {
            const int step = uniform(1, 70);
            QPoint at(uniform(10, 250), uniform(10, 190));
            path << at;
            for (int i = uniform(1, 40); i > 0; --i) {
                QPoint d(uniform(-step, step), uniform(-step, step));
                if (i % 5 == 0)
                    d.setY(0);
                if (i % 7 == 0)
                    d.setX(0);
                at = QPoint(std::clamp(at.x() + d.x(), 0, size.width() - 1),
                            std::clamp(at.y() + d.y(), 0, size.height() - 1));
                path << at;
            }
            if (k % 50 == 1)
                path << path.front();
        }
        QPen pen(QColor(uniform(0, 200), 40, 90), uniform(2, 9), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        if (k % 11 == 0)
            pen.setCapStyle(Qt::FlatCap);
        if (k % 13 == 0)
            pen.setJoinStyle(Qt::BevelJoin);
        const QTransform shift = QTransform::fromTranslate(k % 4 == 0 ? uniform(-5, 5) : 0, k % 4 == 0 ? uniform(-5, 5) : 0);
        const QRect clip = k % 5 == 0 ? QRect(uniform(0, 60), uniform(0, 60), 150, 120) : QRect(QPoint(), size);
        const auto draw = [&](bool ours) {
            return Render(size.width(), size.height(), [&](QPainter& dc) {
                dc.setClipRect(clip);
                dc.setTransform(shift);
                dc.setPen(pen);
                if (ours)
                    DrawWidePolyline(dc, path);
                else
                    dc.drawPolyline(path);
            });
        };
        if (draw(true) != draw(false)) {
            ++differingPictures;
            if (firstDiffering < 0)
                firstDiffering = k;
        }
    }
    EXPECT_EQ(differingPictures, 0) << "first at case " << firstDiffering;
}

TEST(DrawingRoutines, TimeAxisPutsAutomaticTicksAtWholeSteps) {
    struct Case {
        double start, end;
        int width;
        int firstX, pixelStep;  // ticks at firstX + i x pixelStep inside the rectangle
    };
    // 300 ms: step 10 (the first with at most 30 steps), 1 pixel per ms; from
    // 1234.5 the ticks sit at 1240, 1250 ...; 1000 ms over 500 pixels: step 50.
    // Past 3000 s the steps go on as 250000, 500000, 750000, 1000000, 2500000
    // ms ...: two hours over 720 pixels tick every 250 s, 40000 s over 800
    // pixels every 2500 s, ticks and labels to the right edge.
    for (const Case c : {Case{0, 300, 300, 10, 10}, Case{1234.5, 1534.5, 300, 5, 10}, Case{0, 1000, 500, 25, 25},
                         Case{0, 7.2e6, 720, 25, 25}, Case{0, 4.0e7, 800, 50, 50},
                         Case{3.0e7 + 123.0, 7.0e7 + 123.0, 800, 49, 50}}) {
        const QRect rect(0, 0, c.width, 50);
        const QImage img = Render(c.width + 20, 100, [&](QPainter& p) {
            DrawTimeAxis(p, rect, 10, false, c.start, c.end, 0, true, QFont());
        });
        // Ticks stand on y = 40 and reach up to 35.
        for (int x = 1; x < c.width; ++x) {
            const bool tick = x >= c.firstX && (x - c.firstX) % c.pixelStep == 0;
            EXPECT_EQ(AnyPaintedIn(img, x, 35, 40), tick) << c.start << " x " << x;
        }
        EXPECT_FALSE(AnyPaintedIn(img, c.firstX, 0, 34));
        int lastLabelInk = -1;
        for (int x = 0; x < c.width; ++x)
            if (AnyPaintedIn(img, x, 51, 99))
                lastLabelInk = x;
        EXPECT_GT(lastLabelInk, c.width * 3 / 4) << c.start;
    }
    // A step given by the caller, drawn as grid lines to the top.
    const QImage grid = Render(320, 100, [&](QPainter& p) {
        DrawTimeAxis(p, QRect(0, 0, 300, 50), 0, true, 0, 300, 100, false, QFont());
    });
    EXPECT_TRUE(AnyPaintedIn(grid, 100, 0, 50));
    EXPECT_TRUE(AnyPaintedIn(grid, 200, 0, 50));
    EXPECT_FALSE(AnyPaintedIn(grid, 150, 0, 49));
}

TEST(DrawingRoutines, TimeAxisLabelsNeverOverlapAndStandWholeInsideThePlot) {
    struct Case {
        double start, end;
        int step, width;
        bool relative;
        std::vector<std::string> labels;  // all of them, when there is room; empty: crowded
    };
    const Case cases[] = {
        {0, 600, 100, 600, false, {"100", "200", "300", "400", "500"}},
        {0, 255, 50, 255, false, {"50", "100", "150", "200"}},  // 250 would stick out on the right
        {1234.5, 1534.5, 100, 300, false, {"1300", "1400", "1500"}},
        {0, 1000, 250, 400, true, {"250", "500", "750"}},
        {0, 10000, 10, 400, false, {}},    // a tick every 0.4 pixels
        {0, 300, 0, 300, true, {}},        // every 10 ms; "10" would touch "(ms)"
        {99000, 101000, 250, 300, false, {}},  // six-digit labels 37.5 pixels apart
        {-480, 480, 0, 200, false, {}},
        // Recordings of a few samples, whose ticks alone would write no time
        // or only those between the ends: 1, 2 and 10 samples at 1000 Hz,
        // one at 8000 Hz, and one sample at the pitch window's 500 ms grid.
        {0, 1, 0, 600, false, {"0", "1"}},
        {0, 2, 0, 600, false, {"0", "1", "2"}},
        {0, 10, 0, 600, false, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {0, 0.125, 0, 600, false, {"0", "0.125"}},
        {0, 1, 500, 600, false, {"0", "1"}},
        {0, 300, 500, 600, false, {"0", "300"}},  // no tick inside
        {0, 1, 0, 600, true, {"1"}},  // the start is where "(ms)" stands
        {0, 0.125, 0, 30, false, {"0"}},  // no room for the end beside the start
        // A deep zoom: the ends with their decimals; the ticks' labels that
        // would crowd them give way.
        {496.146, 503.854, 0, 800, false, {"496.146", "497", "498", "499", "500", "501", "502", "503", "503.854"}},
        {496.146, 503.854, 0, 150, false, {"496.146", "500", "503.854"}},
    };
    const QFont font;
    QImage device(1, 1, QImage::Format_RGB32);
    const QFontMetrics fm(font, &device);
    const int gap = fm.horizontalAdvance(QLatin1Char(' '));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " step " << c.step << " over " << c.width);
        const QRect rect(20, 0, c.width, 50);
        const std::vector<TimeAxisLabel> labels = TimeAxisLabels(rect, c.start, c.end, c.step, c.relative, fm);
        int previousEnd = c.relative ? rect.left() + fm.height() / 4 + fm.horizontalAdvance(QStringLiteral("(ms)"))
                                     : rect.left() - gap;
        std::vector<std::string> texts;
        for (const TimeAxisLabel& label : labels) {
            EXPECT_GE(label.ink.left(), rect.left()) << label.text.toStdString();
            EXPECT_LE(label.ink.left() + label.ink.width(), rect.left() + rect.width()) << label.text.toStdString();
            EXPECT_GE(label.ink.left() - previousEnd, gap) << label.text.toStdString();
            EXPECT_EQ(label.ink.top(), 50 + fm.height() / 2);
            previousEnd = label.ink.left() + label.ink.width();
            texts.push_back(label.text.trimmed().toStdString());
        }
        if (!c.labels.empty())
            EXPECT_EQ(texts, c.labels);
        else
            EXPECT_GE(texts.size(), 2u);
    }

    // Drawn: label ink only inside the plot's columns and inside the boxes
    // laid out, and in each of them; the tick whose label is left out keeps
    // its grid line. A recording of one sample shows its two ends.
    const struct {
        double end;
        int step, width;
        std::size_t labels;
        int unlabelledTick;  // x of a grid line without its label; 0: none
    } drawings[] = {{255, 50, 255, 4, 20 + 250}, {1, 0, 600, 2, 0}};
    for (const auto& d : drawings) {
        SCOPED_TRACE(d.end);
        const QRect rect(20, 0, d.width, 50);
        const QImage img = Render(rect.width() + 60, 100, [&](QPainter& p) {
            p.setFont(font);
            DrawTimeAxis(p, rect, 0, true, 0, d.end, d.step, false, font);
        });
        const QFontMetrics imageMetrics(font, &img);
        const std::vector<TimeAxisLabel> drawn = TimeAxisLabels(rect, 0, d.end, d.step, false, imageMetrics);
        ASSERT_EQ(drawn.size(), d.labels);
        std::vector<int> inkIn(drawn.size(), 0);
        for (int y = 51; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                if (img.pixel(x, y) == kWhite)
                    continue;
                bool inBox = false;
                for (std::size_t i = 0; i < drawn.size(); ++i)
                    if (drawn[i].ink.adjusted(-1, -1, 1, 1).contains(x, y)) {
                        inBox = true;
                        ++inkIn[i];
                    }
                EXPECT_TRUE(inBox) << x << "," << y;
            }
        for (std::size_t i = 0; i < drawn.size(); ++i)
            EXPECT_GT(inkIn[i], 0) << drawn[i].text.toStdString();
        if (d.unlabelledTick > 0) {
            EXPECT_TRUE(AnyPaintedIn(img, d.unlabelledTick, 0, 49));
        }
    }
}

TEST(DrawingRoutines, TimeAxisLabelsAreTheTimesOfTheirTicksAtAnyLength) {
    struct Case {
        double start, end;
        int step, width;
        std::vector<std::string> labels;  // every label, where given
    };
    const Case cases[] = {
        // 300 ms near 100,000 s and near 360,000 s, at the main view's
        // automatic 10 ms step and at the pitch window's 20 ms grid.
        {1.0e8 - 300.0, 1.0e8, 0, 800, {}},
        {3.6e8 - 300.0, 3.6e8, 0, 800, {}},
        {3.6e8 - 150.0, 3.6e8 + 150.0, 20, 800, {}},
        {99999700, 1.0e8, 50, 1200, {"99999750", "99999800", "99999850", "99999900", "99999950"}},
        {359999700, 3.6e8, 50, 1200, {"359999750", "359999800", "359999850", "359999900", "359999950"}},
        // Tick by tick across 2^24 ms (16777216).
        {16777210, 16777222, 1, 1200,
         {"16777211", "16777212", "16777213", "16777214", "16777215", "16777216", "16777217", "16777218",
          "16777219", "16777220", "16777221"}},
        // Below it, the end of a two-hour recording.
        {7.2e6 - 300.0, 7.2e6, 0, 800, {}},
    };
    const QFont font;
    QImage device(1, 1, QImage::Format_RGB32);
    const QFontMetrics fm(font, &device);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::fixed << c.start << ".." << c.end << " step " << c.step);
        const QRect rect(20, 0, c.width, 50);
        const std::vector<TimeAxisLabel> labels = TimeAxisLabels(rect, c.start, c.end, c.step, false, fm);
        ASSERT_GE(labels.size(), 2u);
        const long long grid = c.step > 0 ? c.step : 10;
        std::vector<std::string> texts;
        long long previous = 0;
        for (const TimeAxisLabel& label : labels) {
            const std::string text = label.text.trimmed().toStdString();
            texts.push_back(text);
            const long long value = std::stoll(text);
            // A time on the grid, after the one before it, written centred
            // on the tick of that time.
            EXPECT_EQ(value % grid, 0) << text;
            if (texts.size() > 1) {
                EXPECT_GT(value, previous) << text;
            }
            previous = value;
            const int tickX = rect.left() + static_cast<int>((value - c.start) * c.width / (c.end - c.start));
            EXPECT_EQ(label.at.x() + fm.horizontalAdvance(label.text) / 2, tickX) << text;
        }
        if (!c.labels.empty()) {
            EXPECT_EQ(texts, c.labels);
        }
    }
}

TEST(DrawingRoutines, TextsFitTheirRoomSmallerThenShorter) {
    // 45 pixels in the main view's 11-pixel font: the largest size that
    // fits, down to the legible one; then a number without its decimals and
    // a title elided; a whole part that still does not fit is not written.
    QImage device(1, 1, QImage::Format_RGB32);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    const int legible = LegibleTextPixels(&device);
    ASSERT_EQ(legible, 8);  // 6 points at 96 dots per inch
    struct Case {
        const char* text;
        TextKind kind;
        int room;
        const char* written;  // nullptr: left out
        bool smaller;
    };
    const Case cases[] = {
        {"65536", TextKind::Number, 45, "65536", false},
        {"32768.00", TextKind::Number, 45, "32768.00", true},
        {"-32768.00000", TextKind::Number, 45, "-32768", false},
        {"-8388608.00000", TextKind::Number, 45, "-8388608", true},
        {"123456789012", TextKind::Number, 45, nullptr, false},
        {"Velocity", TextKind::Title, 45, "Velocity", false},
        {"Acceleration", TextKind::Title, 45, "Accelera\u2026", true},
        {"Velocity", TextKind::Title, 0, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const FittedText fitted = FitText(QString::fromUtf8(c.text), font, c.room, c.kind, &device);
        if (!c.written) {
            EXPECT_FALSE(fitted.fits);
            continue;
        }
        ASSERT_TRUE(fitted.fits);
        EXPECT_EQ(fitted.text, QString::fromUtf8(c.written));
        EXPECT_LE(QFontMetrics(fitted.font, &device).horizontalAdvance(fitted.text), c.room);
        EXPECT_LE(fitted.width, c.room);
        EXPECT_GE(fitted.font.pixelSize(), legible);
        EXPECT_EQ(fitted.font.pixelSize() < 11, c.smaller) << fitted.font.pixelSize();
    }
}

// The values of numeric labels, in order.
std::vector<long long> LabelValues(const std::vector<AxisLabel>& labels) {
    std::vector<long long> values;
    for (const AxisLabel& label : labels)
        values.push_back(label.text.trimmed().toLongLong());
    return values;
}

// Labels at one step, a multiple of the grid's, standing on its multiples.
void ExpectOneEvenStep(const std::vector<long long>& values, long long grid) {
    ASSERT_GE(values.size(), 3u);
    const long long step = values[1] - values[0];
    EXPECT_EQ(step % grid, 0);
    EXPECT_EQ(values[0] % step, 0);
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_EQ(values[i] - values[i - 1], step) << "after " << values[i - 1];
}

TEST(DrawingRoutines, ThinnedAxisLabelsStandAtOneEvenStep) {
    // Where the labels of close grid lines would meet, every k-th is kept,
    // one k for the axis, also where the labels grow a digit.
    QImage device(1, 1, QImage::Format_RGB32);
    QFont appFont(QStringLiteral("Arial"));  // the main view's font
    appFont.setPixelSize(11);
    {
        SCOPED_TRACE("time axis, 10 ms grid");
        const QFontMetrics fm(appFont, &device);
        ExpectOneEvenStep(LabelValues(TimeAxisLabels(QRect(50, 0, 1000, 300), 0, 1600, 10, false, fm)), 10);
        ExpectOneEvenStep(LabelValues(TimeAxisLabels(QRect(50, 0, 1000, 300), 1234, 2834, 10, false, fm)), 10);
        ExpectOneEvenStep(LabelValues(TimeAxisLabels(QRect(50, 0, 1000, 300), 0, 1600, 10, true, fm)), 10);
    }

    // The FFT/LPC frequency axis up to half of 44.1 kHz, every 1000 Hz, in
    // the window's plot font: the labels drawn stand at even distances.
    QFont plotFont(QStringLiteral("Arial"));
    plotFont.setPixelSize(12);
    SpectrumPanel panel;
    panel.rect = QRect(40, 10, 330, 200);
    panel.frequencyGrid = true;
    panel.frequencyStep = 1000;
    panel.topFrequency = 22050;
    const QImage img = Render(420, 260, [&](QPainter& p) { DrawSpectrumPanel(p, panel, plotFont); });
    const std::vector<AxisLabel> labels = SpectrumPanelLabels(panel, QFontMetrics(plotFont, &img));
    {
        SCOPED_TRACE("frequency axis");
        ExpectOneEvenStep(LabelValues(labels), 1000);
    }
    // Where each label's ink stands on the picture, and nothing else below
    // the plot right of its left edge.
    std::vector<double> centres;
    for (const AxisLabel& label : labels) {
        int lo = img.width(), hi = -1;
        for (int y = label.ink.top(); y <= label.ink.bottom(); ++y)
            for (int x = label.ink.left() - 1; x <= label.ink.right() + 1; ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        ASSERT_GE(hi, lo) << label.text.toStdString();
        centres.push_back((lo + hi) / 2.0);
    }
    for (int y = panel.rect.bottom() + 2; y < img.height(); ++y)
        for (int x = panel.rect.left(); x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                ASSERT_TRUE(std::any_of(labels.begin(), labels.end(),
                                        [&](const AxisLabel& l) { return l.ink.adjusted(-1, -1, 1, 1).contains(x, y); }))
                    << x << "," << y;
            }
    ASSERT_GE(centres.size(), 3u);
    const double spacing = (centres.back() - centres.front()) / static_cast<double>(centres.size() - 1);
    for (std::size_t i = 1; i < centres.size(); ++i)
        EXPECT_NEAR(centres[i] - centres[i - 1], spacing, 1.5) << labels[i].text.toStdString();
}

TEST(DrawingRoutines, ValueAxisLabelsThinCloseStepsAndStayInside) {
    struct Case {
        double lowest, highest, step;
        int orientation, extent;
        std::vector<std::string> labels;
    };
    const QFont font;
    QImage device(1, 1, QImage::Format_RGB32);
    const QFontMetrics fm(font, &device);
    const int h = fm.height();
    const Case cases[] = {
        // Room for every label.
        {0, 500, 100, kValueAxisLeft, 20 * h, {"0", "100", "200", "300", "400", "500"}},
        // 20 Hz lines about 0.6 text heights apart: every second label.
        {50, 490, 20, kValueAxisLeft, 22 * h * 6 / 10, {}},
        // Ten five-digit labels along 200 pixels.
        {0, 10000, 1000, kValueAxisBottom, 200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lowest << ".." << c.highest << " step " << c.step);
        const QRect rect = c.orientation == kValueAxisLeft ? QRect(60, 10, 300, c.extent) : QRect(60, 10, c.extent, 100);
        const QRect bounds(0, 0, 60 + c.extent + 100, 10 + c.extent + 2 * h + 100);
        const std::vector<AxisLabel> labels =
            ValueAxisLabels(rect, c.lowest, c.highest, c.step, c.orientation, QStringLiteral("Hz"), fm, bounds);
        std::vector<std::string> texts;
        for (std::size_t a = 0; a < labels.size(); ++a) {
            texts.push_back(labels[a].text.toStdString());
            for (std::size_t b = a + 1; b < labels.size(); ++b)
                EXPECT_FALSE(labels[a].ink.intersects(labels[b].ink)) << texts.back();
        }
        if (!c.labels.empty()) {
            EXPECT_EQ(texts, c.labels);
        } else {
            const double steps = std::floor((c.highest - c.lowest) / c.step);
            EXPECT_GE(texts.size(), 3u);
            EXPECT_LT(static_cast<double>(texts.size()), steps);
        }
    }
    // A label that would stand outside the surface is left out, not cut.
    const std::vector<AxisLabel> cut = ValueAxisLabels(QRect(10, 10, 300, 200), 0, 10000, 1000, kValueAxisLeft,
                                                       QStringLiteral("Hz"), fm, QRect(0, 0, 400, 300));
    for (const AxisLabel& label : cut)
        EXPECT_GE(label.ink.left(), 0) << label.text.toStdString();
    EXPECT_LT(cut.size(), 11u);
}

TEST(DrawingRoutines, TimeGridIsThinnedToLinesAFewPixelsApart) {
    struct Case {
        int step;
        double spanMs;
        int width, gap, expected;
    };
    const Case cases[] = {
        {500, 10000, 500, 4, 500},          // 25 pixels apart: as set
        {500, 1200000, 800, 4, 10000},      // a 20-minute channel: 6.7 pixels apart
        {20, 60000, 600, 4, 400},           // 0.2 pixels at 20 ms
        {0, 1200000, 800, 4, 0},            // automatic: already at most 30 steps
        {100, 0, 800, 4, 100},              // nothing shown
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThinnedTimeStep(c.step, c.spanMs, c.width, c.gap), c.expected)
            << c.step << " ms over " << c.spanMs << " ms in " << c.width;
}

TEST(DrawingRoutines, SpectrumCurvesKeepTheirColoursOnScreen) {
    std::vector<double> fft(200), lpc(200);
    for (std::size_t i = 0; i < fft.size(); ++i) {
        fft[i] = 10.0 + (i % 2) * 5.0;
        lpc[i] = 40.0;
    }
    SpectrumPanel panel;
    panel.levels = fft;
    panel.levels2 = lpc;
    panel.count = 200;
    panel.rect = QRect(10, 10, 200, 100);
    panel.maxLevel = 50.0;
    panel.colour1 = 0x000000;
    panel.colour2 = 0xFF0000;  // blue
    panel.curve2On = true;
    const QImage img = Render(220, 130, [panel](QPainter& p) { DrawSpectrumPanel(p, panel, QFont()); });
    int blue = 0, black = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            blue += img.pixel(x, y) == qRgb(0, 0, 255);
            black += img.pixel(x, y) == qRgb(0, 0, 0);
        }
    EXPECT_GE(blue, 190);
    EXPECT_GE(black, 190);
}

TEST(DrawingRoutines, FormantDotsAbove50HzInsideThePlot) {
    // Height 100 for 1000 Hz: f at y = 100 - f / 10; frame i at x = 50 i.
    const std::vector<FormantFrame> frames = {{50, 500, 1000, -1, -1}, {51, 990, -1, -1, -1}};
    const QImage img = Render(120, 120, [&](QPainter& p) { DrawFormantDots(p, frames, QRect(0, 0, 100, 100), 1000, 1); });
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(img.pixel(2, 52), red);    // 500 Hz
    EXPECT_EQ(img.pixel(52, 97), red);   // 51 Hz
    EXPECT_EQ(img.pixel(52, 3), red);    // 990 Hz: y 1
    EXPECT_EQ(img.pixel(2, 97), kWhite);  // exactly 50 Hz
    EXPECT_EQ(img.pixel(2, 2), kWhite);   // 1000 Hz lands on the top edge
}

TEST(DrawingRoutines, GreySpectrogramLevelsAreClampedToThe256Pens) {
    // 4 columns over 40 pixels: pen width 10, column j at x = 20 + 10 j; 4 bins
    // over 100 pixels stacked from y 80 up: bin 1 at 55..80, bin 2 at 30..55,
    // bin 3 at 5..30 (bin 0 has no height). Range 10.
    const std::vector<double> c0 = {0, 10, 5, 20}, c1 = {0, -5, 0, 2.5};
    const std::vector<std::span<const double>> columns = {c0, c1, {}, {}};
    const QRgb red = qRgb(255, 0, 0);
    const QImage img = Render(
        100, 120, [&](QPainter& p) { DrawGreySpectrogram(p, columns, 4, QRect(0, 0, 40, 100), 10.0); }, red);
    auto grey = [](int level) { return qRgb(level, level, level); };
    EXPECT_EQ(img.pixel(20, 67), grey(0));
    EXPECT_EQ(img.pixel(20, 42), grey(127));
    EXPECT_EQ(img.pixel(20, 17), grey(0));  // 20 is past the range: darkest
    EXPECT_EQ(img.pixel(30, 67), grey(255));  // below zero: lightest
    EXPECT_EQ(img.pixel(30, 17), grey(191));
    EXPECT_EQ(img.pixel(40, 67), red);  // empty column blocks draw nothing
    const QImage none = Render(
        100, 120, [&](QPainter& p) { DrawGreySpectrogram(p, columns, 4, QRect(0, 0, 40, 100), 0.0); }, red);
    EXPECT_EQ(none.pixel(20, 67), red);
}

TEST(DrawingRoutines, DegenerateInputsDrawNothingAndReturn) {
    const auto block = Block(std::vector<float>(100, 0.5f));
    const std::vector<double> values(100, 0.5);
    const QImage img = Render(200, 200, [&](QPainter& p) {
        DrawWaveformBuffer(p, nullptr, 1, 0, &block, 0, 100, 10, 0.5, QRect(10, 10, 0, 50), 0, 0, false, 0);
        DrawWaveformBuffer(p, nullptr, 1, 0, &block, 40, 40, 10, 0.5, QRect(10, 10, 50, 50), 0, 0, false, 0);
        DrawWaveformBuffer(p, nullptr, 1, 0, nullptr, 0, 100, 10, 0.5, QRect(10, 10, 50, 50), 0, 0, false, 0);
        DrawValueAxis(p, QRect(50, 50, 100, 100), 0, 100, 0, kValueAxisLeft, QString(), false, QFont());
        DrawValueAxis(p, QRect(50, 50, 100, 100), 10, 10, 5, kValueAxisBottom, QString(), true, QFont());
        DrawTimeAxis(p, QRect(50, 50, 100, 100), 10, true, 100, 100, 0, true, QFont());
        DrawValueDots(p, values, 0, 100, 0, 100, 100, 100, 1, 1, 2, 0);
        DrawValueDots(p, values, 5, 5, 0, 100, 100, 100, 1, 0, 2, 0);
        DrawFormantDots(p, std::vector<FormantFrame>{{500, 0, 0, 0, 0}}, QRect(0, 0, 100, 100), 0, 1);
        SpectrumPanel panel;
        panel.levels = values;
        panel.count = 100;
        panel.rect = QRect(0, 0, 100, 100);
        panel.curve2On = true;
        panel.levelGrid = true;
        panel.levelStep = 10;
        DrawSpectrumPanel(p, panel, QFont());  // no level span
    });
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            ASSERT_EQ(img.pixel(x, y), kWhite) << x << "," << y;

    // A huge range with a 1 ms step ends at the right edge, one tick per pixel.
    const QImage dense = Render(120, 80, [&](QPainter& p) {
        DrawTimeAxis(p, QRect(0, 0, 100, 50), 0, true, 0, 1e13, 1, false, QFont());
    });
    EXPECT_TRUE(AnyPaintedIn(dense, 50, 0, 50));
}

// Draws on a thread of its own; null when the drawing has not returned
// within the deadline (it is left running, so the test fails and goes on
// instead of hanging). A drawing that returned in time has its thread
// joined: the thread's own font cache goes when it ends, and left to end on
// its own it could still be going while the application is torn down.
std::shared_ptr<const QImage> RenderWithin(std::chrono::seconds deadline, int w, int h,
                                           std::function<void(QPainter&)> draw) {
    auto done = std::make_shared<std::promise<std::shared_ptr<const QImage>>>();
    std::future<std::shared_ptr<const QImage>> result = done->get_future();
    std::thread drawing([w, h, draw = std::move(draw), done] {
        done->set_value(std::make_shared<const QImage>(Render(w, h, draw)));
    });
    if (result.wait_for(deadline) != std::future_status::ready) {
        drawing.detach();
        return nullptr;
    }
    drawing.join();
    return result.get();
}

TEST(DrawingRoutines, GridsOfAnyRangeAreDrawnAtOnce) {
    // A damaged file's 1e300 ms reach the axes as they are: at the main
    // view's automatic step, at a 1 ms step and at the pitch window's grid
    // thinned to lines 4 pixels apart; so do 1e30 ms, and times past 2^53 ms,
    // where a tick's time no longer tells the next whole millisecond apart.
    constexpr int w = 400;
    struct Case {
        double start, end;
        int step;
    };
    const double past = 9007199254740992.0 * 4.0;
    const Case cases[] = {
        {0, 1e300, 0}, {0, 1e300, 1}, {0, 1e300, ThinnedTimeStep(10, 1e300, w, 4)},
        {0, 1e30, 0},  {0, 1e30, 1},  {0, 1e30, ThinnedTimeStep(10, 1e30, w, 4)},
        {-1e300, 1e300, 1}, {past, past + 1e6, 1}, {past, 1e30, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.end << " step " << c.step);
        const auto img = RenderWithin(std::chrono::seconds(30), w + 20, 100, [c](QPainter& p) {
            DrawTimeAxis(p, QRect(0, 0, w, 50), 0, true, c.start, c.end, c.step, false, QFont());
        });
        if (!img) {
            ADD_FAILURE() << "still drawing";
            continue;
        }
        // The grid reaches across the plot.
        int lines = 0, lastLine = 0;
        for (int x = 1; x < w; ++x)
            if (AnyPaintedIn(*img, x, 0, 49)) {
                ++lines;
                lastLine = x;
            }
        EXPECT_GE(lines, 10);
        EXPECT_GT(lastLine, w * 3 / 4);
    }

    // A spectrum's 1 Hz grid up to the largest top frequency, and levels
    // 1e300 apart: each grid is drawn as far as it reaches.
    SpectrumPanel frequencies;
    frequencies.rect = QRect(40, 10, 300, 200);
    frequencies.frequencyGrid = true;
    frequencies.frequencyStep = 1;
    frequencies.topFrequency = INT_MAX;
    SpectrumPanel levels;
    levels.rect = frequencies.rect;
    levels.levelGrid = true;
    levels.levelStep = 1;
    levels.maxLevel = 1e300;
    for (const SpectrumPanel& panel : {frequencies, levels}) {
        SCOPED_TRACE(panel.frequencyGrid ? "frequency grid" : "level grid");
        const auto spectrum = RenderWithin(std::chrono::seconds(30), 400, 260,
                                           [panel](QPainter& p) { DrawSpectrumPanel(p, panel, QFont()); });
        if (!spectrum) {
            ADD_FAILURE() << "still drawing";
            continue;
        }
        // Lines over the whole plot (frequencies up to 10 pixels from its right).
        if (panel.frequencyGrid) {
            for (int x : {60, 200, 320})
                EXPECT_TRUE(AnyPaintedIn(*spectrum, x, 100, 200)) << x;
        } else {
            for (int y : {20, 100, 200}) {
                bool painted = false;
                for (int x = 41; x < 340; ++x)
                    painted = painted || spectrum->pixel(x, y) != kWhite;
                EXPECT_TRUE(painted) << y;
            }
        }
    }
}

}  // namespace
}  // namespace vocomet
