/*
 * Tests how the fixed-size settings block is built, patched into a file and read back. Golden
 * files made by a Python script are compared byte for byte with the defaults writers. Sentinel
 * blocks show that each writer and putter changes only its own byte ranges. File tests check that
 * the exit and closing patches refuse missing, foreign or cut-short files, that the exit writes a
 * cut file back whole, and that a patch changing nothing keeps the file's inode and time. The
 * start-up read tests pin down which stored values are taken and what falls back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>

#include "ConfigurationTestUtil.h"
#include "core/ConfigurationFile.h"
#include "core/DocumentSettings.h"
#include "platform/ByteCodec.h"
#include "platform/File.h"

namespace vocomet {
namespace {

using test::BlockFromBytes;
using test::BytesOf;
using test::ExpectOnlyChanged;
using test::GoldenApplication;
using test::SentinelBlock;

// The golden files and the script that makes them are kept in the source tree, so the path is
// built from the source directory and not from the build directory.
std::string GoldenPath(const std::string& name) { return test::SourceDir() + "/tests/core/golden/" + name; }

// The golden files leave the font record zero: it is the platform's default
// GUI font, laid over here.
ConfigurationBlock GoldenBlock(const std::string& name) {
    // The file's whole content becomes the block. The font bytes are then replaced so that
    // expected and actual agree on whatever font this machine reports.
    ConfigurationBlock b = BlockFromBytes(test::ReadAll(GoldenPath(name)));
    platform::DefaultGuiFont().Encode(b.data() + cfg::kFormantFontAt);
    return b;
}

// Every byte up to expected.size() is compared, but only the first eight mismatches are reported.
// The post-increment counts only mismatches, because the && stops before it when bytes agree.
void ExpectSameBytes(const ConfigurationBlock& expected, const ConfigurationBlock& actual) {
    int reported = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected.data()[i] != actual.data()[i] && reported++ < 8)
            ADD_FAILURE() << "byte " << i << ": expected " << int(expected.data()[i]) << ", got "
                          << int(actual.data()[i]);
}

// The committed golden files must equal what the script writes now into a fresh directory, so an
// edited script cannot drift from the files the tests read.
TEST(ConfigurationGolden, CommittedFilesMatchTheScript) {
    if (!test::HaveTool("python3"))
        GTEST_SKIP() << "python3 not installed";
    const std::string dir = test::FreshTempDir();
    // Both paths are wrapped in single quotes for the shell. A non-zero exit status stops the test
    // before any file is compared.
    ASSERT_EQ(0, test::RunCommand("python3 '" + GoldenPath("make_configuration_golden.py") + "' '" + dir + "'"));
    for (const char* name : {"startup_defaults.cfg", "document_defaults.cfg"})
        EXPECT_EQ(test::ReadAll(GoldenPath(name)), test::ReadAll(dir + "/" + name)) << name;
}

// A default-constructed block filled with the start-up defaults must give the golden bytes, font
// record included.
TEST(ConfigurationGolden, StartupDefaultsFromEmptyBuffer) {
    ConfigurationBlock block;
    FillStartupDefaults(block, GoldenApplication());
    ExpectSameBytes(GoldenBlock("startup_defaults.cfg"), block);
    // The font record is a real font, not zeros.
    EXPECT_EQ(platform::DefaultGuiFont(), platform::LogFontA::Decode(block.data() + cfg::kFormantFontAt));
    // A non-empty face name shows that the decoded record is a real font and not the zero record
    // the golden file holds.
    EXPECT_FALSE(platform::DefaultGuiFont().faceName.empty());
}

// The document defaults come from Reset settings, so no value carried over from the application
// part may show in them.
TEST(ConfigurationGolden, DocumentDefaults) {
    const ConfigurationBlock block = MakeDocumentDefaultBlock(GoldenApplication(), DocumentSettings::Reset());
    ExpectSameBytes(GoldenBlock("document_defaults.cfg"), block);
}

// The settings passed in are changed on purpose. The writer must reset them, and the checks below
// show the reset values: step 1.0, unit "normalized" and rate 22050.
TEST(ConfigurationGolden, DocumentDefaultWriterResetsAndWritesFile) {
    const std::string path = test::FreshTempDir() + "/VocometConf.cfg";
    DocumentSettings s;
    s.logSelectionStep = 7.0;
    s.channels[3].unit = "kPa";
    ASSERT_TRUE(WriteDefaultConfiguration(path, GoldenApplication(), s));
    EXPECT_EQ(1.0, s.logSelectionStep);
    EXPECT_EQ("normalized", s.channels[3].unit);
    EXPECT_EQ(22050.0, s.sampleRate);
    // After the reset, the written file equals the document golden no matter what the caller had
    // set before.
    ExpectSameBytes(GoldenBlock("document_defaults.cfg"), BlockFromBytes(test::ReadAll(path)));
}

// --- each writer changes only its own bytes -------------------------------

const test::Ranges kUnused = {{52, 68}, {600, 856}, {1532, 1536}, {1580, 1584}, {1644, 1648}, {2972, 2976}};

// The allowed ranges are half-open and skip every unused region except 52-68. Each unused byte of
// the sentinel must therefore survive.
TEST(ConfigurationWriters, StartupDefaultsKeepUnusedBytes) {
    const ConfigurationBlock before = SentinelBlock(false);
    ConfigurationBlock after = before;
    FillStartupDefaults(after, GoldenApplication());
    // Every field is written; of the unused regions only 52-67, which the
    // output route text runs on into, may change.
    ExpectOnlyChanged(before, after,
                      {{0, 600}, {856, 1532}, {1536, 1580}, {1584, 1644}, {1648, 2972}});
    // "Computer" is the default output route, read back through the field's own size.
    EXPECT_EQ("Computer", after.View().Text(cfg::kOutputRouteAt, cfg::kOutputRouteSize));
}

// Both document writers start from identical sentinels. The saved variant stops at 1736, while the
// full writer also reaches 2768 and 2836-2972, leaving the recording form bytes 2768-2836 alone.
TEST(ConfigurationWriters, DocumentPartWriters) {
    const DocumentSettings s = DocumentSettings::Reset();
    {
        const ConfigurationBlock before = SentinelBlock(true);
        ConfigurationBlock after = before;
        WriteDocumentPart(after, s);
        ExpectOnlyChanged(before, after,
                          {{1032, 1532}, {1536, 1580}, {1584, 1644}, {1648, 2768}, {2836, 2972}});
    }
    {
        const ConfigurationBlock before = SentinelBlock(true);
        ConfigurationBlock after = before;
        WriteSavedDocumentPart(after, s);
        ExpectOnlyChanged(before, after, {{1032, 1532}, {1536, 1580}, {1584, 1644}, {1648, 1736}});
    }
}

// Each putter runs alone on a fresh sentinel. Together the expected ranges tile 16-600 with no
// gap, plus 856-1032 and 2768-2836.
TEST(ConfigurationWriters, ApplicationPutters) {
    const ApplicationSettings app = GoldenApplication();
    struct Case {
        const char* name;
        // Only capture-free lambdas convert to this pointer type. That is why the arrays and
        // connectors cases wrap putters that take the channel setup rather than the whole
        // settings.
        void (*put)(ConfigurationBlock&, const ApplicationSettings&);
        test::Ranges own;
    };
    const Case cases[] = {
        {"play grid", PutPlayGridChannel, {{16, 20}}},
        {"routing", PutRoutingTexts, {{20, 68}}},
        {"record/play", PutRecordPlaySetting, {{68, 72}}},
        {"arrays", [](ConfigurationBlock& b, const ApplicationSettings& a) { PutChannelSetupArrays(b, a.channelSetup); },
         {{72, 344}}},
        {"connectors", [](ConfigurationBlock& b, const ApplicationSettings& a) { PutConnectorTexts(b, a.channelSetup); },
         {{344, 600}}},
        {"placements", PutPlacements, {{856, 1032}}},
        {"recording form", PutRecordingFormSettings, {{2768, 2836}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sentinel for each case keeps one putter's bytes from hiding another's stray
        // writes.
        const ConfigurationBlock before = SentinelBlock(true);
        ConfigurationBlock after = before;
        c.put(after, app);
        ExpectOnlyChanged(before, after, c.own);
    }
}

class ConfigurationFileTest : public ::testing::Test {
protected:
    // Each test gets its own empty temporary directory, so the file does not exist until the test
    // writes it.
    void SetUp() override { path = test::FreshTempDir() + "/VocometConf.cfg"; }
    ConfigurationBlock FileBlock() const { return BlockFromBytes(test::ReadAll(path)); }
    std::string path;
};

// The settings are changed so that the patched fields differ from the sentinel bytes they
// overwrite.
TEST_F(ConfigurationFileTest, ExitPatchChangesOnlyItsFields) {
    const ConfigurationBlock before = SentinelBlock(true);
    test::WriteBlockFile(path, before);
    ApplicationSettings app = GoldenApplication();
    app.playGridChannel = 9;
    app.recordPlaySetting = 4;
    app.recordingForm[kFormPlayRoute] = 0;
    ASSERT_TRUE(WriteExitConfiguration(path, app));
    const ConfigurationBlock after = FileBlock();
    // The exit may touch only 0-72 and the recording form at 2768-2836. Each form setting is a
    // 4-byte int at 2768 + 4 * index, as the check on the play route shows.
    ExpectOnlyChanged(before, after, {{0, 72}, {2768, 2836}});
    EXPECT_EQ(9, after.View().I32LE(16));
    EXPECT_EQ(4, after.View().I32LE(68));
    EXPECT_EQ(0, after.View().I32LE(2768 + 4 * kFormPlayRoute));
}

// Closing a document may rewrite only the first 16 bytes and the placements.
TEST_F(ConfigurationFileTest, ClosingPatchWritesOnlyPlacements) {
    const ConfigurationBlock before = SentinelBlock(true);
    test::WriteBlockFile(path, before);
    ASSERT_TRUE(WriteClosingPlacements(path, GoldenApplication()));
    const ConfigurationBlock after = FileBlock();
    ExpectOnlyChanged(before, after, {{0, 16}, {856, 1032}});
    // Placements are 16 bytes each, four ints. So 856 + 16 * 10 is the first int of slot 10, the
    // last of the eleven slots in 856-1032, and 1001 is the golden value there.
    EXPECT_EQ(1001, after.View().I32LE(856 + 16 * 10));
}

// Neither patch creates a missing file. Both return false, and the file still does not exist
// afterwards.
TEST_F(ConfigurationFileTest, PatchesLeaveMissingOrForeignFilesAlone) {
    EXPECT_FALSE(WriteExitConfiguration(path, GoldenApplication()));
    EXPECT_FALSE(WriteClosingPlacements(path, GoldenApplication()));
    EXPECT_FALSE(platform::PathExists(path));

    // Three thousand bytes of 'x' carry no signature, so both patches must refuse the file and
    // leave every byte as it was.
    const std::string foreign(3000, 'x');
    test::WriteAll(path, foreign);
    EXPECT_FALSE(WriteExitConfiguration(path, GoldenApplication()));
    EXPECT_FALSE(WriteClosingPlacements(path, GoldenApplication()));
    EXPECT_EQ(foreign, test::ReadAll(path));

    // A settings file cut short is not filled in by a closing document (the
    // exit writes it whole, below).
    const std::string shortFile = BytesOf(SentinelBlock(true)).substr(0, cfg::kBlockSize - 1);
    // The file is one byte short of a whole block. Only the closing patch is tried here, and it
    // must leave the file unchanged.
    test::WriteAll(path, shortFile);
    EXPECT_FALSE(WriteClosingPlacements(path, GoldenApplication()));
    EXPECT_EQ(shortFile, test::ReadAll(path));

    // Cut short before the signature is whole: no settings file.
    test::WriteAll(path, "200");
    // Only the exit is tried on this three-byte file: it must refuse and keep the text.
    EXPECT_FALSE(WriteExitConfiguration(path, GoldenApplication()));
    EXPECT_EQ("200", test::ReadAll(path));
}

// A field the file holds only in part counts as missing and takes its default whole. For example,
// cut 102 lies inside the int at 100-104, so kept is 100 and bytes 100-103 come from the defaults.
// Cut 4 leaves the signature without its NUL, so nothing is kept.
TEST_F(ConfigurationFileTest, ExitWritesAFileCutShortBackWhole) {
    // The file's bytes, where it reaches, are the sentinel's.
    const ConfigurationBlock file = SentinelBlock(true);
    // The defaults are what the exit is expected to put after the kept bytes, outside the exit's
    // own fields.
    ConfigurationBlock defaults;
    FillStartupDefaults(defaults, GoldenApplication());
    const struct {
        std::size_t cut;   // the file's length
        std::size_t kept;  // the bytes of the fields it holds whole
    } cases[] = {
        {4, 0},              // the signature's text alone, without its NUL
        {30, 20},            // inside the input source text
        {100, 100},          // between two ChannelSetup ints
        {102, 100},          // inside one
        {1036, 1032},        // inside the sample rate double
        {1500, 1500},        // after the placements, inside the spectrogram ints
        {2003, 2000},        // inside a calibration coefficient
        {2250, 2248},        // inside a unit text
        {2930, 2908},        // inside the font record
        {cfg::kBlockSize - 1, cfg::kBlockSize - 4},
    };
    // The exit's own fields, and the run's placements, which the closing
    // documents could not write into the cut file.
    const test::Ranges exitFields = {{0, 72}, {856, 1032}, {2768, 2836}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cut);
        // Each case starts from the sentinel cut to its own length, replacing the file the
        // previous case had made whole.
        test::WriteAll(path, BytesOf(file).substr(0, c.cut));
        ApplicationSettings app = GoldenApplication();
        app.playGridChannel = 9;
        app.inputSource = "Line";
        app.recordingForm[kFormPlayRoute] = 0;
        // A placement is set that differs from the golden one. The closing patch never wrote it
        // into the cut file, so the exit must.
        app.placements[kPlacementMainChild] = {60, 70, 520, 280};
        std::string why;
        // On failure, the reason the writer gives in why is printed with the assertion.
        ASSERT_TRUE(WriteExitConfiguration(path, app, &why)) << why;
        const std::string written = test::ReadAll(path);
        // Whatever the cut, the result is a whole block. The reads below then cover every offset.
        ASSERT_EQ(written.size(), cfg::kBlockSize);
        const ConfigurationBlock after = BlockFromBytes(written);
        EXPECT_TRUE(after.HasSignature());
        EXPECT_EQ(9, after.View().I32LE(cfg::kPlayGridChannelAt));
        EXPECT_EQ("Line", after.View().Text(cfg::kInputSourceAt, cfg::kRoutingTextSize));
        EXPECT_EQ(0, after.View().I32LE(cfg::kRecordingFormAt + 4 * kFormPlayRoute));
        // All placement slots, not only the changed one, must hold the values of the settings
        // passed in.
        for (int slot = 0; slot < kPlacementCount; ++slot)
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(app.placements[slot][k], after.View().I32LE(cfg::kPlacementsAt + 16 * slot + 4 * k))
                    << "placement " << slot << ", value " << k;
        int reported = 0;
        for (std::size_t i = 0; i < cfg::kBlockSize; ++i) {
            bool own = false;
            // The ranges are half-open, as the i < e test shows.
            for (const auto& [b, e] : exitFields)
                own = own || (i >= b && i < e);
            // Bytes before kept are the file's own, and all later bytes outside the exit fields
            // must be the defaults.
            const std::uint8_t expected = i < c.kept ? file.data()[i] : defaults.data()[i];
            if (!own && after.data()[i] != expected && reported++ < 5)
                ADD_FAILURE() << "byte " << i << ": " << int(after.data()[i]) << ", expected "
                              << (i < c.kept ? "the file's " : "the default ") << int(expected);
        }
        // Whole now, it is patched as any whole file.
        EXPECT_TRUE(WriteExitConfiguration(path, app));
        // A second exit with the same settings finds nothing to change and leaves the bytes as
        // written.
        EXPECT_EQ(written, test::ReadAll(path));
    }
}

// The file's identity: a rewrite goes through a scratch file and a rename,
// so it shows as a new inode (and a new modification time).
struct FileStamp {
    // The inode tells a file replaced by rename from one rewritten in place.
    ino_t inode = 0;
    std::filesystem::file_time_type mtime;
    // The defaulted == compares both the inode and the modification time.
    bool operator==(const FileStamp&) const = default;
};

// The inode comes from stat and the time from std::filesystem, so the time is of the type that the
// aged file is set with.
FileStamp StampOf(const std::string& path) {
    struct stat st {};
    // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_EQ(0, ::stat(path.c_str(), &st));
    return {st.st_ino, std::filesystem::last_write_time(path)};
}

// A settings file as it stood an hour ago, so a rewrite cannot hide within
// the file system's clock resolution.
FileStamp WriteAgedFile(const std::string& path, const ConfigurationBlock& block) {
    test::WriteBlockFile(path, block);
    // The time is set one hour back, so a rewrite made within the same second still shows a later
    // time.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    return StampOf(path);
}

// Each patch runs twice: first with settings the file already holds, which must keep inode, time
// and bytes, then after one change, which must produce a new inode and a later time.
TEST_F(ConfigurationFileTest, PatchesThatChangeNothingLeaveTheFileUntouched) {
    ConfigurationBlock current;
    FillStartupDefaults(current, GoldenApplication());
    const struct {
        const char* name;
        bool (*patch)(const std::string&, const ApplicationSettings&);
        void (*change)(ApplicationSettings&);
    } cases[] = {
        {"close", WriteClosingPlacements, [](ApplicationSettings& a) { a.placements[kPlacementPitch][2] += 1; }},
        {"exit", WriteExitConfiguration, [](ApplicationSettings& a) { a.recordingForm[kFormPlayRoute] = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written and aged again for each case, since the previous case replaced it.
        const FileStamp aged = WriteAgedFile(path, current);
        ApplicationSettings app = GoldenApplication();
        EXPECT_TRUE(c.patch(path, app));
        EXPECT_TRUE(aged == StampOf(path));
        EXPECT_EQ(BytesOf(current), test::ReadAll(path));

        c.change(app);
        EXPECT_TRUE(c.patch(path, app));
        const FileStamp after = StampOf(path);
        EXPECT_NE(aged.inode, after.inode);
        EXPECT_GT(after.mtime, aged.mtime);
        EXPECT_NE(BytesOf(current), test::ReadAll(path));
    }
}

// --- start-up read --------------------------------------------------------

TEST_F(ConfigurationFileTest, StartupWritesDefaultsWhenMissingOrForeign) {
    ApplicationSettings app = GoldenApplication();
    // A missing file is not an error: the start-up defaults are written and the load reports
    // success.
    ASSERT_TRUE(LoadConfigurationBlock(path, app));
    ConfigurationBlock expected;
    FillStartupDefaults(expected, GoldenApplication());
    EXPECT_EQ(BytesOf(expected), test::ReadAll(path));
    // Nothing is read back: the settings keep their start-up values.
    EXPECT_EQ(11025, app.channelSetup[16].sampleRate);

    // A foreign file: its bytes stay where the defaults do not go.
    ConfigurationBlock foreign = SentinelBlock(false);
    // The foreign sentinel is loaded over the same path that now holds defaults.
    test::WriteBlockFile(path, foreign);
    ASSERT_TRUE(LoadConfigurationBlock(path, app));
    const ConfigurationBlock after = FileBlock();
    EXPECT_TRUE(after.HasSignature());
    // Offsets 700 and 2973 lie in the unused regions 600-856 and 2972-2976, where the defaults do
    // not write, so the foreign bytes there remain.
    EXPECT_EQ(foreign.data()[700], after.data()[700]);
    EXPECT_EQ(foreign.data()[2973], after.data()[2973]);
}

TEST_F(ConfigurationFileTest, StartupFailsWhenDefaultsCannotBeWritten) {
    ApplicationSettings app;
    // The folders do not exist, so the defaults cannot be written and the load fails.
    EXPECT_FALSE(LoadConfigurationBlock(test::FreshTempDir() + "/no/such/folder/VocometConf.cfg", app));
}

// With only the signature set, every text is empty and every number is zero. The asserts show
// which fields fall back and which zeros are kept.
TEST(ConfigurationStartupRead, SignatureAndZerosIsAccepted) {
    ConfigurationBlock block;
    block.PutSignature();
    ApplicationSettings app;
    app.recordingForm[0] = 44100;
    ReadStartupApplicationPart(block, app);
    EXPECT_EQ("Mic", app.inputSource);
    EXPECT_EQ("Computer", app.outputRoute);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ("Mask", app.channelSetup[i].connector);
    // A zero gain is not among the offered gains. Element 0 falls back to 200 and element 16 to 1,
    // the same fallbacks the channel array test lists.
    EXPECT_EQ(200, app.channelSetup[0].gain);
    EXPECT_EQ(1, app.channelSetup[16].gain);
    // Present fields are taken when their form offers the value.
    EXPECT_EQ(0, app.recordingForm[kFormPlayAttenuation]);
    EXPECT_EQ(22050, app.recordingForm[kFormAudioBoxRate]);  // the rate combo has no 0
    EXPECT_EQ(22050.0, app.currentSampleRate);  // a zero rate is not taken
}

// Texts are taken only when they match a known name exactly. "line" and "computer" fall back
// because case counts. A connector may fill its 16 bytes without a NUL.
TEST(ConfigurationStartupRead, RoutingAndConnectorTexts) {
    struct Case {
        std::string input, output, connector;
        std::string wantInput, wantOutput, wantConnector;
    };
    const Case cases[] = {
        {"Mic", "Computer", "XLR 1", "Mic", "Computer", "XLR 1"},
        {"Line", "External Hardware", "", "Line", "External Hardware", "Mask"},
        {"line", "computer", "Mask", "Mic", "Computer", "Mask"},
        {"", "", "ABCDEFGHIJKLMNOP", "Mic", "Computer", "ABCDEFGHIJKLMNOP"},  // 16 bytes, no NUL
        {"LineLineLineLine", "External Hardwarexxxxxxxxxxxxxxx", "", "Mic", "Computer", "Mask"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input + "|" + c.output + "|" + c.connector);
        // The block is a sentinel, so any byte that the raw writer leaves unset is not zero.
        ConfigurationBlock block = SentinelBlock(true);
        // Raw bytes: texts that fill their field carry no NUL.
        auto raw = [&](std::size_t off, std::size_t size, const std::string& t) {
            for (std::size_t i = 0; i < size; ++i)
                block.data()[off + i] = i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0;
        };
        raw(cfg::kInputSourceAt, 16, c.input);
        raw(cfg::kOutputRouteAt, 32, c.output);
        raw(cfg::kConnectorAt + 16 * 5, 16, c.connector);
        // The byte after connector slot 5 is not NUL. A reader that ran past 16 bytes would add
        // 'Q' to a full-length connector.
        block.data()[cfg::kConnectorAt + 16 * 6] = 'Q';  // the next field starts right after
        ApplicationSettings app;
        ReadStartupApplicationPart(block, app);
        EXPECT_EQ(c.wantInput, app.inputSource);
        EXPECT_EQ(c.wantOutput, app.outputRoute);
        EXPECT_EQ(c.wantConnector, app.channelSetup[5].connector);
    }
}

// Only the gain is checked against a set of offered values. Enabled is taken as stored, while the
// stored rate and cutoff are not taken at all.
TEST(ConfigurationStartupRead, ChannelArrays) {
    struct Case {
        int element, gainInFile, wantGain;
    };
    // The audio record offers 100 to 800 in steps of 100, the others 1, 2,
    // 4, 6, 8, 10, 15 and 20; anything else takes 200 or 1.
    const Case cases[] = {{0, 0, 200},   {0, -3, 200},  {0, 1, 200},     {0, 100, 100},       {0, 800, 800},
                          {0, 150, 200}, {0, 900, 200}, {0, 2147483647, 200}, {1, 0, 1},     {1, 20, 20},
                          {5, 3, 1},     {5, 15, 15},   {5, 350, 1},     {16, 0, 1},          {16, 7, 1},
                          {16, 4, 4},    {15, -2147483647 - 1, 1}};
    // The int extremes and values between the offered steps, such as 150 or 350, all fall back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        ConfigurationBlock block;
        block.PutSignature();
        block.Span().I32LE(cfg::kChannelGainAt + 4 * c.element, c.gainInFile);
        block.Span().I32LE(cfg::kChannelEnabledAt + 4 * c.element, 7);
        block.Span().I32LE(cfg::kChannelRateAt + 4 * c.element, 44100);
        block.Span().I32LE(cfg::kChannelCutoffAt + 4 * c.element, 150);
        ApplicationSettings app;
        ReadStartupApplicationPart(block, app);
        EXPECT_EQ(c.wantGain, app.channelSetup[c.element].gain);
        EXPECT_EQ(7, app.channelSetup[c.element].enabled);
        // Every element, not only the one written, keeps rate 22050 and cutoff 8000, so the stored
        // 44100 and 150 were ignored.
        for (const ChannelSetup& s : app.channelSetup) {
            EXPECT_EQ(22050, s.sampleRate);
            EXPECT_EQ(8000, s.filterCutoff);
        }
    }
}

// A block of start-up defaults with two ints changed: the form gain is taken and the play grid
// channel is not.
TEST(ConfigurationStartupRead, PlacementsFormSettingsAndRate) {
    ConfigurationBlock block;
    FillStartupDefaults(block, GoldenApplication());
    block.Span().I32LE(cfg::kRecordingFormAt + 4 * kFormGainValue, 500);
    block.Span().I32LE(cfg::kPlayGridChannelAt, 12);
    ApplicationSettings app;
    ReadStartupApplicationPart(block, app);
    EXPECT_EQ(GoldenApplication().placements, app.placements);
    EXPECT_EQ(500, app.recordingForm[kFormGainValue]);
    EXPECT_EQ(44100.0, app.currentSampleRate);
    // 5 is the value ApplicationSettings starts with, so the stored 12 was skipped.
    EXPECT_EQ(5, app.playGridChannel);  // not read at start-up

    // Zero, fractions below one, negative, huge, NaN and infinite rates are all refused, and the
    // 16000 set beforehand remains.
    const double badRates[] = {0.0, 0.5, -8000.0, 1e300, 4294967296.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity()};
    for (double bad : badRates) {
        block.Span().F64LE(cfg::kSampleRateAt, bad);
        ApplicationSettings a2;
        a2.currentSampleRate = 16000.0;
        ReadStartupApplicationPart(block, a2);
        EXPECT_EQ(16000.0, a2.currentSampleRate) << bad;
    }
}

TEST(ConfigurationStartupRead, PlacementsAreKeptOnTheDesktop) {
    // A desktop of 1920 x 1080 whose top 30 pixels belong to a panel.
    const platform::Rect desktop{0, 30, 1920, 1080};
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* what;
        int slot;
        WindowPlacement stored;
        WindowPlacement taken;
    };
    // The expected values are the rule. A half-off window at 1700 with 500 width moves to 1420 =
    // 1920 - 500. The status window under the panel moves down by 30, from 0-160 to 30-190. The
    // one-pixel record/play box becomes 450 by 300 and ends at 1920.
    const Case cases[] = {
        {"sane child", kPlacementPitch, {20, 20, 500, 300}, {20, 20, 500, 300}},
        {"left 0 alone", kPlacementMainChild, {0, 10, 800, 300}, {0, 10, 800, 300}},
        {"never placed", kPlacementStatus, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"2 x 2 child", kPlacementMainChild, {10, 10, 2, 2}, {0, 0, 0, 0}},
        {"2 x 2 log", kPlacementLog, {10, 40, 12, 42}, {0, 0, 0, 0}},
        {"negative size", kPlacementSpectrogram, {20, 20, -450, 450}, {0, 0, 0, 0}},
        {"inside-out status", kPlacementStatus, {600, 900, 5, 1040}, {0, 0, 0, 0}},
        {"main frame off every screen", kPlacementMainChild, {-30000, 25000, 800, 300}, {0, 750, 800, 300}},
        {"half off the right", kPlacementFormantPlot, {1700, 100, 500, 300}, {1420, 100, 500, 300}},
        {"32767 x 32767 status", kPlacementStatus, {0, 0, 32767, 32767}, {0, 30, 1920, 1080}},
        {"status under the panel", kPlacementStatus, {5, 0, 600, 160}, {5, 30, 600, 190}},
        {"int range log", kPlacementLog, {kMin, kMin, kMax, kMax}, {0, 30, 1920, 1080}},
        {"record/play size fixed", kPlacementRecordPlay, {1800, 100, 1801, 101}, {1470, 100, 1920, 400}},
        {"label list too large", kPlacementLabelList, {100, 100, 5000, 4000}, {0, 0, 1920, 1050}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // PlacementOnDesktop is checked directly, then through both readers of a block, which must
        // apply the same rule.
        EXPECT_EQ(c.taken, PlacementOnDesktop(c.slot, c.stored, desktop));

        // As start-up and Load Configuration take it from a settings file.
        ConfigurationBlock block;
        FillStartupDefaults(block, GoldenApplication());
        // The four ints of the slot are written at 16 bytes per slot and 4 per value, over the
        // defaults.
        for (int j = 0; j < 4; ++j)
            block.Span().I32LE(cfg::kPlacementsAt + 16 * c.slot + 4 * j, c.stored[j]);
        ApplicationSettings atStart;
        atStart.desktop = desktop;
        ReadStartupApplicationPart(block, atStart);
        EXPECT_EQ(c.taken, atStart.placements[c.slot]);
        ApplicationSettings loaded;
        loaded.desktop = desktop;
        ApplyLoadedApplicationPart(block, loaded);
        EXPECT_EQ(c.taken, loaded.placements[c.slot]);
    }
    // With no desktop known yet, what was stored is taken.
    EXPECT_EQ((WindowPlacement{10, 10, 2, 2}), PlacementOnDesktop(kPlacementMainChild, {10, 10, 2, 2}, {}));
}

// A stored form value is taken only when its form offers it. Otherwise the setting gets its
// initial value, not what the settings held before.
TEST(ConfigurationStartupRead, RecordingFormValuesOutsideTheirFormsFallBack) {
    struct Case {
        int setting;
        int value;
        bool taken;
    };
    // For example, FFT points accept 64 and 1024 but not 32, 100 or 2048, and the range in dB
    // accepts 30 and 100 but not 55 or 110.
    const Case cases[] = {
        {kFormAudioBoxRate, 44100, true},    {kFormAudioBoxRate, 48000, false},  {kFormAudioBoxRate, -1, false},
        {kFormAudioBoxChannels, 2, true},    {kFormAudioBoxChannels, 3, false},  {kFormInputSourceIndex, 1, true},
        {kFormInputSourceIndex, 2, false},   {kFormGainValue, 20, true},         {kFormGainValue, 800, true},
        {kFormGainValue, 301, false},        {kFormGainIndex, 9, true},          {kFormGainIndex, 10, false},
        {kFormPhantomPower, 1, true},        {kFormPhantomPower, -1, false},     {kFormBalance, 0, true},
        {kFormScopeFftPoints, 64, true},     {kFormScopeFftPoints, 1024, true},  {kFormScopeFftPoints, 2048, false},
        {kFormScopeFftPoints, 32, false},    {kFormScopeFftPoints, 100, false},  {kFormScopeRangeDb, 30, true},
        {kFormScopeRangeDb, 100, true},      {kFormScopeRangeDb, 55, false},     {kFormScopeRangeDb, 110, false},
        {kFormScopeFrequencyRange, 8000, true}, {kFormScopeFrequencyRange, -1, false},
        {kFormScopeDisplayMode, 2, false},
        {kFormDspSetupValue, -7, true},      {kFormTalkThrough, 1, true},        {kFormRecordPlayGainIndex, 21, true},
        {kFormRecordPlayGainIndex, 22, false}, {kFormRecordPlayValue, 12345, true}, {kFormPlayAttenuation, 0, true},
        {kFormPlayAttenuation, 1024, false}, {kFormPlayAttenuation, -1, false},  {kFormPlayRoute, 0, true},
        {kFormPlayRoute, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " = " + std::to_string(c.value));
        ConfigurationBlock block;
        FillStartupDefaults(block, GoldenApplication());
        block.Span().I32LE(cfg::kRecordingFormAt + 4 * c.setting, c.value);
        ApplicationSettings app;
        // 77 is never a valid initial value here. Neither outcome can then match by leftover
        // state, which shows that the field was read.
        app.recordingForm[c.setting] = 77;  // shows that the field was read
        ReadStartupApplicationPart(block, app);
        EXPECT_EQ(c.taken ? c.value : kInitialRecordingFormSettings[c.setting], app.recordingForm[c.setting]);
    }
}

// A file shorter than a block is read as far as it reaches. Fields past its end count as missing
// and keep the values held before the load.
TEST_F(ConfigurationFileTest, ShortFileCountsAsMissingFields) {
    ConfigurationBlock full;
    FillStartupDefaults(full, GoldenApplication());
    // The file ends inside placement slot 2, before its last int.
    test::WriteAll(path, BytesOf(full).substr(0, 900));
    ApplicationSettings app;
    app.placements[2] = {6, 6, 6, 6};
    app.placements[3] = {7, 7, 7, 7};
    app.recordingForm[kFormGainValue] = 77;
    app.currentSampleRate = 8000.0;
    ASSERT_TRUE(LoadConfigurationBlock(path, app));
    // The three ints the file holds are taken, and the fourth keeps the 6 set beforehand.
    EXPECT_EQ((WindowPlacement{201, 202, 203, 6}), app.placements[2]);
    EXPECT_EQ((WindowPlacement{7, 7, 7, 7}), app.placements[3]);
    EXPECT_EQ(77, app.recordingForm[kFormGainValue]);
    EXPECT_EQ(8000.0, app.currentSampleRate);
    EXPECT_EQ(900u, test::ReadAll(path).size());  // reading changes nothing
}

// Every element starts as 9s and "old", so an element the defaults do not touch stays visible.
// Counts 0, 2 and 17 cover below, at and above the thresholds.
TEST(ChannelSetupDefaults, ByHardwareChannelCount) {
    for (int count : {0, 2, 17}) {
        SCOPED_TRACE(count);
        ChannelSetupArray s{};
        for (auto& c : s)
            c = ChannelSetup{9, 9, 9, 9, "old"};
        SetChannelSetupDefaults(s, count);
        EXPECT_EQ((std::tuple{1, 22050, 8000, 200, std::string("Mask")}),
                  std::tie(s[0].enabled, s[0].sampleRate, s[0].filterCutoff, s[0].gain, s[0].connector));
        // Element 1 is set only when the hardware count is at least 2. With 0 it keeps "old".
        if (count >= 2)
            EXPECT_EQ((std::tuple{1, 22050, 150, 1, std::string("Mask")}),
                      std::tie(s[1].enabled, s[1].sampleRate, s[1].filterCutoff, s[1].gain, s[1].connector));
        else
            EXPECT_EQ("old", s[1].connector);
        // Element 16's rate is set for every count, but its cutoff only when the count is 17;
        // otherwise it keeps 9.
        EXPECT_EQ(11025, s[16].sampleRate);
        EXPECT_EQ(count == 17 ? 150 : 9, s[16].filterCutoff);
    }
}

}  // namespace
}  // namespace vocomet
