// The record/play options window: its controls in each hardware mode, the
// choices it makes, and what Save and Close writes into the settings file.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/acquisition/CFormRecordPlay.h"
#include "ui/acquisition/CFrameRecordPlay.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/ConfigurationTestUtil.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"
#include "gui/GuiTestSupport.h"

namespace vocomet {
namespace {

// Each test starts from a fresh ApplicationState with its own temporary folder, so the settings
// file it writes and reads is its own; prompts records any message the form would show.
class RecordPlayOptions : public ::testing::Test {
protected:
    void SetUp() override {
        app.tempFolder = test::FreshTempDir();
        SetChannelSetupDefaults(app.settings.channelSetup, 0);
    }

    // The frame as start-up makes it, over a stand-in main window.
    CFormRecordPlay& Make() {
        // Make fails the test unless the frame comes back and is the one registered in
        // app.acquisition.recordPlayFrame; the frame pointer is kept for Shoot and the checks on
        // the window.
        frame = CreateRecordPlayFrame(mainWindow, app, prompts);
        EXPECT_NE(nullptr, frame);
        EXPECT_EQ(frame, app.acquisition.recordPlayFrame);
        return *frame->Form();
    }

    void Shoot(const char* name) {
        // Make leaves the frame hidden, so it is shown and exposed before the screenshot.
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        test::KeepScreenshot(*frame, name);
    }

    ApplicationState app;
    test::ScriptedPrompts prompts;
    QWidget mainWindow;
    CFrameRecordPlay* frame = nullptr;
};

TEST_F(RecordPlayOptions, GainTableMatchesTheAttenuationSteps) {
    const auto table = MakePlayGainTable();
    // Each value is about 0.708 of the one before, a 3 dB step (1023 × 0.708 ≈ 724, 724 × 0.708 ≈
    // 512), so entry 20 reads -60 dB and the last entry, value 0, reads -INF.
    const int values[] = {1023, 724, 512, 362, 256, 181, 128, 91, 64, 45, 32, 22, 16, 11, 8, 5, 4, 2, 2, 1, 1, 0};
    for (int i = 0; i < kPlayGainEntries; ++i)
        EXPECT_EQ(values[i], table[static_cast<std::size_t>(i)].value) << i;
    EXPECT_EQ("-0 dB", table[0].text);
    EXPECT_EQ("-60 dB", table[20].text);
    EXPECT_EQ("-INF dB", table[21].text);
}

TEST_F(RecordPlayOptions, SoundCardModeOffersTheRateAndSavesOnlyRouteAndRate) {
    app.settings.channelSetup[kPlayChannelSetup].sampleRate = 48000;  // not in the list
    const std::string path = app.ConfigurationFilePath();
    // A known block is written first, so ExpectOnlyChanged can prove that Save touches nothing
    // outside the listed byte ranges.
    const ConfigurationBlock before = test::SentinelBlock(true);
    test::WriteBlockFile(path, before);

    CFormRecordPlay& form = Make();
    EXPECT_EQ(QStringLiteral("Record & Play Options:: "), frame->windowTitle());
    EXPECT_EQ(QRect(100, 50, 450, 300), frame->geometry());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(form.ModeNote()->isVisibleTo(&form));
    EXPECT_EQ(QString::fromLatin1(kSampleRateNote), form.ModeNote()->text());
    EXPECT_TRUE(form.SampleRateCombo()->isVisibleTo(&form));
    EXPECT_FALSE(form.GainCombo()->isVisibleTo(&form));
    EXPECT_FALSE(form.HardwareRadio()->isVisibleTo(&form));
    EXPECT_FALSE(form.CaptionText()->isVisibleTo(&form));
    EXPECT_EQ(3, form.SampleRateCombo()->count());
    EXPECT_EQ(0, form.SampleRateCombo()->currentIndex());  // 48000 shows as "11025"
    form.ReadSoundCardRate();
    EXPECT_EQ(11025, form.PlayRate());
    Shoot("record_play_sound_card.png");

    // The combo lists 11025, 22050 and 44100; the handler is called directly, so index 2 gives
    // 44100.
    form.SampleRateCombo()->setCurrentIndex(2);
    form.OnSelchangeSampleRate(2);
    EXPECT_EQ(44100, form.PlayRate());
    QTest::mouseClick(form.SaveButton(), Qt::LeftButton);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(44100, app.settings.channelSetup[kPlayChannelSetup].sampleRate);

    const ConfigurationBlock after = test::BlockFromBytes(test::ReadAll(path));
    // Only the play rate at byte 204 and the route at byte 2832 may differ from the block written
    // before.
    test::ExpectOnlyChanged(before, after, {{204, 208}, {2832, 2836}});
    EXPECT_EQ(44100, after.View().I32LE(204));
    EXPECT_EQ(1, after.View().I32LE(2832));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(RecordPlayOptions, AudioBoxModeSetsGainAndRouteAndSavesThem) {
    app.acquisition.audioBoxPresent = 1;
    app.acquisition.hardwareChannelCount = 2;
    // Gain index 2 is preselected and value 7 is carried untouched to byte 2824 on save.
    app.settings.recordingForm[kFormRecordPlayGainIndex] = 2;
    app.settings.recordingForm[kFormRecordPlayValue] = 7;
    const std::string path = app.ConfigurationFilePath();
    const ConfigurationBlock before = test::SentinelBlock(true);
    test::WriteBlockFile(path, before);

    CFormRecordPlay& form = Make();
    EXPECT_EQ(QString::fromLatin1(kGainCaption), form.CaptionText()->text());
    EXPECT_TRUE(form.CaptionText()->isVisibleTo(&form));
    EXPECT_EQ(kPlayGainEntries, form.GainCombo()->count());
    EXPECT_EQ(2, form.GainCombo()->currentIndex());
    EXPECT_TRUE(form.HardwareRadio()->isChecked());
    EXPECT_FALSE(form.ComputerRadio()->isChecked());
    EXPECT_TRUE(form.GainCombo()->isEnabled());
    EXPECT_FALSE(form.SampleRateCombo()->isVisibleTo(&form));
    Shoot("record_play_audio_box.png");

    const struct {
        int index;
        int gain;
    } gains[] = {{21, 0}, {2, 512}, {20, 1}};
    for (const auto& g : gains) {
        form.OnSelchangeGain(g.index);
        EXPECT_EQ(g.gain, app.acquisition.outputGain);
    }

    // Cancel after choosing the computer keeps the route; the controls show it.
    QTest::mouseClick(form.ComputerRadio(), Qt::LeftButton);
    // Choosing the computer sets the route to 0 at once and disables the gain list, which only
    // applies to the hardware route.
    EXPECT_EQ(0, app.acquisition.playRoute);
    EXPECT_FALSE(form.GainCombo()->isEnabled());
    EXPECT_FALSE(form.HardwareRadio()->isChecked());
    // Cancel does not restore the hardware route; the radios keep showing the computer.
    form.OnCancelButton();
    EXPECT_EQ(0, app.acquisition.playRoute);
    EXPECT_TRUE(form.ComputerRadio()->isChecked());

    form.OnSaveAndClose();
    const ConfigurationBlock after = test::BlockFromBytes(test::ReadAll(path));
    test::ExpectOnlyChanged(before, after, {{204, 208}, {2820, 2836}});
    // 20 is the last gain index chosen in the loop above; byte 2828 holds 1, the same attenuation
    // kept in memory.
    EXPECT_EQ(20, after.View().I32LE(2820));
    EXPECT_EQ(7, after.View().I32LE(2824));
    EXPECT_EQ(1, after.View().I32LE(2828));
    EXPECT_EQ(0, after.View().I32LE(2832));
    // The exit write carries the same values.
    EXPECT_EQ(0, app.settings.recordingForm[kFormPlayRoute]);
    EXPECT_EQ(1, app.settings.recordingForm[kFormPlayAttenuation]);
}

TEST_F(RecordPlayOptions, TwoChannelSystemAlwaysPlaysThroughTheComputer) {
    app.acquisition.rendalPresent = 1;
    app.acquisition.hardwareChannelCount = 2;
    app.settings.recordingForm[kFormPlayRoute] = 1;
    CFormRecordPlay& form = Make();
    // With two channels the saved route of 1 is overridden and play goes through the computer.
    EXPECT_EQ(0, app.acquisition.playRoute);
    EXPECT_EQ(QString::fromLatin1(kTwoChannelNote), form.ModeNote()->text());
    EXPECT_FALSE(form.HardwareRadio()->isVisibleTo(&form));
    // Though hidden, the hardware radio keeps its place in the layout.
    EXPECT_EQ(QPoint(10, 90), form.HardwareRadio()->pos());

    ApplicationState five;
    five.tempFolder = app.tempFolder;
    five.acquisition.rendalPresent = 1;
    five.acquisition.hardwareChannelCount = 5;
    CFrameRecordPlay* other = CreateRecordPlayFrame(mainWindow, five, prompts);
    ASSERT_NE(nullptr, other);
    EXPECT_TRUE(other->Form()->HardwareRadio()->isVisibleTo(other->Form()));
    EXPECT_TRUE(other->Form()->HardwareRadio()->isChecked());
    EXPECT_FALSE(other->Form()->ModeNote()->isVisibleTo(other->Form()));
    delete other;
    // Deleting the frame clears its registration in that state.
    EXPECT_EQ(nullptr, five.acquisition.recordPlayFrame);
}

TEST_F(RecordPlayOptions, AForeignOrShortSettingsFileIsLeftAlone) {
    const std::string path = app.ConfigurationFilePath();
    CFormRecordPlay& form = Make();
    form.OnSelchangeSampleRate(1);
    // A block written with false and a 100-byte file are both left byte for byte as they were,
    // with no message shown.
    for (const std::string& bytes : {test::BytesOf(test::SentinelBlock(false)), std::string(100, 'x')}) {
        test::WriteAll(path, bytes);
        form.OnSaveAndClose();
        EXPECT_EQ(bytes, test::ReadAll(path));
    }
    // Index 1 picked above is 22050; only the file write is skipped.
    EXPECT_EQ(22050, app.settings.channelSetup[kPlayChannelSetup].sampleRate);  // memory keeps the choice
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(RecordPlayOptions, OptionsCommandShowsThenSavesAndHides) {
    app.settings.placements[kPlacementRecordPlay] = {300, 200, 900, 700};
    test::WriteBlockFile(app.ConfigurationFilePath(), test::SentinelBlock(true));
    Make();
    // Only the stored top-left is used; the stored right and bottom are ignored and the size stays
    // 450 by 300.
    EXPECT_EQ(QRect(300, 200, 450, 300), frame->geometry());  // the saved place, the fixed size
    COrielDoc doc(app, prompts);
    doc.neverSaved = 0;
    ToggleRecordPlayOptions(app, &doc);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(QStringLiteral("Record/Play Options"), frame->windowTitle());
    // neverSaved set to 0 shows up on the form as savedDocument 1.
    EXPECT_EQ(1, frame->Form()->savedDocument);
    EXPECT_EQ(&doc, frame->Form()->Document());
    // Load Configuration: the open window reloads and goes to the stored place.
    app.settings.channelSetup[kPlayChannelSetup].sampleRate = 22050;
    app.settings.placements[kPlacementRecordPlay] = {120, 80, 570, 380};
    ReloadRecordPlayOptions(app);
    EXPECT_EQ(QRect(120, 80, 450, 300), frame->geometry());
    // After the reload, 22050 selects index 1 in the rate list.
    EXPECT_EQ(1, frame->Form()->SampleRateCombo()->currentIndex());
    app.settings.channelSetup[kPlayChannelSetup].sampleRate = 11025;
    ReloadRecordPlayOptions(app);
    frame->close();  // closing only hides
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(frame, app.acquisition.recordPlayFrame);
    ToggleRecordPlayOptions(app, &doc);
    ToggleRecordPlayOptions(app, &doc);
    // The first toggle shows the window and the second saves and hides it, which writes the last
    // reloaded rate, 11025, at byte 204.
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(11025, test::BlockFromBytes(test::ReadAll(app.ConfigurationFilePath())).View().I32LE(204));
}

// Never placed, the window opens inside the main window, below its menu bar
// and clear of it, wherever the main window is; it keeps its fixed size. A
// saved place is kept as it is.
TEST_F(RecordPlayOptions, FirstOpeningIsInsideTheMainWindowBelowItsMenuBar) {
    test::WriteBlockFile(app.ConfigurationFilePath(), test::SentinelBlock(true));
    QMainWindow main;
    main.menuBar()->addMenu(QStringLiteral("&File"));
    main.setCentralWidget(new QWidget);
    frame = CreateRecordPlayFrame(main, app, prompts);
    ASSERT_NE(nullptr, frame);
    // The main window is placed after the frame exists, so the first placement is worked out when
    // the window is first shown, not when it is made.
    main.setGeometry(400, 300, 900, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    COrielDoc doc(app, prompts);
    ToggleRecordPlayOptions(app, &doc);
    ASSERT_TRUE(frame->isVisible());
    const QRect menuBar(main.menuBar()->mapToGlobal(QPoint(0, 0)), main.menuBar()->size());
    const QRect outer = frame->frameGeometry();
    EXPECT_GT(outer.top(), menuBar.bottom()) << "window top " << outer.top() << ", menu bar bottom " << menuBar.bottom();
    EXPECT_TRUE(main.frameGeometry().contains(outer)) << outer.x() << "," << outer.y();
    EXPECT_EQ(QSize(kRecordPlayWidth, kRecordPlayHeight), frame->size());
    // Its place is stored, and the next opening keeps it.
    const QPoint at = frame->pos();
    ToggleRecordPlayOptions(app, &doc);
    main.move(100, 100);
    ToggleRecordPlayOptions(app, &doc);
    // Moving the main window between openings does not move the frame, because its first place was
    // stored.
    EXPECT_EQ(at, frame->pos());
}

}  // namespace
}  // namespace vocomet
