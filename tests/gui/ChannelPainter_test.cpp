#include "ui/shell/ChannelPainter.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScrollBar>
#include <QPainter>
#include <QPrinter>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <vector>

#include "app/StripScale.h"
#include "app/ViewLayout.h"
#include "app/WaveformColumns.h"
#include "ui/shell/COrielView.h"
#include "ui/widgets/DrawingRoutines.h"
#include "ui/widgets/QtText.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "core/SampleSummary.h"
#include "platform/Pixels.h"
#include "support/EggSignal.h"
#include "support/NativeFixtureWriter.h"
#include "support/RecordingSurface.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"
#include "gui/GuiTestSupport.h"

namespace vocomet {
namespace {

constexpr double kRate = 22050.0;

// Spoken words from the speech synthesiser as raw floats at 22050 Hz; empty
// when the tools are missing.
std::vector<float> Speech(const std::string& folder) {
    if (!test::HaveTool("espeak-ng") || !test::HaveTool("sox"))
        return {};
    const std::string wav = folder + "/speech.wav";
    const std::string raw = folder + "/speech.f32";
    if (test::RunCommand("espeak-ng -w '" + wav + "' 'Vocomet shows the voice and the glottis' 2>/dev/null") != 0 ||
        test::RunCommand("sox '" + wav + "' -r 22050 -c 1 -t f32 '" + raw + "' 2>/dev/null") != 0)
        return {};
    const std::string bytes = test::ReadAll(raw);
    std::vector<float> v(bytes.size() / sizeof(float));
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
    return v;
}

// An electroglottogram of a voice at f0 (Hz).
std::vector<float> Egg(std::size_t n, double f0 = 120.0) {
    std::vector<float> v(n);
    const double period = kRate / f0;
    for (std::size_t i = 0; i < n; ++i)
        v[i] = test::EggCycle(std::fmod(static_cast<double>(i), period) / period);
    return v;
}

class ChannelPainting : public ::testing::Test {
protected:
    void SetUp() override { app.tempFolder = test::FreshTempDir(); }

    // Opens the speech and the EGG as a native file through the readers.
    bool OpenRecording(COrielDoc& doc) {
        speech = Speech(app.tempFolder);
        if (speech.empty())
            return false;
        test::FixtureFile file;
        file.layout = test::FixtureLayout::KovPcFloat24;
        test::FixtureChannel audio;
        audio.name = "Audio";
        audio.rate = kRate;
        audio.floats = speech;
        audio.timeReference = 1;
        audio.stripHeight = 150;
        audio.audioFlag = 1;
        test::FixtureLabel label;
        label.time = 400.0;
        label.relativeHeight = 0.15;
        label.markerLine = 1;
        label.blue = 255;
        label.text = "onset";
        audio.labels.push_back(label);
        test::FixtureChannel egg;
        egg.name = "EGG";
        egg.rate = kRate;
        egg.floats = Egg(speech.size());
        egg.stripHeight = 150;
        file.channels = {audio, egg};
        const std::string path = app.tempFolder + "/speech.vcm";
        test::WriteNativeFixture(path, file);
        RegisterNativeReaders(doc.Formats());
        return doc.OnOpenDocument(path);
    }

    ApplicationState app;
    test::ScriptedPrompts prompts;
    std::vector<float> speech;
};

void SaveImage(const QImage& image, const char* name) { test::KeepScreenshot(image, name); }

void SaveScreenshot(QWidget& w, const char* name) { SaveImage(w.grab().toImage(), name); }

bool IsBlack(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }

bool Near(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 60 && std::abs(qGreen(a) - qGreen(b)) < 60 &&
           std::abs(qBlue(a) - qBlue(b)) < 60;
}

// Any ink at all, the faintest edge of a glyph too.
bool Differs(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 ||
           std::abs(qBlue(a) - qBlue(b)) > 8;
}

QRect ToQRect(const platform::Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Where the painter puts a sample index and value of a strip: x from the
// shown window, y from the bottom less the scaled value and the baseline.
struct StripMap {
    QRect r;
    double start = 0.0, end = 0.0, scale = 0.0;
    int offset = 0;
    QPoint At(double index, double value) const {
        return QPoint(r.x() + static_cast<int>((index - start) * r.width() / (end - start)),
                      r.y() + r.height() - static_cast<int>(value * scale) - offset);
    }
};

// Pixels of `colour` in the box from x0, y0 to x1, y1 (inclusive).
int CountColour(const QImage& img, int x0, int y0, int x1, int y1, QRgb colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += img.valid(x, y) && img.pixel(x, y) == colour ? 1 : 0;
    return n;
}

// The share of the solid pixels of `text`, written with its top-left corner
// at `at` in `font`, that `img` shows in `colour`.
double TextCoverage(const QImage& img, const QFont& font, QPoint at, const QString& text, QRgb colour) {
    QImage ref(img.size(), QImage::Format_RGB32);
    ref.fill(Qt::white);
    QPainter p(&ref);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(at.x(), at.y() + p.fontMetrics().ascent(), text);
    p.end();
    int solid = 0, shown = 0;
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x)
            if (IsBlack(ref.pixel(x, y))) {
                ++solid;
                shown += Near(img.pixel(x, y), colour) ? 1 : 0;
            }
    return solid > 0 ? static_cast<double>(shown) / solid : 0.0;
}

TEST_F(ChannelPainting, SpeechAndEggWithTheirOverlays) {
    COrielDoc doc(app, prompts);
    if (!OpenRecording(doc))
        GTEST_SKIP() << "espeak-ng or sox missing";
    ASSERT_EQ(doc.GetChannelCount(), 2);
    CChannels& egg = doc.Channel(1);
    ASSERT_TRUE(egg.HasSamples());
    // The EGG analysis with its panes and marks, as the EGG command leaves it.
    egg.ComputeAcceleration(egg.velocitySmoothing, egg.accelerationSmoothing);
    egg.AnalyzeEGG(0.0, egg.sampleCount);
    egg.drawVelocity = 1;
    egg.drawPeaks = 1;
    egg.drawValleys = 1;
    egg.drawThresholdMarks = 1;

    COrielView view(doc);
    view.resize(1100, 420);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.OnZoomHome();
    SaveScreenshot(view, "painting-speech-egg.png");

    // Zoomed to 60 ms the EGG cycles show their marks.
    doc.settings.zoomDuration = 60.0;
    view.ScrollToTime(600.0);
    SaveScreenshot(view, "painting-speech-egg-zoomed.png");
    EXPECT_TRUE(prompts.messages.empty());
    const QImage& clean = view.SurfaceImage(COrielView::kClean);
    ASSERT_EQ(view.Scroll().verticalOffset, 0);

    // The trace keeps half its amplitude in the upper half of the strip,
    // the velocity pane takes the lower half.
    const QRect r = ToQRect(egg.strip);
    const int h = r.height();
    const StripScale scale = StripScaleOf(egg, h, 0.5);
    const StripMap trace{r, egg.shownStart, egg.shownEnd, scale.amplitude * scale.split,
                         static_cast<int>(h * (scale.baseline + scale.shift))};
    auto inside = [&](QPoint p, int margin) { return p.x() >= r.left() + margin && p.x() < r.right() - margin; };

    // Peaks and valleys: bars 2 pixels wide and 10 high on their points
    // (neighbouring cycle marks may cover a part).
    const QRgb green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), red = qRgb(255, 0, 0);
    for (const auto& [points, colour] : {std::pair{&egg.peaks, green}, std::pair{&egg.valleys, blue}}) {
        int marks = 0;
        for (const ArrayData& point : *points) {
            const QPoint p = trace.At(point.sampleIndex, point.amplitude);
            if (!inside(p, 3))
                continue;
            EXPECT_GE(CountColour(clean, p.x() - 1, p.y() - 5, p.x(), p.y() + 4, colour), 8)
                << "mark at sample " << point.sampleIndex;
            ++marks;
        }
        EXPECT_GE(marks, 6);  // 60 ms of a 120 Hz voice
    }
    // Nothing green outside the peak marks: none left of the first.
    EXPECT_EQ(CountColour(clean, r.left(), r.top(), r.left() + 2, r.bottom(), green), 0);

    // The four contact quotients of every cycle, one under the other from
    // the strip's top, a text height apart, just right of its falling
    // criterion mark, as many as the trace's part of the strip holds.
    const QFontMetrics fm(view.appFont, &clean);
    const StripPanes parts = StripPanesOf(egg, egg.strip, scale);
    const int rowHeight = std::max(10, fm.height());
    const int rows = std::min(4, (parts.trace.Height() - fm.height()) / rowHeight + 1);
    ASSERT_GE(rows, 3);
    int texts = 0;
    for (const ArrayCycle& cycle : egg.cycles) {
        const QPoint rise = trace.At(cycle.criterionRise.sampleIndex, cycle.criterionRise.amplitude);
        const QPoint fall = trace.At(cycle.criterionFall.sampleIndex, cycle.criterionFall.amplitude);
        if (!inside(rise, 3) || !inside(fall, 3) || fall.x() + 1 + fm.horizontalAdvance("0.000") >= r.right())
            continue;
        const double quotients[] = {cycle.cq, cycle.cqH, cycle.cqPM, cycle.cqHT};
        for (int row = 0; row < rows; ++row) {
            const QString text = QString::asprintf("%5.3f", quotients[row]);
            EXPECT_GT(TextCoverage(clean, view.appFont, QPoint(fall.x() + 1, r.top() + rowHeight * row), text,
                                   qRgb(0, 0, 0)),
                      0.9)
                << text.toStdString() << " of the cycle at sample " << cycle.criterionFall.sampleIndex;
        }
        ++texts;
    }
    EXPECT_GE(texts, 5);

    // The velocity pane: its curve in red on its own baseline (but where a
    // value's box hides it), the velocity maximum of each cycle written
    // above it inside the pane, beside its bar, the title in the margin.
    const std::vector<StripText> values = view.Painter().CycleTextsOf(1).values;
    const auto underValue = [&](QPoint p) {
        return std::any_of(values.begin(), values.end(),
                           [&](const StripText& v) { return v.box.adjusted(-1, -1, 1, 1).contains(p); });
    };
    const double extent = 2.0 * std::max(std::fabs(egg.velocityMax), std::fabs(egg.velocityMin));
    ASSERT_GT(extent, 0.0);
    const StripMap pane{r, egg.shownStart, egg.shownEnd, h * scale.split / extent,
                        static_cast<int>(h * scale.split / 2)};
    int onCurve = 0;
    for (double i = std::ceil(egg.shownStart); i < egg.shownEnd; i += 23) {
        const QPoint p = pane.At(i, egg.velocity[static_cast<std::size_t>(i)]);
        if (!inside(p, 2) || underValue(p))
            continue;
        EXPECT_GT(CountColour(clean, p.x() - 1, p.y() - 1, p.x() + 1, p.y() + 1, red), 0) << "sample " << i;
        ++onCurve;
    }
    EXPECT_GT(onCurve, 40);
    int maxima = 0;
    for (const ArrayCycle& cycle : egg.cycles) {
        const QPoint p = pane.At(cycle.velocityMax.sampleIndex, cycle.velocityMax.value);
        const QString text = QString::asprintf("%5.1f", cycle.velocityMax.value);
        if (!inside(p, 2) || p.x() + 2 + fm.horizontalAdvance(text) >= r.right())
            continue;
        EXPECT_EQ(CountColour(clean, p.x() + 1, p.y() - 5, p.x() + 1, p.y() + 4, red), 10);
        const int top = std::clamp(p.y() - 5 - 30, parts.velocity.top, parts.velocity.bottom - fm.height());
        EXPECT_GT(TextCoverage(clean, view.appFont, QPoint(p.x() + 2, top), text, red), 0.9) << text.toStdString();
        ++maxima;
    }
    EXPECT_GE(maxima, 5);
    const int paneBase = r.y() + h - static_cast<int>(h * scale.split / 2);
    const int paneHalf = static_cast<int>(h * scale.split * 0.5);
    // The title fitted to the margin, under the pane's maximum.
    const int room = r.left() - 5;
    const FittedText title = FitText(QStringLiteral("Velocity"), view.appFont, room, TextKind::Title, &clean);
    const FittedText maximum =
        FitText(QString::number(static_cast<long long>(egg.velocityMax)), view.appFont, room, TextKind::Number, &clean);
    ASSERT_TRUE(title.fits && maximum.fits);
    EXPECT_GT(TextCoverage(clean, title.font, QPoint(room - title.width, paneBase - paneHalf + maximum.height),
                           title.text, red),
              0.9);

    // Time labels stand whole under the strips: none runs past their right
    // edge.
    const QRgb background = ToQColor(doc.displayColours[0]).rgb();
    const int stack = view.Layout().StackHeight();
    for (int y = stack; y < std::min(stack + 2 * fm.height(), clean.height()); ++y)
        for (int x = r.right() + 1; x < clean.width(); ++x)
            ASSERT_EQ(clean.pixel(x, y), background) << x << "," << y;
}

TEST_F(ChannelPainting, ValuesBeyondTheScaleStayInTheirStrip) {
    // Three channels of a sine; the middle one also shows a velocity pane
    // whose stored extremes are smaller than its curve.
    COrielDoc doc(app, prompts);
    doc.SetChannelCount(3);
    for (int c = 0; c < 3; ++c) {
        CChannels& ch = doc.Channel(c);
        ch.name = "Channel " + std::to_string(c + 1);
        ch.rate = 1000.0;
        ch.sampleCount = ch.duration = 1000.0;
        ch.shownEnd = ch.shownLength = ch.prevWindowEnd = ch.sampleCount;
        ch.stripHeight = 80;
        ch.timeReference = c == 0 ? 1 : 0;
        ch.samples = platform::FloatBlock::Allocate(1000);
        for (std::size_t i = 0; i < 1000; ++i)
            ch.samples[i] = static_cast<float>(0.5 * std::sin(i * 0.05));
    }
    CChannels& mid = doc.Channel(1);
    mid.velocity = DoubleBlock::Allocate(1000);
    for (std::size_t i = 0; i < 1000; ++i)
        mid.velocity[i] = 0.5 * std::cos(i * 0.05);
    mid.velocityMax = 1.0;
    mid.velocityMin = -1.0;
    mid.velocityValid = mid.drawVelocity = 1;
    doc.dataLoaded = 1;
    ViewLayout layout;
    layout.LayoutChannels(std::span<CChannels>(doc.Channels().data(), 3), platform::Rect{0, 0, 600, 300});

    PaintContext context;
    context.visibleEndTime = 1000.0;
    context.stackHeight = layout.StackHeight();
    context.appFont = QFont(QStringLiteral("Arial"));
    context.appFont.setPixelSize(14);
    auto paint = [&] {
        QImage img(600, 300, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter dc(&img);
        ChannelPainter(nullptr).PaintChannels(dc, doc, context);
        return img;
    };
    const QImage calm = paint();
    mid.samples[300] = 1.0e6f;
    mid.samples[310] = -1.0e6f;
    mid.velocity[500] = 1.0e6;
    mid.velocity[510] = -1.0e6;
    const QImage wild = paint();
    SaveImage(wild, "painting-clipped.png");

    // The spikes run to the strip's edges and not a pixel beyond.
    const QRect strip = ToQRect(mid.strip);
    int changed = 0;
    for (int y = 0; y < calm.height(); ++y)
        for (int x = 0; x < calm.width(); ++x) {
            if (strip.contains(x, y))
                changed += calm.pixel(x, y) != wild.pixel(x, y) ? 1 : 0;
            else
                ASSERT_EQ(calm.pixel(x, y), wild.pixel(x, y)) << x << "," << y;
        }
    EXPECT_GT(changed, 4 * strip.height());
    auto blackNear = [&](int sample, int y) {
        const int x = strip.left() + sample * strip.width() / 1000;
        return CountColour(wild, x - 2, y, x + 2, y, qRgb(0, 0, 0)) > 0;
    };
    EXPECT_TRUE(blackNear(300, strip.top() + 1));
    EXPECT_TRUE(blackNear(310, strip.bottom() - 1));
}

// A voice over an EGG (the second of two channels, 60 ms shown) with its
// velocity and acceleration analysed and its cycle marks on; the stack
// height of its layout in stackHeight.
void MakeEggPanes(COrielDoc& doc, int& stackHeight) {
    const std::size_t n = 4410;
    doc.SetChannelCount(2);
    const std::vector<float> egg = Egg(n);
    for (int c = 0; c < 2; ++c) {
        CChannels& ch = doc.Channel(c);
        ch.name = c == 0 ? "Audio" : "EGG";
        ch.rate = kRate;
        ch.sampleCount = ch.duration = static_cast<double>(n);
        ch.duration = n * 1000.0 / kRate;
        ch.shownStart = 0.0;
        ch.shownEnd = ch.shownLength = ch.prevWindowEnd = 1323.0;  // 60 ms
        ch.stripHeight = 150;
        ch.bits = 16;
        ch.timeReference = c == 0 ? 1 : 0;
        ch.samples = platform::FloatBlock::Allocate(n);
        for (std::size_t i = 0; i < n; ++i)
            ch.samples[i] = c == 0 ? static_cast<float>(0.5 * std::sin(i * 0.07)) : egg[i];
    }
    CChannels& e = doc.Channel(1);
    e.ComputeAcceleration(e.velocitySmoothing, e.accelerationSmoothing);
    e.AnalyzeEGG(0.0, e.sampleCount);
    ASSERT_NE(e.velocityValid, 0);
    ASSERT_NE(e.accelerationValid, 0);
    ASSERT_NE(e.cyclesValid, 0);
    e.drawThresholdMarks = 1;
    doc.dataLoaded = 1;
    ViewLayout layout;
    layout.LayoutChannels(std::span<CChannels>(doc.Channels().data(), 2), platform::Rect{0, 0, 700, 330});
    stackHeight = layout.StackHeight();
}

PaintContext EggPanesContext(int stackHeight) {
    PaintContext context;
    context.visibleEndTime = 60.0;
    context.stackHeight = stackHeight;
    context.appFont = QFont(QStringLiteral("Arial"));
    context.appFont.setPixelSize(14);
    return context;
}

// The EGG channel's scale modes with both derived panes or the velocity alone.
struct PanesCase {
    int mode;
    bool acceleration;
};
constexpr PanesCase kPanesCases[] = {{3, true}, {0, true}, {1, true}, {3, false}};

std::string PanesCaseName(const PanesCase& c) {
    return "mode " + std::to_string(c.mode) + (c.acceleration ? ", both panes" : ", velocity only");
}

QImage PaintPanes(ChannelPainter& painter, COrielDoc& doc, const PaintContext& context, const PanesCase& c) {
    CChannels& e = doc.Channel(1);
    e.scaleMode = c.mode;
    e.drawVelocity = 1;
    e.drawAcceleration = c.acceleration ? 1 : 0;
    QImage img(700, 330, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter dc(&img);
    painter.PaintChannels(dc, doc, context);
    dc.end();
    SaveImage(img, ("painting-egg-panes-mode" + std::to_string(c.mode) + (c.acceleration ? "-both" : "") + ".png")
                       .c_str());
    return img;
}

TEST_F(ChannelPainting, DerivedPanesDrawInTheirOwnPartOfTheStrip) {
    // The trace keeps the top of the EGG strip and each pane its own part
    // below it; nothing of the panes reaches the first channel.
    COrielDoc doc(app, prompts);
    int stackHeight = 0;
    ASSERT_NO_FATAL_FAILURE(MakeEggPanes(doc, stackHeight));
    const PaintContext context = EggPanesContext(stackHeight);
    const CChannels& e = doc.Channel(1);
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    for (const PanesCase& c : kPanesCases) {
        SCOPED_TRACE(PanesCaseName(c));
        ChannelPainter painter(nullptr);
        const QImage img = PaintPanes(painter, doc, context, c);
        const StripScale scale = StripScaleOf(e, e.strip.Height(), 0.5);
        EXPECT_LT(scale.split, 1.0);
        const StripPanes parts = StripPanesOf(e, e.strip, scale);

        // Inside the strip (its frame aside) the black trace and texts stay
        // in the trace's part, the red velocity in its pane and the blue
        // acceleration in its own (2 pixels of pen allowed, and the half
        // height of the bars that mark the velocity maxima at its top).
        for (int y = e.strip.top + 1; y < e.strip.bottom - 1; ++y)
            for (int x = e.strip.left + 1; x < e.strip.right - 1; ++x) {
                const QRgb p = img.pixel(x, y);
                // (Mode 1 draws from 0 up: the EGG's negative half falls below.)
                if (IsBlack(p) && c.mode != 1) {
                    ASSERT_LT(y, parts.trace.bottom + 2) << x << "," << y;
                }
                if (p == red) {
                    ASSERT_TRUE(y >= parts.velocity.top - 6 && y < parts.velocity.bottom + 2) << x << "," << y;
                }
                if (p == blue && c.acceleration) {
                    ASSERT_TRUE(y >= parts.acceleration.top - 2 && y < parts.acceleration.bottom + 2)
                        << x << "," << y;
                }
            }
        // Nothing of the panes in the first channel's margin.
        const platform::Rect& first = doc.Channel(0).strip;
        EXPECT_EQ(CountColour(img, 0, first.top, first.left - 1, first.bottom, red) +
                      CountColour(img, 0, first.top, first.left - 1, first.bottom, blue),
                  0);
    }
}

TEST_F(ChannelPainting, DerivedPanesMarginTextsStayBesideTheirPanes) {
    // Every margin text stays beside its own channel without writing over
    // another; the panes' titles and the top scale label beside their parts.
    COrielDoc doc(app, prompts);
    int stackHeight = 0;
    ASSERT_NO_FATAL_FAILURE(MakeEggPanes(doc, stackHeight));
    const PaintContext context = EggPanesContext(stackHeight);
    const CChannels& e = doc.Channel(1);
    const QRgb red = qRgb(255, 0, 0);
    for (const PanesCase& c : kPanesCases) {
        SCOPED_TRACE(PanesCaseName(c));
        ChannelPainter painter(nullptr);
        const QImage img = PaintPanes(painter, doc, context, c);
        const StripPanes parts = StripPanesOf(e, e.strip, StripScaleOf(e, e.strip.Height(), 0.5));

        for (int slot = 0; slot < 2; ++slot) {
            const platform::Rect& strip = doc.Channel(slot).strip;
            const std::span<const MarginText> texts = painter.MarginTextsOf(slot);
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const QRect& box = texts[i].box;
                EXPECT_TRUE(box.top() >= strip.top && box.bottom() < strip.bottom) << texts[i].text;
                // Begins in the margin; how far a long text reaches into the
                // strip depends on the font the machine has.
                EXPECT_LT(box.left(), strip.left) << texts[i].text;
                for (std::size_t j = 0; j < i; ++j)
                    EXPECT_FALSE(box.intersects(texts[j].box)) << texts[i].text << " over " << texts[j].text;
            }
        }
        const std::span<const MarginText> texts = painter.MarginTextsOf(1);
        const auto find = [&](const std::string& source) -> const MarginText* {
            for (const MarginText& m : texts)
                if (m.source == source)
                    return &m;
            return nullptr;
        };
        const MarginText* velocity = find("Velocity");
        ASSERT_NE(velocity, nullptr);
        EXPECT_TRUE(velocity->box.top() >= parts.velocity.top && velocity->box.bottom() < parts.velocity.bottom);
        EXPECT_GT(TextCoverage(img, velocity->font, velocity->box.topLeft(), FromCp1252(velocity->text), red), 0.9);
        if (c.acceleration) {
            const MarginText* acceleration = find("Acceleration");
            ASSERT_NE(acceleration, nullptr);
            EXPECT_TRUE(acceleration->box.top() >= parts.acceleration.top &&
                        acceleration->box.bottom() < parts.acceleration.bottom);
        }
        const ScaleLabels scaleLabels = ScaleLabelsOf(e);
        const MarginText* top = find(scaleLabels.top);
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top->box.top() >= parts.trace.top && top->box.bottom() < parts.trace.bottom);
    }
}

TEST_F(ChannelPainting, TraceExtremesMarkerAndSelectionLandOnTheirPixels) {
    COrielDoc doc(app, prompts);
    if (!OpenRecording(doc))
        GTEST_SKIP() << "espeak-ng or sox missing";
    CChannels& audio = doc.Channel(0);
    COrielView view(doc);
    view.resize(900, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.OnZoomHome();
    QApplication::processEvents();
    view.viewport()->grab();
    const QImage& clean = view.SurfaceImage(COrielView::kClean);

    // The trace: each column's stroke runs from its maximum to its minimum.
    const platform::Rect r = audio.strip;  // mode 0: baseline in the middle, 1.0 at the top
    const int w = r.Width();
    const int h = r.Height();
    const WaveformColumns columns(audio.shownStart, audio.shownEnd, w);
    std::vector<ColumnExtent> extents;
    ScanColumnExtents(std::span<const float>(speech), columns, extents);
    auto yOf = [&](double v) { return r.bottom - static_cast<int>(v * h * 0.5) - static_cast<int>(h * 0.5); };
    int checked = 0;
    for (int p = 150; p < w - 5; p += 37) {
        const ColumnExtent& e = extents[static_cast<std::size_t>(p)];
        if (e.empty)
            continue;
        const int x = r.left + p;
        EXPECT_TRUE(IsBlack(clean.pixel(x, yOf(e.max)))) << "max of column " << p;
        EXPECT_TRUE(IsBlack(clean.pixel(x, yOf(e.min)))) << "min of column " << p;
        // Nothing black beyond this column's and its neighbours' extremes.
        double hi = e.max, lo = e.min;
        for (int q : {p - 1, p + 1}) {
            hi = std::max(hi, extents[static_cast<std::size_t>(q)].max);
            lo = std::min(lo, extents[static_cast<std::size_t>(q)].min);
        }
        for (int y = r.top + 18; y < r.bottom - 1; ++y) {
            if (y < yOf(hi) - 1 || y > yOf(lo) + 1) {
                EXPECT_FALSE(IsBlack(clean.pixel(x, y))) << "column " << p << " y " << y;
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 10);
    // The strip frame is red.
    EXPECT_EQ(clean.pixel(r.left, r.top + 40), qRgb(255, 0, 0));

    // A selection from 200 ms to 400 ms with the marker at its start.
    audio.selStartTime = 200.0;
    audio.selEndTime = 400.0;
    view.selectionShown = true;
    view.markerShown = true;
    view.viewport()->update();
    view.viewport()->grab();
    const QImage& composite = view.SurfaceImage(COrielView::kComposite);
    platform::Rect sel;
    audio.GetSelectionRect(sel);
    ASSERT_GT(sel.right, sel.left + 20);
    const int gapY = r.bottom + 2;  // the gap between the strips shows the background
    EXPECT_TRUE(IsBlack(composite.pixel(sel.left, gapY)));
    const QRgb tint = ToQColor(doc.displayColours[2]).rgb();
    const QRgb background = ToQColor(doc.displayColours[0]).rgb();
    EXPECT_EQ(composite.pixel(sel.left + 10, gapY), (tint & background) | 0xFF000000u);
    EXPECT_EQ(composite.pixel(sel.right + 10, gapY), background);
    EXPECT_EQ(clean.pixel(sel.left + 10, gapY), background);  // the clean picture stays clean
}

TEST_F(ChannelPainting, ScrollingManyTimesCostsOneRebuildPerPaint) {
    COrielDoc doc(app, prompts);
    if (!OpenRecording(doc))
        GTEST_SKIP() << "espeak-ng or sox missing";
    COrielView view(doc);
    view.resize(700, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.OnZoomIn();
    view.OnZoomIn();
    view.viewport()->grab();
    const int before = view.RebuildCount();
    QScrollBar* bar = view.horizontalScrollBar();
    for (int i = 1; i <= 20; ++i)
        bar->setSliderPosition(i * 500);  // thumb tracking
    EXPECT_EQ(view.RebuildCount(), before);
    view.viewport()->grab();
    EXPECT_EQ(view.RebuildCount(), before + 1);
    view.viewport()->grab();
    EXPECT_EQ(view.RebuildCount(), before + 1);
}

TEST_F(ChannelPainting, ARecordingInMemoryIsDrawnFromTheSummariesItWasLoadedWith) {
    // Channel blocks carry a few samples more than the channel holds; the
    // view must not take them for a different series and summarise every
    // channel once more (seconds for a long recording) before it draws.
    COrielDoc doc(app, prompts);
    if (!OpenRecording(doc))
        GTEST_SKIP() << "espeak-ng or sox missing";
    for (int c = 0; c < doc.GetChannelCount(); ++c) {
        const CChannels& ch = doc.Channel(c);
        ASSERT_TRUE(ch.HasSamples());
        ASSERT_NE(ch.samplesSummary, nullptr);
        ASSERT_EQ(ch.samplesSummary->SampleCount(), ch.ReadableCount());
        ASSERT_GT(static_cast<std::int64_t>(ch.samples.size()), ch.ReadableCount());
    }
    COrielView view(doc);
    view.resize(700, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.viewport()->grab();
    EXPECT_EQ(view.SummaryCache().MemoryBuildsMade(), 0);
}

// A strip holding nothing but its frame and its name (no samples, no
// reference line), so that any other ink in it or in its margin is a margin
// text's or a cycle value's.
struct MarginCase {
    int mode;
    int bits;
    bool panes;  // velocity and acceleration panes with wide values
    bool cycles;  // a glottal cycle whose values start beside the name
};

std::string MarginCaseName(const MarginCase& c) {
    return "mode " + std::to_string(c.mode) + ", " + std::to_string(c.bits) + " bits" + (c.panes ? ", panes" : "") +
           (c.cycles ? ", cycle values" : "");
}

constexpr double kEmptyStripSamples = 600.0;

void MakeEmptyStrip(COrielDoc& doc, const MarginCase& c) {
    doc.SetChannelCount(1);
    CChannels& ch = doc.Channel(0);
    ch.name = "Chan  1";
    ch.rate = kRate;
    ch.sampleCount = kEmptyStripSamples;
    ch.duration = kEmptyStripSamples * 1000.0 / kRate;
    ch.shownStart = 0.0;
    ch.shownEnd = ch.shownLength = ch.prevWindowEnd = kEmptyStripSamples;
    ch.stripHeight = 150;
    ch.bits = c.bits;
    ch.scaleMode = c.mode;
    ch.calC = 32768.0;  // mode 3 labels of +-32768.00
    ch.drawReference = 0;
    ch.timeReference = 1;
    ch.velocityValid = ch.drawVelocity = c.panes ? 1 : 0;
    ch.velocityMax = 2108502.0;
    ch.velocityMin = -1987654.0;
    ch.accelerationValid = ch.drawAcceleration = c.panes ? 1 : 0;
    ch.accelerationMax = 12345678.0;
    ch.accelerationMin = -9876543.0;
    ch.cycles.RemoveAll();
    ch.cyclesValid = ch.drawThresholdMarks = c.cycles ? 1 : 0;
    if (c.cycles) {
        // Crossings 3 and 8 samples in (a pixel a sample on the screen), on
        // the baseline: the values start where the name stands.
        ArrayCycle cycle;
        cycle.criterionRise.sampleIndex = 3.0;
        cycle.criterionFall.sampleIndex = 8.0;
        cycle.cq = 0.512;
        cycle.cqH = 0.487;
        cycle.cqPM = 0.433;
        cycle.cqHT = 0.601;
        ch.cycles.Add(cycle);
    }
    doc.dataLoaded = 1;
    ViewLayout layout;
    layout.LayoutChannels(std::span<CChannels>(doc.Channels().data(), 1), platform::Rect{0, 0, 700, 200});
}

QFont AppFont() {
    platform::LogFontA lf;  // as the main view makes it
    lf.height = 14;
    lf.weight = 400;
    lf.faceName = "Arial";
    return ToQFont(lf);
}

QImage PaintStrip(ChannelPainter& painter, COrielDoc& doc) {
    PaintContext context;  // no visible range: no time grid
    context.stackHeight = doc.Channel(0).strip.bottom;
    context.appFont = AppFont();
    QImage img(700, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter dc(&img);
    painter.PaintChannels(dc, doc, context);
    return img;
}

// The box of the ink that `img` holds and `without` does not, inside `area`.
QRect InkBox(const QImage& img, const QRect& area, const std::function<bool(QRgb)>& ink) {
    QRect box;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), img.height() - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), img.width() - 1); ++x)
            if (ink(img.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

bool IsWhite(QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; }

// Where `img` differs from `without`, the box of those pixels inside `area`.
QRect ChangedBox(const QImage& img, const QImage& without, const QRect& area) {
    QRect box;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), img.height() - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), img.width() - 1); ++x)
            if (img.pixel(x, y) != without.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(ChannelPainting, TimeGridAndLabelsSpanLongRecordingsAtFullView) {
    // Two hours and about eleven hours at full view: grid lines in every
    // tenth of the strip and time labels under its last quarter.
    for (const double seconds : {7200.0, 40000.0}) {
        SCOPED_TRACE(testing::Message() << seconds << " s");
        COrielDoc doc(app, prompts);
        doc.SetChannelCount(1);
        CChannels& ch = doc.Channel(0);
        ch.name = "Long";
        ch.rate = 100.0;
        ch.sampleCount = seconds * ch.rate;
        ch.duration = seconds * 1000.0;
        ch.shownEnd = ch.shownLength = ch.prevWindowEnd = ch.sampleCount;
        ch.stripHeight = 150;
        ch.timeReference = 1;
        ch.drawReference = 0;
        ch.samples = platform::FloatBlock::Allocate(static_cast<std::size_t>(ch.sampleCount));
        std::fill(ch.samples.begin(), ch.samples.end(), 0.0f);
        doc.dataLoaded = 1;
        COrielView view(doc);
        view.resize(1000, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.OnZoomHome();
        const QImage& clean = view.SurfaceImage(COrielView::kClean);
        SaveImage(clean, seconds < 10000.0 ? "long-recording-2h.png" : "long-recording-11h.png");

        const QRect r = ToQRect(ch.strip);
        ASSERT_GT(r.width(), 500);
        const QRgb grey = ToQColor(kGridColour).rgb();
        const auto gridAt = [&](int x) { return CountColour(clean, x, r.top(), x, r.bottom(), grey) > r.height() / 4; };
        for (int tenth = 0; tenth < 10; ++tenth) {
            bool grid = false;
            for (int x = r.left() + tenth * r.width() / 10; x < r.left() + (tenth + 1) * r.width() / 10 && !grid; ++x)
                grid = gridAt(x);
            EXPECT_TRUE(grid) << "no grid line in tenth " << tenth;
        }
        const int stack = view.Layout().StackHeight();
        const QRect labelRow(r.left(), stack, r.width(), QFontMetrics(view.appFont).height() * 2);
        const QRect labels = InkBox(clean, labelRow, IsBlack);
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_GT(labels.right(), r.left() + r.width() * 3 / 4);
    }
}

TEST_F(ChannelPainting, MarginTextsStayLeftOfTheFrameAndApart) {
    // Whatever the fonts, every margin text ends left of the strip's frame,
    // stands whole on the surface and clear of the others, keeps every digit
    // of a number's whole part and is drawn at a legible size.
    const MarginCase cases[] = {
        {0, 16, false, false}, {1, 16, false, false}, {3, 16, false, false}, {0, 24, false, false},
        {1, 24, false, false}, {3, 24, false, false}, {0, 16, true, false},  {1, 24, true, false},
    };
    for (const MarginCase& c : cases) {
        SCOPED_TRACE(MarginCaseName(c));
        COrielDoc doc(app, prompts);
        MakeEmptyStrip(doc, c);
        ChannelPainter painter(nullptr);
        const QImage img = PaintStrip(painter, doc);
        SaveImage(img, ("margin-texts-mode" + std::to_string(c.mode) + "-" + std::to_string(c.bits) +
                        (c.panes ? "-panes" : "") + ".png")
                           .c_str());
        const std::span<const MarginText> texts = painter.MarginTextsOf(0);
        // The same strip without margin texts: its frame and name only.
        COrielDoc bare(app, prompts);
        MakeEmptyStrip(bare, {-1, c.bits, false, false});
        ChannelPainter barePainter(nullptr);
        const QImage without = PaintStrip(barePainter, bare);

        // From the frame's column rightwards nothing but the frame and the name.
        const QRect r = ToQRect(doc.Channel(0).strip);
        const QRect right(r.left(), 0, img.width() - r.left(), img.height());
        EXPECT_TRUE(ChangedBox(img, without, right).isEmpty()) << "margin text ink at "
                                                                 << ChangedBox(img, without, right).left();

        // In the margin: ink only in the texts' boxes, which keep apart.
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < r.left(); ++x) {
                if (IsWhite(img.pixel(x, y)))
                    continue;
                const bool inBox = std::any_of(texts.begin(), texts.end(), [&](const MarginText& m) {
                    return m.box.adjusted(-1, -1, 1, 1).contains(x, y);
                });
                ASSERT_TRUE(inBox) << x << "," << y;
            }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const MarginText& m = texts[i];
            EXPECT_GE(m.box.left(), 0) << m.text;
            EXPECT_LT(m.box.right(), r.left() - 4) << m.text;
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(m.box.intersects(texts[j].box)) << m.text << " over " << texts[j].text;
        }

        // Every text is there, legible, in full or shortened as allowed.
        std::vector<std::string> wanted;
        const ScaleLabels labels = ScaleLabelsOf(doc.Channel(0));
        wanted = {labels.top, labels.bottom};
        if (c.panes)
            wanted.insert(wanted.end(), {"Velocity", "2108502", "-1987654", "Acceleration", "12345678", "-9876543"});
        for (const std::string& source : wanted) {
            const auto it = std::find_if(texts.begin(), texts.end(),
                                         [&](const MarginText& m) { return m.source == source; });
            ASSERT_NE(it, texts.end()) << source;
            const bool title = source == "Velocity" || source == "Acceleration";
            if (title) {
                const std::string shown = it->text.substr(0, it->text.find('\x85'));  // the ellipsis
                EXPECT_EQ(source.compare(0, shown.size(), shown), 0) << it->text;
                EXPECT_GE(shown.size(), 4u) << it->text;
            } else {
                // Whole, or without its decimals: never a digit less.
                const std::size_t point = source.find('.');
                EXPECT_TRUE(it->text == source || (point != std::string::npos && it->text == source.substr(0, point)))
                    << it->text;
            }
            EXPECT_GE(it->font.pixelSize(), LegibleTextPixels(&img)) << it->text;
            EXPECT_GT(TextCoverage(img, it->font, it->box.topLeft(), FromCp1252(it->text), ToQColor(it->colour).rgb()),
                      0.9)
                << it->text;
        }
    }
}

TEST_F(ChannelPainting, CycleValuesThatWouldMeetTheNameAreLeftOut) {
    // A cycle whose quotients would start beside the name: a value is never
    // moved off its row to clear the name, so its column is left out, as
    // any that cannot stand in its rows; the name stays as it is.
    COrielDoc doc(app, prompts);
    MakeEmptyStrip(doc, {0, 16, false, true});
    ChannelPainter painter(nullptr);
    const QImage img = PaintStrip(painter, doc);
    SaveImage(img, "margin-cycle-values.png");
    COrielDoc bare(app, prompts);
    MakeEmptyStrip(bare, {0, 16, false, false});
    ChannelPainter barePainter(nullptr);
    const QImage without = PaintStrip(barePainter, bare);

    const QRect inside = ToQRect(doc.Channel(0).strip).adjusted(1, 1, -1, -1);
    const QRect name = InkBox(without, QRect(inside.topLeft(), QSize(150, QFontMetrics(AppFont()).height())), IsBlack);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(ChangedBox(img, without, name.adjusted(-1, -1, 1, 1)).isEmpty());
    EXPECT_TRUE(painter.CycleTextsOf(0).values.empty());
    EXPECT_TRUE(InkBox(img, QRect(inside.left(), name.bottom() + 1, 150, 40), IsBlack).isEmpty());
}

void MakeEggRecording(COrielDoc& doc, double seconds) {
    test::MakeEggRecording(doc, seconds, kRate, 150);
}

// The cycle values as the user sees them: none over another, each inside
// its strip, and the quotients' black ink (what `bare`, drawn without the
// cycles, lacks) only inside the boxes written.
void ExpectCycleTextsApart(const QImage& img, const QImage& bare, const ChannelPainter::CycleTexts& texts) {
    const std::vector<StripText>& values = texts.values;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QRect& box = values[i].box;
        for (std::size_t j = 0; j < i; ++j)
            ASSERT_FALSE(box.intersects(values[j].box)) << "text at " << box.x() << "," << box.y() << " over one at "
                                                        << values[j].box.x() << "," << values[j].box.y();
        ASSERT_TRUE(texts.strip.contains(box))
            << "text at " << box.x() << "," << box.y() << " leaves its strip, bottom " << texts.strip.bottom();
    }
    int outside = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (IsBlack(img.pixel(x, y)) && !IsBlack(bare.pixel(x, y)) &&
                std::none_of(values.begin(), values.end(),
                             [&](const StripText& v) { return v.box.adjusted(-1, -1, 1, 1).contains(x, y); }))
                ++outside;
    EXPECT_EQ(outside, 0);
}

// Each value stands in its own row: a quotient is the one of its row of a
// cycle whose falling mark's bar ends just left of it, and every column's
// rows lie at the same heights, the first at the strip's top; a velocity
// maximum's value is that of a cycle whose bar is just left of it, in the
// velocity pane.
void ExpectCycleValuesInTheirRows(const CChannels& egg, const ChannelPainter::CycleTexts& texts) {
    const QRect r = texts.strip;
    const StripPanes parts = StripPanesOf(egg, {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()},
                                          StripScaleOf(egg, r.height(), 0.5));
    const auto xOf = [&](double index) {
        return r.left() + static_cast<int>((index - egg.shownStart) * r.width() / (egg.shownEnd - egg.shownStart));
    };
    std::map<int, int> rowTops;
    for (const StripText& v : texts.values) {
        const std::string text = v.text.toStdString();
        SCOPED_TRACE(testing::Message() << text << " at " << v.at.x() << "," << v.at.y() << ", row " << v.row);
        ASSERT_LT(v.row, 4);
        const bool known = std::any_of(egg.cycles.begin(), egg.cycles.end(), [&](const ArrayCycle& c) {
            if (v.row < 0)
                return xOf(c.velocityMax.sampleIndex) + 2 == v.at.x() &&
                       QString::asprintf("%5.1f", c.velocityMax.value) == v.text;
            const double quotients[] = {c.cq, c.cqH, c.cqPM, c.cqHT};
            return xOf(c.criterionFall.sampleIndex) + 1 == v.at.x() &&
                   QString::asprintf("%5.3f", quotients[v.row]) == v.text;
        });
        EXPECT_TRUE(known) << "no cycle there has this value in this row";
        if (v.row < 0) {
            EXPECT_TRUE(ToQRect(parts.velocity).contains(v.box)) << "outside the velocity pane";
            continue;
        }
        if (v.row == 0) {
            EXPECT_EQ(v.at.y(), r.top()) << "the first row stands at the strip's top";
        }
        const auto [at, first] = rowTops.emplace(v.row, v.at.y());
        ASSERT_EQ(at->second, v.at.y()) << "row " << v.row << " of another column stands at " << at->second;
        EXPECT_LE(v.box.bottom(), parts.trace.bottom - 1) << "below the trace's part of the strip";
    }
    if (rowTops.empty())
        return;
    EXPECT_EQ(rowTops.begin()->first, 0);
    EXPECT_EQ(rowTops.begin()->second, r.top());
    // Rows follow each other a row's pitch apart, no row left out between.
    int pitch = 0;
    for (auto it = std::next(rowTops.begin()); it != rowTops.end(); ++it) {
        const auto before = std::prev(it);
        EXPECT_EQ(it->first, before->first + 1);
        if (pitch == 0)
            pitch = it->second - before->second;
        EXPECT_EQ(it->second - before->second, pitch) << "row " << it->first;
    }
}

// How far `c` lies from every mix of `ink` and `background` (antialiased
// text blends the two): 0 on the line between them.
int OffTheBlend(QRgb c, QRgb ink, QRgb background) {
    const int d[] = {qRed(ink) - qRed(background), qGreen(ink) - qGreen(background),
                     qBlue(ink) - qBlue(background)};
    const int p[] = {qRed(c) - qRed(background), qGreen(c) - qGreen(background), qBlue(c) - qBlue(background)};
    const double dd = double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
    const double t = dd > 0 ? std::clamp((p[0] * d[0] + p[1] * d[1] + p[2] * d[2]) / dd, 0.0, 1.0) : 0.0;
    int off = 0;
    for (int i = 0; i < 3; ++i)
        off = std::max(off, static_cast<int>(std::abs(p[i] - t * d[i])));
    return off;
}

// The solid pixels of `text` written with its top-left corner at `at` in
// `font`, over the part `area` of an image (pixel x, y of the image at
// x - area.x(), y - area.y()).
QImage TextMask(const QRect& area, const QFont& font, QPoint at, const QString& text) {
    QImage mask(area.size(), QImage::Format_RGB32);
    mask.fill(Qt::white);
    QPainter p(&mask);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(at.x() - area.x(), at.y() - area.y() + p.fontMetrics().ascent(), text);
    return mask;
}

// Every text legible wherever it falls: in its box, within the strip's
// frame, nothing but its text and the background, the text's pixels within
// `slack` pixels of where its glyphs lie (printing and the page's
// rasteriser may round differently), and the glyphs shown.
void ExpectTextsLegible(const QImage& img, std::span<const StripText> texts, const QRect& strip, QRgb background,
                        int slack) {
    int foreign = 0, unreadable = 0;
    for (const StripText& v : texts) {
        const QRect box = v.box.intersected(strip.adjusted(1, 1, -1, -1)).intersected(img.rect());
        const QRect area = box.adjusted(-slack, -slack, slack, slack);
        const QImage mask = TextMask(area, v.font, v.at, v.text);
        const auto maskAt = [&](int x, int y) { return mask.pixel(x - area.x(), y - area.y()); };
        const QRgb ink = ToQColor(v.colour).rgb();
        const auto nearGlyph = [&](int x, int y, const std::function<bool(int, int)>& test) {
            for (int dy = -slack; dy <= slack; ++dy)
                for (int dx = -slack; dx <= slack; ++dx)
                    if (img.valid(x + dx, y + dy) && test(x + dx, y + dy))
                        return true;
            return false;
        };
        int bad = 0, solid = 0, shown = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x) {
                const QRgb c = img.pixel(x, y);
                const bool glyph = nearGlyph(x, y, [&](int gx, int gy) { return !IsWhite(maskAt(gx, gy)); });
                if (glyph ? OffTheBlend(c, ink, background) > 60 : !Near(c, background))
                    ++bad;
                if (IsBlack(maskAt(x, y))) {
                    ++solid;
                    shown += nearGlyph(x, y, [&](int gx, int gy) { return Near(img.pixel(gx, gy), ink); }) ? 1 : 0;
                }
            }
        if (bad > 0 && foreign++ < 5)
            ADD_FAILURE() << bad << " pixels of other ink under " << v.text.toStdString() << " at " << v.at.x()
                          << "," << v.at.y() << " (row " << v.row << ")";
        if ((solid == 0 || shown < solid * 9 / 10) && unreadable++ < 5)
            ADD_FAILURE() << v.text.toStdString() << " at " << v.at.x() << "," << v.at.y() << " shows " << shown
                          << " of its " << solid << " pixels";
    }
    EXPECT_EQ(foreign, 0) << "texts with other ink under them";
    EXPECT_EQ(unreadable, 0) << "texts not shown";
}

// No box hides more than its text: each box's edges touch the ink its text
// leaves in it (its faintest edges too), within `slack` pixels (the page's
// rasteriser may round otherwise than the printer's fonts).
void ExpectBoxesTheSizeOfTheirTexts(const QImage& img, std::span<const StripText> texts, const QRect& strip,
                                    QRgb background, int slack) {
    int loose = 0;
    for (const StripText& v : texts) {
        const QRect box = v.box.intersected(strip.adjusted(1, 1, -1, -1)).intersected(img.rect());
        QRect ink;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (Differs(img.pixel(x, y), background))
                    ink |= QRect(x, y, 1, 1);
        if ((ink.isEmpty() || ink.left() - box.left() > slack || box.right() - ink.right() > slack ||
             ink.top() - box.top() > slack || box.bottom() - ink.bottom() > slack) &&
            loose++ < 5)
            ADD_FAILURE() << v.text.toStdString() << ": box " << box.x() << "," << box.y() << " " << box.width() << "x"
                          << box.height() << ", its text's ink " << ink.x() << "," << ink.y() << " " << ink.width()
                          << "x" << ink.height();
    }
    EXPECT_EQ(loose, 0) << "boxes larger than their texts";
}

// Every cycle's peak and marks stay in sight, wherever the channel's name
// leaves them: the middle of each mark's bar (8 pixels high, and as wide as
// the bar) shows a mark's colour, neither a box's background nor a text's
// ink. The peak and valley marks, the criterion, 10 % and 90 % marks and
// the pulse's top in the trace's part, the velocity maxima in their pane.
void ExpectCycleMarksInSight(const QImage& img, const CChannels& egg, const ChannelPainter::CycleTexts& texts) {
    const QRect r = texts.strip;
    const int h = r.height();
    const StripScale scale = StripScaleOf(egg, h, 0.5);
    const StripMap trace{r, egg.shownStart, egg.shownEnd, scale.amplitude * scale.split,
                         static_cast<int>(h * (scale.baseline + scale.shift))};
    const double extent = 2.0 * std::max(std::fabs(egg.velocityMax), std::fabs(egg.velocityMin));
    ASSERT_GT(extent, 0.0);
    const StripMap pane{r, egg.shownStart, egg.shownEnd, h * scale.split / extent,
                        static_cast<int>(h * scale.split / 2)};
    const QRgb colours[] = {qRgb(0, 255, 0), qRgb(0, 0, 255), ToQColor(kCycleMarkColour).rgb(), qRgb(255, 0, 0)};
    const QRect inside = r.adjusted(1, 1, -1, -1);
    const QRect name = texts.name.box.adjusted(-1, -1, 1, 1);
    int checked = 0, hidden = 0;
    // The mark at p whose bar takes `width` columns from `left`.
    const auto inSight = [&](QPoint p, int left, int width, const char* what, double sample) {
        const QRect middle(left, p.y() - 4, width, 8);
        if (p.x() < r.left() + 3 || p.x() > r.right() - 3 || middle.intersects(name))
            return;
        ++checked;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x) {
                const QRgb c = img.pixel(x, y);
                if (!inside.contains(x, y) || std::any_of(std::begin(colours), std::end(colours),
                                                          [&](QRgb mark) { return Near(c, mark); }))
                    continue;
                if (hidden++ < 8)
                    ADD_FAILURE() << what << " of the cycle at sample " << sample << " hidden at " << x << "," << y;
                return;
            }
    };
    const auto onTrace = [&](double index, double value, const char* what) {
        const QPoint p = trace.At(index, value);
        inSight(p, p.x() - 1, 2, what, index);
    };
    for (const ArrayData& p : egg.peaks)
        onTrace(p.sampleIndex, p.amplitude, "peak mark");
    for (const ArrayData& p : egg.valleys)
        onTrace(p.sampleIndex, p.amplitude, "valley mark");
    for (const ArrayCycle& c : egg.cycles) {
        onTrace(c.peak.sampleIndex, c.peak.amplitude, "the pulse's top");
        onTrace(c.criterionRise.sampleIndex, c.criterionRise.amplitude, "rising criterion mark");
        onTrace(c.criterionFall.sampleIndex, c.criterionFall.amplitude, "falling criterion mark");
        onTrace(c.rise10.sampleIndex, c.rise10.amplitude, "rising 10 % mark");
        onTrace(c.rise90.sampleIndex, c.rise90.amplitude, "rising 90 % mark");
        onTrace(c.fall90.sampleIndex, c.fall90.amplitude, "falling 90 % mark");
        onTrace(c.fall10.sampleIndex, c.fall10.amplitude, "falling 10 % mark");
        const QPoint v = pane.At(c.velocityMax.sampleIndex, c.velocityMax.value);
        inSight(v, v.x() + 1, 1, "velocity maximum's bar", c.velocityMax.sampleIndex);
    }
    EXPECT_GT(checked, 100);
    EXPECT_EQ(hidden, 0) << "marks hidden";
}

TEST_F(ChannelPainting, CycleValuesNeverOverprintAtAnyZoom) {
    // 20 s of a voice gliding between 110 and 130 Hz: at full view the
    // cycles keep only their marks; at 115 ms (13 cycles) every column that
    // fits is written. On the screen, in a .bmp and on paper (printed at 300
    // dots per inch and read back as a reader of the file sees it), each
    // value stands in its own row and reads clearly over the trace and the
    // marks, and so does the channel's name; no box is larger than its text,
    // and every cycle's peak and marks stay in sight.
    COrielDoc doc(app, prompts);
    MakeEggRecording(doc, 20.0);
    CChannels& egg = doc.Channel(1);
    ASSERT_GT(egg.cycles.GetSize(), 2300);
    doc.settings.display.pictureWidth = 6.0;
    doc.settings.display.pictureHeight = 4.0;
    doc.settings.display.pictureInches = 1;
    doc.settings.display.pictureColour = 1;
    // A screen background of the user's own, which the values' boxes take.
    doc.displayColours[0] = 0xE8F4FF;
    const QRgb white = qRgb(255, 255, 255);
    COrielView view(doc);
    view.resize(1100, 420);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const auto screen = [&](const std::string&) {
        view.RedrawBuffers();
        return view.SurfaceImage(COrielView::kClean).copy();
    };
    const auto bitmap = [&](const std::string&) { return view.RenderBitmap(900, 500); };
    const auto page = [&](int dpi) {
        return [&, dpi](const std::string& name) {
            const std::string pdf = app.tempFolder + "/" + name + ".pdf";
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(pdf));
            printer.setResolution(dpi);
            printer.setFullPage(true);
            if (!view.PrintTo(printer))
                return QImage();
            // The page's top 6 inches: the picture starts an inch in and is
            // 4 inches high.
            const std::string png = app.tempFolder + "/" + name;
            const std::string raster = "pdftoppm -r " + std::to_string(dpi) + " -H " + std::to_string(6 * dpi) +
                                       " -png -singlefile '";
            if (test::RunCommand(raster + pdf + "' '" + png + "'") != 0)
                return QImage();
            return QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_RGB32);
        };
    };
    struct Medium {
        std::string name;
        std::function<QImage(const std::string&)> render;
        QRgb background;
        int slack;  // pixels a page's rasteriser may round otherwise
    };
    std::vector<Medium> media{{"screen", screen, ToQColor(doc.displayColours[0]).rgb(), 1},
                              {"bmp", bitmap, white, 1}};
    if (test::HaveTool("pdftoppm"))
        media.push_back({"paper", page(300), white, 2});

    for (const double zoom : {0.0, 115.0}) {
        if (zoom == 0.0) {
            view.OnZoomHome();
        } else {
            doc.settings.zoomDuration = zoom;
            view.ScrollToTime(10000.0);
        }
        for (const Medium& medium : media) {
            const std::string name = (zoom == 0.0 ? "egg-20s-full-" : "egg-20s-115ms-") + medium.name;
            SCOPED_TRACE(name);
            egg.cyclesValid = 0;
            const QImage bare = medium.render(name + "-bare");
            egg.cyclesValid = 1;
            const QImage img = medium.render(name);
            const ChannelPainter::CycleTexts texts = view.Painter().CycleTextsOf(1);
            ASSERT_FALSE(img.isNull());
            ASSERT_EQ(img.size(), bare.size());
            SaveImage(img, (name + ".png").c_str());

            ExpectCycleTextsApart(img, bare, texts);
            ExpectCycleValuesInTheirRows(egg, texts);
            ExpectTextsLegible(img, texts.values, texts.strip, medium.background, medium.slack);
            ExpectBoxesTheSizeOfTheirTexts(img, texts.values, texts.strip, medium.background, medium.slack);
            ExpectCycleMarksInSight(img, egg, texts);
            {
                SCOPED_TRACE("the channel's name");
                ASSERT_FALSE(texts.name.box.isEmpty());
                const std::span<const StripText> name(&texts.name, 1);
                ExpectTextsLegible(img, name, texts.strip, medium.background, medium.slack);
                ExpectBoxesTheSizeOfTheirTexts(img, name, texts.strip, medium.background, medium.slack);
            }
            if (zoom == 0.0)
                continue;
            // Every column whose place lies whole in the strip, a blank's
            // width clear of the name, is written: at 110 Hz none of them
            // would hide a mark. Each column's first quotient shows whole
            // (where the painter's own fonts drew it: a page's rasteriser
            // draws its glyphs a little otherwise).
            ASSERT_FALSE(texts.values.empty());
            const QFont& font = texts.values.front().font;
            const QFontMetrics fm(font);
            const int columnWidth = fm.horizontalAdvance(QStringLiteral("0.000"));
            const int blank = fm.horizontalAdvance(QLatin1Char(' '));
            const QRect nameRoom = texts.name.box.adjusted(-blank, 0, blank, 0);
            const QRect r = texts.strip;
            int fitting = 0;
            for (const ArrayCycle& cycle : egg.cycles) {
                const double at = (cycle.criterionFall.sampleIndex - egg.shownStart) * r.width() /
                                  (egg.shownEnd - egg.shownStart);
                const int x = r.left() + static_cast<int>(at) + 1;
                const QRect place(x, r.top(), columnWidth, 4 * fm.height());
                if (!(at > 0 && place.right() < r.right() && !place.intersects(nameRoom)))
                    continue;
                ++fitting;
                const auto column = std::find_if(texts.values.begin(), texts.values.end(), [&](const StripText& v) {
                    return v.at.x() == x && v.row == 0;
                });
                ASSERT_NE(column, texts.values.end()) << "no column at " << x;
                const QString first = QString::asprintf("%5.3f", cycle.cq);
                if (medium.slack == 1) {
                    EXPECT_GT(TextCoverage(img, font, column->at, first, qRgb(0, 0, 0)), 0.85)
                        << first.toStdString() << " at " << x;
                }
            }
            EXPECT_GE(fitting, 11);
            EXPECT_EQ(std::count_if(texts.values.begin(), texts.values.end(),
                                    [&](const StripText& v) { return v.row == 0; }),
                      fitting);
        }
    }
}

TEST_F(ChannelPainting, EggStripsCostWhatTheViewShows) {
    // The EGG marks of a long and of a short recording of the same voice:
    // shown at 115 ms at the same place, a repaint of the long one fills
    // the bars of the cycles in view, as the short one does, not those of
    // every cycle it holds; shown whole, bars that land on the same pixels
    // are filled once, so the long one fills hardly more than its strip
    // has columns for.
    COrielDoc shortDoc(app, prompts), longDoc(app, prompts);
    MakeEggRecording(shortDoc, 3.0);
    MakeEggRecording(longDoc, 60.0);
    ASSERT_GT(longDoc.Channel(1).cycles.GetSize(), 7000);
    int stackHeight = 0;
    for (COrielDoc* doc : {&shortDoc, &longDoc}) {
        ViewLayout layout;
        layout.LayoutChannels(std::span<CChannels>(doc->Channels().data(), 2), platform::Rect{0, 0, 1000, 330});
        stackHeight = layout.StackHeight();
    }
    PaintContext context;
    context.stackHeight = stackHeight;
    context.appFont = AppFont();
    const auto rectanglesFilled = [&](COrielDoc& doc, double fromMs, double toMs) {
        for (CChannels& ch : doc.Channels()) {
            ch.shownStart = fromMs * kRate / 1000.0;
            ch.shownEnd = toMs * kRate / 1000.0;
        }
        context.visibleStartTime = fromMs;
        context.visibleEndTime = toMs;
        test::RecordingSurface surface(1000, 330, 96);
        QPainter dc(&surface);
        ChannelPainter painter(nullptr);
        painter.PaintChannels(dc, doc, context);
        return surface.Rectangles();
    };
    const long shortZoomed = rectanglesFilled(shortDoc, 1500.0, 1615.0);
    const long longZoomed = rectanglesFilled(longDoc, 1500.0, 1615.0);
    EXPECT_GT(shortZoomed, 13 * 6);
    EXPECT_EQ(longZoomed, shortZoomed);

    const long shortWhole = rectanglesFilled(shortDoc, 0.0, 3000.0);
    const long longWhole = rectanglesFilled(longDoc, 0.0, 60000.0);
    EXPECT_LT(longWhole, 2 * shortWhole) << "the short recording fills " << shortWhole;
}

TEST_F(ChannelPainting, VelocityPaneFromItsSummaryDrawsTheScansPixels) {
    // Column extremes of the velocity a hair inside a pixel's edge, where
    // rounding them to floats would put them on the next pixel: drawn from
    // the summary made with the curve, the pane shows the pixels of a full
    // scan of the curve.
    COrielDoc doc(app, prompts);
    MakeEggRecording(doc, 10.0);
    CChannels& egg = doc.Channel(1);
    egg.cyclesValid = 0;
    egg.velocityMax = 1.0;
    egg.velocityMin = -1.0;
    ViewLayout layout;
    layout.LayoutChannels(std::span<CChannels>(doc.Channels().data(), 2), platform::Rect{0, 0, 1000, 330});
    const int h = egg.strip.Height();
    const double scale = h * StripScaleOf(egg, h, 0.5).split / 2.0;
    const WaveformColumns columns(egg.shownStart, egg.shownEnd, egg.strip.Width());
    ASSERT_GT(columns.SamplesPerPixel(), 100.0);
    std::fill(egg.velocity.data(), egg.velocity.data() + egg.velocity.size(), 0.0);
    int placed = 0;
    for (int k = 1; k < scale && placed < 150; ++k)
        for (const double sign : {1.0, -1.0}) {
            const double v = sign * k / scale * (1.0 - 1e-12);
            if (platform::Trunc(static_cast<float>(v) * scale) == platform::Trunc(v * scale))
                continue;
            const int p = 3 + 6 * placed++;
            egg.velocity[static_cast<std::size_t>((columns.FirstSample(p) + columns.LastSample(p)) / 2)] = v;
        }
    ASSERT_GT(placed, 10);
    // In other columns two values a hair either side of a pixel's edge that
    // round to one float, in blocks of their own, the farther one second:
    // the column reaches the farther one's pixel.
    int twins = 0;
    for (int k = 1; k < scale && 5 + 6 * twins + 1 < columns.Width(); ++k)
        for (const double sign : {1.0, -1.0}) {
            const double edge = sign * k / scale;
            const double nearer = edge * (1.0 - 1e-12), farther = edge * (1.0 + 1e-12);
            if (static_cast<float>(nearer) != static_cast<float>(farther) ||
                platform::Trunc(nearer * scale) == platform::Trunc(farther * scale))
                continue;
            const int p = 5 + 6 * twins++;
            if (p >= columns.Width())
                break;
            const std::int64_t first = columns.FirstSample(p);
            egg.velocity[static_cast<std::size_t>(first + 40)] = nearer;
            egg.velocity[static_cast<std::size_t>(first + 90)] = farther;
        }
    ASSERT_GT(twins, 10);
    const auto paint = [&] {
        PaintContext context;
        context.visibleEndTime = egg.duration;
        context.stackHeight = layout.StackHeight();
        context.appFont = AppFont();
        QImage img(1000, 330, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter dc(&img);
        ChannelPainter painter(nullptr);
        painter.PaintChannels(dc, doc, context);
        return img;
    };
    egg.velocitySummary = std::make_shared<const SampleSummary>(
        SampleSummary::FromRounded(std::span<const double>(egg.velocity.data(), egg.velocity.size())));
    const QImage fromSummary = paint();
    egg.velocitySummary = nullptr;
    const QImage scanned = paint();
    EXPECT_TRUE(fromSummary == scanned);
}

// Pixels of a colour family (antialiased text on paper blends into white).
bool IsRedInk(QRgb c) { return qRed(c) > 150 && qGreen(c) < 130 && qBlue(c) < 130; }
bool IsBlueInk(QRgb c) { return qBlue(c) > 150 && qRed(c) < 130 && qGreen(c) < 130; }

TEST_F(ChannelPainting, PrintedAndExportedPicturesKeepTheirTextsApart) {
    // The panes' values stand whole in the page's margin, left of the box, and
    // the cycle values keep clear of the name, on paper and in a .bmp.
    COrielDoc doc(app, prompts);
    MakeEmptyStrip(doc, {0, 16, true, true});
    CChannels& ch = doc.Channel(0);
    ch.velocityMax = 1234567890123.0;  // wider than an inch of the print font
    ch.velocityMin = -987654321098.0;
    doc.settings.display.pictureWidth = 6.0;
    doc.settings.display.pictureHeight = 4.0;
    doc.settings.display.pictureInches = 1;
    doc.settings.display.pictureTimeGrid = 0;
    doc.settings.display.pictureColour = 1;
    COrielView view(doc);
    view.resize(700, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.OnZoomHome();
    const auto paint = [&](bool cycles, auto&& render) {
        ch.cyclesValid = cycles ? 1 : 0;
        return render();
    };

    // The .bmp: the box starts at the picture's left edge.
    const auto bitmap = [&] { return view.RenderBitmap(600, 400); };
    const QImage picture = paint(true, bitmap);
    const QImage bare = paint(false, bitmap);
    SaveImage(picture, "margin-picture.png");
    {
        const QRect inside(1, 1, 598, 100);
        const QRect name = InkBox(bare, inside, IsBlack);
        ASSERT_FALSE(name.isEmpty());
        EXPECT_TRUE(ChangedBox(picture, bare, name.adjusted(-1, -1, 1, 1)).isEmpty());
        EXPECT_FALSE(ChangedBox(picture, bare, inside).isEmpty());
    }

    // Paper, at 300 dots per inch, the page's corner the painter's origin.
    if (!test::HaveTool("pdftoppm"))
        GTEST_SKIP() << "poppler-utils is not installed";
    const auto page = [&](const std::string& name) {
        const std::string pdf = app.tempFolder + "/" + name + ".pdf";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(pdf));
        printer.setResolution(300);
        printer.setFullPage(true);
        if (!view.PrintTo(printer))
            return QImage();
        const std::string png = app.tempFolder + "/" + name;
        if (test::RunCommand("pdftoppm -r 300 -png -singlefile '" + pdf + "' '" + png + "'") != 0)
            return QImage();
        return QImage(QString::fromStdString(png + ".png")).convertToFormat(QImage::Format_RGB32);
    };
    const QImage paper = paint(true, [&] { return page("with-cycles"); });
    const QImage plain = paint(false, [&] { return page("plain"); });
    ASSERT_FALSE(paper.isNull());
    ASSERT_EQ(paper.size(), plain.size());
    SaveImage(paper, "margin-paper.png");
    const int frame = 300;  // the plot starts an inch in
    const QRect name = InkBox(plain, QRect(frame + 2, frame + 2, 1200, 200), IsBlack);
    ASSERT_FALSE(name.isEmpty());
    EXPECT_TRUE(ChangedBox(paper, plain, name.adjusted(-2, -2, 2, 2)).isEmpty());
    // The values: red and blue ink between the page's edge and the frame.
    for (const auto& ink : {IsRedInk, IsBlueInk}) {
        const QRect margin = InkBox(paper, QRect(0, frame - 10, frame, 1300), ink);
        ASSERT_FALSE(margin.isEmpty());
        EXPECT_LT(margin.right(), frame - 2);
        EXPECT_TRUE(InkBox(paper, QRect(frame - 2, frame, 40, 1300), ink).isEmpty());
    }
    // Each value whole on the page, in the inch left of the box (the page's
    // words and their boxes, in points).
    if (!test::HaveTool("pdftotext"))
        GTEST_SKIP() << "pdftotext is not installed";
    const std::string words = app.tempFolder + "/words.html";
    ASSERT_EQ(0, test::RunCommand("pdftotext -bbox '" + app.tempFolder + "/with-cycles.pdf' '" + words + "'"));
    const std::string boxes = test::ReadAll(words);
    for (const char* value : {"1234567890123", "-987654321098", "12345678", "-9876543"}) {
        const std::regex word("<word xMin=\"([-0-9.]+)\" yMin=\"[-0-9.]+\" xMax=\"([-0-9.]+)\"[^>]*>" +
                              std::string(value) + "</word>");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(boxes, m, word)) << value;
        EXPECT_GE(std::stod(m[1]), 0.0) << value;
        EXPECT_LT(std::stod(m[2]), 72.0) << value;
    }
}

TEST(ScaleLabels, FollowTheScaleMode) {
    CChannels ch;
    ch.bits = 16;
    ch.scaleMode = 0;
    EXPECT_EQ(ScaleLabelsOf(ch).top, "32768.00");
    EXPECT_EQ(ScaleLabelsOf(ch).bottom, "-32768.00000");
    ch.scaleMode = 1;
    ch.reference = 100.7;
    EXPECT_EQ(ScaleLabelsOf(ch).top, "65435");
    EXPECT_EQ(ScaleLabelsOf(ch).bottom, "-100");
    ch.scaleMode = -1;
    EXPECT_TRUE(ScaleLabelsOf(ch).top.empty());
    // Both derived panes: a mode-0 trace keeps 0.33 of its amplitude in the top third.
    ch.scaleMode = 0;
    ch.velocityValid = ch.drawVelocity = 1;
    ch.accelerationValid = ch.drawAcceleration = 1;
    const StripScale s = StripScaleOf(ch, 120, 0.5);
    EXPECT_DOUBLE_EQ(s.split, 0.33);
    EXPECT_DOUBLE_EQ(s.baseline + s.shift, 0.5 + 1.0 / 3.0);
}

}  // namespace
}  // namespace vocomet
