// The sixteen-channel record form and the live scope on the simulated
// system, streaming from its own clock.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

#include "acquisition/RendalControls.h"
#include "ui/acquisition/CFormRecordRendal.h"
#include "ui/acquisition/CScopeView.h"
#include "ui/acquisition/CFrameRecordPlay.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/ConfigurationBlock.h"
#include "core/ConfigurationFile.h"
#include "core/RendalRecording.h"
#include "platform/ByteCodec.h"
#include "platform/File.h"
#include "platform/usb/SimulatedRendal.h"
#include "support/ScriptedPrompts.h"
#include "support/SettingsFile.h"
#include "support/TestPaths.h"
#include "gui/GuiTestSupport.h"

using namespace platform::usb;
using namespace std::chrono_literals;

namespace vocomet {
namespace {

// Polls the predicate every 5 ms until it holds or more than ms milliseconds have passed,
// returning false on timeout; the default gives the simulated device ten seconds to deliver.
bool WaitUntil(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        // QTest::qWait runs the event loop while it waits, so queued work from the streaming side
        // can reach the widgets whose counters the predicate reads; a plain sleep would block
        // that.
        QTest::qWait(5);
    }
    return true;
}

void Shoot(QWidget& w, const char* name) { test::KeepScreenshot(w, name); }

class RecordRendal : public ::testing::Test {
protected:
    // The startup settings file is written before the document is built, and the simulated device
    // joins the bus before the document exists.
    void SetUp() override {
        app.tempFolder = test::FreshTempDir();
        // Five channels of defaults, matching the hardware channel count below; the grid and
        // control-word counts in the first test follow from this five.
        SetChannelSetupDefaults(app.settings.channelSetup, 5);
        app.acquisition.rendalPresent = 1;
        app.acquisition.hardwareChannelCount = 5;
        ASSERT_TRUE(test::WriteStartupSettingsFile(app.ConfigurationFilePath(), app.settings));
        device = std::make_shared<SimulatedRendal>(0x05);
        bus->Add(kRendalDeviceKind, device);
        doc = std::make_unique<COrielDoc>(app, prompts);
        mainWindow.setCentralWidget(area);
        mainWindow.resize(1100, 700);
        mainWindow.show();
    }
    // Stops the simulated clock before the fixture's members are destroyed.
    void TearDown() override { device->StopClock(); }

    // The form's frame in the area, 1000 x 600, shown.
    CFormRecordRendalFrame* OpenFrame() {
        // Made without a parent; addSubWindow reparents it into the area, which the main window
        // owns through setCentralWidget.
        auto* frame = new CFormRecordRendalFrame(*doc, prompts, nullptr);
        area->addSubWindow(frame);
        frame->setGeometry(0, 0, 1000, 600);
        frame->show();
        return frame;
    }

    ApplicationState app;
    test::ScriptedPrompts prompts;
    std::shared_ptr<SimulatedRendal> device;
    std::shared_ptr<SimulatedUsbBus> bus = std::make_shared<SimulatedUsbBus>();
    // Declared after bus so the shared bus already exists when this is built from it.
    ScopedUsbBus scope{bus};
    std::unique_ptr<COrielDoc> doc;
    // Members are destroyed in reverse order, so the main window, with the area and every frame
    // inside it, goes before the document and the device.
    QMainWindow mainWindow;
    QMdiArea* area = new QMdiArea;
};

TEST_F(RecordRendal, RecordsShowsAndSavesIntoTheDocument) {
    // All five channels on; channel 3's cutoff 300 and gain 6 are checked again in the control
    // words and in the settings file.
    for (int k = 0; k < 5; ++k)
        app.settings.channelSetup[static_cast<std::size_t>(k)].enabled = 1;
    app.settings.channelSetup[3].filterCutoff = 300;
    app.settings.channelSetup[3].gain = 6;
    ASSERT_TRUE(doc->rendalRecordingFile->Open(app.tempFolder + "/rec.raw", platform::File::Mode::Create));
    auto* frame = OpenFrame();
    CFormRecordRendal& form = *frame->Form();
    form.OnInitialUpdate();
    // Five channels: four grid rows, two pair words, then the audio word.
    EXPECT_EQ(form.Grid()->rowCount(), 4);
    // Five channels give two pair words and one audio word, so exactly three words with values 1,
    // 2 and 0.
    auto words = device->ControlWords();
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].value, 1);
    EXPECT_EQ(words[1].value, 2);
    EXPECT_EQ(words[1].data0, 0x5C);  // row 2: filter 300, "Mask", gain 6
    EXPECT_EQ(words[2].value, 0);
    EXPECT_EQ(words[2].data0, form.AudioByte());

    device->StartClock(2ms, 1);
    // The scope must already be drawing live blocks before recording starts.
    ASSERT_TRUE(WaitUntil([&] { return form.BlocksDrawn() >= 20; }));
    EXPECT_EQ(form.Panes().size(), 5u);
    form.OnRecord();
    ASSERT_TRUE(WaitUntil([&] { return form.Worker()->BlocksWritten() >= 30; }));
    Shoot(*frame, "record-rendal.png");
    EXPECT_FALSE(form.RecordTimeText().isEmpty());

    // Switching a channel off goes to the device at once.
    form.Grid()->item(1, 0)->setCheckState(Qt::Unchecked);
    // Grid row k is channel k + 1, since channel 0 has no row (five channels, four rows), so
    // unchecking row 1 disables record 2.
    EXPECT_EQ(form.Records()[2].enabled, 0);
    EXPECT_EQ(form.LayoutValid(), 0);

    doc->Channel(0).rate = 22050;
    // Holds the raw file so it can still be measured and read after saving empties the document's
    // own path.
    const std::shared_ptr<platform::File> raw = doc->rendalRecordingFile;
    ASSERT_TRUE(form.OnSaveRecording());
    // Loaded: the document has no more use for the raw recording.
    EXPECT_TRUE(doc->rendalRecordingFile->GetFilePath().empty());
    device->StopClock();
    EXPECT_EQ(device->Outstanding(), 0u);
    EXPECT_FALSE(device->IsSampling());
    // Channels 0, 1, 3 and 4: the audio mean and words 4, 6, 7.
    ASSERT_EQ(doc->GetChannelCount(), 4);
    EXPECT_EQ(doc->Channel(3).name, "ch4");
    EXPECT_EQ(doc->GetFileTypeCode(), 11);
    // Each frame in the raw file is 32 bytes, sixteen 16-bit words, so the frame count is the byte
    // length divided by 32.
    const std::int64_t frames = raw->GetLength() / 32;
    EXPECT_EQ(doc->Channel(0).sampleCount, static_cast<double>(frames));
    std::uint8_t first[32];
    ASSERT_EQ(raw->ReadAt(0, first, 32), 32u);
    EXPECT_EQ(doc->Channel(0).samples.data()[0], RendalChannelValue(first, 0));
    // Document channel 2 is word 6 of the frame: bytes 12 and 13, read as a signed little-endian
    // value and scaled by 1/32768.
    EXPECT_EQ(doc->Channel(2).samples.data()[0], platform::GetI16LE(first + 2 * 6) / 32768.0f);
    // The records went into the settings file.
    ConfigurationBlock block;
    ASSERT_TRUE(block.TryRead(app.ConfigurationFilePath()));
    // Each check reads the int32 for channel k at a base offset plus 4k: 72 + 8 = 80 for channel
    // 2, 208 + 12 = 220 and 276 + 12 = 288 for channel 3.
    EXPECT_EQ(platform::GetI32LE(block.data() + 72 + 4 * 2), 0);
    EXPECT_EQ(platform::GetI32LE(block.data() + 208 + 4 * 3), 300);
    EXPECT_EQ(platform::GetI32LE(block.data() + 276 + 4 * 3), 6);
    EXPECT_EQ(app.settings.channelSetup[2].enabled, 0);
}

TEST_F(RecordRendal, ClosingAsksWhenSomethingWasRecorded) {
    ASSERT_TRUE(doc->rendalRecordingFile->Open(app.tempFolder + "/rec.raw", platform::File::Mode::Create));
    auto* frame = new CFormRecordRendalFrame(*doc, prompts, nullptr);
    area->addSubWindow(frame);
    frame->show();
    frame->Form()->OnInitialUpdate();
    device->StartClock(2ms, 1);
    ASSERT_TRUE(WaitUntil([&] { return frame->Form()->BlocksDrawn() >= 3; }));
    frame->Form()->OnRecord();
    ASSERT_TRUE(WaitUntil([&] { return frame->Form()->Worker()->BlocksWritten() >= 3; }));
    // The answer is queued before close because the save question is asked during close itself.
    prompts.answers.push_back(platform::Answer::No);
    // Deletion of the frame may be deferred, so the QPointer is kept and awaited until it reads
    // null.
    QPointer<CFormRecordRendalFrame> guard(frame);
    frame->close();
    EXPECT_EQ(prompts.LastMessage(), kRendalSaveQuestion);
    EXPECT_FALSE(doc->rendalRecordingFile->IsOpen());
    EXPECT_EQ(device->Outstanding(), 0u);
    EXPECT_FALSE(doc->IsDataLoaded());
    ASSERT_TRUE(WaitUntil([&] { return guard.isNull(); }));
}

TEST_F(RecordRendal, CancelToTheSaveQuestionKeepsRecordingAndSampling) {
    ASSERT_TRUE(doc->rendalRecordingFile->Open(app.tempFolder + "/rec.raw", platform::File::Mode::Create));
    auto* frame = new CFormRecordRendalFrame(*doc, prompts, nullptr);
    area->addSubWindow(frame);
    frame->show();
    CFormRecordRendal& form = *frame->Form();
    form.OnInitialUpdate();
    device->StartClock(2ms, 1);
    ASSERT_TRUE(WaitUntil([&] { return form.BlocksDrawn() >= 3; }));
    form.OnRecord();
    ASSERT_TRUE(WaitUntil([&] { return form.Worker()->BlocksWritten() >= 3; }));
    QPointer<CFormRecordRendalFrame> guard(frame);
    auto* cancel = form.findChild<QAbstractButton*>(QStringLiteral("cancelButton"));
    ASSERT_NE(cancel, nullptr);
    // Cancel from the close box, then from the Cancel button: each time the
    // window stays, and the recording and the scope go on.
    for (const bool closeBox : {true, false}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel button");
        prompts.answers = {platform::Answer::Cancel};
        // Counting messages before each attempt proves that exactly one question is asked per
        // attempt.
        const std::size_t asked = prompts.messages.size();
        if (closeBox)
            EXPECT_FALSE(frame->close());
        else
            cancel->click();
        // Lets queued events from the cancelled close run before the checks.
        QTest::qWait(20);
        ASSERT_EQ(prompts.messages.size(), asked + 1);
        EXPECT_EQ(prompts.LastMessage(), kRendalSaveQuestion);
        ASSERT_FALSE(guard.isNull());
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(doc->rendalRecordingFile->IsOpen());
        ASSERT_NE(form.Worker(), nullptr);
        // Both counters must rise by three more after Cancel, showing that writing and drawing
        // carry on.
        const std::int64_t written = form.Worker()->BlocksWritten();
        const int drawn = form.BlocksDrawn();
        EXPECT_TRUE(WaitUntil([&] { return form.Worker()->BlocksWritten() >= written + 3; }));
        EXPECT_TRUE(WaitUntil([&] { return form.BlocksDrawn() >= drawn + 3; }));
    }
    // Yes then keeps everything recorded in the document (which lets go of
    // the raw file once it has loaded it).
    const std::shared_ptr<platform::File> raw = doc->rendalRecordingFile;
    prompts.answers = {platform::Answer::Yes};
    cancel->click();
    EXPECT_EQ(device->Outstanding(), 0u);
    EXPECT_TRUE(doc->IsDataLoaded());
    const std::int64_t frames = raw->GetLength() / 32;
    EXPECT_GT(frames, 0);
    EXPECT_EQ(doc->Channel(0).sampleCount, static_cast<double>(frames));
    ASSERT_TRUE(WaitUntil([&] { return guard.isNull(); }));
}

// The record time counts what the recording holds at the system's own
// 22050 Hz, and the recording is labelled so, whatever rate the audio box's
// form keeps in the shared setting, kept by Save or by Yes to the close
// question. The system's clock is the test's: 6.1 s pass, a tenth at a time.
TEST_F(RecordRendal, RecordTimeAndRecordingKeepTheClockWhateverTheSharedRate) {
    using Clock = SimulatedUsbDevice::SteadyClock;
    const Clock::time_point start = Clock::now();
    auto ticks = std::make_shared<std::atomic<Clock::rep>>(0);
    // The device's stream pacing reads this test-driven time instead of the real clock; the tick
    // count is atomic and shared so that stores from the loop below are seen by the lambda.
    device->PaceStreams([start, ticks] { return start + Clock::duration(ticks->load()); });
    const struct {
        int sharedRate;
        bool save;  // Save, or Yes to the close question
    } cases[] = {{11025, true}, {22050, true}, {44100, true}, {11025, false}, {44100, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sharedRate << (c.save ? " Save" : " Yes to the question"));
        app.settings.recordingForm[kFormAudioBoxRate] = c.sharedRate;
        // A fresh document for each case; the previous frame has already been destroyed at the end
        // of the last pass.
        doc = std::make_unique<COrielDoc>(app, prompts);
        ticks->store(0);
        ASSERT_TRUE(doc->rendalRecordingFile->Open(app.tempFolder + "/rec.raw", platform::File::Mode::Create));
        auto* frame = OpenFrame();
        QPointer<CFormRecordRendalFrame> guard(frame);
        CFormRecordRendal& form = *frame->Form();
        form.OnInitialUpdate();
        device->StartClock(1ms);
        // Sampling starts with the clock at 0 s: nothing is due yet.
        ASSERT_TRUE(WaitUntil([&] { return device->IsSampling(); }));
        form.OnRecord();
        // Advances the fake time by 0.1 s at a time up to 6.1 s and requires the written count to
        // equal the due count exactly, never running ahead.
        for (int tenths = 1; tenths <= 61; ++tenths) {
            const auto now = std::chrono::duration<double>(tenths / 10.0);
            ticks->store(std::chrono::duration_cast<Clock::duration>(now).count());
            // Due blocks are floor(t × 22050 / 1024): at 0.1 s, 2205 / 1024 gives 2; at 6.1 s,
            // 134505 / 1024 gives 131.
            const auto due = static_cast<std::int64_t>(now.count() * 22050 / 1024);
            ASSERT_TRUE(WaitUntil([&] { return form.Worker()->BlocksWritten() == due; })) << tenths;
        }
        // The result is not checked; the wait only gives the label time to update before the
        // EXPECT below. 131 blocks × 1024 = 134144 samples, which is 6.08 s at 22050 Hz, shown as
        // 0:6.
        WaitUntil([&] { return form.RecordTimeText() == QStringLiteral("0:6"); }, 2000);
        EXPECT_EQ(form.RecordTimeText().toStdString(), "0:6");
        if (c.sharedRate == 11025 && c.save)
            Shoot(*frame, "record-rendal-shared-11025-at-6.1s.png");
        if (c.save) {
            ASSERT_TRUE(form.OnSaveRecording());
        } else {
            prompts.answers = {platform::Answer::Yes};
            frame->close();
            EXPECT_EQ(prompts.LastMessage(), kRendalSaveQuestion);
        }
        device->StopClock();
        ASSERT_TRUE(WaitUntil([&] { return guard.isNull(); }));
        ASSERT_TRUE(doc->IsDataLoaded());
        ASSERT_GT(doc->GetChannelCount(), 0);
        for (int m = 0; m < doc->GetChannelCount(); ++m)
            EXPECT_EQ(doc->Channel(m).rate, 22050.0) << doc->Channel(m).name;
        const double seconds = doc->Channel(0).sampleCount / doc->Channel(0).rate;
        // The tolerance is one block, 1024 / 22050, about 0.046 s.
        EXPECT_NEAR(seconds, 6.1, 1024.0 / 22050) << "one block at most behind the clock";
    }
}

// The area is clipped to the image first, so a rectangle reaching past the edge reads no pixels
// outside it; colours must match exactly.
bool HasColour(const QImage& image, const QRect& area, QColor colour) {
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

TEST_F(RecordRendal, ScopeHintStaysReadableAndSaveShowsItsCaption) {
    auto* frame = OpenFrame();
    CFormRecordRendal& form = *frame->Form();
    form.OnInitialUpdate();
    // Silent blocks: flat black traces, so any red is the hint.
    const std::vector<std::uint8_t> silence(32 * 128, 0);
    const auto hintBand = [&] {
        // The pane rectangle is relative to the panes area, so it is shifted into form coordinates
        // before cropping the top 30 rows of the grabbed form.
        const QRect pane = form.Panes().front().translated(form.PanesArea().topLeft());
        return form.grab().toImage().copy(pane.left(), pane.top(), pane.width(), 30);
    };
    // The first block only lays out the panes; the reference band is taken after the second.
    form.DrawBlock(silence.data(), silence.size());  // lays the panes out
    form.DrawBlock(silence.data(), silence.size());
    const QImage first = hintBand();
    EXPECT_TRUE(HasColour(first, first.rect(), Qt::red));
    for (int k = 0; k < 40; ++k)
        form.DrawBlock(silence.data(), silence.size());
    const QImage later = hintBand();
    Shoot(*frame, "record-rendal-scope.png");
    // Forty more blocks scroll the trace, yet the band must stay pixel-identical.
    EXPECT_TRUE(later == first) << "the hint moved with the trace";
    // No red in the trace image itself shows that the hint is drawn apart from the scrolling
    // trace.
    EXPECT_FALSE(HasColour(form.TraceImage(), form.TraceImage().rect(), Qt::red));

    // The Save button's caption is drawn whole under its image: the rows
    // it changes are as tall as its capitals and inside the button.
    auto* save = form.findChild<QAbstractButton*>(QStringLiteral("saveButton"));
    ASSERT_NE(save, nullptr);
    save->setEnabled(true);
    const QImage withCaption = save->grab().toImage();
    save->setText(QString());
    const QImage without = save->grab().toImage();
    save->setText(QStringLiteral("Save"));
    // Top and bottom become the first and last rows where the grab with a caption differs from the
    // one without; they stay at -1 if no pixel differs.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < withCaption.height(); ++y)
        for (int x = 0; x < withCaption.width(); ++x)
            if (withCaption.pixel(x, y) != without.pixel(x, y)) {
                top = top < 0 ? y : top;
                bottom = y;
            }
    ASSERT_GE(top, 0) << "no caption";
    // The changed rows must be at least as tall as a capital letter and end more than two pixels
    // above the button's lower edge.
    EXPECT_GE(bottom - top + 1, save->fontMetrics().capHeight());
    EXPECT_LT(bottom, withCaption.height() - 2);
}

TEST_F(RecordRendal, ScopeShowsEachEnabledChannelAndItsHintOpensTheOptions) {
    // Channels 2 and 4 off leave channels 0, 1 and 3, hence three strips.
    app.settings.channelSetup[2].enabled = 0;
    app.settings.channelSetup[4].enabled = 0;
    CFrameRecordPlay* options = CreateRecordPlayFrame(mainWindow, app, prompts);
    ASSERT_NE(options, nullptr);
    ASSERT_FALSE(options->isVisible());
    QAction* command = InstallScopeWindowCommand(mainWindow, *area, app);
    device->StartClock(1ms, 1);
    command->trigger();
    CScopeChildFrame* frame = OpenScopeFrame(mainWindow);
    ASSERT_NE(frame, nullptr);
    frame->resize(600, 400);
    CScopeView& view = *frame->View();
    ASSERT_TRUE(WaitUntil([&] { return view.BlocksDrawn() >= 60; }));
    Shoot(*frame, "scope-rendal-strips.png");
    // Channels 0, 1 and 3: three strips, each with its trace.
    ASSERT_EQ(view.StripCount(), 3);
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE(j);
        const QRect strip = view.Strip(j);
        EXPECT_GT(strip.height(), 20);
        if (j > 0) {
            // Each strip starts below the previous one, so the strips are ordered and do not
            // overlap.
            EXPECT_GT(strip.top(), view.Strip(j - 1).bottom());
        }
        // Inset by a pixel on each side so only the strip's inside is searched for trace pixels.
        EXPECT_TRUE(HasColour(view.TracePicture(), strip.adjusted(1, 1, -1, -1), Qt::black));
    }
    // A click on the hint opens the record/play options.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, view.HintRect().center());
    EXPECT_TRUE(options->isVisible());
    frame->close();
    device->StopClock();
}

TEST_F(RecordRendal, ScopeSplitsBlocksAndDrawsChannelZero) {
    QAction* command = InstallScopeWindowCommand(mainWindow, *area, app);
    EXPECT_EQ(command->data().toInt(), kScopeWindowCommand);
    EXPECT_TRUE(command->shortcut().isEmpty());
    device->StartClock(1ms, 1);
    command->trigger();
    CScopeChildFrame* frame = OpenScopeFrame(mainWindow);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Scope Window"));
    // While a scope window is open the command is disabled, and triggering it again creates no
    // second window.
    EXPECT_FALSE(command->isEnabled());
    command->trigger();  // one scope window at a time
    EXPECT_EQ(mainWindow.findChildren<CScopeChildFrame*>().size(), 1);
    CScopeView& view = *frame->View();
    ASSERT_TRUE(WaitUntil([&] { return view.BlocksDrawn() >= 60; }));
    bool sampleSent = false;
    for (const auto& r : device->RequestLog())
        sampleSent |= r.setup == SetupPacket{0x40, 0xB2, 1, 0, 0};
    EXPECT_TRUE(sampleSent);
    Shoot(*frame, "scope-rendal.png");
    // The channels of the last block hold the stream's words, in order.
    const auto& ch = view.Channels();
    for (int c = 0; c < 16; ++c)
        ASSERT_EQ(ch[static_cast<std::size_t>(c)].size(), 128u);
    // The cast to 16 bits keeps the difference at 1 even when the counter wraps from 65535 to 0.
    EXPECT_EQ(static_cast<std::uint16_t>(ch[15][1] - ch[15][0]), 1);  // the frame counter

    // Channel 0 drawn: a known block of full scale lands half a strip above
    // the centre line in the newest column.
    std::vector<std::uint8_t> block(4096, 0);
    for (int k = 0; k < 128; ++k)
        platform::PutU16LE(&block[static_cast<std::size_t>(32 * k)], 32767);
    // The live scope is stopped first so streamed blocks cannot draw over the test block.
    view.StopScope();
    view.DrawChannelBlock(block.data(), block.size());
    const QRect strip = view.Strip(0);
    const int centre = strip.top() + (strip.bottom() + 1 - strip.top()) / 2;
    // For a strip from 0 to 99: height 100, centre 50, y = 50 - 3276700 / 65536 = 50 - 49 = 1.
    const int y = centre - 32767 * (strip.bottom() + 1 - strip.top()) / 65536;
    // The block's pixel is checked one column after the new-data position.
    EXPECT_EQ(view.TracePicture().pixelColor(view.NewDataPosition() + 1, y), QColor(Qt::black));
    EXPECT_EQ(view.ScrollStep(), view.width() / 40);

    frame->close();
    device->StopClock();
    const auto log = device->RequestLog();
    // After the close, the last request logged carries this packet, and no transfer is left
    // outstanding.
    EXPECT_EQ(log.back().setup, (SetupPacket{0x40, 0xB4, 1, 0, 0}));
    EXPECT_EQ(device->Outstanding(), 0u);
    // The command is enabled again only once the scope window is gone, which can happen after
    // close returns.
    ASSERT_TRUE(WaitUntil([&] { return command->isEnabled(); }));
}

}  // namespace
}  // namespace vocomet
