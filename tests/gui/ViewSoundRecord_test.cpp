// Recording from the sound card in the main view, on the fake sound card:
// Record, the banner and level trace while it runs, the press that stops
// it, and the document that takes the recording.

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/AcquisitionState.h"
#include "app/ViewMessages.h"
#include "ui/acquisition/CFormRecordScope.h"
#include "ui/acquisition/CFormRecordScopeFrame.h"
#include "ui/widgets/CButtonST.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/MainFrameCommands.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "platform/FakeAudio.h"
#include "gui/GuiTestSupport.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

// Both events go through sendEvent, so the view's press and release handlers have already run when
// Press returns. The checks that follow can therefore read the recording state straight away, with
// no event loop in between.
void Press(QWidget* target, QPoint at) {
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
}

// The scratch files left in the temp folder.
int TempFiles(const std::string& folder) {
    // rfind with position 0 only matches at the start of the name, so it counts entries whose
    // names begin with "$$TempFile". directory_iterator throws if the folder cannot be read.
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("$$TempFile", 0) == 0)
            ++n;
    return n;
}

// Each test builds one ApplicationState with a fresh temp folder and the fake audio backend, and
// one document window in a QMdiArea. A second window is added only by OpenSecond. frame and second
// are QPointers, so they become null once their window is deleted, whether by close or by a test.
class ViewSoundRecord : public ::testing::Test {
protected:
    void SetUp() override {
        app.tempFolder = test::FreshTempDir();
        backend = std::make_shared<platform::FakeAudioBackend>();
        app.acquisition.audioBackend = backend;
        area.resize(900, 600);
        // The child frame is handed to the area by addSubWindow, and the area deletes it when the
        // area goes.
        frame = new CChildFrame(std::make_unique<COrielDoc>(app, prompts));
        area.addSubWindow(frame);
        frame->resize(800, 450);
        area.show();
        // grab() in the tests needs painted pixels, so the area must be exposed before any test
        // starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        view = frame->GetView();
    }
    void TearDown() override {
        // A recording left running ends with its document.
        prompts.answers.assign(8, platform::Answer::No);
        // second is null when OpenSecond never ran or its window is already gone.
        if (second)
            second->close();
        if (frame)
            frame->close();
        app.acquisition.soundIn.reset();
        app.acquisition.recording.store(0);
    }

    // A second document's window beside the first (File > New).
    COrielView* OpenSecond() {
        second = new CChildFrame(std::make_unique<COrielDoc>(app, prompts));
        area.addSubWindow(second);
        second->resize(800, 450);
        second->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(second));
        return second->GetView();
    }

    // Record, then timer 1.
    bool Record() { return Record(*view); }
    // The wait ends early when a new prompt message appears, so a failed start returns false at
    // once instead of after 30 s. The result is true only when the recording flag has been set.
    bool Record(COrielView& in) {
        const std::size_t before = prompts.messages.size();
        in.OnRecordPlayRecord();
        return QTest::qWaitFor(
                   [&] { return app.acquisition.recording.load() != 0 || prompts.messages.size() > before; },
                               30000) &&
               app.acquisition.recording.load() != 0;
    }

    // seconds of a 440 Hz tone at rate through the fake device.
    std::vector<std::int16_t> Capture(double seconds, int rate) {
        // For example, 2.0 s at 11025 Hz gives 22050 samples of a 440 Hz tone with a peak of
        // 12000. 0.5 s gives static_cast of 5512.5, which is 5512.
        std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate));
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * 440.0 * i / rate)));
        platform::FakeAudioStream* stream = backend->LastStream();
        EXPECT_NE(stream, nullptr);
        // When no stream was ever opened (recording failed to start), nothing is fed and an empty
        // vector comes back.
        if (!stream)
            return {};
        stream->SetCaptureSource(samples);
        // The samples are fed in chunks of 441, which is 40 ms at 11025 Hz; the last chunk is
        // shorter. Events are processed only every 50 chunks, at multiples of 22050 samples. That
        // is just once, at the first chunk, for any capture of two seconds or less.
        for (std::size_t done = 0; done < samples.size(); done += 441) {
            EXPECT_TRUE(stream->Pump(std::min<std::size_t>(441, samples.size() - done)));
            if (done % (441 * 50) == 0)
                QApplication::processEvents();
        }
        return samples;
    }

    // Members are destroyed in reverse order, so area, and with it every document window, goes
    // before prompts and app.
    ApplicationState app;
    test::ScriptedPrompts prompts;
    std::shared_ptr<platform::FakeAudioBackend> backend;
    QMdiArea area;
    QPointer<CChildFrame> frame;
    QPointer<CChildFrame> second;
    COrielView* view = nullptr;
};

// Dark pixels where the recording banner is written.
int BannerInk(COrielView& v) {
    // The band covers x 20..419 and y 20..39, 8000 pixels at most. A count above 50 is treated as
    // banner text; 0 means no banner.
    const QImage shot = v.viewport()->grab().toImage();
    int n = 0;
    for (int y = 20; y < 40; ++y)
        for (int x = 20; x < 420; ++x)
            n += qGray(shot.pixel(x, y)) < 100;
    return n;
}

// 2 s at 11025 Hz gives 22050 samples. That is 2000 ms, and more than the 5 × 4096 = 20480 samples
// the test waits to see written.
TEST_F(ViewSoundRecord, TwoSecondsRecordedBecomeANewDocumentOfThatLength) {
    COrielDoc& doc = frame->GetDocument();
    ASSERT_TRUE(Record()) << prompts.LastMessage();
    ASSERT_NE(app.acquisition.soundIn, nullptr);
    EXPECT_EQ(app.acquisition.soundIn->GetSampleRate(), 11025);
    const std::vector<std::int16_t> samples = Capture(2.0, 11025);
    // Five blocks of 4096 are written while recording, each a column of
    // the level trace over the banner.
    QWidget* monitor = view->viewport()->findChild<QWidget*>(QStringLiteral("soundRecordMonitor"));
    ASSERT_NE(monitor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.acquisition.soundIn->SamplesWritten() >= 5 * 4096; }, 30000));
    // Column 2 carries the tone's trace once drawn: dark pixels above and
    // below the midline.
    const int mid = view->viewport()->height() / 2;
    QImage shot;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            shot = view->viewport()->grab().toImage();
            // Column 2 must be dark 20 pixels above and below the midline; column 20 at the same
            // height must stay light.
            return qGray(shot.pixel(2, mid - 20)) < 100 && qGray(shot.pixel(2, mid + 20)) < 100;
        },
        30000));
    test::KeepScreenshot(shot, "sound_recording.png");
    EXPECT_GT(qGray(shot.pixel(20, mid - 20)), 100) << "beyond the trace";

    // The press stops it; the rest of the ring is written, nothing later.
    Press(view->viewport(), {300, 100});
    EXPECT_EQ(app.acquisition.recording.load(), 0);
    EXPECT_EQ(app.acquisition.soundIn, nullptr);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    ASSERT_EQ(doc.GetChannelCount(), 1);
    EXPECT_EQ(doc.Channel(0).name, "Audio");
    EXPECT_TRUE(doc.IsDataLoaded());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetFileTypeCode(), 1);
    ASSERT_EQ(doc.Channel(0).sampleCount, 22050.0);
    EXPECT_NEAR(doc.Channel(0).duration, 2000.0, 1e-9);
    // Each stored sample must equal the 16-bit value divided by 32768 exactly; for example, 12000
    // becomes 0.3662109375.
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(doc.Channel(0).samples.data()[i], samples[i] / 32768.0f) << i;
    EXPECT_EQ(TempFiles(app.tempFolder), 0) << "the recording file went into memory";
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->viewport()->findChild<QWidget*>(QStringLiteral("soundRecordMonitor")) == nullptr; },
        30000));
    test::KeepScreenshot(*view->viewport(), "sound_recording_loaded.png");
}

// The banner is checked in both views while the recording runs. This shows it is drawn only in the
// document that started it.
TEST_F(ViewSoundRecord, ANewDocumentOpenedWhileRecordingIsNotTheRecordings) {
    COrielDoc& recordingDoc = frame->GetDocument();
    ASSERT_TRUE(Record());
    EXPECT_GT(BannerInk(*view), 50) << "the recording document shows the banner";
    Capture(0.5, 11025);
    COrielView* other = OpenSecond();
    COrielDoc& otherDoc = second->GetDocument();
    EXPECT_EQ(BannerInk(*other), 0) << "only the recording document waits for it";

    // A press there neither stops the recording nor loads it anywhere.
    Press(other->viewport(), {300, 100});
    EXPECT_EQ(app.acquisition.recording.load(), 1);
    ASSERT_NE(app.acquisition.soundIn, nullptr);
    EXPECT_TRUE(app.acquisition.soundIn->IsCapturing());
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    EXPECT_FALSE(otherDoc.IsDataLoaded());
    EXPECT_FALSE(otherDoc.IsModified());
    EXPECT_FALSE(recordingDoc.IsDataLoaded());
    EXPECT_EQ(BannerInk(*other), 0);

    // The recording goes on; a press in its own view stops it there.
    Capture(0.5, 11025);
    Press(view->viewport(), {300, 100});
    EXPECT_EQ(app.acquisition.recording.load(), 0);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    // Two captures of 5512 samples each were fed before the stop, so 11024 samples are expected.
    EXPECT_EQ(recordingDoc.Channel(0).sampleCount, 2 * std::floor(0.5 * 11025));
    EXPECT_FALSE(otherDoc.IsDataLoaded());
}

TEST_F(ViewSoundRecord, ARecordingLeavesAnotherDocumentsRecordingAlone) {
    // Document 2 holds its own recording, not saved.
    COrielView* other = OpenSecond();
    COrielDoc& otherDoc = second->GetDocument();
    ASSERT_TRUE(Record(*other));
    const std::vector<std::int16_t> kept = Capture(0.5, 11025);
    Press(other->viewport(), {300, 100});
    // Document 2 keeps the 5512 samples of its own recording, and it stays modified.
    ASSERT_EQ(otherDoc.Channel(0).sampleCount, static_cast<double>(kept.size()));
    ASSERT_TRUE(otherDoc.IsModified());
    const QImage shown = other->viewport()->grab().toImage();

    // Document 1 records. Document 2's view, laid out anew meanwhile, still
    // shows its channels, and a press there changes nothing.
    COrielDoc& doc = frame->GetDocument();
    ASSERT_TRUE(Record());
    Capture(0.3, 11025);
    // Resizing by one pixel and back forces a new layout at the same size, so the grab can be
    // compared pixel for pixel with shown.
    second->resize(801, 450);
    second->resize(800, 450);
    QApplication::processEvents();
    EXPECT_TRUE(other->viewport()->grab().toImage() == shown) << "document 2 shows its channels as before";
    Press(other->viewport(), {300, 100});
    EXPECT_EQ(app.acquisition.recording.load(), 1);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    EXPECT_TRUE(other->viewport()->grab().toImage() == shown) << "document 2 shows its channels as before";
    ASSERT_EQ(otherDoc.Channel(0).sampleCount, static_cast<double>(kept.size()));
    for (std::size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(otherDoc.Channel(0).samples.data()[i], kept[i] / 32768.0f) << i;

    // The press in document 1's view stops the recording into document 1.
    Press(view->viewport(), {300, 100});
    EXPECT_EQ(app.acquisition.recording.load(), 0);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    // 0.3 × 11025 = 3307.5, and floor gives 3307 samples.
    EXPECT_EQ(doc.Channel(0).sampleCount, std::floor(0.3 * 11025));
    EXPECT_EQ(otherDoc.Channel(0).sampleCount, static_cast<double>(kept.size()));
}

TEST_F(ViewSoundRecord, ARecordingWhoseWindowGoesUnaskedIsDropped) {
    ASSERT_TRUE(Record());
    Capture(0.2, 11025);
    ASSERT_EQ(TempFiles(app.tempFolder), 1);
    // Deleting the window skips the close handler, so no question is asked. The recording must
    // still stop, and its one scratch file must be removed.
    delete frame;
    EXPECT_EQ(app.acquisition.recording.load(), 0);
    EXPECT_EQ(app.acquisition.soundIn, nullptr);
    EXPECT_EQ(TempFiles(app.tempFolder), 0);
}

TEST_F(ViewSoundRecord, LabelsGoOnlyOnceTheSaveQuestionIsAnswered) {
    COrielDoc& doc = frame->GetDocument();
    LABEL label;
    std::snprintf(label.text.data(), label.text.size(), "kept");
    label.time = 100.0;
    doc.Channel(0).AppendLabel(label);
    doc.SetModifiedFlag(true);
    // Cancel: nothing happens, the label stays and nothing records.
    prompts.answers = {platform::Answer::Cancel};
    view->OnRecordPlayRecord();
    test::ProcessPendingEvents();
    EXPECT_FALSE(view->IsTimerSet(kTimerStartRecording));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.LastMessage().find("before recording"), std::string::npos) << prompts.LastMessage();
    EXPECT_EQ(doc.Channel(0).labelCount, 1);
    EXPECT_EQ(app.acquisition.recording.load(), 0);
    // No: the labels go and the recording starts.
    prompts.answers = {platform::Answer::No};
    view->OnRecordPlayRecord();
    // The labels are removed synchronously, before any recording starts, so the count is checked
    // without waiting.
    EXPECT_EQ(doc.Channel(0).labelCount, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.acquisition.recording.load() != 0; }, 30000))
        << prompts.LastMessage();
}

TEST_F(ViewSoundRecord, RecordClosesTheDocumentsAnalysisWindowsFirst) {
    // An analysis window is tied to a document only by kDocumentProperty, which holds the
    // document's address as a quintptr. WA_DeleteOnClose makes a close delete the window and clear
    // its QPointer.
    const auto analysisWindow = [&](const COrielDoc& doc) {
        auto* w = new QMdiSubWindow;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setProperty(kDocumentProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&doc)));
        area.addSubWindow(w);
        w->show();
        return QPointer<QMdiSubWindow>(w);
    };
    // other lives on the stack. theirs carries other's address, so theirs is deleted at the end of
    // the test, before other goes out of scope.
    COrielDoc other(app, prompts);
    QPointer<QMdiSubWindow> mine = analysisWindow(frame->GetDocument());
    QPointer<QMdiSubWindow> theirs = analysisWindow(other);
    ASSERT_TRUE(Record());
    test::ProcessPendingEvents();
    // The window tied to the recording document must be gone or hidden. The window of the
    // unrelated document must still be visible.
    EXPECT_TRUE(mine.isNull() || !mine->isVisible());
    ASSERT_FALSE(theirs.isNull());
    EXPECT_TRUE(theirs->isVisible());
    delete theirs;
}

TEST_F(ViewSoundRecord, WithoutASoundDeviceNothingRecordsAndNothingIsLeft) {
    // With no input device, Record returns false as soon as the first message appears. Exactly two
    // messages are expected, in this order. No scratch file, monitor or loaded data may be left
    // behind.
    backend->inputPresent = false;
    EXPECT_FALSE(Record());
    test::ProcessPendingEvents();
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, "No Sound Device");
    EXPECT_EQ(prompts.messages[1].text, "Error in opening the Mic.\nRecording will stop.");
    EXPECT_EQ(app.acquisition.recording.load(), 0);
    EXPECT_EQ(app.acquisition.soundIn, nullptr);
    EXPECT_EQ(TempFiles(app.tempFolder), 0);
    EXPECT_EQ(view->viewport()->findChild<QWidget*>(QStringLiteral("soundRecordMonitor")), nullptr);
    EXPECT_FALSE(frame->GetDocument().IsDataLoaded());
}

TEST_F(ViewSoundRecord, ClosingTheDocumentWhileRecordingAsksFirst) {
    ASSERT_TRUE(Record());
    Capture(0.5, 11025);
    // The first close is answered with Cancel. close() returns false and the recording keeps
    // capturing.
    const char* question = "A recording is in progress.\nStop it and keep it in the document?";
    // Cancel: the window stays and the recording goes on.
    prompts.answers = {platform::Answer::Cancel};
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(prompts.LastMessage(), question);
    EXPECT_EQ(app.acquisition.recording.load(), 1);
    ASSERT_NE(app.acquisition.soundIn, nullptr);
    EXPECT_TRUE(app.acquisition.soundIn->IsCapturing());

    // Yes: stopped and kept; the document, now modified, then asks to be
    // saved as any other (Cancel keeps the window).
    prompts.answers = {platform::Answer::Yes, platform::Answer::Cancel};
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(app.acquisition.recording.load(), 0);
    EXPECT_EQ(app.acquisition.soundIn, nullptr);
    // 0.5 s at 11025 Hz is floor(5512.5), so 5512 samples are kept.
    EXPECT_EQ(frame->GetDocument().Channel(0).sampleCount, std::floor(0.5 * 11025));
    EXPECT_EQ(prompts.messages.size(), 3u);

    // No while recording again: dropped with its file, and the window goes.
    frame->GetDocument().SetModifiedFlag(false);
    ASSERT_TRUE(Record());
    Capture(0.2, 11025);
    ASSERT_EQ(TempFiles(app.tempFolder), 1);
    prompts.answers = {platform::Answer::No};
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(app.acquisition.recording.load(), 0);
    EXPECT_EQ(app.acquisition.soundIn, nullptr);
    EXPECT_EQ(TempFiles(app.tempFolder), 0);
}

TEST_F(ViewSoundRecord, WhileTheAudioBoxRecordsTheViewShowsTimeLevelsAndSpectrum) {
    // The simulated audio box makes Record open the scope form as an MDI window. The form is found
    // by its type anywhere in the area.
    test::SimulatedAudioBoxOnBus box(app);
    view->OnRecordPlayRecord();
    QPointer<CFormRecordScopeFrame> form;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (form = area.findChild<CFormRecordScopeFrame*>()) != nullptr; }, 30000));
    QWidget* monitor = view->viewport()->findChild<QWidget*>(QStringLiteral("audioBoxRecordMonitor"));
    ASSERT_NE(monitor, nullptr);
    const auto dark = [](const QImage& image, const QRect& r) {
        // Only opaque dark pixels are counted. Transparent black also has gray 0, so without the
        // alpha check the unpainted parts of the grab would count.
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(image.pixel(x, y)) < 100 && qAlpha(image.pixel(x, y)) > 200;
        return n;
    };
    // These three rectangles are the monitor's zones for the recorded time, the level bars and the
    // spectrum, in monitor coordinates.
    const QRect time(200, 5, 200, 15);
    const QRect bars(0, 5, 100, 195);
    const QRect spectrum(6, 206, 394, 194);
    // Nothing is shown before Record, though the form shows blocks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Form()->DrawnBlocks() >= 3; }, 5000)) << prompts.LastMessage();
    test::ProcessPendingEvents();
    const QImage before = monitor->grab().toImage();
    // The form already draws blocks, but before Record all three zones must be free of dark
    // pixels.
    EXPECT_EQ(dark(before, time) + dark(before, bars) + dark(before, spectrum), 0);

    form->Form()->buttons[CFormRecordScope::kRecord]->click();
    // "0:0" or empty text means the recorded time has not advanced yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Form()->RecordTimeText().isEmpty() &&
                                             form->Form()->RecordTimeText() != QStringLiteral("0:0"); },
                                20000)) << form->Form()->RecordTimeText().toStdString();
    QImage after;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            after = monitor->grab().toImage();
            return dark(after, time) > 20 && dark(after, bars) > 10 && dark(after, spectrum) > 50;
        },
        5000));
    test::KeepScreenshot(*view->viewport(), "audio_box_recording_monitor.png");
    EXPECT_GT(dark(after, time), 20) << "the recorded time";
    EXPECT_GT(dark(after, bars), 10) << "the level bars";
    EXPECT_GT(dark(after, spectrum), 50) << "the spectrum";

    // Save closes the form. After that, the monitor must leave the view within 30 s.
    form->Form()->buttons[CFormRecordScope::kSave]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->viewport()->findChild<QWidget*>(QStringLiteral("audioBoxRecordMonitor")) == nullptr; },
        30000));
}

}  // namespace
}  // namespace vocomet
