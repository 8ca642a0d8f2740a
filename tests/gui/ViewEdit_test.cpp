#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

#include "app/ZoomScroll.h"
#include "ui/shell/COrielView.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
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

}  // namespace
}  // namespace vocomet
