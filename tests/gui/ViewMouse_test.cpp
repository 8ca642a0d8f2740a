/*
 * Drives COrielView with mouse, key and timer events on real documents and checks what the view,
 * its document, the status window and hooked panes and lists make of them. SendMouse and Drag
 * build the events, and RecordingPane and RecordingList log each call they get as a string so a
 * test can compare the sequence. The ViewMouse fixture gives each test a fresh temp folder and
 * scripted prompts. OpenWave writes a three-channel wave with sox, and the tests that need it skip
 * when sox is absent. Show waits for the window and paints it once, so each channel's strip is
 * laid out before a test turns times into click positions.
 */
#include <QApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/AcquisitionState.h"
#include "app/StatusTable.h"
#include "app/ViewMessages.h"
#include "ui/shell/CFormControl.h"
#include "ui/shell/CLabelEntry.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/CStatusWindow.h"
#include "ui/widgets/GridTableView.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "core/WaveFile.h"
#include "gui/GuiTestSupport.h"
#include "support/BackgroundWork.h"
#include "support/FailingReads.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

// The event carries a local position, its global mapping, the button that changed and the buttons
// held. sendEvent delivers it at once, so the view has fully handled it when this returns.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Kept pictures are for a person to look at; no test compares them.
void SaveScreenshot(QWidget& w, const char* name) { test::KeepScreenshot(w, name); }

// Press at from, move through the steps with the left button, release at
// the last point.
void Drag(QWidget* viewport, QPoint from, const std::vector<QPoint>& steps) {
    // A press names the left button both as the one that changed and as held.
    SendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Moves name no changed button but hold the left one, the pair Qt gives for a drag.
    for (const QPoint& p : steps)
        SendMouse(viewport, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
    // With no steps the release lands on the press point, which makes this a plain click.
    SendMouse(viewport, QEvent::MouseButtonRelease, steps.empty() ? from : steps.back(), Qt::LeftButton,
              Qt::NoButton);
}

struct RecordingPane : AnalysisPane {
    std::vector<std::string> calls;
    void BeginMouseSelection(unsigned, platform::Point, double t, int source) override {
        calls.push_back("begin " + std::to_string(static_cast<int>(t)) + " " + std::to_string(source));
    }
    void EndMouseSelection(unsigned, platform::Point, double, int source) override {
        calls.push_back("end " + std::to_string(source));
    }
    void TrackMouse(unsigned flags, platform::Point, double, int) override {
        calls.push_back(flags ? "drag" : "move");
    }
    void SetRedrawFlag(int) override { calls.push_back("redraw"); }
    void Invalidate() override { calls.push_back("invalidate"); }
};

// Logs each label change as "add", "modify" or "delete", then the channel name and the text.
// Modify logs the new label's text.
struct RecordingList : LabelListSink {
    std::vector<std::string> calls;
    void AddLabel(const std::string& name, const LABEL& l) override {
        calls.push_back("add " + name + " " + std::string(l.Text()));
    }
    void ModifyLabel(const LABEL&, const LABEL& n, const std::string& name) override {
        calls.push_back("modify " + name + " " + std::string(n.Text()));
    }
    void DeleteLabel(const LABEL& l, const std::string& name) override {
        calls.push_back("delete " + name + " " + std::string(l.Text()));
    }
};

class ViewMouse : public ::testing::Test {
protected:
    // The documents are built inside each test body, after this runs, so they always find the temp
    // folder already set.
    void SetUp() override { app.tempFolder = test::FreshTempDir(); }

    // Three channels of two seconds at 16 kHz, written by sox.
    bool OpenWave(COrielDoc& doc) {
        // A false return here makes the callers skip rather than fail.
        if (!test::HaveTool("sox"))
            return false;
        const std::string path = app.tempFolder + "/tones.wav";
        // Two seconds of sines at 200, 300 and 400 Hz in three 16-bit channels at 16 kHz, at
        // volume 0.2. The path is single-quoted for the shell, and any nonzero exit counts as a
        // failure.
        if (test::RunCommand("sox -n -r 16000 -c 3 -b 16 '" + path +
                             "' synth 2 sine 200 sine 300 sine 400 vol 0.2 2>/dev/null") != 0)
            return false;
        // The wave readers must be registered with the document before it opens the file.
        RegisterWaveFormats(doc.Formats());
        return doc.OnOpenDocument(path);
    }

    std::unique_ptr<COrielView> Show(COrielDoc& doc, int w = 800, int h = 420) {
        auto view = std::make_unique<COrielView>(doc);
        view->resize(w, h);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // The grab forces a first paint, which lays out the strips the tests read.
        view->viewport()->grab();
        return view;
    }

    ApplicationState app;
    test::ScriptedPrompts prompts;
};

// Time (ms) at client x of a strip showing the whole two seconds.
double TimeAt(const CChannels& ch, int x) {
    // This mapping holds only while the whole duration fills the strip. For example, with left 40,
    // right 760 and 2000 ms, x 400 gives 360 * 2000 / 720 = 1000 ms.
    return (x - ch.strip.left) * ch.duration / (ch.strip.right - ch.strip.left);
}

TEST_F(ViewMouse, DragSelectsInEveryChannelAndTellsTheStatusWindow) {
    COrielDoc doc(app, prompts);
    if (!OpenWave(doc))
        GTEST_SKIP() << "sox missing";
    ASSERT_EQ(doc.GetChannelCount(), 3);
    auto view = Show(doc);
    CStatusWindow status;
    ASSERT_TRUE(test::AttachStatusWindow(status, *view, doc));
    RecordingPane spectrogram, pitch;
    // The hooks hand the view the recorders, so every pane notice lands in their logs.
    view->hooks.spectrogramPane = [&] { return &spectrogram; };
    view->hooks.pitchPane = [&] { return &pitch; };

    QWidget* vp = view->viewport();
    const int y = doc.Channel(1).strip.top + 30;
    // The drag passes 330 and comes back to 300, so the selection ends where the mouse stops, not
    // at the farthest point reached.
    Drag(vp, {200, y}, {{260, y}, {330, y}, {300, y}});
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CChannels& ch = doc.Channel(i);
        // Only channel 1 was dragged in, yet all three channels get the same times.
        EXPECT_NEAR(ch.selStartTime, TimeAt(ch, 200), 0.5);
        EXPECT_NEAR(ch.selEndTime, TimeAt(ch, 300), 0.5);
    }
    EXPECT_TRUE(view->selectionShown);
    EXPECT_FALSE(view->markerShown);
    EXPECT_EQ(view->clickedChannel, 1);
    EXPECT_EQ(doc.selectionPresent, 1);

    // The status window shows the selection's length and the values under
    // the cursor; the panes followed every event with the view's time.
    const double length = doc.Channel(0).selLengthTime;
    // The duration label shows the first channel's selection length with one decimal.
    EXPECT_EQ(status.Form()->DurationText()->text().trimmed(), QString::number(length, 'f', 1));
    const double value = std::get<double>(status.Form()->Grid().GetCell(0, kStatusValue));
    // The grid holds the calibrated value at the cursor, not the raw sample.
    EXPECT_NEAR(value, doc.Channel(0).CalibrateValue(doc.Channel(0).valueAtCursor), 1e-9);
    // The press passes its own time (no move came before it).
    EXPECT_EQ(spectrogram.calls.front(), "begin " + std::to_string(static_cast<int>(doc.Channel(0).markerTime)) + " 0");
    EXPECT_NEAR(doc.Channel(0).markerTime, TimeAt(doc.Channel(0), 200), 0.5);
    EXPECT_EQ(spectrogram.calls.back(), "end 0");
    // One drag of a press, three moves and a release gives the pitch pane exactly five calls.
    EXPECT_EQ(pitch.calls.size(), 5u);

    // Mid-drag, as the user sees it, for a look.
    SendMouse(vp, QEvent::MouseButtonPress, {420, y}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, {560, y}, Qt::NoButton, Qt::LeftButton);
    SaveScreenshot(*view, "view-mouse-drag.png");
    SendMouse(vp, QEvent::MouseMove, {300, y}, Qt::NoButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, {200, y}, Qt::NoButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseButtonPress, {200, y}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, {300, y}, Qt::NoButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseButtonRelease, {300, y}, Qt::LeftButton, Qt::NoButton);

    // The composite shows the band between 200 and 300 only, and no
    // marker; a move did not rebuild the traces.
    const int rebuilds = view->RebuildCount();
    vp->grab();
    EXPECT_EQ(view->RebuildCount(), rebuilds);
    const QImage& composite = view->SurfaceImage(COrielView::kComposite);
    const QImage& clean = view->SurfaceImage(COrielView::kClean);
    // A row two pixels below the first strip, where the selection band is all that tells the
    // composite from the clean surface.
    const int gap = doc.Channel(0).strip.bottom + 2;
    // 250 lies inside the band, while 320 and 190 lie outside it and match the clean surface.
    EXPECT_NE(composite.pixel(250, gap), clean.pixel(250, gap));
    EXPECT_EQ(composite.pixel(320, gap), clean.pixel(320, gap));
    EXPECT_EQ(composite.pixel(190, gap), clean.pixel(190, gap));

    // A click after the selection clears it; the next places the marker.
    Drag(vp, {500, y}, {});
    EXPECT_FALSE(view->selectionShown);
    EXPECT_FALSE(view->markerShown);
    Drag(vp, {500, y}, {});
    EXPECT_TRUE(view->markerShown);
    EXPECT_NEAR(doc.Channel(2).markerTime, TimeAt(doc.Channel(2), 500), 0.5);
    vp->grab();
    // The marker is drawn black in the gap row, and the band that was at 250 is gone.
    EXPECT_EQ(composite.pixel(500, gap), qRgb(0, 0, 0));
    EXPECT_EQ(composite.pixel(250, gap), clean.pixel(250, gap));
}

// A recording kept on disk whose file can no longer be read (the disk
// fails): at the cursor the status window shows no value, not one the
// recording does not hold; the channels' other cells stay as they were.
TEST_F(ViewMouse, AValueThatCannotBeReadIsNotShown) {
    test::FixtureFile file = test::LongAudioAndEgg(0.25f, -0.5f);
    file.channels[1].unit = "mV";
    const std::string path = app.tempFolder + "/long.vcm";
    test::WriteNativeFixture(path, file);
    COrielDoc doc(app, prompts);
    RegisterNativeReaders(doc.Formats());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The samples must come from the file for the failing reads below to reach them.
    ASSERT_TRUE(doc.Channel(0).IsFileBacked());
    auto view = Show(doc);
    CStatusWindow status;
    ASSERT_TRUE(test::AttachStatusWindow(status, *view, doc, true));
    const QAbstractItemModel* table = status.Form()->Table()->model();
    const auto shown = [&](int row, int column) { return table->index(row, column).data().toString().toStdString(); };

    QWidget* vp = view->viewport();
    const int y = doc.Channel(0).strip.top + 20;
    // A move with no button held is a hover, and it fills the status table.
    SendMouse(vp, QEvent::MouseMove, {300, y}, Qt::NoButton, Qt::NoButton);
    for (int row = 0; row < 2; ++row) {
        const CChannels& ch = doc.Channel(row);
        // The value column shows the calibrated value with three decimals.
        EXPECT_EQ(shown(row, kStatusValue), QString::number(ch.CalibrateValue(ch.valueAtCursor), 'f', 3).toStdString());
    }
    std::vector<std::vector<std::string>> before(2);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < kStatusColumnCount; ++column)
            before[row].push_back(shown(row, column));

    // The background fill must have finished before reads of the file are made to fail.
    ASSERT_TRUE(test::BackgroundFillEnded(*doc.Channel(0).sourceFile));
    // Skips where the platform gives no way to make reads of that file fail.
    if (!test::FailReadsOf(doc.Channel(0).sourceFile->GetFilePath()))
        GTEST_SKIP() << "no file here whose reads fail with EIO";
    // Moving to a new x makes the view look the value up again. processEvents lets any queued
    // update reach the table.
    SendMouse(vp, QEvent::MouseMove, {420, y}, Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(shown(row, kStatusValue), "");
        for (int column = 0; column < kStatusColumnCount; ++column) {
            if (column != kStatusValue) {
                EXPECT_EQ(shown(row, column), before[row][column]) << "column " << column;
            }
        }
    }
    // The cursor time is still shown, since it needs no sample read.
    EXPECT_EQ(status.Form()->CursorText()->text().trimmed(),
              QString::number(doc.Channel(0).cursorTime, 'f', 1));
    SaveScreenshot(status, "status-window-unreadable-value.png");
}

// A first channel of 300 ms in a recording of 600 ms (one time axis): with
// its intensity, velocity and acceleration curves shown, the mouse past its
// end shows none of its cells, not the curves' last values; before its end
// it shows them all. The second channel, never analysed, shows its value
// and no value of curves it does not have.
TEST_F(ViewMouse, CurvesOfAChannelThatHasEndedOrNeverHadThemShowNoValue) {
    test::FixtureFile file;
    file.layout = test::FixtureLayout::KovMac;
    // At 8 kHz, 2400 samples last 300 ms and 4800 last 600 ms.
    for (int n : {2400, 4800}) {
        file.channels.push_back(test::ShortsChannel(n == 2400 ? "Short" : "Long", 8000.0, n, [](int k) {
            return static_cast<std::int16_t>((k % 80) * 400 - 16000 + k);
        }));
    }
    file.channels[0].timeReference = 1;
    const std::string path = app.tempFolder + "/lengths.vcm";
    test::WriteNativeFixture(path, file);
    COrielDoc doc(app, prompts);
    RegisterNativeReaders(doc.Formats());
    ASSERT_TRUE(doc.OnOpenDocument(path));
    CChannels& first = doc.Channel(0);
    // The velocity is checked as valid too, though only intensity and acceleration are computed
    // here.
    first.ComputeIntensity();
    first.ComputeAcceleration(1.0, 1.0);
    ASSERT_TRUE(first.intensityValid && first.velocityValid && first.accelerationValid);
    // The curves must be drawn for their status columns to be shown, which the hidden-column check
    // below relies on.
    first.drawIntensity = first.drawVelocity = first.drawAcceleration = 1;
    auto view = Show(doc);
    CStatusWindow status;
    ASSERT_TRUE(test::AttachStatusWindow(status, *view, doc, true));
    const QAbstractItemModel* table = status.Form()->Table()->model();
    const auto shown = [&](int column, int row = 0) {
        return table->index(row, column).data().toString().toStdString();
    };
    ASSERT_FALSE(status.Form()->Table()->isColumnHidden(kStatusVelocity));

    QWidget* vp = view->viewport();
    // The x positions come from the long channel's strip, which covers the whole 600 ms axis.
    const platform::Rect strip = doc.Channel(1).strip;
    const struct {
        double ms;
        bool shown;
    } cases[] = {{450.0, false}, {150.0, true}, {599.0, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ms);
        // A linear map over the strip, so 150 ms lands a quarter of the way across.
        const int x = strip.left + static_cast<int>(k.ms / 600.0 * (strip.right - strip.left));
        SendMouse(vp, QEvent::MouseMove, {x, strip.top + 20}, Qt::NoButton, Qt::NoButton);
        QApplication::processEvents();
        for (int column : {kStatusValue, kStatusIntensity, kStatusVelocity, kStatusAcceleration}) {
            if (k.shown)
                EXPECT_NE(shown(column), "") << "column " << column;
            else
                EXPECT_EQ(shown(column), "") << "column " << column;
            // Row 1, the channel never analysed, has text only in the value column.
            EXPECT_EQ(shown(column, 1) != "", column == kStatusValue)
                << "column " << column << ": " << shown(column, 1);
        }
    }
    SaveScreenshot(status, "status-window-curves-never-analysed.png");
}

TEST_F(ViewMouse, DraggingPastTheRightEdgeScrollsOnlyAZoomedView) {
    COrielDoc doc(app, prompts);
    if (!OpenWave(doc))
        GTEST_SKIP() << "sox missing";
    auto view = Show(doc);
    QWidget* vp = view->viewport();
    QScrollBar* bar = view->horizontalScrollBar();
    // Two pixels inside the right edge, so the moves still reach the viewport.
    const int right = vp->width() - 2;
    Drag(vp, {400, 30}, {{right, 30}, {right, 30}});
    QCoreApplication::processEvents();
    // With the whole recording shown, the scroll bar has nowhere to go.
    EXPECT_EQ(bar->value(), 0);  // the whole recording is shown: no scrolling

    // Two zoom steps leave part of the recording off-screen, so a drag past the edge has something
    // to scroll to.
    view->OnZoomIn();
    view->OnZoomIn();
    vp->grab();
    const int before = bar->value();
    const int rebuilds = view->RebuildCount();
    Drag(vp, {400, 30}, {{right, 30}, {right, 30}, {right, 30}});
    QCoreApplication::processEvents();
    EXPECT_GT(bar->value(), before);
    // Three scroll lines, one rebuild at the next paint.
    vp->grab();
    EXPECT_EQ(view->RebuildCount(), rebuilds + 1);
    EXPECT_GT(doc.Channel(0).selEndTime, doc.Channel(0).selStartTime);
}

TEST_F(ViewMouse, LabelModeEntersEditsAndDeletesLabels) {
    COrielDoc doc(app, prompts);
    if (!OpenWave(doc))
        GTEST_SKIP() << "sox missing";
    auto view = Show(doc);
    RecordingList list;
    RecordingPane pitch;
    view->hooks.labelList = [&]() -> LabelListSink* { return &list; };
    view->hooks.pitchPane = [&] { return &pitch; };
    // Each call to the entry hook takes the front answer. "vowel" names the new label and the
    // empty text answers the later click on it.
    std::vector<std::string> answers = {"vowel", "", "ignored"};
    std::vector<std::string> offered;
    // The hook records the text it is offered and answers with the same values under the next
    // text.
    view->hooks.labelEntry = [&](const LabelEntryValues& v) -> std::optional<LabelEntryValues> {
        offered.push_back(v.text);
        LabelEntryValues a = v;
        a.text = answers.front();
        answers.erase(answers.begin());
        return a;
    };
    view->OnLabelsMode();
    ASSERT_TRUE(view->labelMode);
    QWidget* vp = view->viewport();
    CChannels& ch = doc.Channel(2);
    const int y = ch.strip.top + 20;

    // A click with no label under it enters a new label at the marker.
    Drag(vp, {300, y}, {});
    ASSERT_EQ(ch.labels.GetSize(), 1);
    EXPECT_EQ(ch.labels.GetAt(0).Text(), "vowel");
    EXPECT_NEAR(ch.labels.GetAt(0).time, TimeAt(ch, 300), 0.5);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(list.calls.size(), 1u);
    EXPECT_EQ(list.calls[0], "add " + ch.name + " vowel");
    vp->grab();

    // Dragging it moves it by the mouse's way, outline first.
    const platform::Rect before = ch.labels.GetAt(0).rect;
    const double timeBefore = ch.labels.GetAt(0).time;
    // Pressing two pixels inside the label's top-left corner grabs the label itself.
    const QPoint grip(before.left + 2, before.top + 2);
    SendMouse(vp, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, grip + QPoint(20, 5), Qt::NoButton, Qt::LeftButton);
    SendMouse(vp, QEvent::MouseMove, grip + QPoint(40, 10), Qt::NoButton, Qt::LeftButton);
    vp->grab();
    const QImage& composite = view->SurfaceImage(COrielView::kComposite);
    const QImage& clean = view->SurfaceImage(COrielView::kClean);
    const int edgeX = before.left + 40, edgeY = before.top + 10 + 2;  // the outline's left edge
    // The outline is drawn only on the composite, so the clean surface differs at that pixel.
    EXPECT_EQ(composite.pixel(edgeX, edgeY), qRgb(0, 0, 0));
    EXPECT_NE(clean.pixel(edgeX, edgeY), qRgb(0, 0, 0));
    SaveScreenshot(*view, "view-mouse-label-drag.png");
    SendMouse(vp, QEvent::MouseButtonRelease, grip + QPoint(40, 10), Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(ch.labels.GetSize(), 1);
    // The label moves by 40 pixels turned into ms; for example, 40 * 2000 / 720 is about 111 ms,
    // within 2 ms.
    EXPECT_NEAR(ch.labels.GetAt(0).time - timeBefore, 40 * ch.duration / (ch.strip.right - ch.strip.left), 2.0);
    EXPECT_EQ(list.calls.back(), "modify " + ch.name + " vowel");
    // Moving a label does not open the entry dialog.
    EXPECT_EQ(offered.size(), 1u);
    vp->grab();

    // A click on it offers its text; an empty text deletes it everywhere.
    doc.SetModifiedFlag(false);
    const platform::Rect r = ch.labels.GetAt(0).rect;
    Drag(vp, {r.left + 2, r.top + 2}, {});
    EXPECT_EQ(offered.back(), "vowel");
    EXPECT_EQ(ch.labels.GetSize(), 0);
    EXPECT_EQ(list.calls.back(), "delete " + ch.name + " vowel");
    EXPECT_TRUE(doc.IsModified());
    // After the delete the pitch pane is told the selection ended and is asked to redraw.
    EXPECT_EQ(pitch.calls.back(), "end 0");
    EXPECT_NE(std::find(pitch.calls.begin(), pitch.calls.end(), "redraw"), pitch.calls.end());
    EXPECT_TRUE(view->NeedsRedraw());
}

// Phoneticians type IPA, which a label's Windows-1252 text cannot hold: OK
// names the characters and why, and the dialog stays with the text as
// typed, no label added; a text the label can hold goes in as typed.
TEST_F(ViewMouse, LabelEntryRefusesCharactersALabelCannotHold) {
    COrielDoc doc(app, prompts);
    if (!OpenWave(doc))
        GTEST_SKIP() << "sox missing";
    auto view = Show(doc);
    RecordingList list;
    view->hooks.labelList = [&]() -> LabelListSink* { return &list; };
    view->OnLabelsMode();
    CChannels& ch = doc.Channel(1);

    // Each character goes in as a press and a release carrying its text with no key code, as typed
    // input.
    const auto type = [](QWidget* target, const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &release);
        }
    };
    const QString ipa = QString::fromUtf8("vowel \xC3\xA9 \xC9\x91");  // vowel é ɑ
    bool ran = false;
    // The dialog is modal and opens during the click below, so the test acts on it from a
    // zero-delay timer that fires inside the dialog's own event loop. ran proves the timer did
    // fire.
    QTimer::singleShot(0, view.get(), [&] {
        auto* dialog = qobject_cast<CLabelEntry*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ran = true;
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        type(dialog->TextEdit(), ipa);
        QTest::mouseClick(ok, Qt::LeftButton);
        // The refusal is the only message, and it names only the character the label cannot hold.
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.LastMessage(), "A label cannot hold these characters: \xC9\x91\n"
                                         "Labels are stored as Windows-1252 text. Please remove or replace them.");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->TextEdit()->toPlainText(), ipa);
        EXPECT_EQ(ch.labels.GetSize(), 0);
        SaveScreenshot(*dialog, "label-entry-ipa-refused.png");

        // Selecting all first makes the new typing replace the text.
        dialog->TextEdit()->selectAll();
        type(dialog->TextEdit(), QString::fromUtf8("vowel \xC3\xA9 a"));
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
    });
    Drag(view->viewport(), {300, ch.strip.top + 20}, {});
    ASSERT_TRUE(ran);
    EXPECT_EQ(prompts.messages.size(), 1u);
    ASSERT_EQ(ch.labels.GetSize(), 1);
    // The label stores é as a single Windows-1252 byte, not as its two UTF-8 bytes.
    EXPECT_EQ(ch.labels.GetAt(0).Text(), "vowel \xE9 a");
    EXPECT_EQ(list.calls, std::vector<std::string>{"add " + ch.name + " vowel \xE9 a"});
}

TEST_F(ViewMouse, TimersAreOneShotAndFollowTheTable) {
    COrielDoc doc(app, prompts);
    auto view = Show(doc);
    int plays = 0, monitors = 0;
    view->hooks.advancePlayCursor = [&] { ++plays; };
    view->hooks.showRecordingMonitor = [&] { ++monitors; };
    const int ids[] = {kTimerPlayCursor, kTimerPlayCursorAfterPlay, kTimerRecordingMonitor, 7};
    // A one-millisecond interval, so the wait below ends as soon as every timer has fired once.
    for (int id : ids)
        view->SetTimer(id, 1);
    // Each fires once and is then off; a timer that kept going never gets there.
    const auto allOff = [&] {
        return std::none_of(std::begin(ids), std::end(ids), [&](int id) { return view->IsTimerSet(id); });
    };
    ASSERT_TRUE(QTest::qWaitFor(allOff, 5000));
    // Drains events still queued after the timers went off, so any extra firing is counted.
    test::ProcessPendingEvents();
    // Both play-cursor timers advance the play cursor, and the recording monitor timer fires once.
    EXPECT_EQ(plays, 2);
    EXPECT_EQ(monitors, 1);
}

TEST_F(ViewMouse, APressLeavesARunningRecordingToItsStopPath) {
    COrielDoc doc(app, prompts);
    if (!OpenWave(doc))
        GTEST_SKIP() << "sox missing";
    auto view = Show(doc);
    AcquisitionState& acquisition = app.acquisition;
    // These three settings make the application look as if it is recording into this document.
    acquisition.soundIn = std::make_unique<CSoundIn>();
    acquisition.recordingDocument = &doc;
    acquisition.recording.store(1);

    // A pane's press while recording keeps the input object.
    view->BeginMouseSelection(0, {0, 0}, 100.0, kFromPane);
    EXPECT_NE(acquisition.soundIn, nullptr);
    view->EndMouseSelection(0, {0, 0}, 100.0, kFromPane);

    // A press in the view stops the recording through the stop path, which
    // loads it before the input object goes, and starts no selection.
    int loads = 0;
    // Counts how many times the stop path loads the recording into the document.
    view->hooks.loadRecording = [&](platform::File&) {
        ++loads;
        return true;
    };
    const bool markerBefore = view->markerShown;
    Drag(view->viewport(), {300, 30}, {});
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(acquisition.soundIn, nullptr);
    EXPECT_EQ(acquisition.recording.load(), 0);
    // The press went to stopping, so the marker was neither placed nor cleared.
    EXPECT_EQ(view->markerShown, markerBefore);

    // With the flag set but no input object, a press changes nothing.
    acquisition.recording.store(1);
    Drag(view->viewport(), {300, 30}, {});
    EXPECT_EQ(loads, 1);
}

}  // namespace
}  // namespace vocomet
