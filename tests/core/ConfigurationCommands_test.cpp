/*
 * Tests the Save Configuration, Load Configuration (with and without a document) and Revert To
 * Default Configuration commands against a settings file in a fresh temporary folder. The fixture
 * points the application state at that folder, gives it the golden application settings and
 * records the settings-file path it derives. ScriptedPrompts answers each dialog from queued paths
 * and answers, and records every message, beep and save or open request. Each test writes blocks
 * at cfg offsets, runs one command, then compares file bytes and the settings that were applied.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <array>
#include <limits>

#include "ConfigurationTestUtil.h"
#include "core/ApplicationState.h"
#include "core/ConfigurationCommands.h"
#include "core/ConfigurationFile.h"
#include "core/DocumentSettings.h"
#include "platform/File.h"
#include "support/ScriptedPrompts.h"

namespace vocomet {
namespace {

using test::BlockFromBytes;
using test::BytesOf;

class ConfigurationCommandsTest : public ::testing::Test {
protected:
    // tempFolder must be set before ConfigurationFilePath is asked for the path; settingsPath is a
    // snapshot and does not follow later changes to tempFolder.
    void SetUp() override {
        dir = test::FreshTempDir();
        app.tempFolder = dir;
        app.settings = test::GoldenApplication();
        settingsPath = app.ConfigurationFilePath();
    }

    // A settings file whose fields outside Save Configuration's differ from
    // every default.
    ConfigurationBlock CustomSettingsFile() {
        // Starts from the document defaults of the golden settings, so only the fields written
        // below differ from what a default file holds.
        ConfigurationBlock b = MakeDocumentDefaultBlock(app.settings, DocumentSettings::Reset());
        // Third 8-byte value after kCalibrationX1At; SavedCopyLoadsBackWhole reads it back as
        // channels[2].calibration[2].
        b.Span().F64LE(cfg::kCalibrationX1At + 8 * 2, 3.5);
        // Third 32-byte unit text, read back later as channels[2].unit.
        b.Span().Text(cfg::kUnitAt + 32 * 2, 32, "cm/s");
        b.Span().F64LE(cfg::kLogStepAt, 2.0);
        b.Span().I32LE(cfg::kEggChannelAt, 1);
        b.Span().Text(cfg::kConnectorAt, 16, "XLR");
        b.Span().I32LE(cfg::kRecordPlaySettingAt, 8);
        b.Span().I32LE(cfg::kRecordingFormAt, 44100);
        // The block is also returned so tests can compare file bytes against it.
        test::WriteBlockFile(settingsPath, b);
        return b;
    }

    std::string dir;
    std::string settingsPath;
    ApplicationState app;
    // Each command takes its next path or answer from these queues; an empty path queue acts as a
    // cancelled dialog.
    test::ScriptedPrompts prompts;
};

// --- Save Configuration ----------------------------------------------------

TEST_F(ConfigurationCommandsTest, SaveChangesOnlyItsOwnFields) {
    // Every byte of this block is compared below, so any field Save overwrites shows up as a
    // difference.
    const ConfigurationBlock before = test::SentinelBlock(true);
    test::WriteBlockFile(settingsPath, before);
    prompts.paths.push_back(dir + "/User_Configuration.cfg");
    ASSERT_TRUE(SaveConfiguration(prompts, app, DocumentSettings::Reset()));
    const ConfigurationBlock saved = BlockFromBytes(test::ReadAll(dir + "/User_Configuration.cfg"));
    // Only the three listed ranges may differ; the gaps between them must still hold the bytes of
    // the settings file.
    test::ExpectOnlyChanged(before, saved, {{0, 68}, {72, 344}, {856, 1736}});
    // The unused holes inside the document part stay too.
    for (std::size_t off : {1532u, 1580u, 1644u})
        EXPECT_EQ(before.data()[off], saved.data()[off]);
    EXPECT_EQ(before, BlockFromBytes(test::ReadAll(settingsPath)));  // the settings file is not touched

    ASSERT_EQ(1u, prompts.saveRequests.size());
    EXPECT_EQ("Save Configuration As", prompts.saveRequests[0].title);
    EXPECT_EQ("cfg", prompts.saveRequests[0].defaultSuffix);
}

// Save starts from the existing settings file, so the copy carries the custom fields as well as
// the document's zoom of 333.
TEST_F(ConfigurationCommandsTest, SavedCopyLoadsBackWhole) {
    CustomSettingsFile();
    DocumentSettings doc = DocumentSettings::Reset();
    doc.zoomDuration = 333.0;
    const std::string copy = dir + "/mine.cfg";
    prompts.paths.push_back(copy);
    ASSERT_TRUE(SaveConfiguration(prompts, app, doc));

    // Revert to plain defaults, then load the copy.
    DocumentSettings fresh;
    // Overwrites the custom fields with defaults, so anything that survives below can only have
    // come through the copy.
    WriteDefaultConfiguration(settingsPath, app.settings, fresh);
    prompts.paths.push_back(copy);
    DocumentSettings target = DocumentSettings::Reset();
    // Empty hooks: no window is placed, and the load still succeeds.
    ASSERT_TRUE(LoadConfiguration(prompts, app, target, {}));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(333.0, target.zoomDuration);
    // Load copies the chosen file byte for byte over the settings file.
    EXPECT_EQ(test::ReadAll(copy), test::ReadAll(settingsPath));

    // A document made now takes the fields Save Configuration did not own.
    DocumentSettings later;
    ASSERT_TRUE(ReadDocumentConfiguration(settingsPath, app.settings, later));
    EXPECT_EQ(3.5, later.channels[2].calibration[2]);
    EXPECT_EQ("cm/s", later.channels[2].unit);
    EXPECT_EQ(2.0, later.logSelectionStep);
    EXPECT_EQ(1, later.egg.channel);
    EXPECT_EQ(333.0, later.zoomDuration);
    const ConfigurationBlock loaded = BlockFromBytes(test::ReadAll(settingsPath));
    EXPECT_EQ("XLR", loaded.View().Text(cfg::kConnectorAt, 16));
    EXPECT_EQ(8, loaded.View().I32LE(cfg::kRecordPlaySettingAt));
    EXPECT_EQ(44100, loaded.View().I32LE(cfg::kRecordingFormAt));
}

// In a fresh folder there is no settings file, so the saved bytes equal the document-default block
// exactly.
TEST_F(ConfigurationCommandsTest, SaveWithoutSettingsFileStartsFromDocumentDefaults) {
    prompts.paths.push_back(dir + "/a.cfg");
    ASSERT_TRUE(SaveConfiguration(prompts, app, DocumentSettings::Reset()));
    EXPECT_EQ(BytesOf(MakeDocumentDefaultBlock(app.settings, DocumentSettings::Reset())),
              test::ReadAll(dir + "/a.cfg"));
}

TEST_F(ConfigurationCommandsTest, SaveCancelAndFailure) {
    // No path is queued, so the dialog counts as cancelled: the result is false and no message is
    // shown.
    EXPECT_FALSE(SaveConfiguration(prompts, app, DocumentSettings::Reset()));  // cancelled
    EXPECT_TRUE(prompts.messages.empty());

    const std::string existing = dir + "/keep.cfg";
    test::WriteAll(existing, "old");
    // The folder does not exist, so the write fails with ENOENT.
    prompts.paths.push_back(dir + "/missing/folder/x.cfg");
    EXPECT_FALSE(SaveConfiguration(prompts, app, DocumentSettings::Reset()));
    // rfind with position 0 is a prefix test: the message starts with the fixed text and a blank
    // line, and the strerror text follows.
    EXPECT_EQ(prompts.LastMessage().rfind("Error in saving the configuration file.\n\n", 0), 0u);
    EXPECT_NE(prompts.LastMessage().find(std::strerror(ENOENT)), std::string::npos) << prompts.LastMessage();
}

// --- Load Configuration ----------------------------------------------------

TEST(ConfigurationLoadFilters, ChannelSetupRanges) {
    // Each case writes one int32 into one per-channel array. The boundary pairs show the accepted
    // ranges: rate 1000 to 45000, cutoff 0 to 8000, gain 0 to 350. Any enabled value is taken,
    // even -7.
    struct Case {
        std::size_t array;  // offset of the array in the block
        int value;
        bool taken;
    };
    const Case cases[] = {
        {cfg::kChannelRateAt, 999, false},   {cfg::kChannelRateAt, 1000, true},
        {cfg::kChannelRateAt, 45000, true},  {cfg::kChannelRateAt, 45001, false},
        {cfg::kChannelCutoffAt, -1, false},  {cfg::kChannelCutoffAt, 0, true},
        {cfg::kChannelCutoffAt, 8000, true}, {cfg::kChannelCutoffAt, 8001, false},
        {cfg::kChannelGainAt, -1, false},    {cfg::kChannelGainAt, 0, true},
        {cfg::kChannelGainAt, 350, true},    {cfg::kChannelGainAt, 351, false},
        {cfg::kChannelEnabledAt, -7, true},  {cfg::kChannelEnabledAt, 0, true},
    };
    // Entries 0 and 16, at 4 bytes per int32 entry from the start of the array.
    for (int element : {0, 16}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(element) + ": " + std::to_string(c.array) + " = " + std::to_string(c.value));
            ApplicationSettings app;
            for (ChannelSetup& s : app.channelSetup)
                s = ChannelSetup{5, 5, 5, 5, "old"};
            ConfigurationBlock block;
            block.PutSignature();
            PutChannelSetupArrays(block, app.channelSetup);
            // The connector text differs, yet channelSetup[0].connector must stay "old": applying
            // the application part does not take the connector.
            block.Span().Text(cfg::kConnectorAt, 16, "new");
            block.Span().I32LE(c.array + 4 * element, c.value);
            ApplyLoadedApplicationPart(block, app);
            const ChannelSetup& s = app.channelSetup[element];
            // Picks the setup field that matches the array this case wrote.
            const int got = c.array == cfg::kChannelRateAt     ? s.sampleRate
                            : c.array == cfg::kChannelCutoffAt ? s.filterCutoff
                            : c.array == cfg::kChannelGainAt   ? s.gain
                                                               : s.enabled;
            EXPECT_EQ(c.taken ? c.value : 5, got);
            EXPECT_EQ("old", app.channelSetup[0].connector);
        }
    }
}

// One load puts the application part into app.settings and the document part into doc, copies the
// file, and then calls the hooks.
TEST_F(ConfigurationCommandsTest, LoadAppliesAndCopiesAndPlacesWindows) {
    CustomSettingsFile();
    ConfigurationBlock chosen = MakeDocumentDefaultBlock(app.settings, DocumentSettings::Reset());
    chosen.Span().I32LE(cfg::kPlayGridChannelAt, 11);
    chosen.Span().Text(cfg::kInputSourceAt, 16, "Line");
    chosen.Span().Text(cfg::kOutputRouteAt, 32, "External Hardware");
    // Seventh 16-byte placement record; its first int32 becomes placements[6][0].
    chosen.Span().I32LE(cfg::kPlacementsAt + 16 * 6, 42);
    chosen.Span().I32LE(cfg::kChannelRateAt + 4 * 2, 44100);
    // Sixth int32 of the second FFT group, applied as the LPC order.
    chosen.Span().I32LE(cfg::kFftIntsBAt + 4 * 5, 30);
    const std::string chosenPath = dir + "/chosen.cfg";
    test::WriteBlockFile(chosenPath, chosen);

    std::vector<std::string> calls;
    ConfigurationWindowHooks hooks;
    hooks.placeDocumentViews = [&] { calls.push_back("views"); };
    hooks.placeStatusWindow = [&] { calls.push_back("status"); };
    hooks.reloadRecordPlay = [&] { calls.push_back("recordplay"); };
    hooks.placeLogWindow = [&] { calls.push_back("log"); };

    prompts.paths.push_back(chosenPath);
    DocumentSettings doc = DocumentSettings::Reset();
    ASSERT_TRUE(LoadConfiguration(prompts, app, doc, hooks));
    EXPECT_EQ(11, app.settings.playGridChannel);
    EXPECT_EQ("Line", app.settings.inputSource);
    EXPECT_EQ("External Hardware", app.settings.outputRoute);
    EXPECT_EQ(42, app.settings.placements[6][0]);
    EXPECT_EQ(44100, app.settings.channelSetup[2].sampleRate);
    EXPECT_EQ(30, doc.fftLpc.lpcOrder);
    EXPECT_EQ(test::ReadAll(chosenPath), test::ReadAll(settingsPath));
    // The hooks run in this fixed order.
    EXPECT_EQ((std::vector<std::string>{"views", "status", "recordplay", "log"}), calls);
    EXPECT_EQ("Load a Configuration file", prompts.openRequests.at(0).title);
}

// Out-of-range values are replaced by fixed defaults, not clamped and not left at the document's
// earlier value. For example, the FFT size 1000 becomes 256 even though doc held 1024, and a NaN
// pre-emphasis becomes 0.98 even though doc held 0.5.
TEST_F(ConfigurationCommandsTest, LoadedValuesOutsideTheirDialogsTakeTheirDefaults) {
    CustomSettingsFile();
    ConfigurationBlock chosen = MakeDocumentDefaultBlock(app.settings, DocumentSettings::Reset());
    const platform::ByteSpan b = chosen.Span();
    b.F64LE(cfg::kSampleRateAt, 1e300);
    b.I32LE(cfg::kFftIntsAAt + 4, 1000);               // FFT points, not a power of two
    b.I32LE(cfg::kFftIntsBAt + 4 * 5, 2147483647);     // LPC order
    b.I32LE(cfg::kSpectroIntsAAt, 1 << 24);            // spectrogram points
    b.F64LE(cfg::kSpectroPreEmphasisAt, std::numeric_limits<double>::quiet_NaN());
    b.I32LE(cfg::kIntensityWindowAt + 4 * 2, -30);
    // The copied file still holds 1e300; only ReadDocumentConfiguration replaces channel 2's
    // calibration, with {0, 0, 1, 0}.
    b.F64LE(cfg::kCalibrationX1At + 8 * 2, 1e300);     // not applied by Load, but by the next document
    // A gain of 100000 is above the 350 limit, so the channel setup keeps its earlier gain.
    b.I32LE(cfg::kChannelGainAt + 4 * 2, 100000);
    const std::string chosenPath = dir + "/wild.cfg";
    test::WriteBlockFile(chosenPath, chosen);

    prompts.paths.push_back(chosenPath);
    DocumentSettings doc = DocumentSettings::Reset();
    doc.fftLpc.points = 1024;
    doc.spectrogram.preEmphasis = 0.5;
    const int gainBefore = app.settings.channelSetup[2].gain;
    ASSERT_TRUE(LoadConfiguration(prompts, app, doc, {}));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(22050.0, doc.sampleRate);
    EXPECT_EQ(256, doc.fftLpc.points);
    EXPECT_EQ(26, doc.fftLpc.lpcOrder);
    EXPECT_EQ(64, doc.spectrogram.points);
    EXPECT_EQ(0.98, doc.spectrogram.preEmphasis);
    // A window of -30 comes out as 30.
    EXPECT_EQ(30.0, doc.channels[2].intensityWindow);
    EXPECT_EQ(gainBefore, app.settings.channelSetup[2].gain);

    // The settings file is the chosen file's copy; the next document checks
    // it again.
    EXPECT_EQ(test::ReadAll(chosenPath), test::ReadAll(settingsPath));
    DocumentSettings later;
    ASSERT_TRUE(ReadDocumentConfiguration(settingsPath, app.settings, later));
    EXPECT_EQ(256, later.fftLpc.points);
    EXPECT_EQ((std::array<double, 4>{0, 0, 1, 0}), later.channels[2].calibration);
}

// A foreign block and a missing path each fail the same way. The message is identical, doc keeps
// its zoom of 777, the placements stay the same and the settings file keeps the custom bytes.
TEST_F(ConfigurationCommandsTest, LoadRefusesForeignFileAndAppliesNothing) {
    const ConfigurationBlock custom = CustomSettingsFile();
    const std::string chosenPath = dir + "/foreign.cfg";
    ConfigurationBlock foreign = test::SentinelBlock(false);
    test::WriteBlockFile(chosenPath, foreign);
    const ApplicationSettings before = app.settings;

    prompts.paths.push_back(chosenPath);
    prompts.paths.push_back(dir + "/does-not-exist.cfg");
    for (int i = 0; i < 2; ++i) {
        DocumentSettings doc = DocumentSettings::Reset();
        doc.zoomDuration = 777.0;
        EXPECT_FALSE(LoadConfiguration(prompts, app, doc, {}));
        EXPECT_EQ("Error in reading the configuration file.", prompts.LastMessage());
        EXPECT_EQ(777.0, doc.zoomDuration);
        EXPECT_EQ(before.placements, app.settings.placements);
        EXPECT_EQ(BytesOf(custom), test::ReadAll(settingsPath));
    }
    // Exactly one message per failed load.
    EXPECT_EQ(2u, prompts.messages.size());
}

TEST_F(ConfigurationCommandsTest, LoadFailureAfterApplyingReportsAndKeepsWhatWasApplied) {
    ConfigurationBlock chosen = MakeDocumentDefaultBlock(app.settings, DocumentSettings::Reset());
    chosen.Span().I32LE(cfg::kZoomAt, 50);
    const std::string chosenPath = dir + "/chosen.cfg";
    test::WriteBlockFile(chosenPath, chosen);
    // This subfolder does not exist, so copying to the settings file fails with ENOENT after the
    // values have been applied.
    app.tempFolder = dir + "/gone";  // the settings file cannot be written
    prompts.paths.push_back(chosenPath);
    DocumentSettings doc = DocumentSettings::Reset();
    // Load still returns true and keeps the applied zoom, 50 read as 50.0, but it reports the copy
    // failure.
    EXPECT_TRUE(LoadConfiguration(prompts, app, doc, {}));
    EXPECT_EQ(50.0, doc.zoomDuration);
    EXPECT_EQ(prompts.LastMessage().rfind("Error in reading the configuration file.\n\n", 0), 0u);
    EXPECT_NE(prompts.LastMessage().find(std::strerror(ENOENT)), std::string::npos) << prompts.LastMessage();
}

// Without a document the file's content is never checked. Its raw bytes are copied, and only the
// status window hook runs, so placed ends at 1, not 101.
TEST_F(ConfigurationCommandsTest, LoadWithoutDocumentCopiesWithoutApplying) {
    const std::string chosenPath = dir + "/anything.cfg";
    test::WriteAll(chosenPath, "not a settings file");
    int placed = 0;
    ConfigurationWindowHooks hooks;
    hooks.placeDocumentViews = [&] { placed += 100; };
    hooks.placeStatusWindow = [&] { ++placed; };
    const ApplicationSettings before = app.settings;
    prompts.paths.push_back(chosenPath);
    ASSERT_TRUE(LoadConfigurationWithoutDocument(prompts, app, hooks));
    EXPECT_EQ("not a settings file", test::ReadAll(settingsPath));
    EXPECT_EQ(before.placements, app.settings.placements);
    EXPECT_EQ(1, placed);
    EXPECT_TRUE(prompts.messages.empty());

    // A missing file ends the command silently.
    prompts.paths.push_back(dir + "/missing.cfg");
    // Unlike the load with a document, a missing file here gives false and shows no message.
    EXPECT_FALSE(LoadConfigurationWithoutDocument(prompts, app, hooks));
    EXPECT_TRUE(prompts.messages.empty());
}

// --- Revert To Default Configuration ---------------------------------------

TEST_F(ConfigurationCommandsTest, RevertDeletesOnlyAfterEveryDocumentClosed) {
    // Only Yes leads to the close callback. Deletion happens only if that callback reports every
    // document closed, and it happens after closing, while the file still exists. Quit runs once,
    // only after deletion.
    struct Case {
        platform::Answer answer;
        bool closes;
        bool deleted;
    };
    const Case cases[] = {
        {platform::Answer::No, true, false},
        {platform::Answer::Cancel, true, false},
        {platform::Answer::Yes, false, false},  // the user kept a modified document open
        {platform::Answer::Yes, true, true},
    };
    for (const Case& c : cases) {
        // The trace key is the answer times 10 plus closes.
        SCOPED_TRACE(int(c.answer) * 10 + c.closes);
        // The file is rewritten each round because the last case deletes it.
        CustomSettingsFile();
        prompts.answers.push_back(c.answer);
        // Beeps are reset for each case; messages are not, so LastMessage is this case's question.
        prompts.beeps = 0;
        int closeCalls = 0;
        bool fileWhileClosing = false;
        int quits = 0;
        const bool result = RevertToDefaultConfiguration(
            prompts, app,
            [&] {
                ++closeCalls;
                fileWhileClosing = platform::PathExists(settingsPath);
                return c.closes;
            },
            [&] { ++quits; });
        EXPECT_EQ(c.deleted, result);
        EXPECT_EQ(c.deleted, !platform::PathExists(settingsPath));
        EXPECT_EQ(c.deleted ? 1 : 0, quits);
        EXPECT_EQ(c.answer == platform::Answer::Yes ? 1 : 0, closeCalls);
        if (closeCalls) {
            EXPECT_TRUE(fileWhileClosing);
        }
        EXPECT_EQ(1, prompts.beeps);
        EXPECT_EQ(std::string(kRevertQuestion), prompts.LastMessage());
        EXPECT_EQ(platform::Buttons::YesNoCancel, prompts.messages.back().buttons);
    }

    // After the revert the exit writes nothing and the next start-up writes
    // the start-up defaults.
    EXPECT_FALSE(WriteExitConfiguration(settingsPath, app.settings));
    EXPECT_FALSE(platform::PathExists(settingsPath));
    ApplicationSettings next;
    // A missing file still loads. The document read then gives the start-up values 8 and 10 rather
    // than the custom log step of 2.0.
    ASSERT_TRUE(LoadConfigurationBlock(settingsPath, next));
    DocumentSettings doc;
    ASSERT_TRUE(ReadDocumentConfiguration(settingsPath, next, doc));
    EXPECT_EQ(8.0, doc.display.pictureWidth);
    EXPECT_EQ(10.0, doc.logSelectionStep);
}

}  // namespace
}  // namespace vocomet
