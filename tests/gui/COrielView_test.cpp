#include "ui/shell/COrielView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "acquisition/AcquisitionState.h"
#include "ui/acquisition/CFormRecordScope.h"
#include "ui/acquisition/CFormRecordScopeFrame.h"
#include "analysis/AnalysisServices.h"
#include "app/ViewMessages.h"
#include "ui/shell/CChildFrame.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "core/SampleSummary.h"
#include "platform/FakeAudio.h"
#include "platform/File.h"
#include "ui/widgets/CButtonST.h"
#include "ui/widgets/QtText.h"
#include "gui/GuiTestSupport.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

class MainView : public ::testing::Test {
protected:
    void SetUp() override { app.tempFolder = test::FreshTempDir(); }

    // Writes the fixture into the temp folder and opens it in doc.
    void OpenFixture(COrielDoc& doc, const test::FixtureFile& file, const std::string& name) {
        const std::string path = app.tempFolder + "/" + name;
        test::WriteNativeFixture(path, file);
        RegisterNativeReaders(doc.Formats());
        ASSERT_TRUE(doc.OnOpenDocument(path));
    }

    ApplicationState app;
    test::ScriptedPrompts prompts;
};

void SaveScreenshot(QWidget& w, const char* name) { test::KeepScreenshot(w, name); }

TEST_F(MainView, OpensAFileZoomsInAndScrollsWithTheBar) {
    // Two channels of one second at different rates, channel-wise layout.
    test::FixtureFile file;
    file.layout = test::FixtureLayout::KovPcFloat;
    file.channels.push_back(test::RampChannel("Audio", 22050.0, 22050, -1.0f, 2.0f / 22050));
    file.channels.push_back(test::RampChannel("EGG", 11025.0, 11025, 0.5f, -1.0f / 11025));
    file.channels[0].timeReference = 1;
    COrielDoc doc(app, prompts);
    OpenFixture(doc, file, "two.vcm");
    ASSERT_EQ(doc.GetChannelCount(), 2);
    CChannels& a = doc.Channel(0);
    CChannels& b = doc.Channel(1);

    COrielView view(doc);
    view.resize(640, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_TRUE(view.IsInitialUpdateDone());

    // Layout and surfaces at the client size.
    const QSize client = view.viewport()->size();
    EXPECT_EQ(view.SurfaceImage(COrielView::kComposite).size(), client);
    EXPECT_EQ(view.SurfaceImage(COrielView::kSelectionTint).size(), client);
    EXPECT_EQ(view.SurfaceImage(COrielView::kPlayCursor).size(), QSize(1, client.height()));
    EXPECT_EQ(a.strip, (platform::Rect{50, 0, client.width() - 5, 100}));
    EXPECT_EQ(b.strip, (platform::Rect{50, 105, client.width() - 5, 205}));
    EXPECT_EQ(view.Layout().StackHeight(), 210);

    QScrollBar* bar = view.horizontalScrollBar();
    EXPECT_EQ(bar->maximum(), 0);  // the whole recording is shown

    view.OnZoomIn();
    EXPECT_DOUBLE_EQ(a.shownStart, 22050 * 0.25);
    EXPECT_DOUBLE_EQ(a.shownEnd, 22050 * 0.75);
    EXPECT_DOUBLE_EQ(b.shownStart, 11025 * 0.25);
    EXPECT_EQ(bar->pageStep(), 15000);
    EXPECT_EQ(bar->value(), 7500);
    EXPECT_EQ(bar->maximum(), 15001);
    EXPECT_TRUE(view.Scroll().canScroll);

    // A page right runs into the end: the window keeps its length.
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), 15001);
    EXPECT_DOUBLE_EQ(a.shownEnd, 22050);
    EXPECT_DOUBLE_EQ(a.shownLength, 11025);
    EXPECT_DOUBLE_EQ(b.shownEnd, 11025);

    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);  // a tenth of the page
    EXPECT_EQ(bar->value(), 13501);
    EXPECT_DOUBLE_EQ(a.shownStart, 13501 * 22050 / 30000.0);
    EXPECT_DOUBLE_EQ(b.shownStart, 13501 * 11025 / 30000.0);

    // Dragging the thumb.
    bar->setSliderPosition(3000);
    EXPECT_EQ(bar->value(), 3000);
    EXPECT_DOUBLE_EQ(a.shownStart, 2205);
    EXPECT_DOUBLE_EQ(b.shownStart, 1102.5);
    EXPECT_DOUBLE_EQ(view.Scroll().visibleStartTime, 100.0);
    EXPECT_DOUBLE_EQ(view.Scroll().visibleEndTime, 600.0);

    // The wheel moves a line forward in time.
    QWheelEvent wheel(QPointF(100, 50), view.mapToGlobal(QPoint(100, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_EQ(bar->value(), 4500);

    // Painting rebuilds the surfaces once and copies the composite.
    EXPECT_TRUE(view.NeedsRedraw());
    const QImage shot = view.viewport()->grab().toImage();
    EXPECT_FALSE(view.NeedsRedraw());
    const QImage& composite = view.SurfaceImage(COrielView::kComposite);
    // The ramp's trace crosses every column of the first strip.
    const QRgb background = composite.pixel(10, 50);
    int inked = 0;
    for (int y = 1; y < 99; ++y)
        inked += composite.pixel(300, y) != background ? 1 : 0;
    EXPECT_GT(inked, 0);
    EXPECT_EQ(shot.size(), client);
    SaveScreenshot(view, "main-view.png");

    // Scrolling leaves the previous window: UnZoom goes back to the whole.
    view.OnZoomUnzoom();
    EXPECT_DOUBLE_EQ(a.shownStart, 0);
    EXPECT_DOUBLE_EQ(a.shownEnd, 22050);
    view.OnZoomIn();
    view.OnZoomHome();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_FALSE(view.Scroll().canScroll);
}

TEST_F(MainView, DeepZoomIntoAnHourScrollsWithoutLosingTheWindow) {
    // Six one-hour channels at two rates, as a reader leaves a file-backed
    // recording: counts and rates set, whole windows shown, no samples here.
    COrielDoc doc(app, prompts);
    doc.SetChannelCount(6);
    for (int i = 0; i < 6; ++i) {
        CChannels& ch = doc.Channel(i);
        ch.rate = i % 2 == 0 ? 44100.0 : 8000.0;
        ch.sampleCount = 3600.0 * ch.rate;
        ch.duration = 3600000.0;
        ch.shownEnd = ch.shownLength = ch.prevWindowEnd = ch.sampleCount;
        ch.timeReference = i == 0 ? 1 : 0;
        ch.name = "Channel " + std::to_string(i + 1);
    }
    doc.dataLoaded = 1;

    COrielView view(doc);
    view.resize(500, 320);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CChannels& fast = doc.Channel(0);
    CChannels& slow = doc.Channel(1);

    // Zoom in until the fast channel shows at most 100 samples.
    int steps = 0;
    while (fast.shownLength > 100.0 && steps < 40) {
        view.OnZoomIn();
        ++steps;
    }
    ASSERT_LE(fast.shownLength, 100.0);
    const double fastLength = fast.shownLength;
    const double slowLength = slow.shownLength;
    QScrollBar* bar = view.horizontalScrollBar();
    EXPECT_EQ(bar->pageStep(), 0);  // far below one unit of the bar
    const int pos = bar->value();

    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), pos + 1);
    EXPECT_DOUBLE_EQ(fast.shownLength, fastLength);
    EXPECT_DOUBLE_EQ(slow.shownLength, slowLength);
    EXPECT_DOUBLE_EQ(fast.shownStart, (pos + 1) * fast.sampleCount / 30000.0);

    bar->setSliderPosition(bar->maximum());
    EXPECT_EQ(bar->value(), 30000);
    EXPECT_DOUBLE_EQ(fast.shownEnd, fast.sampleCount);
    EXPECT_DOUBLE_EQ(fast.shownLength, fastLength);
    EXPECT_DOUBLE_EQ(slow.shownEnd, slow.sampleCount);

    // Six strips of 100 pixels do not fit: the vertical bar moves the stack.
    QScrollBar* vbar = view.verticalScrollBar();
    const int clientHeight = view.viewport()->height();
    EXPECT_EQ(view.Layout().StackHeight(), 630);
    EXPECT_EQ(vbar->pageStep(), clientHeight - 50);
    vbar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(vbar->value(), clientHeight - 50);
    EXPECT_EQ(view.Scroll().verticalOffset, -(clientHeight - 50));
    vbar->triggerAction(QAbstractSlider::SliderToMaximum);  // not a scroll of its own
    vbar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(vbar->value(), vbar->maximum());
    EXPECT_EQ(view.Scroll().verticalOffset, -vbar->maximum());
    vbar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(view.Scroll().verticalOffset, -vbar->value());

    // A taller window that fits the stack goes back to the top.
    view.resize(500, 900);
    QApplication::processEvents();
    EXPECT_EQ(view.Scroll().verticalOffset, 0);
    EXPECT_EQ(vbar->maximum(), 0);
    SaveScreenshot(view, "main-view-deep-zoom.png");
}

TEST_F(MainView, PaintsAWindowBeyondTheSamplesInMemory) {
    // A short block under a longer sample count (a cut-short recording):
    // the window past the block's end paints as empty, it does not read on.
    COrielDoc doc(app, prompts);
    doc.SetChannelCount(1);
    CChannels& ch = doc.Channel(0);
    ch.samples = platform::FloatBlock::Allocate(1000);
    ch.rate = 1000.0;
    ch.sampleCount = 100000.0;
    ch.duration = 100000.0;
    ch.shownEnd = ch.shownLength = ch.prevWindowEnd = ch.sampleCount;
    ch.timeReference = 1;
    ch.markerSample = 99000.0;
    doc.dataLoaded = 1;

    COrielView view(doc);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.OnZoomFromCursorForDuration();
    EXPECT_DOUBLE_EQ(ch.shownStart, 99000.0);
    EXPECT_DOUBLE_EQ(ch.shownEnd, 100000.0);
    EXPECT_FALSE(view.viewport()->grab().isNull());
    EXPECT_FALSE(view.NeedsRedraw());
}

TEST_F(MainView, ChannelsOfDifferentLengthsShareOneTimeAxis) {
    // 300 ms and 600 ms at 8 kHz: the axis runs to 600 ms, the long channel
    // fills its strip and the short one ends halfway, where its samples end.
    test::FixtureFile file;
    file.layout = test::FixtureLayout::KovMac;
    for (int n : {2400, 4800}) {
        file.channels.push_back(test::ShortsChannel(n == 2400 ? "Short" : "Long", 8000.0, n, [](int k) {
            return static_cast<std::int16_t>((k % 80) * 400 - 16000);
        }));
    }
    file.channels[0].timeReference = 1;
    COrielDoc doc(app, prompts);
    OpenFixture(doc, file, "lengths.vcm");
    ASSERT_EQ(doc.GetChannelCount(), 2);

    COrielView view(doc);
    view.resize(640, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_DOUBLE_EQ(view.Scroll().visibleStartTime, 0.0);
    EXPECT_DOUBLE_EQ(view.Scroll().visibleEndTime, 600.0);
    view.viewport()->grab();
    const QImage& shot = view.SurfaceImage(COrielView::kComposite);
    // The columns of a strip that the trace inks, right of the name.
    const auto inkedColumns = [&shot](const platform::Rect& r) {
        std::vector<int> xs;
        for (int x = r.left + 60; x < r.right - 1; ++x)
            for (int y = r.top + 2; y < r.bottom - 2; ++y)
                if (shot.pixel(x, y) == qRgb(0, 0, 0)) {
                    xs.push_back(x);
                    break;
                }
        return xs;
    };
    const platform::Rect shortStrip = doc.Channel(0).strip;
    const platform::Rect longStrip = doc.Channel(1).strip;
    const int middle = shortStrip.left + shortStrip.Width() / 2;
    const std::vector<int> shortInk = inkedColumns(shortStrip);
    const std::vector<int> longInk = inkedColumns(longStrip);
    ASSERT_FALSE(shortInk.empty());
    ASSERT_FALSE(longInk.empty());
    EXPECT_NEAR(shortInk.back(), middle, 1);
    EXPECT_GE(longInk.back(), longStrip.right - 3);

    // Measured on the same axis: three quarters across, in either strip, is
    // 450 ms.
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        const CChannels& ch = doc.Channel(c);
        EXPECT_NEAR(ch.AxisTimeAtPixel(ch.strip.Width() * 3 / 4), 450.0, 1.0);
    }
}

// A view whose channel drawing fails while `fail` is set.
class FailingView : public COrielView {
public:
    using COrielView::COrielView;
    bool fail = false;
    void PaintChannels(QPainter& dc) override {
        if (fail)
            throw std::runtime_error("drawing failed");
        COrielView::PaintChannels(dc);
    }
};

TEST_F(MainView, AFailedRebuildSaysSoOnceAndKeepsThePicture) {
    COrielDoc doc(app, prompts);
    doc.SetChannelCount(1);
    CChannels& ch = doc.Channel(0);
    ch.samples = platform::FloatBlock::Allocate(1000);
    for (std::size_t i = 0; i < 1000; ++i)
        ch.samples[i] = static_cast<float>(0.8 * std::sin(i * 0.03));
    ch.rate = 1000.0;
    ch.sampleCount = ch.duration = 1000.0;
    ch.shownEnd = ch.shownLength = ch.prevWindowEnd = ch.sampleCount;
    ch.timeReference = 1;
    doc.dataLoaded = 1;

    FailingView view(doc);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.viewport()->grab();
    ASSERT_FALSE(view.NeedsRedraw());
    const QImage before = view.SurfaceImage(COrielView::kComposite).copy();

    // Zoomed in while drawing fails: every paint tries again, the window
    // keeps the picture it had, and the message comes once, after the paint.
    view.fail = true;
    view.OnZoomIn();
    view.viewport()->grab();
    EXPECT_TRUE(prompts.messages.empty());
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        view.viewport()->grab();
        QApplication::processEvents();
    }
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, "Error in drawing the image.");
    EXPECT_EQ(prompts.messages[0].icon, platform::Icon::Error);
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_TRUE(view.NeedsRedraw());
    EXPECT_EQ(view.SurfaceImage(COrielView::kComposite), before);

    // A successful rebuild, and so does a change of data, lets the next
    // failure be told again.
    view.fail = false;
    view.viewport()->grab();
    EXPECT_FALSE(view.NeedsRedraw());
    EXPECT_NE(view.SurfaceImage(COrielView::kComposite), before);  // the zoomed picture
    view.fail = true;
    view.OnZoomOut();
    view.viewport()->grab();
    QApplication::processEvents();
    view.OnSamplesChanged();
    view.viewport()->grab();
    view.viewport()->grab();
    QApplication::processEvents();
    EXPECT_EQ(prompts.messages.size(), 3u);
    EXPECT_EQ(prompts.beeps, 3);
}

// Holds a summary build after its first piece until opened (also when the
// test ends early, so that the view can go).
class BuildGate {
public:
    ~BuildGate() { Open(); }
    void operator()() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_pieces;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    bool WaitForFirstPiece() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_pieces > 0; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_pieces = 0;
    bool m_open = false;
};

// Two channels of a hundred seconds at 10 kHz, read from a data file of
// interleaved frames (as a long recording is kept) or held in memory.
void MakeRecording(COrielDoc& doc, const std::vector<std::vector<float>>& columns,
                   const std::shared_ptr<platform::File>& file) {
    doc.SetChannelCount(static_cast<int>(columns.size()));
    for (int c = 0; c < doc.GetChannelCount(); ++c) {
        CChannels& ch = doc.Channel(c);
        const std::vector<float>& x = columns[static_cast<std::size_t>(c)];
        if (file) {
            ch.sourceFile = file;
            ch.stride = static_cast<std::int32_t>(columns.size());
            ch.channelNumber = c + 1;
        } else {
            ch.samples = platform::FloatBlock::Allocate(x.size());
            std::copy(x.begin(), x.end(), ch.samples.data());
        }
        ch.rate = 10000.0;
        ch.sampleCount = static_cast<double>(x.size());
        ch.duration = ch.sampleCount / 10.0;
        ch.shownEnd = ch.shownLength = ch.prevWindowEnd = ch.sampleCount;
        ch.timeReference = c == 0 ? 1 : 0;
        ch.name = "Channel " + std::to_string(c + 1);
    }
    doc.dataLoaded = 1;
}

TEST_F(MainView, PaintsWhatIsSummarisedWhileTheSummaryIsBuiltAndTheRestWhenItIsDone) {
    const std::size_t frames = 1000000;
    std::vector<std::vector<float>> columns(2, std::vector<float>(frames));
    std::vector<float> interleaved;
    interleaved.reserve(2 * frames);
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) / 10000.0;
        columns[0][k] = static_cast<float>((0.3 + 0.6 * std::fabs(std::sin(t * 0.2))) * std::sin(t * 900.0));
        columns[1][k] = static_cast<float>(0.5 * std::sin(t * 0.7) + 0.2 * std::sin(t * 3000.0));
        interleaved.push_back(columns[0][k]);
        interleaved.push_back(columns[1][k]);
    }
    const std::string path = app.tempFolder + "/frames.f32";
    {
        platform::File out(path, platform::File::Mode::Create);
        out.Write(interleaved.data(), interleaved.size() * sizeof(float));
    }

    // The same recording in memory draws the reference picture.
    COrielDoc memoryDoc(app, prompts);
    MakeRecording(memoryDoc, columns, nullptr);
    COrielView reference(memoryDoc);
    reference.resize(600, 400);
    reference.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&reference));
    reference.viewport()->grab();
    ASSERT_FALSE(reference.Painter().IsIncomplete());

    COrielDoc doc(app, prompts);
    MakeRecording(doc, columns, std::make_shared<platform::File>(path, platform::File::Mode::Read));
    COrielView view(doc);
    constexpr std::int64_t kPieceFrames = 16 * 4096;
    view.SummaryCache().SetPieceBytes(kPieceFrames * 2 * 4);
    BuildGate gate;
    view.SummaryCache().AddProgressListener([&gate] { gate(); });
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.viewport()->grab();
    EXPECT_EQ(view.SummaryCache().FileBuildsStarted(), 1);
    // Nothing summarised yet: the traces wait, nothing is read.
    EXPECT_TRUE(view.Painter().IsIncomplete());
    EXPECT_EQ(view.Painter().FramesRead(), 0);

    // The first piece is told to the view, which draws it.
    ASSERT_TRUE(gate.WaitForFirstPiece());
    const int rebuilds = view.RebuildCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.RebuildCount() > rebuilds; }, 5000));
    EXPECT_TRUE(view.Painter().IsIncomplete());
    EXPECT_LE(view.Painter().FramesRead(), kPieceFrames);
    const QImage part = view.SurfaceImage(COrielView::kClean).copy();
    EXPECT_NE(part, reference.SurfaceImage(COrielView::kClean));
    // Left of the summarised part the picture is already the full one.
    const int strip = doc.Channel(0).strip.left;
    const int summarisedColumns = static_cast<int>(doc.Channel(0).strip.Width() * kPieceFrames / frames) - 2;
    ASSERT_GT(summarisedColumns, 2);
    EXPECT_EQ(part.copy(0, 0, strip + summarisedColumns, part.height()),
              reference.SurfaceImage(COrielView::kClean).copy(0, 0, strip + summarisedColumns, part.height()));

    // The rest of the build: the view draws again by itself, and its
    // picture is that of the full scan, reading only the column ends.
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.Painter().IsIncomplete() && !view.NeedsRedraw(); }, 30000));
    EXPECT_EQ(view.SurfaceImage(COrielView::kClean), reference.SurfaceImage(COrielView::kClean));
    EXPECT_LE(view.Painter().FramesRead(), (doc.Channel(0).strip.Width() + 1) * 32);
    EXPECT_EQ(view.SummaryCache().FileBuildsStarted(), 1);

    // Channels that bring their summaries (as a load makes them) are drawn
    // from those at once: the same picture, and no build.
    FrameSummaryBuilder builder(2);
    builder.AddFrames(interleaved.data(), frames);
    std::vector<SampleSummary> made = builder.Finish();
    COrielDoc loaded(app, prompts);
    MakeRecording(loaded, columns, std::make_shared<platform::File>(path, platform::File::Mode::Read));
    for (int c = 0; c < 2; ++c)
        loaded.Channel(c).samplesSummary =
            std::make_shared<const SampleSummary>(std::move(made[static_cast<std::size_t>(c)]));
    COrielView handed(loaded);
    handed.resize(600, 400);
    handed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&handed));
    handed.viewport()->grab();
    EXPECT_FALSE(handed.Painter().IsIncomplete());
    EXPECT_EQ(handed.SummaryCache().FileBuildsStarted(), 0);
    EXPECT_EQ(handed.SurfaceImage(COrielView::kClean), reference.SurfaceImage(COrielView::kClean));
}

TEST_F(MainView, ZoomOnAnEmptyDocumentChangesNothing) {
    COrielDoc doc(app, prompts);
    COrielView view(doc);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.OnZoomIn();
    view.OnZoomFromCursorForDuration();
    view.ScrollToTime(500.0);
    view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
    EXPECT_FALSE(view.Scroll().canScroll);
    EXPECT_FALSE(view.viewport()->grab().isNull());
    EXPECT_TRUE(prompts.messages.empty());
}


// A two-channel recording in a document window of an MDI area, as the user
// has it.
class ViewInFrame : public MainView {
protected:
    void SetUp() override {
        MainView::SetUp();
        area.resize(900, 600);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    }
    void TearDown() override {
        prompts.answers.assign(4, platform::Answer::No);
        if (frame)
            frame->close();
        app.acquisition.soundIn.reset();
        app.acquisition.recording.store(0);
    }

    // A recording of two channels (Audio and EGG), or of the given count.
    COrielView* Open(int channels = 2) {
        test::FixtureFile file;
        file.layout = test::FixtureLayout::KovPcFloat;
        file.channels.push_back(test::RampChannel("Audio", 8000.0, 8000, -1.0f, 2.0f / 8000));
        for (int c = 1; c < channels; ++c)
            file.channels.push_back(test::RampChannel(c == 1 ? "EGG" : "Channel " + std::to_string(c + 1), 8000.0,
                                                      8000, 0.5f, -1.0f / 8000));
        file.channels[0].timeReference = 1;
        const std::string path = app.tempFolder + "/two.vcm";
        test::WriteNativeFixture(path, file);
        auto doc = std::make_unique<COrielDoc>(app, prompts);
        RegisterNativeReaders(doc->Formats());
        if (!doc->OnOpenDocument(path))
            return nullptr;
        frame = new CChildFrame(std::move(doc));
        area.addSubWindow(frame);
        frame->resize(700, 400);
        frame->show();
        if (!QTest::qWaitForWindowExposed(frame))
            return nullptr;
        COrielView* view = frame->GetView();
        // The first picture is up and no repaint is pending.
        if (!QTest::qWaitFor([&] { return !view->IsTimerSet(kTimerFirstRepaint); }, 2000))
            return nullptr;
        view->viewport()->grab();
        test::ProcessPendingEvents();
        return view;
    }

    static void Mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // Pixels of the play-cursor colour (the hover column's) in column x of
    // what the view paints, over the stack.
    static int CursorColoured(COrielView& view, int x) {
        const QImage shot = view.viewport()->grab().toImage();
        const QRgb colour = ToQColor(view.GetDocument().displayColours[1]).rgb();
        int n = 0;
        for (int y = 0; y < std::min(view.Layout().StackHeight(), shot.height()); ++y)
            n += shot.pixel(x, y) == colour ? 1 : 0;
        return n;
    }

    ApplicationState& App() { return app; }
    QMdiArea area;
    QPointer<CChildFrame> frame;
};

TEST_F(ViewInFrame, TheHoverColumnGoesWithThePictureItMarked) {
    // The hover column stands where the mouse last moved over the view; a
    // command that drops the marker and the band, minimising and restoring,
    // and a new recording leave no column behind. (The strip frames' top
    // and bottom rows are of the same colour: four pixels at most.)
    const int x = 250;
    const std::vector<std::pair<const char*, std::function<void(COrielView&)>>> cases = {
        {"cut",
         [&](COrielView& view) {
             QWidget* vp = view.viewport();
             Mouse(vp, QEvent::MouseButtonPress, QPoint(150, 40), Qt::LeftButton);
             Mouse(vp, QEvent::MouseMove, QPoint(x, 40), Qt::LeftButton);
             Mouse(vp, QEvent::MouseButtonRelease, QPoint(x, 40), Qt::NoButton);
             Mouse(vp, QEvent::MouseMove, QPoint(x, 41), Qt::NoButton);
             ASSERT_GT(CursorColoured(view, x), 100);
             view.OnEditCut();
             ASSERT_LT(view.GetDocument().Channel(0).sampleCount, 8000.0);
         }},
        {"minimise and restore",
         [&](COrielView& view) {
             Mouse(view.viewport(), QEvent::MouseMove, QPoint(x, 40), Qt::NoButton);
             ASSERT_GT(CursorColoured(view, x), 100);
             frame->showMinimized();
             QApplication::processEvents();
             frame->showNormal();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
         }},
        // The view's window moving under a mouse that has left it: the
        // column would mark another time than the one the status window
        // shows.
        {"zoom",
         [&](COrielView& view) {
             Mouse(view.viewport(), QEvent::MouseMove, QPoint(x, 40), Qt::NoButton);
             ASSERT_GT(CursorColoured(view, x), 100);
             view.OnZoomIn();
         }},
        {"scroll bar arrow",
         [&](COrielView& view) {
             view.OnZoomIn();
             Mouse(view.viewport(), QEvent::MouseMove, QPoint(x, 40), Qt::NoButton);
             ASSERT_GT(CursorColoured(view, x), 100);
             view.horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
             ASSERT_GT(view.Scroll().visibleStartTime, 0.0);
         }},
        {"recording",
         [&](COrielView& view) {
             App().acquisition.audioBackend = std::make_shared<platform::FakeAudioBackend>();
             Mouse(view.viewport(), QEvent::MouseMove, QPoint(x, 40), Qt::NoButton);
             ASSERT_GT(CursorColoured(view, x), 100);
             view.OnRecordPlayRecord();
             ASSERT_TRUE(QTest::qWaitFor([&] { return App().acquisition.recording.load() != 0; }, 2000));
         }},
    };
    for (const auto& [name, action] : cases) {
        SCOPED_TRACE(name);
        COrielView* view = Open();
        ASSERT_NE(view, nullptr);
        action(*view);
        EXPECT_FALSE(view->markerShown);
        EXPECT_LE(CursorColoured(*view, x), 4);
        if (App().acquisition.recording.load() != 0)
            view->FinishSoundCardRecording(false);
        TearDown();
        delete frame;
    }
}

// The hover column, the marker line and the selection band run down the
// strips and stop at the last strip's bottom: the gap after it and the room
// below (where the status window may stand over the view) show the clean
// picture, whatever the strips hold and however large the window.
TEST_F(ViewInFrame, OverlaysStopAtTheLastStripsBottom) {
    struct Case {
        const char* name;
        int channels;
        bool eggPanes;  // channel 2 shows its velocity and acceleration panes
        bool maximised;
    };
    const Case cases[] = {
        {"one channel, maximised", 1, false, true},
        {"two channels", 2, false, false},
        {"two channels, EGG panes, maximised", 2, true, true},
        {"four channels, EGG panes on the second, maximised", 4, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        area.resize(1500, 950);
        COrielView* view = Open(c.channels);
        ASSERT_NE(view, nullptr);
        COrielDoc& doc = view->GetDocument();
        if (c.eggPanes) {
            doc.settings.egg.channel = 1;
            CChannels& egg = doc.Channel(1);
            egg.ComputeAcceleration(egg.velocitySmoothing, egg.accelerationSmoothing);
            ASSERT_TRUE(egg.velocityValid != 0 && egg.accelerationValid != 0);
            egg.drawVelocity = egg.drawAcceleration = 1;
            view->SetRedraw();
        }
        if (c.maximised)
            frame->showMaximized();
        else
            frame->resize(700, 560);
        const CChannels& last = doc.Channel(c.channels - 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->viewport()->height() > (c.maximised ? 800 : 450); }));
        view->viewport()->grab();
        test::ProcessPendingEvents();
        const int bottom = last.strip.bottom;
        ASSERT_GT(view->viewport()->height(), bottom + 20);
        const QRgb cursorColour = ToQColor(doc.displayColours[1]).rgb();
        // Rows from the last strip's bottom down as the clean picture has
        // them, and the hover column drawn over the strips.
        const auto expectCleanBelow = [&](const char* what, int hoverX) {
            SCOPED_TRACE(what);
            const QImage shot = view->viewport()->grab().toImage();
            const QImage& clean = view->SurfaceImage(COrielView::kClean);
            ASSERT_EQ(shot.size(), clean.size());
            int over = 0;
            for (int y = 0; y < bottom; ++y)
                over += shot.pixel(hoverX, y) == cursorColour ? 1 : 0;
            EXPECT_GT(over, bottom / 2);
            for (int y = bottom; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixel(x, y) != clean.pixel(x, y)) {
                        ADD_FAILURE() << "pixel " << x << "," << y << " below the strips' bottom " << bottom
                                      << " is drawn over";
                        return;
                    }
        };
        QWidget* vp = view->viewport();
        Mouse(vp, QEvent::MouseButtonPress, QPoint(150, 40), Qt::LeftButton);
        Mouse(vp, QEvent::MouseMove, QPoint(300, 40), Qt::LeftButton);
        Mouse(vp, QEvent::MouseButtonRelease, QPoint(300, 40), Qt::NoButton);
        ASSERT_TRUE(view->selectionShown);
        Mouse(vp, QEvent::MouseMove, QPoint(400, 41), Qt::NoButton);
        expectCleanBelow("band and hover", 400);
        // The first click drops the selection, the second sets the marker.
        for (int i = 0; i < 2; ++i) {
            Mouse(vp, QEvent::MouseButtonPress, QPoint(500, 40), Qt::LeftButton);
            Mouse(vp, QEvent::MouseButtonRelease, QPoint(500, 40), Qt::NoButton);
        }
        ASSERT_TRUE(view->markerShown);
        Mouse(vp, QEvent::MouseMove, QPoint(400, 41), Qt::NoButton);
        expectCleanBelow("marker and hover", 400);
        TearDown();
        delete frame;
    }
}

TEST_F(ViewInFrame, EggOptionsShowAtOnce) {
    COrielView* view = Open();
    ASSERT_NE(view, nullptr);
    COrielDoc& doc = view->GetDocument();
    doc.settings.egg.channel = 1;
    CChannels& egg = doc.Channel(1);
    egg.ComputeAcceleration(egg.velocitySmoothing, egg.accelerationSmoothing);
    ASSERT_NE(egg.velocityValid, 0);
    egg.drawVelocity = 0;
    view->viewport()->grab();
    test::ProcessPendingEvents();

    struct PaintSpy : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint)
                region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } spy;
    view->viewport()->installEventFilter(&spy);
    // The EGG options answer with the velocity pane shown.
    test::AnsweringOptionDialogs dialogs;
    dialogs.egg = [](EggOptions v) {
        v.drawVelocity = 1;
        return v;
    };
    view->optionDialogs = &dialogs;
    view->OnEGGOption();
    ASSERT_EQ(egg.drawVelocity, 1);
    // The window is painted anew over the EGG strip, without a scroll.
    EXPECT_TRUE(QTest::qWaitFor([&] { return spy.region.contains(QPoint(300, egg.strip.bottom - 5)); }, 2000));
    view->viewport()->removeEventFilter(&spy);
    const QImage shot = view->viewport()->grab().toImage();
    EXPECT_EQ(shot, view->SurfaceImage(COrielView::kComposite));
}

TEST_F(ViewInFrame, TheAudioBoxMonitorGoesOnceTheRecordingIsLoaded) {
    test::SimulatedAudioBoxOnBus box(app);
    COrielView* view = Open();
    ASSERT_NE(view, nullptr);
    view->OnRecordPlayRecord();
    QPointer<CFormRecordScopeFrame> form;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (form = area.findChild<CFormRecordScopeFrame*>()) != nullptr; }, 2000));
    QPointer<QWidget> monitor = view->viewport()->findChild<QWidget*>(QStringLiteral("audioBoxRecordMonitor"));
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Form()->DrawnBlocks() >= 3; }, 5000)) << prompts.LastMessage();
    form->Form()->buttons[CFormRecordScope::kRecord]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Form()->RecordTimeText().isEmpty() &&
                                             form->Form()->RecordTimeText() != QStringLiteral("0:0"); },
                                20000));
    ASSERT_TRUE(monitor && monitor->isVisible());

    // From the moment the document holds the recording, the view shows
    // the document and nothing of the monitor (time, level bars, spectrum).
    form->Form()->buttons[CFormRecordScope::kSave]->click();
    ASSERT_GT(view->GetDocument().Channel(0).sampleCount, 0.0);
    EXPECT_TRUE(monitor.isNull() || !monitor->isVisible());
    const QImage shot = view->viewport()->grab().toImage();
    const QImage& composite = view->SurfaceImage(COrielView::kComposite);
    const QRect monitorArea = QRect(0, 0, 405, 405).intersected(shot.rect());
    EXPECT_EQ(shot.copy(monitorArea), composite.copy(monitorArea));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
}

}  // namespace
}  // namespace vocomet
