#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ZoomScroll.h"
#include "ui/shell/COrielView.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/DocumentEdits.h"
#include "core/NativeReaders.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

// An audio and an EGG ramp of 800 samples at 8000 Hz, as a native file.
std::string WriteTwoChannels(const std::string& folder) {
    test::FixtureFile file;
    file.layout = test::FixtureLayout::KovPcFloat24;
    file.channels.push_back(test::RampChannel("Audio", 8000.0, 800, -1.0f, 0.002f));
    file.channels.push_back(test::RampChannel("EGG", 8000.0, 800, 0.5f, -0.001f));
    const std::string path = folder + "/two.vcm";
    test::WriteNativeFixture(path, file);
    return path;
}

void ShowAt640x480(COrielView& view) {
    view.resize(640, 480);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
}

// The two-channel recording, opened.
class ViewEdit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(doc.OnOpenDocument(WriteTwoChannels(app.tempFolder))); }

    ApplicationState app;
    test::ScriptedPrompts prompts;
    // Given before the document is made: it writes its settings file there.
    std::string folder = app.tempFolder = test::FreshTempDir();
    COrielDoc doc{app, prompts};
};

// Select All, Cut, Paste into a second view's empty document, Undo: what
// the Edit menu runs, on real views.
TEST_F(ViewEdit, CutPasteIntoAnEmptyDocumentAndUndo) {
    COrielView view(doc);
    ASSERT_NO_FATAL_FAILURE(ShowAt640x480(view));

    EXPECT_FALSE(view.CanEditCopy());
    view.OnEditSelectAll();
    ASSERT_TRUE(view.CanEditCopy());
    view.OnEditCut();
    EXPECT_FALSE(doc.IsDataLoaded());
    EXPECT_EQ(doc.Channel(1).sampleCount, 0);
    EXPECT_TRUE(view.CanEditUndo());
    EXPECT_TRUE(doc.IsModified());

    COrielDoc empty(app, prompts);
    COrielView target(empty);
    target.resize(640, 480);
    target.show();
    ASSERT_TRUE(target.CanEditPaste());
    target.OnEditPaste();
    EXPECT_TRUE(empty.IsDataLoaded());
    EXPECT_EQ(empty.GetChannelCount(), 2);
    EXPECT_EQ(empty.Channel(1).sampleCount, 800);
    EXPECT_FALSE(target.CanEditUndo());

    view.OnEditUndo();
    EXPECT_TRUE(doc.IsDataLoaded());
    EXPECT_EQ(doc.Channel(0).sampleCount, 800);
    EXPECT_EQ(doc.Channel(1).name, "EGG");
    EXPECT_FALSE(view.CanEditUndo());
    view.RedrawBuffers();
    EXPECT_TRUE(prompts.messages.empty());
}

// Cut a stretch and undo it: the view shows the strips exactly as before the
// cut (it used to lose its layout until resized), and the document is
// modified, since its own file does not hold what it now shows in every case
// (a second cut undone leaves the first).
TEST_F(ViewEdit, UndoRedrawsTheStripsAndLeavesTheDocumentModified) {
    COrielView view(doc);
    ASSERT_NO_FATAL_FAILURE(ShowAt640x480(view));
    const QImage opened = view.viewport()->grab().toImage();

    const auto selectStretch = [&](double first, double end) {
        for (int c = 0; c < doc.GetChannelCount(); ++c) {
            CChannels& ch = doc.Channel(c);
            ch.selStartSample = first;
            ch.selEndSample = end;
            ch.selStartTime = first * 1000.0 / ch.rate;
            ch.selEndTime = end * 1000.0 / ch.rate;
            ch.selLengthSamples = end - first;
            ch.selLengthTime = ch.selEndTime - ch.selStartTime;
        }
        doc.selectionPresent = 1;
    };
    selectStretch(100, 300);
    view.OnEditCut();
    ASSERT_EQ(doc.Channel(0).sampleCount, 600);
    view.viewport()->grab();
    view.OnEditUndo();
    ASSERT_EQ(doc.Channel(0).sampleCount, 800);
    EXPECT_EQ(view.viewport()->grab().toImage(), opened);
    EXPECT_TRUE(doc.IsModified());

    // Cut, cut, undo: the document holds the first cut, which its file lacks.
    doc.SetModifiedFlag(false);
    selectStretch(100, 300);
    view.OnEditCut();
    selectStretch(0, 100);
    view.OnEditCut();
    view.OnEditUndo();
    EXPECT_EQ(doc.Channel(0).sampleCount, 600);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(prompts.messages.empty());
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// A press at from, a move to to and the release there: a click when they
// are the same point.
void Drag(QWidget* viewport, QPoint from, QPoint to) {
    SendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
    if (to != from)
        SendMouse(viewport, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// An edit that changes the recording's length: the view shows, and scrolls
// over, the recording as it now is. A whole view stays whole; a zoomed one
// keeps its span, its thumb is that span's share of the new length and the
// scroll bar's arrow takes it to the new end.
TEST(ViewEditLength, ShownSpanAndScrollBarFollowTheNewLength) {
    ApplicationState app;
    test::ScriptedPrompts prompts;
    app.tempFolder = test::FreshTempDir();
    test::FixtureFile file;
    file.layout = test::FixtureLayout::KovPcFloat24;
    file.channels.push_back(test::RampChannel("Audio", 8000.0, 40000, -1.0f, 0.00005f));
    file.channels.push_back(test::RampChannel("EGG", 8000.0, 40000, 0.5f, -0.00002f));
    file.channels[0].audioFlag = 1;
    file.channels[0].timeReference = 1;
    const std::string path = app.tempFolder + "/five-seconds.vcm";
    test::WriteNativeFixture(path, file);
    COrielDoc doc(app, prompts);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(ZoomScroll::ReferenceChannel(doc.Channels()), 0);
    COrielView view(doc);
    ASSERT_NO_FATAL_FAILURE(ShowAt640x480(view));
    QWidget* vp = view.viewport();
    QScrollBar* bar = view.horizontalScrollBar();
    // An undo hands the document new channels: looked up each time.
    const auto audio = [&doc]() -> const CChannels& { return doc.Channel(0); };
    const auto at = [&](double ms) {
        const double x = audio().strip.left + (ms - audio().shownStartTime) / (audio().shownEndTime - audio().shownStartTime) *
                                                (audio().strip.right - audio().strip.left);
        return QPoint(static_cast<int>(x), audio().strip.top + 20);
    };
    const auto placeMarker = [&](double ms) {
        // A click ends a selection; the next one places the marker.
        for (int i = 0; i < 2 && !view.markerShown; ++i)
            Drag(vp, at(ms), at(ms));
        ASSERT_TRUE(view.markerShown);
    };
    const auto expectWhole = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int c = 0; c < doc.GetChannelCount(); ++c) {
            EXPECT_EQ(doc.Channel(c).shownStart, 0.0);
            EXPECT_EQ(doc.Channel(c).shownEnd, doc.Channel(c).sampleCount);
        }
        // The time axis ends at the recording's end; there is nothing to scroll.
        EXPECT_DOUBLE_EQ(view.Scroll().visibleEndTime, audio().duration);
        EXPECT_EQ(bar->maximum(), 0);
    };
    const auto expectReachesTheEnd = [&](const char* when) {
        SCOPED_TRACE(when);
        const double span = audio().shownEnd - audio().shownStart;
        ASSERT_LT(span, audio().sampleCount);
        EXPECT_EQ(bar->pageStep(), static_cast<int>(span * ZoomScroll::kScrollRange / audio().sampleCount));
        for (int i = 0; i < 100 && bar->value() < bar->maximum(); ++i) {
            const double before = audio().shownStart;
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            ASSERT_GT(audio().shownStart, before);
        }
        EXPECT_EQ(bar->value(), bar->maximum());
        EXPECT_EQ(audio().shownEnd, audio().sampleCount);
        EXPECT_DOUBLE_EQ(view.Scroll().visibleEndTime, audio().duration);
        EXPECT_NEAR(audio().shownEnd - audio().shownStart, span, 1.0);
        for (int i = 0; i < 100 && bar->value() > 0; ++i)
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_EQ(audio().shownStart, 0.0);
    };

    // About 500 ms copied and pasted at a marker: the whole, longer
    // recording is shown.
    expectWhole("opened");
    Drag(vp, at(2000), at(2500));
    ASSERT_TRUE(view.selectionShown);
    view.OnEditCopy();
    placeMarker(1000);
    view.OnEditPaste();
    const double copied = audio().sampleCount - 40000;
    ASSERT_NEAR(copied, 4000, 100);
    expectWhole("after a paste");

    // Zoomed in: a paste, a cut and its undo.
    view.OnZoomIn();
    expectReachesTheEnd("zoomed in");
    placeMarker(2000);
    view.OnEditPaste();
    ASSERT_EQ(audio().sampleCount, 40000 + 2 * copied);
    expectReachesTheEnd("zoomed, after a paste");
    Drag(vp, at(1500), at(2500));
    ASSERT_TRUE(view.selectionShown);
    view.OnEditCut();
    ASSERT_LT(audio().sampleCount, 40000 + copied);
    expectReachesTheEnd("zoomed, after a cut");
    view.OnEditUndo();
    ASSERT_EQ(audio().sampleCount, 40000 + 2 * copied);
    expectReachesTheEnd("zoomed, after the undo");

    // The whole view: a cut and its undo.
    view.OnZoomHome();
    Drag(vp, at(1000), at(3000));
    view.OnEditCut();
    ASSERT_LT(audio().sampleCount, 40000);
    expectWhole("after a cut");
    view.OnEditUndo();
    ASSERT_EQ(audio().sampleCount, 40000 + 2 * copied);
    expectWhole("after the undo");
    EXPECT_TRUE(prompts.messages.empty());
}

// Channels of 300, 500 and 100 samples at 8 kHz on one time axis (to
// 62.5 ms): an edit takes from each channel the part of the selected time
// it holds, and puts what it pastes where that time is in each channel. The
// short third channel ends at 12.5 ms.
TEST(ViewEditLengths, EachChannelEditsThePartOfTheSelectedTimeItHolds) {
    ApplicationState app;
    test::ScriptedPrompts prompts;
    app.tempFolder = test::FreshTempDir();
    test::FixtureFile file;
    file.layout = test::FixtureLayout::KovMac;
    const int counts[] = {300, 500, 100};
    for (int c = 0; c < 3; ++c) {
        test::FixtureChannel ch = test::ShortsChannel("ch" + std::to_string(c), 8000.0, counts[c], [c](int k) {
            return static_cast<std::int16_t>(1000 * (c + 1) + k);
        });
        ch.reference = -7.0;
        file.channels.push_back(ch);
    }
    file.channels[0].timeReference = 1;
    const std::string path = app.tempFolder + "/lengths.vcm";
    test::WriteNativeFixture(path, file);
    COrielDoc doc(app, prompts);
    RegisterNativeReaders(doc.Formats());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_EQ(doc.GetChannelCount(), 3);
    COrielView view(doc);
    ASSERT_NO_FATAL_FAILURE(ShowAt640x480(view));
    ASSERT_DOUBLE_EQ(view.Scroll().visibleEndTime, 62.5);
    QWidget* vp = view.viewport();

    const auto samples = [&doc](int c) {
        std::vector<float> v;
        const CChannels& ch = doc.Channel(c);
        float x = 0.0f;
        for (std::int64_t k = 0; k < ch.ReadableCount(); ++k) {
            EXPECT_TRUE(ch.ReadSample(k, x));
            v.push_back(x);
        }
        return v;
    };
    const auto replaced = [](std::vector<float> v, FrameSpan span, const std::vector<float>& by) {
        v.erase(v.begin() + span.start, v.begin() + span.end);
        v.insert(v.begin() + span.start, by.begin(), by.end());
        return v;
    };
    std::vector<std::vector<float>> opened;
    for (int c = 0; c < 3; ++c)
        opened.push_back(samples(c));
    const auto expectAsOpened = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(samples(c), opened[static_cast<std::size_t>(c)]) << "channel " << c;
    };
    // x of a time (ms) on the axis, in the long channel's strip.
    const auto at = [&doc, &view](double ms) {
        const CChannels& ch = doc.Channel(1);
        const double start = view.Scroll().visibleStartTime, end = view.Scroll().visibleEndTime;
        const double x = ch.strip.left + (ms - start) / (end - start) * (ch.strip.right - ch.strip.left);
        return QPoint(static_cast<int>(std::lround(x)), ch.strip.top + 20);
    };
    const auto select = [&](double from, double to) {
        Drag(vp, at(from), at(to));
        ASSERT_TRUE(view.selectionShown);
    };
    const auto placeMarker = [&](double ms) {
        for (int i = 0; i < 2 && !view.markerShown; ++i)
            Drag(vp, at(ms), at(ms));
        ASSERT_TRUE(view.markerShown);
    };
    const auto slot = [&app](int c) {
        const CChannels& s = app.clipboard.channels[static_cast<std::size_t>(c)];
        return std::vector<float>(s.samples.data(), s.samples.data() + s.ReadableCount());
    };

    // 16.5 to 29.8 ms: samples 132 to 238 of the first two channels, none
    // of the third. Cut takes them from the two and leaves the third.
    select(16.5, 29.8);
    const FrameSpan span = SelectedFrames(doc.Channel(0));
    EXPECT_NEAR(span.start, 132, 1);
    EXPECT_NEAR(span.end, 238, 1);
    EXPECT_EQ(SelectedFrames(doc.Channel(1)).start, span.start);
    EXPECT_EQ(SelectedFrames(doc.Channel(1)).end, span.end);
    view.OnEditCut();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front().text;
    EXPECT_EQ(samples(0), replaced(opened[0], span, {}));
    EXPECT_EQ(samples(1), replaced(opened[1], span, {}));
    EXPECT_EQ(samples(2), opened[2]);
    EXPECT_EQ(app.clipboard.channels[2].sampleCount, 0);
    EXPECT_EQ(slot(0), std::vector<float>(opened[0].begin() + span.start, opened[0].begin() + span.end));
    ASSERT_TRUE(view.CanEditUndo());
    view.OnEditUndo();
    expectAsOpened("after the undo of the cut");

    // 10 to 20 ms copied: the third channel gives its samples 80 to 100.
    select(10.0, 20.0);
    const FrameSpan copied = SelectedFrames(doc.Channel(0));
    const FrameSpan shortPart = SelectedFrames(doc.Channel(2));
    EXPECT_EQ(shortPart.end, 100);
    EXPECT_NEAR(shortPart.start, 80, 1);
    view.OnEditCopy();
    ASSERT_EQ(slot(0).size(), static_cast<std::size_t>(copied.Length()));
    ASSERT_EQ(slot(2), std::vector<float>(opened[2].begin() + shortPart.start, opened[2].end()));

    // Pasted at 25 ms, where the third channel has ended: it takes nothing.
    placeMarker(25.0);
    const FrameSpan mark = SelectedFrames(doc.Channel(0));
    view.OnEditPaste();
    EXPECT_EQ(samples(0), replaced(opened[0], mark, slot(0)));
    EXPECT_EQ(samples(2), opened[2]);
    view.OnEditUndo();
    expectAsOpened("after the undo of the paste at a marker");

    // Pasted over 5 to 15 ms: the third channel's part of it (from sample
    // 40 on) gives way to its own copied samples.
    select(5.0, 15.0);
    const FrameSpan over = SelectedFrames(doc.Channel(0));
    const FrameSpan overShort = SelectedFrames(doc.Channel(2));
    EXPECT_EQ(overShort.end, 100);
    view.OnEditPaste();
    EXPECT_EQ(samples(0), replaced(opened[0], over, slot(0)));
    EXPECT_EQ(samples(2), replaced(opened[2], overShort, slot(2)));
    view.OnEditUndo();
    expectAsOpened("after the undo of the paste over a selection");

    // Clear to Reference over 16.5 to 29.8 ms leaves the third channel.
    select(16.5, 29.8);
    view.OnEditClearToReference();
    const FrameSpan cleared = SelectedFrames(doc.Channel(0));
    EXPECT_EQ(samples(0), replaced(opened[0], cleared,
                                   std::vector<float>(static_cast<std::size_t>(cleared.Length()), -7.0f)));
    EXPECT_EQ(samples(2), opened[2]);
    EXPECT_TRUE(prompts.messages.empty());
}

}  // namespace
}  // namespace vocomet
