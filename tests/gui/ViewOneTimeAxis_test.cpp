// The main view's one time axis, with a channel hidden or none: every
// channel, shown or hidden, whatever its length and rate, takes the times
// the shown strips give, after any resize and any way of moving the view;
// the axis labels, the status window, the band, the marker and the
// commands follow those times too. Recordings in memory (channels of three
// rates and lengths) and kept on disk (over 300 s).

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "acquisition/CSoundOut.h"
#include "app/LogEntryBuilders.h"
#include "app/StatusTable.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "gui/GuiTestSupport.h"
#include "platform/FakeAudio.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"
#include "ui/shell/CFormControl.h"
#include "ui/shell/ChannelPainter.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/CStatusWindow.h"
#include "ui/widgets/DrawingRoutines.h"
#include "ui/widgets/GridTableView.h"
#include "ui/widgets/QtText.h"

namespace vocomet {
namespace {

struct AxisCase {
    const char* name;
    bool onDisk;  // two channels of 301 s at 1 kHz, kept in their file
    int hidden;   // the channel hidden; -1: none
};

const AxisCase kCases[] = {
    {"FirstHiddenInMemory", false, 0},
    {"MiddleHiddenInMemory", false, 1},
    {"NoneHiddenInMemory", false, -1},
    {"FirstHiddenOnDisk", true, 0},
    {"NoneHiddenOnDisk", true, -1},
};

// Google Test calls this to print a parameter in failure output, so a failing case shows its name
// instead of raw bytes.
void PrintTo(const AxisCase& c, std::ostream* os) { *os << c.name; }

// Each test opens one recording, shows it in a 700×400 view with a status window, and hides a
// channel if the case asks. Its helpers turn client x into time and back through the first shown
// strip's rectangle and the view's visible start and end.
class OneTimeAxis : public ::testing::TestWithParam<AxisCase> {
protected:
    // A fatal assertion here ends the test before its body runs. The steps run in order: the file
    // is written, its readers are registered, and the document is opened before the view is built
    // on it. The view must be exposed before the status window is attached.
    void SetUp() override {
        const std::string path = folder + (GetParam().onDisk ? "/long.vcm" : "/rates.vcm");
        if (GetParam().onDisk) {
            test::WriteNativeFixture(path, test::LongAudioAndEgg(0.25f, -0.5f));
        } else {
            // 1000 ms at 8 kHz (the time reference), 600 ms at 11025 Hz and
            // 1100 ms at 16 kHz, each of its own saw tooth.
            test::FixtureFile file;
            file.layout = test::FixtureLayout::KovMac;
            // Each count is rate × length: 8000 × 1.0 s = 8000, 11025 × 0.6 s = 6615, 16000 × 1.1
            // s = 17600. The period is the tooth's length in samples.
            const struct {
                const char* name;
                double rate;
                int count;
                int period;
            } channels[] = {{"Audio", 8000.0, 8000, 97}, {"EGG", 11025.0, 6615, 61}, {"Flow", 16000.0, 17600, 131}};
            for (const auto& c : channels) {
                test::FixtureChannel ch = test::ShortsChannel(c.name, c.rate, c.count, [&](int k) {
                    // Each sample stays inside int16. For period 131 it runs from -12000 at k %
                    // 131 = 0 to 130 × 200 - 12000 = 14000.
                    return static_cast<std::int16_t>((k % c.period) * 200 - 12000);
                });
                // The list is empty only when Audio is pushed, so Audio alone gets timeReference
                // 1.
                ch.timeReference = file.channels.empty() ? 1 : 0;
                file.channels.push_back(ch);
            }
            test::WriteNativeFixture(path, file);
        }
        // The readers go into the document's own format list, which the open that follows looks
        // up.
        RegisterNativeReaders(doc.Formats());
        ASSERT_TRUE(doc.OnOpenDocument(path));
        // Checks that the fixture went where the case says: file-backed only for the on-disk
        // recording.
        ASSERT_EQ(doc.Channel(0).IsFileBacked(), GetParam().onDisk);
        // The axis is expected to reach the longest channel's end, in ms. On disk that is 301 s =
        // 301000. In memory it is Flow's 17600 / 16000 Hz = 1100 ms, longer than Audio's 1000 and
        // EGG's 600.
        axisEnd = GetParam().onDisk ? 301000.0 : 1100.0;
        view = std::make_unique<COrielView>(doc);
        view->resize(700, 400);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        ASSERT_TRUE(test::AttachStatusWindow(status, *view, doc));
        // grab paints the viewport at once rather than waiting for the event loop, so what the
        // paint computes is current before the hide.
        view->viewport()->grab();
        if (GetParam().hidden >= 0) {
            // Options > Display with the channel's Show off, then OK.
            const std::vector<DisplayChannelState> before = DisplayStateOf(doc);
            doc.Channel(GetParam().hidden).show = 0;
            view->ApplyDisplayOptions(before);
            // The status window is shown the document again, so its table rows follow the strips
            // now shown; ValueText counts rows by shown position.
            status.ShowDocument(view.get(), &doc);
            Settle();
        }
    }

    // Pending events (resizes, scroll updates) are handled first, then one paint runs. The strips
    // and the surface images then match the present state.
    void Settle() {
        QApplication::processEvents();
        view->viewport()->grab();
    }
    void Resize(QSize size) {
        view->resize(size);
        Settle();
    }

    // The shown strips, top to bottom.
    std::vector<int> ShownChannels() const {
        std::vector<int> shown;
        for (int c = 0; c < doc.GetChannelCount(); ++c)
            if (doc.Channel(c).show)
                shown.push_back(c);
        return shown;
    }
    const platform::Rect& Strip() const { return doc.Channel(ShownChannels().front()).strip; }
    // Client x of time t on the shown strips, and the time at x.
    double Start() const { return view->Scroll().visibleStartTime; }
    double End() const { return view->Scroll().visibleEndTime; }
    // A linear map over the first shown strip. With left 50, width 600 and 0..1100 ms visible, x =
    // 350 gives 0 + 300 × 1100 / 600 = 550 ms.
    double TimeAt(int x) const { return Start() + (x - Strip().left) * (End() - Start()) / Strip().Width(); }
    int ColumnOf(double t) const {
        // The inverse of TimeAt. It truncates, so it can land one column left of the exact
        // position; the band checks allow one column.
        return Strip().left + static_cast<int>((t - Start()) * Strip().Width() / (End() - Start()));
    }
    // x at a fraction of the shown strips' width.
    int XAcross(double fraction) const { return Strip().left + static_cast<int>(Strip().Width() * fraction); }
    // Pointer row for clicks and drags: 30 px under the first shown strip's top, inside it while
    // the strip is taller than that.
    int Y() const { return Strip().top + 30; }

    // The event carries both the local and the global position and is sent synchronously to the
    // viewport. Its effect is therefore in place when Send returns.
    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(at), view->viewport()->mapToGlobal(QPointF(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
    }
    // The release reports no buttons held, as after a real release.
    void Click(int x) {
        Send(QEvent::MouseButtonPress, {x, Y()}, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, {x, Y()}, Qt::LeftButton, Qt::NoButton);
    }
    // The first click after a selection drops it; the next sets the marker.
    void PlaceMarker(int x) {
        if (view->selectionShown)
            Click(x);
        Click(x);
    }
    // A press, two moves with the left button held (midpoint, then end) and a release. A y below
    // zero stands for the default row Y().
    void Drag(int from, int to, int y = -1) {
        y = y < 0 ? Y() : y;
        Send(QEvent::MouseButtonPress, {from, y}, Qt::LeftButton, Qt::LeftButton);
        Send(QEvent::MouseMove, {(from + to) / 2, y}, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseMove, {to, y}, Qt::NoButton, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, {to, y}, Qt::LeftButton, Qt::NoButton);
    }

    // Every channel's selection runs from..to ms, each kept to its own end
    // when `kept`, as Select Window keeps it.
    void ExpectSelection(double from, double to, bool kept = false) {
        const double tolerance = 1e-6 * axisEnd;
        for (int c = 0; c < doc.GetChannelCount(); ++c) {
            SCOPED_TRACE(c);
            const CChannels& ch = doc.Channel(c);
            EXPECT_NEAR(ch.selStartTime, kept ? std::min(from, ch.duration) : from, tolerance);
            EXPECT_NEAR(ch.selEndTime, kept ? std::min(to, ch.duration) : to, tolerance);
        }
    }

    // The columns the composite shows tinted or marked over the first
    // shown strip: those where it differs from the clean picture.
    std::vector<int> OverlayColumns() {
        Settle();
        const QImage& composite = view->SurfaceImage(COrielView::kComposite);
        const QImage& clean = view->SurfaceImage(COrielView::kClean);
        std::vector<int> xs;
        for (int x = 0; x < composite.width(); ++x)
            for (int y = Strip().top + 1; y < Strip().bottom - 1; ++y)
                if (composite.pixel(x, y) != clean.pixel(x, y)) {
                    xs.push_back(x);
                    break;
                }
        return xs;
    }
    // The band stands on every column of the selected times and on no other.
    void ExpectBandOnSelection() {
        const CChannels& ch = doc.Channel(0);
        const int left = std::max(ColumnOf(ch.selStartTime), Strip().left);
        const int right = std::min(ColumnOf(ch.selEndTime), Strip().right);
        const std::vector<int> band = OverlayColumns();
        ASSERT_FALSE(band.empty());
        EXPECT_NEAR(band.front(), left, 1);
        EXPECT_NEAR(band.back() + 1, right, 1);
        // A band without holes has as many columns as its span.
        EXPECT_EQ(band.back() - band.front() + 1, static_cast<int>(band.size())) << "a band in pieces";
    }

    std::string CursorText() { return status.Form()->CursorText()->text().trimmed().toStdString(); }
    std::string DurationText() { return status.Form()->DurationText()->text().trimmed().toStdString(); }
    std::string ValueText(int row) {
        // Row is the shown position, as set when the status window was shown the document.
        return status.Form()->Table()->model()->index(row, kStatusValue).data().toString().toStdString();
    }

    // The members are built in the order written. The folder initializer copies the fresh folder
    // into app.tempFolder as it goes, and doc needs app and prompts. view and status are destroyed
    // before doc, in reverse order.
    ApplicationState app;
    std::string folder = app.tempFolder = test::FreshTempDir();
    test::ScriptedPrompts prompts;
    COrielDoc doc{app, prompts};
    std::unique_ptr<COrielView> view;
    CStatusWindow status;
    double axisEnd = 0.0;
};

TEST_P(OneTimeAxis, EveryChannelTakesTheShownStripsTimesWhateverTheWindowsSizeHistory) {
    // Maximised, narrower than at the hide, then in between: a click puts
    // every channel's marker, and a drag every channel's selection, at the
    // times of the shown strips.
    for (const QSize size : {QSize(1500, 950), QSize(520, 400), QSize(900, 500)}) {
        SCOPED_TRACE(size.width());
        Resize(size);
        // Zoomed out, the view spans the whole axis at every size.
        ASSERT_NEAR(Start(), 0.0, 1e-9);
        ASSERT_NEAR(End(), axisEnd, 1e-6 * axisEnd);
        const int x = XAcross(0.6);
        PlaceMarker(x);
        ASSERT_TRUE(view->markerShown);
        for (int c = 0; c < doc.GetChannelCount(); ++c)
            EXPECT_NEAR(doc.Channel(c).markerTime, TimeAt(x), 1e-6 * axisEnd) << c;
        const int a = XAcross(0.45), b = XAcross(0.7);
        Drag(a, b);
        ASSERT_TRUE(view->selectionShown);
        ExpectSelection(TimeAt(a), TimeAt(b));
    }

    // Select Window of a window moved along: the window's times, each
    // channel's kept to its own end.
    view->OnZoomIn();
    for (int i = 0; i < 3; ++i)
        view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    view->OnEditSelectWindow();
    ExpectSelection(Start(), End(), true);

    // Cut removes the same stretch of time from every channel, each its
    // own part of it where it ends sooner.
    view->OnZoomHome();
    const double from = TimeAt(XAcross(0.5)), to = TimeAt(XAcross(0.58));
    Drag(XAcross(0.5), XAcross(0.58));
    std::vector<double> before;
    for (int c = 0; c < doc.GetChannelCount(); ++c)
        before.push_back(doc.Channel(c).sampleCount);
    view->OnEditCut();
    ASSERT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    for (int c = 0; c < doc.GetChannelCount(); ++c) {
        const CChannels& ch = doc.Channel(c);
        // In memory the cut runs about 550..638 ms. It should remove 88 × 8 = 704 Audio samples
        // and 88 × 16 = 1408 Flow samples. EGG ends at 600 ms, so it loses only (600 - 550) ×
        // 11.025 ≈ 551.
        const double ownEnd = before[static_cast<std::size_t>(c)] * 1000.0 / ch.rate;
        const double removed = (std::min(to, ownEnd) - std::min(from, ownEnd)) * ch.rate / 1000.0;
        EXPECT_NEAR(before[static_cast<std::size_t>(c)] - ch.sampleCount, removed, 1.0) << c;
    }
}

TEST_P(OneTimeAxis, SaveSelectionPlayAndTheLogTakeTheShownStripsTimes) {
    Resize({1500, 950});
    const int a = XAcross(0.3), b = XAcross(0.38);
    const double from = TimeAt(a), to = TimeAt(b);
    Drag(a, b);
    ASSERT_TRUE(view->selectionShown);

    // The Duration log entry holds start, end and length of the selection, in that order.
    const LogEntry duration = DurationEntry(doc);
    ASSERT_EQ(duration.values.size(), 3u);
    EXPECT_NEAR(duration.values[0], from, 1e-6 * axisEnd);
    EXPECT_NEAR(duration.values[1], to, 1e-6 * axisEnd);
    EXPECT_NEAR(duration.values[2], to - from, 1e-6 * axisEnd);

    // Save Selection As: each channel it writes holds its own part of the
    // selected time (which channels a save writes is not this test's).
    const std::string path = folder + "/part.vcm";
    // The save takes its path and file type from these queued answers.
    prompts.paths.push_back(path);
    prompts.saveFilters.push_back(kNativeFilter);
    doc.OnFileSaveSelectionAs();
    // A fresh document reads the file back with the same application state and prompts.
    COrielDoc saved(app, prompts);
    RegisterNativeReaders(saved.Formats());
    ASSERT_TRUE(saved.OnOpenDocument(path));
    ASSERT_GE(saved.GetChannelCount(), 1);
    for (int s = 0; s < saved.GetChannelCount(); ++s) {
        const CChannels& part = saved.Channel(s);
        SCOPED_TRACE(part.name);
        for (int c = 0; c < doc.GetChannelCount(); ++c) {
            const CChannels& ch = doc.Channel(c);
            // Channels are matched by name; a channel the save left out is not checked.
            if (ch.name != part.name)
                continue;
            // A saved part holds that channel's own share of the selection. A channel that ends
            // before the selection starts has none.
            EXPECT_NEAR(part.sampleCount, (std::min(to, ch.duration) - std::min(from, ch.duration)) * ch.rate / 1000.0,
                        1.0);
        }
    }
    // Clears what the save left queued or reported, so the check after Play sees only Play's
    // messages.
    prompts = test::ScriptedPrompts();

    // Play Selection hands the sound card the first channel's samples of
    // that time.
    auto backend = std::make_shared<platform::FakeAudioBackend>();
    // The fake backend goes into the application state before Play, which then takes it up for its
    // stream.
    app.acquisition.audioBackend = backend;
    view->OnRecordPlayPlaySelection();
    ASSERT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    // LastStream returns null if no stream was opened, which the next assertion reports.
    platform::FakeAudioStream* stream = backend->LastStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->RunToEnd(512));
    const std::vector<std::int16_t> rendered = stream->Rendered();
    const CChannels& first = doc.Channel(0);
    // Both values are truncated to whole samples. At 8000 Hz a start of 330 ms gives sample 2640.
    const auto start = static_cast<std::int64_t>(from * first.rate / 1000.0);
    const auto count = static_cast<std::int64_t>((to - from) * first.rate / 1000.0);
    ASSERT_GE(static_cast<std::int64_t>(rendered.size()), count - 1);
    // At most the first 400 samples are compared, and no more than count - 1, the least the stream
    // is required to hold.
    for (std::int64_t k = 0; k < std::min<std::int64_t>(count - 1, 400); ++k) {
        float x = 0.0f;
        ASSERT_TRUE(first.ReadSample(start + k, x));
        // The expected value goes through the same float-to-PCM conversion as the played sound.
        ASSERT_EQ(CSoundOut::ToPcm16(x), rendered[static_cast<std::size_t>(k)]) << k;
    }
    // The play cursor is stopped before the fixture tears the view down.
    view->StopPlayCursor();
}

TEST_P(OneTimeAxis, AxisLabelsAndReadOutsFollowTheShownStrips) {
    const QFontMetrics fm(view->appFont);
    for (const QSize size : {QSize(520, 400), QSize(1500, 950)}) {
        SCOPED_TRACE(size.width());
        Resize(size);
        // Under the stack, the clean picture holds the labels of the time
        // axis drawn over the shown strips for the times they show.
        const QImage& clean = view->SurfaceImage(COrielView::kClean);
        QImage expected(clean.size(), clean.format());
        // The expected picture is plain first display colour with only the time axis drawn on it.
        // It covers the shown strips' width, from their top down to the stack's bottom.
        expected.fill(ToQColor(doc.displayColours[0]));
        {
            QPainter dc(&expected);
            const int stack = view->Layout().StackHeight();
            DrawTimeAxis(dc, QRect(Strip().left, Strip().top, Strip().Width(), stack - Strip().top), 0, true, Start(),
                         End(), doc.settings.display.timeGridStepMs, false, view->appFont, kGridColour);
        }
        const int top = view->Layout().StackHeight() + 1;
        // Two font heights under the stack, where the labels stand, clamped to the image. The
        // assertion makes sure at least one row is compared.
        const int bottom = std::min(top + 2 * fm.height(), clean.height());
        ASSERT_LT(top, bottom);
        int differing = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < clean.width(); ++x)
                differing += clean.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << "pixels of the axis labels unlike the shown strips' axis";
        test::KeepScreenshot(*view, (std::string("one-axis-labels-") + GetParam().name + "-" +
                                     std::to_string(size.width()) + ".png")
                                        .c_str());

        // The mouse over the strips reads the time under it, and each
        // shown channel's value there.
        const int x = XAcross(2.0 / 3.0);
        // A move with no button held is a hover; it only updates the readouts.
        Send(QEvent::MouseMove, {x, Y()}, Qt::NoButton, Qt::NoButton);
        // The 0.051 tolerance lets a readout rounded to one decimal pass.
        EXPECT_NEAR(std::stod(CursorText()), TimeAt(x), 0.051) << CursorText();
        const std::vector<int> shown = ShownChannels();
        for (std::size_t row = 0; row < shown.size(); ++row) {
            const CChannels& ch = doc.Channel(shown[row]);
            float value = 0.0f;
            // Past a channel's end ReadSample fails and its row must be blank. In memory, 2/3
            // across is about 733 ms, past EGG's 600 ms.
            if (!ch.ReadSample(static_cast<std::int64_t>(TimeAt(x) * ch.rate / 1000.0), value)) {
                EXPECT_EQ(ValueText(static_cast<int>(row)), "") << row;
                continue;
            }
            // The row shows the calibrated value with three decimals.
            EXPECT_EQ(ValueText(static_cast<int>(row)), QString::number(ch.CalibrateValue(value), 'f', 3).toStdString()) << row;
        }
        const int a = XAcross(1.0 / 3.0), b = XAcross(2.0 / 3.0);
        Drag(a, b);
        // After a drag, the duration reads the span and the cursor reads the release point.
        EXPECT_NEAR(std::stod(DurationText()), TimeAt(b) - TimeAt(a), 0.051) << DurationText();
        EXPECT_NEAR(std::stod(CursorText()), TimeAt(b), 0.051) << CursorText();
    }
}

TEST_P(OneTimeAxis, TheBandAndTheMarkerStandOnTheSelectedTimeAfterEveryWayOfMovingTheView) {
    QScrollBar* bar = view->horizontalScrollBar();
    // Triggers the same scroll bar action n times, like clicks on its arrows or track.
    const auto lines = [bar](QAbstractSlider::SliderAction action, int n) {
        for (int i = 0; i < n; ++i)
            bar->triggerAction(action);
    };
    const struct {
        const char* what;
        std::function<void()> move;
    } ways[] = {
        {"zoom in, 12 line arrows left",
         [&] {
             PlaceMarker(XAcross(0.6));
             view->OnZoomIn();
             lines(QAbstractSlider::SliderSingleStepSub, 12);
         }},
        {"zoom in, 5 line arrows right",
         [&] {
             PlaceMarker(XAcross(0.3));
             view->OnZoomIn();
             lines(QAbstractSlider::SliderSingleStepAdd, 5);
         }},
        {"zoom in twice, page right and back left",
         [&] {
             view->OnZoomIn();
             view->OnZoomIn();
             lines(QAbstractSlider::SliderPageStepAdd, 2);
             lines(QAbstractSlider::SliderPageStepSub, 1);
         }},
        {"zoom in, the thumb dragged",
         [&] {
             view->OnZoomIn();
             // Moving the thumb directly, as a drag would, to two thirds of the range.
             bar->setSliderPosition(bar->maximum() * 2 / 3);
         }},
        {"zoom in, arrow keys",
         [&] {
             view->OnZoomIn();
             for (int i = 0; i < 4; ++i)
                 QTest::keyClick(view.get(), Qt::Key_Right);
             QTest::keyClick(view.get(), Qt::Key_Left);
         }},
        {"zoom in, the wheel",
         [&] {
             view->OnZoomIn();
             for (int i = 0; i < 3; ++i) {
                 // An angle delta of -120 is one wheel notch downwards; three are sent.
                 QWheelEvent wheel(QPointF(200, 50), view->viewport()->mapToGlobal(QPointF(200, 50)), QPoint(),
                                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                 QApplication::sendEvent(view->viewport(), &wheel);
             }
         }},
        {"zoom in, scrolled, Zoom Home",
         [&] {
             view->OnZoomIn();
             lines(QAbstractSlider::SliderSingleStepAdd, 3);
             view->OnZoomHome();
         }},
        {"zoom in, scrolled, zoom out", [&] {
             view->OnZoomIn();
             view->OnZoomIn();
             lines(QAbstractSlider::SliderSingleStepAdd, 4);
             view->OnZoomOut();
         }},
        {"zoom from the cursor, scrolled left",
         [&] {
             PlaceMarker(XAcross(0.5));
             view->OnZoomFromCursorForDuration();
             lines(QAbstractSlider::SliderSingleStepSub, 2);
         }},
        {"zoom selection, scrolled right, unzoom",
         [&] {
             Drag(XAcross(0.2), XAcross(0.4));
             view->OnZoomSelection();
             lines(QAbstractSlider::SliderSingleStepAdd, 2);
             view->OnZoomUnzoom();
         }},
        {"scrolled to a time", [&] { view->ScrollToTime(axisEnd * 0.7); }},
        {"a cut",
         [&] {
             Drag(XAcross(0.2), XAcross(0.4));
             // This cut is not undone. Ways run in array order, so the ways after it run on the
             // shortened recording.
             view->OnEditCut();
         }},
        {"a cut in a zoomed window, undone",
         [&] {
             view->OnZoomIn();
             lines(QAbstractSlider::SliderSingleStepAdd, 2);
             Drag(XAcross(0.1), XAcross(0.3));
             view->OnEditCut();
             view->OnEditUndo();
         }},
    };
    // One size for every way, so only the movement differs between them.
    Resize({900, 500});
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        // Each way starts from the whole axis, though the data may have been cut by an earlier
        // way.
        view->OnZoomHome();
        way.move();
        ASSERT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        Settle();
        const int a = XAcross(0.3), b = XAcross(0.55);
        Drag(a, b);
        ASSERT_TRUE(view->selectionShown);
        ExpectSelection(TimeAt(a), TimeAt(b));
        ExpectBandOnSelection();
        // Leftwards too.
        Drag(XAcross(0.8), XAcross(0.62));
        ExpectSelection(TimeAt(XAcross(0.62)), TimeAt(XAcross(0.8)));
        ExpectBandOnSelection();
        PlaceMarker(XAcross(0.4));
        ASSERT_TRUE(view->markerShown);
        // With the selection dropped, only the marker differs from the clean picture: a single
        // column.
        EXPECT_EQ(OverlayColumns(), std::vector<int>{XAcross(0.4)});
        for (int c = 0; c < doc.GetChannelCount(); ++c)
            EXPECT_NEAR(doc.Channel(c).markerTime, TimeAt(XAcross(0.4)), 1e-6 * axisEnd) << c;
    }
}

TEST_P(OneTimeAxis, PressesAndReleasesInTheGapBetweenStripsSelect) {
    const std::vector<int> shown = ShownChannels();
    // FirstHiddenOnDisk leaves a single strip, so it skips.
    if (shown.size() < 2)
        GTEST_SKIP() << "one strip: no gap between strips";
    const platform::Rect upper = doc.Channel(shown[0]).strip, lower = doc.Channel(shown[1]).strip;
    ASSERT_GT(lower.top, upper.bottom);
    const int a = XAcross(0.25), b = XAcross(0.5);
    // A press in the gap belongs to the nearer strip.
    const struct {
        int y;
        int strip;
    } presses[] = {{upper.bottom, shown[0]}, {lower.top - 1, shown[1]}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.y);
        // A click far right drops any earlier selection. The drag after it must still leave no
        // marker.
        Click(XAcross(0.9));  // no selection before the press
        Drag(a, b, p.y);
        EXPECT_TRUE(view->selectionShown);
        EXPECT_FALSE(view->markerShown);
        // clickedChannel is a channel index, not a shown position.
        EXPECT_EQ(view->clickedChannel, p.strip);
        ExpectSelection(TimeAt(a), TimeAt(b));
        EXPECT_NEAR(std::stod(DurationText()), TimeAt(b) - TimeAt(a), 0.051);
        ExpectBandOnSelection();
    }

    // A release in the gap, without a move there first, ends the selection
    // at the release.
    Click(XAcross(0.9));
    const int c = XAcross(0.6);
    Send(QEvent::MouseButtonPress, {a, Y()}, Qt::LeftButton, Qt::LeftButton);
    Send(QEvent::MouseMove, {b, Y()}, Qt::NoButton, Qt::LeftButton);
    // The release lands 2 px under the upper strip at a new x, with no move there first. The
    // selection must still end at the release's time.
    Send(QEvent::MouseButtonRelease, {c, upper.bottom + 2}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(view->selectionShown);
    EXPECT_FALSE(view->markerShown);
    ExpectSelection(TimeAt(a), TimeAt(c));
    EXPECT_NEAR(std::stod(DurationText()), TimeAt(c) - TimeAt(a), 0.051);
    ExpectBandOnSelection();
}

// The case names become test name suffixes, so each must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Recordings, OneTimeAxis, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AxisCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vocomet
