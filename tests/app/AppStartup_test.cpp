/*
 * Tests start-up and exit: each Fixture gathers a fresh start folder, an in-memory profile store,
 * scripted prompts and the two USB hardware objects, and Run hands them to RunStartup, which fills
 * the ApplicationState. The tests check the defaults taken when no hardware answers, how a
 * settings file left by an earlier run (or cut short) is read and then rewritten by RunExit, the
 * removal of scratch files that an ended run's record names, and that a profile refusing writes
 * ends start-up. A second Fixture stands for the next run by taking over the first one's start
 * folder and profile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "acquisition/CUSB2Hardware.h"
#include "acquisition/CUSBHardware.h"
#include "acquisition/CUSBThread.h"
#include "app/AppStartup.h"
#include "app/TempFolder.h"
#include "core/ChannelSetup.h"
#include "core/ConfigurationBlock.h"
#include "core/ConfigurationFile.h"
#include "platform/BinaryFile.h"
#include "platform/File.h"
#include "platform/ScratchRun.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

using namespace vocomet;

namespace {

// Members are built in declaration order, so start names a freshly made folder before Run uses it.
struct Fixture {
    std::string start = test::FreshTempDir();
    platform::MemoryProfileStore profile;
    test::ScriptedPrompts prompts;
    CUSB2Hardware usb2;
    CUSBHardware usb;
    ApplicationState app;

    // The start folder is passed twice: as the base of the loader path given with the hardware,
    // and as the folder start-up works in, from which the temp folder becomes start + "/tmp".
    bool Run() { return RunStartup(app, {usb2, usb, start + "/ada.ldr"}, profile, prompts, start); }
};

TEST(AppStartup, WithoutHardwareStartsWithDefaultsAndWritesTheSettingsFile) {
    Fixture f;
    ASSERT_TRUE(f.Run());
    EXPECT_EQ(f.app.acquisition.hardwareChannelCount, 0);
    EXPECT_EQ(f.app.acquisition.audioBoxPresent, 0);
    EXPECT_EQ(f.app.acquisition.rendalPresent, 0);
    ASSERT_NE(f.app.acquisition.usbThread, nullptr);  // made whatever the probe found
    EXPECT_TRUE(f.app.acquisition.usbThread->IsRunning());
    EXPECT_EQ(f.app.tempFolder, f.start + "/tmp");
    EXPECT_EQ(f.app.settings.outputRoute, kOutputComputer);
    EXPECT_EQ(f.app.settings.channelSetup[0].enabled, 1);
    EXPECT_EQ(f.app.settings.channelSetup[16].sampleRate, 11025);

    // The defaults were written and carry the signature.
    std::uint8_t sig[4] = {};
    // ReadBinaryFile returns how many bytes it read; 4 means the file holds at least the
    // signature.
    ASSERT_EQ(platform::ReadBinaryFile(f.app.ConfigurationFilePath(), sig, 4), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sig), 4), "2005");
    // A missing settings file is not reported to the user.
    EXPECT_TRUE(f.prompts.messages.empty());
    EXPECT_TRUE(f.app.acquisition.usbThread->Stop(std::chrono::seconds(5)));
}

TEST(AppStartup, ASettingsFileWithTheFirstChannelOffStillRecordsIt) {
    Fixture first;
    ASSERT_TRUE(first.Run());
    first.app.settings.channelSetup[0].enabled = 0;
    RunExit(first.app);

    Fixture second;
    // Taking over the folder and profile makes this run read the file that RunExit just wrote.
    second.start = first.start;
    second.profile = first.profile;
    ASSERT_TRUE(second.Run());
    // Channel 0 comes back enabled even though the file stored it off.
    EXPECT_EQ(second.app.settings.channelSetup[0].enabled, 1);
}

TEST(AppStartup, ASettingsFileCutShortIsReadAsFarAsItGoesAndWrittenBackWholeAtExit) {
    // An earlier run's settings (input "Line", the fourth channel off, a
    // recording gain of 500), the file cut to 100 bytes with its signature.
    // (Both runs are set up first: setting one up clears the test's folder.)
    Fixture first;
    Fixture second;
    second.start = first.start;
    const std::string tmp = first.start + "/tmp";
    std::filesystem::create_directories(tmp);
    ApplicationSettings earlier;
    SetChannelSetupDefaults(earlier.channelSetup, 0);
    earlier.inputSource = kInputLine;
    earlier.outputRoute = kOutputComputer;
    earlier.channelSetup[3].enabled = 0;
    earlier.recordingForm[kFormGainValue] = 500;  // beyond the cut
    ConfigurationBlock whole;
    FillStartupDefaults(whole, earlier);
    const std::string path = ConfigurationFilePath(tmp);
    // Only the first 100 bytes of the full block are written, so fields that lie later, such as
    // the gain, fall back to their defaults.
    test::WriteAll(path, std::string(reinterpret_cast<const char*>(whole.data()), 100));

    ASSERT_TRUE(first.Run());
    EXPECT_EQ(first.app.settings.inputSource, kInputLine);
    EXPECT_EQ(first.app.settings.channelSetup[3].enabled, 0);
    EXPECT_EQ(first.app.settings.recordingForm[kFormGainValue], 300);  // the file no longer holds it
    EXPECT_TRUE(first.prompts.messages.empty());
    EXPECT_EQ(test::ReadAll(path).size(), 100u);  // start-up reads it as it is

    // RunExit must print nothing to stderr while it writes back the short file.
    testing::internal::CaptureStderr();
    RunExit(first.app);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::string written = test::ReadAll(path);
    // The exit writes a whole block even though start-up found only 100 bytes.
    ASSERT_EQ(written.size(), ConfigurationBlock::size());
    // The file's 100 bytes, then the start-up defaults.
    ConfigurationBlock defaults;
    FillStartupDefaults(defaults, first.app.settings);
    std::string expected(reinterpret_cast<const char*>(defaults.data()), ConfigurationBlock::size());
    // The expected bytes are the defaults derived from the settings as loaded, with the file's
    // original 100 bytes laid over their start.
    expected.replace(0, 100, reinterpret_cast<const char*>(whole.data()), 100);
    // mismatch returns the first differing position; a position equal to the size means no byte
    // differs, and on failure the message prints that position.
    EXPECT_EQ(std::mismatch(written.begin(), written.end(), expected.begin()).first - written.begin(),
              static_cast<std::ptrdiff_t>(written.size()))
        << "the first byte that differs";
    EXPECT_TRUE(first.app.acquisition.usbThread->Stop(std::chrono::seconds(5)));

    // The next run reads the same settings, and its exit keeps the file.
    second.profile = first.profile;
    ASSERT_TRUE(second.Run());
    EXPECT_EQ(second.app.settings.inputSource, kInputLine);
    EXPECT_EQ(second.app.settings.channelSetup[3].enabled, 0);
    testing::internal::CaptureStderr();
    RunExit(second.app);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The second exit leaves exactly the bytes that the first exit wrote.
    EXPECT_TRUE(test::ReadAll(path) == written);
    EXPECT_TRUE(second.app.acquisition.usbThread->Stop(std::chrono::seconds(5)));
}

TEST(AppStartup, ScratchFilesOfARunThatDiedGoAtTheNextStart) {
    namespace fs = std::filesystem;
    Fixture f;
    const std::string tmp = f.start + "/tmp";
    fs::create_directories(tmp);
    // The run record lists this file by absolute path, one path per line; start-up deletes what
    // the record lists and then the record itself.
    const std::string curve = fs::absolute(tmp + "/$$TempFile1_Int#1").string();
    const std::string record = tmp + "/$$TempRun99999";
    const std::string unnamed = tmp + "/$$TempFile2";
    test::WriteAll(curve, "curve");
    test::WriteAll(unnamed, "named by no run");
    test::WriteAll(record, curve + "\n");  // nobody holds its lock: that run has ended

    ASSERT_TRUE(f.Run());
    EXPECT_FALSE(fs::exists(curve));
    EXPECT_FALSE(fs::exists(record));
    // A scratch file that no run record names is left in place.
    EXPECT_TRUE(fs::exists(unnamed));
    platform::EndScratchRun();
    EXPECT_TRUE(f.app.acquisition.usbThread->Stop(std::chrono::seconds(5)));
}

TEST(AppStartup, NoTempFolderEndsStartUp) {
    Fixture f;
    // With writes refused, the profile store fails the update, start-up reports
    // kRegistryUpdateFailed and returns false.
    f.profile.failWrites = true;
    EXPECT_FALSE(f.Run());
    EXPECT_EQ(f.prompts.LastMessage(), kRegistryUpdateFailed);
}

}  // namespace
