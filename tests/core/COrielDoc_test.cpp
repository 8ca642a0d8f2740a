/*
 * Checks the document class against a fresh temporary folder for each test, which holds the
 * settings file and the $$TempFile scratch files. Each document is built from golden application
 * settings and from scripted prompts that record every message, save dialog request, beep and busy
 * depth, and that hand out queued paths, filters and answers in order. A queue left empty cancels
 * the dialog. Tests replace the readers and writers in a document's format table with lambdas,
 * which script what an open sees and reveal which writer a save chose. They cover how the settings
 * file is read and written, the order and results of the reader chain, the generic-file fallback,
 * the analysis settings fitted to a recording's rate, the lifetime of scratch data files, how
 * Save, Save As, copies and exports choose the format, name and document file, how failures are
 * reported, and the warning given before a native save leaves a hidden channel out.
 */
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <ostream>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "ConfigurationTestUtil.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/ConfigurationFile.h"
#include "core/ScratchDataFile.h"
#include "platform/File.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

namespace fs = std::filesystem;
using platform::Answer;
using test::ReadAll;
using test::WriteAll;

// Sorted, so a test can compare the whole listing of the folder and catch any file left behind.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class DocTest : public ::testing::Test {
protected:
    // Pointing the temp folder at the fresh directory places the settings file and every scratch
    // file inside it.
    void SetUp() override {
        dir = test::FreshTempDir();
        app.tempFolder = dir;
        app.settings = test::GoldenApplication();
    }

    std::string ConfigPath() const { return app.ConfigurationFilePath(); }
    std::string PathIn(const std::string& name) const { return dir + "/" + name; }

    // A document whose settings file is already there, holding a recording
    // of the given code with its own file.
    std::unique_ptr<COrielDoc> MakeDocument(int code, const std::string& ownPath, int channels = 1) {
        auto doc = std::make_unique<COrielDoc>(app, prompts);
        doc->SetFileTypeCode(code);
        doc->SetChannelCount(channels);
        doc->dataLoaded = 1;
        doc->neverSaved = ownPath.empty() ? 1 : 0;
        doc->SetSaveAsRequired(IsSavedInPlace(code) ? 0 : 1);
        doc->SetPathName(ownPath);
        doc->SetModifiedFlag(true);
        return doc;
    }

    // Writers for the four codes that write "code N" and note the request.
    void AddFakeWriters(COrielDoc& doc) {
        for (int code : {1, 2, 4, 11})
            doc.Formats().SetWriter(code, [this, code](COrielDoc&, platform::File& f, const WriteRequest& r) {
                written.push_back({code, r});
                const std::string text = "code " + std::to_string(code);
                f.Write(text.data(), text.size());
            });
    }

    struct Written {
        int code;
        WriteRequest request;
    };

    std::string dir;
    ApplicationState app;
    test::ScriptedPrompts prompts;
    std::vector<Written> written;
};

// ---- construction ----------------------------------------------------------------

TEST_F(DocTest, ConstructionTakesTheDocumentPartOfAGoodSettingsFile) {
    DocumentSettings s = DocumentSettings::Reset();
    s.fftLpc.windowMs = 17;
    s.spectrogram.preEmphasis = 0.5;
    s.channels[3].unit = "Pa";
    s.channels[3].calibration = {1.0, 2.0, 3.0, 4.0};
    s.channels[3].intensityWindow = 40.0;
    s.egg.channel = 2;
    s.egg.velocitySmoothing = 3.0;
    s.egg.showPeaks = 1;
    s.sampleRate = 8000.0;  // not taken by a document
    const ConfigurationBlock block = MakeDocumentDefaultBlock(app.settings, s);
    test::WriteBlockFile(ConfigPath(), block);

    COrielDoc doc(app, prompts);
    EXPECT_EQ(doc.settings.fftLpc.windowMs, 17);
    EXPECT_EQ(doc.settings.spectrogram.preEmphasis, 0.5);
    EXPECT_EQ(doc.settings.sampleRate, 11025.0);
    EXPECT_EQ(doc.Channel(3).unit, "Pa");
    EXPECT_EQ(doc.Channel(3).calB, 2.0);
    EXPECT_EQ(doc.Channel(3).intensityWindow, 40.0);
    EXPECT_EQ(doc.Channel(2).velocitySmoothing, 3.0);
    EXPECT_EQ(doc.Channel(2).drawPeaks, 1);
    EXPECT_EQ(doc.Channel(0).unit, "normalized");
    // Channels 0..15 get their units from the file, while channel 16 keeps an empty unit.
    EXPECT_EQ(doc.Channel(16).unit, "");  // the readers name the units beyond sixteen
    EXPECT_EQ(doc.GetFileTypeCode(), kFileTypeNone);
    // The file's bytes are unchanged, so building a document from a good settings file never
    // writes it.
    EXPECT_EQ(ReadAll(ConfigPath()), test::BytesOf(block));  // read, not rewritten
    EXPECT_TRUE(prompts.messages.empty());
}

// A foreign signature or a missing file both leave the document with the reset settings, and the
// file is written out as the default block of those settings.
TEST_F(DocTest, ConstructionReplacesAForeignOrMissingSettingsFileWithDefaults) {
    for (bool foreign : {true, false}) {
        SCOPED_TRACE(foreign ? "foreign" : "missing");
        platform::RemoveFile(ConfigPath());
        if (foreign) {
            ConfigurationBlock b = MakeDocumentDefaultBlock(app.settings, DocumentSettings::Reset());
            b.Span().Text(cfg::kSignatureAt, cfg::kSignatureSize, "1999");
            // The foreign block also carries a changed window value; the document must not take
            // it, so windowMs stays at the reset 11.
            b.Span().I32LE(cfg::kFftIntsAAt + 8, 17);
            test::WriteBlockFile(ConfigPath(), b);
        }
        COrielDoc doc(app, prompts);
        EXPECT_EQ(doc.settings.sampleRate, 22050.0);  // the reset rate
        EXPECT_EQ(doc.settings.fftLpc.windowMs, 11);
        EXPECT_EQ(doc.settings.fftLpc.lpcOrder, 26);
        EXPECT_EQ(doc.Channel(5).unit, "normalized");
        EXPECT_EQ(doc.Channel(5).calC, 1.0);
        DocumentSettings reset = DocumentSettings::Reset();
        EXPECT_EQ(ReadAll(ConfigPath()), test::BytesOf(MakeDocumentDefaultBlock(app.settings, reset)));
        EXPECT_TRUE(prompts.messages.empty());
    }
}

// ---- destruction -------------------------------------------------------------------

TEST_F(DocTest, DestructionWritesOnlyTheSignatureAndPlacementsIntoACompleteSettingsFile) {
    auto doc = std::make_unique<COrielDoc>(app, prompts);
    // A sentinel block fills every byte with a known value, so ExpectOnlyChanged can show that
    // only the first 16 bytes and the 176 placement bytes were written.
    const ConfigurationBlock before = test::SentinelBlock(true);
    test::WriteBlockFile(ConfigPath(), before);
    app.settings.placements[3] = {7, 8, 9, 10};
    doc.reset();

    const ConfigurationBlock after = test::BlockFromBytes(ReadAll(ConfigPath()));
    test::ExpectOnlyChanged(before, after, {{0, 16}, {cfg::kPlacementsAt, cfg::kPlacementsAt + 176}});
    EXPECT_TRUE(after.HasSignature());
    // Placement 3's fourth integer sits 12 bytes into its 16-byte entry and now holds the 10 set
    // above.
    EXPECT_EQ(after.View().I32LE(cfg::kPlacementsAt + 3 * 16 + 12), 10);
    EXPECT_EQ(after.View().I32LE(cfg::kPlacementsAt + 10 * 16), 1001);
}

TEST_F(DocTest, DestructionLeavesForeignShortAndMissingSettingsFilesAlone) {
    ConfigurationBlock foreign = test::SentinelBlock(false);
    const std::string foreignBytes = test::BytesOf(foreign);
    // A file cut to 2000 bytes is too short to be complete and is left as it is, like the foreign
    // one.
    const std::string shortBytes = test::BytesOf(test::SentinelBlock(true)).substr(0, 2000);
    for (const std::string* bytes : {&foreignBytes, &shortBytes, static_cast<const std::string*>(nullptr)}) {
        auto doc = std::make_unique<COrielDoc>(app, prompts);
        if (bytes)
            WriteAll(ConfigPath(), *bytes);
        else
            platform::RemoveFile(ConfigPath());
        // With the file missing, destruction does not create one.
        doc.reset();
        if (bytes) {
            EXPECT_EQ(ReadAll(ConfigPath()), *bytes);
        } else {
            EXPECT_FALSE(platform::PathExists(ConfigPath()));
        }
    }
}

// ---- temp names ------------------------------------------------------------------------

TEST_F(DocTest, TempNamesCountUpAndSkipFilesInTheWay) {
    // Two documents share the one counter, so the second document's name is the next number after
    // the first's.
    COrielDoc doc(app, prompts);
    COrielDoc other(app, prompts);
    const std::string first = doc.MakeTempFileName();
    const std::string prefix = dir + "/$$TempFile";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    const long n = std::stol(first.substr(prefix.size()));
    // Making the name also creates the file, so no other caller can take the same name.
    EXPECT_TRUE(platform::PathExists(first));  // reserved

    // The counter is shared by all documents.
    EXPECT_EQ(other.MakeTempFileName(), prefix + std::to_string(n + 1));

    // n+2 and n+3 already exist, so the next name skips to n+4 and neither existing file is
    // overwritten.
    WriteAll(prefix + std::to_string(n + 2), "someone else's");
    WriteAll(prefix + std::to_string(n + 3), "someone else's");
    EXPECT_EQ(doc.MakeTempFileName(), prefix + std::to_string(n + 4));
    EXPECT_EQ(ReadAll(prefix + std::to_string(n + 2)), "someone else's");
}

// ---- opening -------------------------------------------------------------------------------

struct ChainCase {
    const char* name;
    std::vector<int> results;     // results of the first readers; the rest return -1
    bool genericReaders;          // integer binary and ASCII readers registered
    std::vector<std::string> expectedCalls;
    bool loaded;
    const char* report;           // the failure report expected, if any
    std::vector<int> refusing = {};  // readers that refuse with the reason "reason <index>"
};

// Cases print as their names, so test names stay short and stable.
void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class ReaderChain : public DocTest, public ::testing::WithParamInterface<ChainCase> {};

// Every chained reader is a lambda that logs its name and fills a one-channel recording; its
// result and whether it refuses come from the case.
TEST_P(ReaderChain, EachResultDecidesWhatIsCalledNext) {
    const ChainCase& c = GetParam();
    const std::string file = PathIn("input.bin");
    WriteAll(file, "some bytes");
    COrielDoc doc(app, prompts);
    std::vector<std::string> calls;
    // Slots from kChainedReaderCount on are the generic readers; without them they are emptied, so
    // the open must manage without a fallback.
    for (int i = 0; i < kReaderSlotCount; ++i) {
        const auto slot = static_cast<ReaderSlot>(i);
        const bool chained = i < kChainedReaderCount;
        if (!chained && !c.genericReaders) {
            doc.Formats().SetReader(slot, nullptr);
            continue;
        }
        const int result = chained && static_cast<std::size_t>(i) < c.results.size() ? c.results[i] : -1;
        const bool refuses = std::find(c.refusing.begin(), c.refusing.end(), i) != c.refusing.end();
        doc.Formats().SetReader(slot, [&calls, slot, result, i, refuses](COrielDoc&, platform::File& f, LoadTarget& t) {
            calls.push_back(ReaderName(slot));
            // Each reader finds the file at its start, whatever earlier readers read.
            EXPECT_EQ(f.GetPosition(), 0);
            EXPECT_FALSE(t.HasRecording()) << "a recording is made only when a reader asks";
            // A refusal records its reason and returns -1 like a reader that does not know the
            // file, yet it still stops the generic fallback.
            if (refuses) {
                t.Refuse("reason " + std::to_string(i));
                return -1;
            }
            RecordingData& r = t.Recording();
            r.channelCount = 1;
            r.fileTypeCode = 100 + i;
            r.channels[0].rate = 8000.0;
            r.channels[0].sampleCount = 80.0;
            r.channels[0].duration = 10.0;
            return result;
        });
    }
    int dialogs = 0;
    // The generic readers are reached only through this dialog, which accepts the answers it is
    // offered unchanged.
    doc.Hooks().askGenericFile = [&dialogs](const GenericFileAnswers&) {
        ++dialogs;
        return std::optional<GenericFileAnswers>(GenericFileAnswers{});
    };

    EXPECT_EQ(doc.OnOpenDocument(file), c.loaded);
    EXPECT_EQ(calls, c.expectedCalls);
    // The dialog is shown exactly when the calls run past the chained readers, and never when the
    // generic slots are empty.
    EXPECT_EQ(dialogs, c.expectedCalls.size() > static_cast<std::size_t>(kChainedReaderCount) ? 1 : 0);
    EXPECT_EQ(doc.IsDataLoaded(), c.loaded);
    if (c.report) {
        EXPECT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.LastMessage(), c.report);
    } else {
        EXPECT_TRUE(prompts.messages.empty());
    }
    // Every busy indication raised during the open has been lowered again, on every outcome.
    EXPECT_EQ(prompts.busyDepth, 0);
    // A loaded file becomes the document's own: its path, its file name as the title, saved and
    // unmodified, and channel 0's rate and duration carried into both the document's and the
    // application's settings.
    if (c.loaded) {
        EXPECT_EQ(doc.GetChannelCount(), 1);
        EXPECT_EQ(doc.GetPathName(), file);
        EXPECT_EQ(doc.GetTitle(), "input.bin");
        EXPECT_EQ(doc.neverSaved, 0);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.settings.sampleRate, 8000.0);
        EXPECT_EQ(doc.settings.duration, 10.0);
        EXPECT_EQ(app.settings.currentSampleRate, 8000.0);
    } else {
        // What a refused reader filled never reaches the document.
        EXPECT_EQ(doc.GetChannelCount(), 0);
        EXPECT_EQ(doc.GetFileTypeCode(), kFileTypeNone);
        EXPECT_EQ(doc.GetPathName(), "");
    }
}

// The names of the first n slots, in the order the chain calls them.
std::vector<std::string> Chain(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back(ReaderName(static_cast<ReaderSlot>(i)));
    return names;
}

std::vector<std::string> ChainThen(std::vector<std::string> more) {
    std::vector<std::string> names = Chain(kChainedReaderCount);
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

// A refusal is reported as the failure text, a blank line, then the reason the reader gave.
const std::string kRefused2 = std::string(kFailedToOpenDocument) + "\n\nreason 2";
const std::string kRefused8 = std::string(kFailedToOpenDocument) + "\n\nreason 8";

INSTANTIATE_TEST_SUITE_P(
    Open, ReaderChain,
    ::testing::Values(
        ChainCase{"FirstLoads", {1}, false, Chain(1), true, nullptr},
        ChainCase{"ThirdLoads", {-1, -1, 1}, false, Chain(3), true, nullptr},
        ChainCase{"OtherValuesGoOn", {-1, 7, 1}, false, Chain(3), true, nullptr},
        ChainCase{"ZeroEndsTheOpen", {-1, 0, 1}, false, Chain(2), false, nullptr},
        ChainCase{"WaveLoads", {-1, -1, -1, -1, -1, -1, -1, -1, 1}, false, Chain(9), true, nullptr},
        ChainCase{"NoneAndNoGenericReaders", {}, false, Chain(kChainedReaderCount), false, kFailedToOpenDocument},
        // Any result but 0 of a generic reader loads the file.
        ChainCase{"GenericMinusOneLoads", {}, true, ChainThen({"ReadIntegerBinaryFile"}), true, nullptr},
        // A file a reader knew but could not load: its reason, and no generic reading.
        ChainCase{"RefusalIsReported", {}, true, Chain(kChainedReaderCount), false, kRefused8.c_str(), {8}},
        ChainCase{"FirstRefusalIsKept", {}, false, Chain(kChainedReaderCount), false, kRefused2.c_str(), {2, 8}},
        ChainCase{"LaterReaderLoadsARefusedFile", {-1, -1, -1, -1, -1, -1, -1, -1, -1, 1}, true, Chain(10), true,
                  nullptr, {2}}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

// The generic fallback: dialog answers, integer binary reader result, ASCII
// reader result -> readers called, loaded.
struct GenericCase {
    const char* name;
    std::optional<int> integerBinaryAnswer;  // nothing: the dialog is cancelled
    int integerResult;
    int asciiResult;
    std::vector<std::string> expectedCalls;
    bool loaded;
};

void PrintTo(const GenericCase& c, std::ostream* os) { *os << c.name; }

class GenericFallback : public DocTest, public ::testing::WithParamInterface<GenericCase> {};

// Every chained reader dirties its recording and declines, so the generic readers' check below
// shows that each reader gets a fresh recording.
TEST_P(GenericFallback, DialogAnswersChooseTheReaders) {
    const GenericCase& c = GetParam();
    const std::string file = PathIn("data.txt");
    WriteAll(file, "1 2 3");
    COrielDoc doc(app, prompts);
    std::vector<std::string> calls;
    for (int i = 0; i < kChainedReaderCount; ++i)
        doc.Formats().SetReader(static_cast<ReaderSlot>(i), [](COrielDoc&, platform::File&, LoadTarget& t) {
            t.Recording().channelCount = 5;
            return -1;
        });
    auto generic = [&calls](const char* name, int result) {
        return [&calls, name, result](COrielDoc&, platform::File&, LoadTarget& t) {
            RecordingData& r = t.Recording();
            EXPECT_EQ(r.channelCount, 0) << "each reader gets a fresh recording";
            calls.push_back(name);
            r.channelCount = 1;
            r.fileTypeCode = 6;
            return result;
        };
    };
    doc.Formats().SetReader(ReaderSlot::ReadIntegerBinaryFile, generic("int", c.integerResult));
    doc.Formats().SetReader(ReaderSlot::ReadAsciiFile, generic("ascii", c.asciiResult));
    std::optional<GenericFileAnswers> offeredSeen;
    // The stored answers are not what the dialog is offered: it is always offered the defaults
    // checked below, and the stored answers change only when the dialog is accepted.
    doc.settings.genericAnswers.sampleRate = 44100;  // answered last time; not offered again
    doc.Hooks().askGenericFile = [&](const GenericFileAnswers& offered) -> std::optional<GenericFileAnswers> {
        offeredSeen = offered;
        // Cancelling calls neither generic reader and loads nothing.
        if (!c.integerBinaryAnswer)
            return std::nullopt;
        GenericFileAnswers a;
        a.headerBytes = 12;
        a.sampleRate = 16000;
        // An integer-binary answer of 1 tries the integer reader first and then the ASCII reader
        // if it returns 0; an answer of 0 goes to the ASCII reader alone.
        a.integerBinary = *c.integerBinaryAnswer;
        return a;
    };

    EXPECT_EQ(doc.OnOpenDocument(file), c.loaded);
    EXPECT_EQ(calls, c.expectedCalls);
    ASSERT_TRUE(offeredSeen);
    EXPECT_EQ(offeredSeen->headerBytes, 0);
    EXPECT_EQ(offeredSeen->sampleRate, 10000);
    EXPECT_EQ(offeredSeen->integerBinary, 1);
    EXPECT_EQ(offeredSeen->sixteenBit, 1);
    EXPECT_EQ(offeredSeen->highByteFirst, 1);
    // Accepted answers replace the stored ones (16000), while a cancel keeps 44100.
    EXPECT_EQ(doc.settings.genericAnswers.sampleRate, c.integerBinaryAnswer ? 16000 : 44100);
    EXPECT_EQ(doc.GetChannelCount(), c.loaded ? 1 : 0);
    EXPECT_EQ(doc.GetFileTypeCode(), c.loaded ? 6 : kFileTypeNone);
    EXPECT_TRUE(prompts.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Open, GenericFallback,
    ::testing::Values(GenericCase{"Cancelled", std::nullopt, 1, 1, {}, false},
                      GenericCase{"IntegerLoads", 1, 1, 1, {"int"}, true},
                      GenericCase{"IntegerFailsThenAscii", 1, 0, 1, {"int", "ascii"}, true},
                      GenericCase{"BothFail", 1, 0, 0, {"int", "ascii"}, false},
                      GenericCase{"IntegerMinusOneCountsAsLoaded", 1, -1, 1, {"int"}, true},
                      GenericCase{"AsciiChosen", 0, 1, 1, {"ascii"}, true},
                      GenericCase{"AsciiFails", 0, 1, 0, {"ascii"}, false}),
    [](const ::testing::TestParamInfo<GenericCase>& info) { return std::string(info.param.name); });

// The settings of a fresh start are made for 22050 Hz; a recording at
// another rate opens with its document's frequency ranges, LPC orders and
// FFT/LPC applied window brought within what the rate allows, and the
// settings file stays as it is.
TEST_F(DocTest, AnOpenedRecordingGetsAnalysisSettingsItsRateAllows) {
    struct Case {
        double rate;
        int top, lpc;  // expected FFT/LPC and spectrogram top frequency and LPC order
        int window;    // expected applied window (ms) of 256 points
    };
    // 26 is within the 26 allowed at 16 kHz: it stays. A window of 17 ms
    // fits 256 points up to 15 kHz; above, it becomes the longest that does.
    const Case cases[] = {{8000, 4000, 12, 17},   {11025, 5000, 14, 17}, {16000, 8000, 26, 16},
                          {22050, 11000, 26, 11}, {44100, 11000, 26, 5}};
    const std::string file = PathIn("take.vcm");
    WriteAll(file, "take");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        COrielDoc doc(app, prompts);
        doc.settings = DocumentSettings::StartDefaults(22050.0);
        ASSERT_EQ(doc.settings.fftLpc.points, 256);
        doc.settings.fftLpc.windowMs = 17;
        // The settings file is read before the open so it can be shown to be untouched afterwards.
        const std::string before = ReadAll(ConfigPath());
        const double rate = c.rate;
        doc.Formats().SetReader(ReaderSlot::ReadKovPcFloat24File, [rate](COrielDoc&, platform::File&, LoadTarget& t) {
            RecordingData& r = t.Recording();
            r.channelCount = 1;
            r.fileTypeCode = 1;
            r.channels[0].rate = rate;
            return 1;
        });
        ASSERT_TRUE(doc.OnOpenDocument(file));
        EXPECT_EQ(doc.settings.fftLpc.topFrequencyHz, c.top);
        EXPECT_EQ(doc.settings.fftLpc.lpcOrder, c.lpc);
        EXPECT_EQ(doc.settings.spectrogram.topFrequencyHz, c.top);
        EXPECT_EQ(doc.settings.spectrogram.lpcOrder, c.lpc);
        EXPECT_EQ(doc.settings.fftLpc.windowMs, c.window);
        EXPECT_EQ(ReadAll(ConfigPath()), before);
    }
}

TEST_F(DocTest, AFailedOpenLeavesTheLoadedRecordingAsItWas) {
    const std::string good = PathIn("good.vcm");
    const std::string bad = PathIn("bad.vcm");
    WriteAll(good, "good");
    WriteAll(bad, "bad");
    COrielDoc doc(app, prompts);
    // Only good.vcm is 4 bytes long; for bad.vcm the reader fills a staging recording and then
    // throws a short-read error.
    doc.Formats().SetReader(ReaderSlot::ReadKovPcFloat24File, [](COrielDoc&, platform::File& f, LoadTarget& t) {
        RecordingData& r = t.Recording();
        r.channelCount = 2;
        r.fileTypeCode = 1;
        r.channels[0].name = "Mic";
        if (f.GetLength() == 4)
            return 1;
        throw platform::FileException(platform::FileException::Cause::EndOfFile, f.GetFilePath(), "short read");
    });
    ASSERT_TRUE(doc.OnOpenDocument(good));
    EXPECT_FALSE(doc.OnOpenDocument(bad));
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text.rfind(kFailedToOpenDocument, 0), 0u);
    // The throw discards the staging recording, so the document keeps good.vcm's path, its two
    // channels and their names.
    EXPECT_EQ(doc.GetPathName(), good);
    EXPECT_EQ(doc.GetChannelCount(), 2);
    EXPECT_EQ(doc.Channel(0).name, "Mic");

    // A reader that ends the open with a user exception has already spoken.
    doc.Formats().SetReader(ReaderSlot::ReadUsb2FloatFile,
                            [](COrielDoc&, platform::File&, LoadTarget&) -> int { throw platform::UserException(); });
    // The open fails without a second message, because a UserException means the reader has
    // already told the user.
    EXPECT_FALSE(doc.OnOpenDocument(good));
    EXPECT_EQ(prompts.messages.size(), 1u);

    // A file that cannot be opened.
    EXPECT_FALSE(doc.OnOpenDocument(PathIn("missing.vcm")));
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.busyDepth, 0);
}

// A Unix socket bound in a folder of its own under /tmp (a socket's name
// must be short), which goes with the object however the test ends.
class BoundSocket {
public:
    BoundSocket() {
        char folder[] = "/tmp/vocomet-socket-XXXXXX";
        if (!::mkdtemp(folder)) {
            m_error = std::strerror(errno);
            return;
        }
        m_folder = folder;
        m_path = m_folder + "/s.vcm";
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying at most size - 1 bytes into the zero-filled address keeps sun_path terminated; a
        // longer path would be cut short.
        std::strncpy(address.sun_path, m_path.c_str(), sizeof address.sun_path - 1);
        // Binding creates the socket file at Path(); any failure leaves the errno text in m_error
        // instead of throwing.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            m_error = std::strerror(errno);
    }
    ~BoundSocket() {
        if (m_fd >= 0)
            ::close(m_fd);
        std::error_code ignored;
        if (!m_folder.empty())
            fs::remove_all(m_folder, ignored);
    }
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

    // Empty when the socket is bound at Path().
    const std::string& Error() const { return m_error; }
    const std::string& Path() const { return m_path; }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::string m_path;
    int m_fd = -1;
    std::string m_error;
};

TEST(BoundSocketTest, ItsFolderGoesWhenAnAssertionEndsTheTestEarly) {
    std::string folder;
    ::testing::TestPartResultArray failures;
    {
        // The fake reporter catches this thread's failures, so the deliberate FAIL below does not
        // fail the test itself.
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // ASSERT and FAIL return from the function they are in, so the lambda is what ends early,
        // running the socket's destructor on its way out.
        [&folder] {
            const BoundSocket socket;
            folder = socket.Folder();
            ASSERT_EQ(socket.Error(), "");
            ASSERT_TRUE(fs::exists(socket.Path()));
            FAIL() << "an assertion that ends the test";
        }();
    }
    // Exactly one failure is caught, the FAIL, which shows that both assertions before it passed.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(std::string(failures.GetTestPartResult(0).message()), "Failed\nan assertion that ends the test");
    ASSERT_FALSE(folder.empty());
    EXPECT_FALSE(fs::exists(folder)) << folder << " is left behind";
}

// A pipe, a device or a socket is no recording: the open refuses it with
// its reason at once. The open runs on a thread of its own; one that waits
// for a writer is freed by one, so the test fails instead of hanging.
TEST_F(DocTest, WhatIsNoFileIsRefusedWithItsReasonWithoutWaiting) {
    const std::string fifo = PathIn("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const BoundSocket socket;
    ASSERT_EQ(socket.Error(), "");
    const std::string& socketPath = socket.Path();

    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {fifo, "it is a named pipe, not a file"},
        {"/dev/null", "it is a device, not a file"},
        {socketPath, "it is a socket, not a file"},
        {dir, std::strerror(EISDIR)},
    };
    COrielDoc doc(app, prompts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        prompts.messages.clear();
        // The open runs on its own thread so that the test can notice it blocking.
        auto opened = std::async(std::launch::async, [&doc, &c] { return doc.OnOpenDocument(c.path); });
        bool blocked = false;
        // After 300 waits of 100 ms, 30 s in all, the open counts as blocked; opening a pipe's
        // write end without blocking lets an open that waits as a reader go on, so the future can
        // complete.
        for (int waits = 0; opened.wait_for(std::chrono::milliseconds(100)) == std::future_status::timeout; ++waits) {
            if (waits < 300)
                continue;
            blocked = true;
            const int writer = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
        EXPECT_FALSE(blocked) << "the open waited for a writer";
        EXPECT_FALSE(opened.get());
        ASSERT_EQ(prompts.messages.size(), 1u);
        // Each refusal names the path and gives a reason of its own kind; a folder gets the
        // system's text for EISDIR.
        EXPECT_EQ(prompts.LastMessage(), std::string(kFailedToOpenDocument) + "\n\nCannot open \"" + c.path +
                                             "\": " + c.reason);
        EXPECT_EQ(doc.GetPathName(), "");
    }
}

TEST_F(DocTest, StagingRecordingsCarryTheChannelSettings) {
    COrielDoc doc(app, prompts);
    doc.Channel(4).unit = "cm";
    doc.Channel(4).calA = 0.5;
    doc.Channel(4).intensityStep = 7.0;
    doc.Channel(4).sampleCount = 99.0;
    // A staging recording takes each channel's unit, calibration and intensity step but none of
    // its data, and starts with no file type.
    const auto staging = doc.NewStagingRecording();
    EXPECT_EQ(staging->channels[4].unit, "cm");
    EXPECT_EQ(staging->channels[4].calA, 0.5);
    EXPECT_EQ(staging->channels[4].intensityStep, 7.0);
    EXPECT_EQ(staging->channels[4].sampleCount, 0.0);
    EXPECT_EQ(staging->fileTypeCode, kFileTypeNone);
}

// ---- scratch data files ---------------------------------------------------------------------

TEST_F(DocTest, ScratchDataFilesGoWithTheRecordingsThatReadThem) {
    const std::string userFile = PathIn("take.bin");
    WriteAll(userFile, "the user's recording");
    auto doc = std::make_unique<COrielDoc>(app, prompts);
    // The reader captures mode by reference, so setting mode between opens changes what the next
    // open's reader does.
    enum class Mode { Scratch, ScratchThenRefuse, ScratchThenThrow, UsersOwnFile } mode = Mode::Scratch;
    doc->Formats().SetReader(ReaderSlot::ReadUsb2FloatFile, [&mode](COrielDoc& d, platform::File& f, LoadTarget& t) {
        RecordingData& r = t.Recording();
        r.channelCount = 1;
        r.channels[0].rate = 8000.0;
        r.channels[0].sampleCount = 2.0;
        r.channels[0].duration = 0.25;
        if (mode == Mode::UsersOwnFile) {
            // A data file that is the user's own file, as a recording may have.
            r.dataFile = std::make_shared<platform::File>(f.GetFilePath(), platform::File::Mode::Read);
            r.dataFilePath = f.GetFilePath();
            return 1;
        }
        // The scratch file is made in the temp folder under a $$TempFile name and is handed to the
        // recording by AdoptInto.
        ScratchDataFile scratch(d);
        const float frames[2] = {0.5f, -0.5f};
        scratch.File().Write(frames, sizeof frames);
        scratch.AdoptInto(r, 1);
        if (mode == Mode::ScratchThenRefuse)
            return -1;
        if (mode == Mode::ScratchThenThrow)
            throw platform::FileException(platform::FileException::Cause::Generic, "", "read error");
        return 1;
    });
    // Lists the full paths of the scratch files now in the folder.
    auto scratchFiles = [this] {
        std::vector<std::string> found;
        for (const std::string& name : FilesIn(dir))
            if (name.rfind("$$TempFile", 0) == 0)
                found.push_back(PathIn(name));
        return found;
    };

    ASSERT_TRUE(doc->OnOpenDocument(userFile));
    const std::string first = doc->GetDataFilePath();
    EXPECT_EQ(scratchFiles(), std::vector<std::string>{first});

    // Another recording: only its own scratch file is left.
    ASSERT_TRUE(doc->OnOpenDocument(userFile));
    const std::string second = doc->GetDataFilePath();
    EXPECT_NE(second, first);
    EXPECT_EQ(scratchFiles(), std::vector<std::string>{second});

    // Failed loads leave none of theirs.
    for (Mode failing : {Mode::ScratchThenRefuse, Mode::ScratchThenThrow}) {
        mode = failing;
        EXPECT_FALSE(doc->OnOpenDocument(userFile));
        EXPECT_EQ(scratchFiles(), std::vector<std::string>{second});
    }

    // A channel copied out keeps the file readable until it goes.
    std::optional<CChannels> copied(doc->Channel(0));
    mode = Mode::UsersOwnFile;
    ASSERT_TRUE(doc->OnOpenDocument(userFile));
    EXPECT_EQ(scratchFiles(), std::vector<std::string>{second});
    float v = 0;
    ASSERT_TRUE(copied->ReadSample(1, v));
    EXPECT_EQ(v, -0.5f);
    copied.reset();
    EXPECT_TRUE(scratchFiles().empty());

    // The user's own file is closed, never removed.
    mode = Mode::Scratch;
    ASSERT_TRUE(doc->OnOpenDocument(userFile));
    EXPECT_EQ(scratchFiles().size(), 1u);
    mode = Mode::UsersOwnFile;
    // Replacing a recording whose data file is the user's file, and then destroying the document,
    // closes that file and leaves its contents intact.
    ASSERT_TRUE(doc->OnOpenDocument(userFile));
    doc.reset();
    EXPECT_TRUE(scratchFiles().empty());
    EXPECT_EQ(ReadAll(userFile), "the user's recording");

    // Closing the document removes its scratch file.
    doc = std::make_unique<COrielDoc>(app, prompts);
    // This reader adopts a scratch file that has no frames written to it.
    doc->Formats().SetReader(ReaderSlot::ReadUsb2FloatFile, [](COrielDoc& d, platform::File&, LoadTarget& t) {
        ScratchDataFile scratch(d);
        scratch.AdoptInto(t.Recording(), 1);
        return 1;
    });
    ASSERT_TRUE(doc->OnOpenDocument(userFile));
    EXPECT_EQ(scratchFiles().size(), 1u);
    doc.reset();
    EXPECT_TRUE(scratchFiles().empty());
    EXPECT_EQ(ReadAll(userFile), "the user's recording");
}

TEST_F(DocTest, ScratchCopyStartsOnceTheSummariesAreMade) {
    // Frames of two columns behind a header, enough for several summary
    // pieces read by several threads.
    constexpr std::size_t kFrames = 300000, kColumns = 2, kHeader = 100;
    // i % 977 scaled by 0.001, with the sign flipped on odd indexes, keeps the two columns apart
    // and the values small.
    std::vector<float> frames(kFrames * kColumns);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<float>(i % 977) * (i % 2 ? -0.001f : 0.001f);
    const std::string sourcePath = PathIn("frames.bin");
    {
        platform::File out(sourcePath, platform::File::Mode::Create);
        const std::vector<char> header(kHeader, 'h');
        out.Write(header.data(), header.size());
        out.Write(frames.data(), frames.size() * sizeof(float));
    }
    platform::File source(sourcePath, platform::File::Mode::Read);
    COrielDoc doc(app, prompts);
    ScratchDataFile scratch(doc);

    // The pass asks after an abort while it runs: the copy, which sets the
    // file's length when it starts, must not have started yet.
    struct Watching final : platform::Progress {
        ScratchDataFile* scratch = nullptr;
        int asked = 0;
        std::int64_t longest = 0;
        void SetText(const std::string&) override {}
        void SetFraction(double) override {}
        // Each abort check records how long the scratch file has grown; while the summaries' pass
        // runs, this must stay 0.
        bool AbortRequested() override {
            ++asked;
            longest = std::max(longest, scratch->File().GetLength());
            return false;
        }
    } watching;
    watching.scratch = &scratch;
    // The throttled wrapper passes checks through to watching; at least one must arrive for the
    // length check to mean anything.
    ThrottledProgress shown(&watching);
    LoadSummaries summaries(kColumns, static_cast<std::int64_t>(kFrames));
    ASSERT_EQ(scratch.CopyFrames(source, kHeader, kFrames, kColumns, shown, summaries),
              ScratchDataFile::CopyResult::Copied);
    EXPECT_GT(watching.asked, 0);
    EXPECT_EQ(watching.longest, 0) << "the copy ran beside the summaries' pass";

    // Each column's summary is compared, at level 0, with one built directly from that column's
    // samples.
    const std::vector<std::shared_ptr<const SampleSummary>> made = summaries.Finish();
    ASSERT_EQ(made.size(), kColumns);
    for (std::size_t c = 0; c < kColumns; ++c) {
        std::vector<float> column(kFrames);
        for (std::size_t f = 0; f < kFrames; ++f)
            column[f] = frames[f * kColumns + c];
        const SampleSummary want = SampleSummary::FromSamples(column);
        EXPECT_EQ(made[c]->GetLevel(0).min, want.GetLevel(0).min) << c;
        EXPECT_EQ(made[c]->GetLevel(0).max, want.GetLevel(0).max) << c;
    }
    // The copy may still be running in the background, so the bytes are compared only after
    // waiting for it to finish.
    ASSERT_TRUE(scratch.File().WaitForBackgroundFill());
    std::vector<float> copied(frames.size());
    ASSERT_EQ(scratch.File().ReadAt(0, copied.data(), copied.size() * sizeof(float)), copied.size() * sizeof(float));
    EXPECT_EQ(copied, frames);
}

// ---- Save As ------------------------------------------------------------------------------

struct SaveAsCase {
    // One row per Save As: the document's code, the name typed, the filter reported (1 native, 2
    // WAV, 0 unknown), the file actually written and the writer code run, whether the document
    // takes the new path, and its code and filter index afterwards.
    const char* name;
    int documentCode;
    const char* chosenName;
    int pickedFilter;  // the filter the chooser says was picked (0: it cannot say)
    const char* writtenName;
    int writtenCode;
    bool adoptsPath;
    int codeAfter;
    int filterIndexAfter;
};

void PrintTo(const SaveAsCase& c, std::ostream* os) { *os << c.name; }

class SaveAsTable : public DocTest, public ::testing::WithParamInterface<SaveAsCase> {};

TEST_P(SaveAsTable, ChosenFilterDecidesWrittenTypeAndTheDocumentsFile) {
    const SaveAsCase& c = GetParam();
    const std::string own = PathIn("own.orig");
    WriteAll(own, "original");
    auto doc = MakeDocument(c.documentCode, own);
    // The dialog opens with the document's saved filter index, 2, as the request check below
    // shows.
    doc->saveFilterIndex = 2;
    AddFakeWriters(*doc);
    prompts.paths.push_back(PathIn(c.chosenName));
    prompts.saveFilters.push_back(c.pickedFilter);

    doc->OnFileSaveAs();

    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    const platform::FileDialogRequest& r = prompts.saveRequests[0];
    EXPECT_EQ(r.title, "Save file As");
    EXPECT_EQ(r.filter, kNativeAndWaveFilter);
    // The document's own name is offered without its extension; the filter supplies one.
    EXPECT_EQ(r.initialPath, PathIn("own"));  // its own name; the filter adds the extension
    EXPECT_EQ(r.defaultSuffix, "vcm");
    EXPECT_EQ(r.filterIndex, 2);

    const std::string written_ = PathIn(c.writtenName);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].code, c.writtenCode);
    EXPECT_FALSE(written[0].request.selectionOnly);
    EXPECT_EQ(ReadAll(written_), "code " + std::to_string(c.writtenCode));
    // Only the settings file, the new file and the document's own file remain, so nothing else was
    // written and no scratch file was left.
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"VocometConf.cfg", c.writtenName, "own.orig"}));
    EXPECT_EQ(ReadAll(own), "original");
    EXPECT_EQ(doc->GetPathName(), c.adoptsPath ? written_ : own);
    // Every successful Save As leaves nothing unsaved, in whatever format.
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->neverSaved, 0);
    EXPECT_EQ(doc->GetFileTypeCode(), c.codeAfter);
    EXPECT_EQ(doc->saveFilterIndex, c.filterIndexAfter);
    if (c.adoptsPath) {
        EXPECT_EQ(doc->GetSaveAsRequired(), 0);
    }
    EXPECT_TRUE(prompts.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Save, SaveAsTable,
    ::testing::Values(
        SaveAsCase{"NativeAsNative", 1, "out.vcm", 1, "out.vcm", 1, true, 1, 1},
        SaveAsCase{"NativeAsWaveKeepsItsFile", 1, "out.wav", 2, "out.wav", 2, false, 1, 2},
        SaveAsCase{"ChannelWiseStaysChannelWise", 4, "out.VCM", 1, "out.VCM", 4, true, 4, 1},
        SaveAsCase{"Usb2StaysUsb2", 11, "out.vcm", 1, "out.vcm", 11, true, 11, 1},
        SaveAsCase{"WaveAsNativeKeepsItsFile", 2, "out.Vcm", 1, "out.Vcm", 1, false, 2, 1},
        SaveAsCase{"WaveAsWave", 2, "out.WAV", 2, "out.WAV", 2, true, 2, 2},
        SaveAsCase{"AiffTakesTheNativeFile", 3, "out.vcm", 1, "out.vcm", 1, true, 1, 1},
        SaveAsCase{"MacTakesTheWaveFile", 9, "out.wav", 2, "out.wav", 2, true, 2, 2},
        // A typed .vcm or .wav decides the format, whatever filter is picked.
        SaveAsCase{"TypedWaveNameUnderTheNativeFilterIsWave", 1, "out.wav", 1, "out.wav", 2, false, 1, 2},
        SaveAsCase{"TypedNativeNameUnderTheWaveFilterIsNative", 1, "out.vcm", 2, "out.vcm", 1, true, 1, 1},
        SaveAsCase{"TypedExtensionInAnyCase", 2, "out.Wav", 1, "out.Wav", 2, true, 2, 2},
        // Any other name: the filter picked decides, and a bare name gets its extension.
        SaveAsCase{"BareNameGetsTheWaveExtension", 1, "out", 2, "out.wav", 2, false, 1, 2},
        SaveAsCase{"BareNameGetsTheNativeExtension", 2, "out", 1, "out.vcm", 1, false, 2, 1},
        SaveAsCase{"TrailingDotGetsTheExtension", 1, "out.", 2, "out.wav", 2, false, 1, 2},
        SaveAsCase{"WaveFilterWinsOverAnotherExtension", 1, "out.dat", 2, "out.dat", 2, false, 1, 2},
        SaveAsCase{"NativeFilterWinsOverAnotherExtension", 2, "out.aiff", 1, "out.aiff", 1, false, 2, 1},
        // A chooser that cannot say: the extension tells, else the filter it opened with.
        SaveAsCase{"UnknownFilterGoesByTheExtension", 2, "out.vcm", 0, "out.vcm", 1, false, 2, 1},
        SaveAsCase{"UnknownFilterKeepsTheOpeningFilter", 1, "out", 0, "out.wav", 2, false, 1, 2}),
    [](const ::testing::TestParamInfo<SaveAsCase>& info) { return std::string(info.param.name); });

// The real writers: a name typed with .wav under the native filter (the
// one Save As opens with) must be a WAV file another program reads.
TEST_F(DocTest, ATypedWaveNameUnderTheNativeFilterWritesAWaveFileThatReadsBack) {
    auto doc = MakeDocument(1, PathIn("take.vcm"));
    CChannels& ch = doc->Channel(0);
    ch.samples = platform::FloatBlock::Allocate(40);
    for (std::size_t k = 0; k < 40; ++k)
        ch.samples[k] = static_cast<float>(k) / 64.0f - 0.25f;
    ch.sampleCount = 40;
    ch.rate = 8000.0;
    ch.duration = 5.0;
    doc->saveFilterIndex = kNativeFilter;
    prompts.paths.push_back(PathIn("x.wav"));
    prompts.saveFilters.push_back(kNativeFilter);

    doc->OnFileSaveAs();

    ASSERT_EQ(prompts.saveRequests.size(), 1u);
    EXPECT_EQ(prompts.saveRequests[0].initialPath, PathIn("take"));
    EXPECT_EQ(prompts.saveRequests[0].filterIndex, kNativeFilter);
    const std::string bytes = ReadAll(PathIn("x.wav"));
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    // A native document written as WAV keeps its own file, saved.
    EXPECT_EQ(doc->GetPathName(), PathIn("take.vcm"));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->neverSaved, 0);

    COrielDoc back(app, prompts);
    ASSERT_TRUE(back.OnOpenDocument(PathIn("x.wav")));
    EXPECT_EQ(back.GetFileTypeCode(), kFileTypeWave);
    ASSERT_EQ(back.Channel(0).sampleCount, 40.0);
    for (std::size_t k = 0; k < 40; ++k)
        EXPECT_EQ(back.Channel(0).samples[k], ch.samples[k]) << k;
    if (test::HaveTool("sox")) {
        EXPECT_EQ(test::RunCommand("sox '" + PathIn("x.wav") + "' -n stat 2>/dev/null"), 0);
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(DocTest, SaveAsOffersTheDocumentsOwnName) {
    // One row per document: its own file name (empty when never saved), its title, and the name
    // Save As should offer.
    const struct {
        const char* own;  // empty: never saved
        const char* title;
        std::string offered;
    } cases[] = {
        {"take.vcm", "", PathIn("take")},
        {"vowels.aiff", "", PathIn("vowels")},  // not offered under a format it will not be
        {"", "Recording 3.vcm", "Recording 3"},
        {"", "", "Untitled"},
    };
    for (const auto& c : cases) {
        prompts = test::ScriptedPrompts();
        auto doc = MakeDocument(1, *c.own ? PathIn(c.own) : std::string());
        doc->SetTitle(c.title);
        doc->OnFileSaveAs();  // cancelled
        ASSERT_EQ(prompts.saveRequests.size(), 1u);
        EXPECT_EQ(prompts.saveRequests[0].initialPath, c.offered) << c.own << c.title;
    }
    // A new document's number tells it apart in its title (and what is
    // named after the title); Save As still offers the plain name.
    prompts = test::ScriptedPrompts();
    auto numbered = MakeDocument(1, std::string());
    numbered->SetUntitledNumber(2);
    // The title carries the document's number, which Save As drops while Save a Copy As keeps it
    // after "Copy_".
    EXPECT_EQ(numbered->GetTitle(), "Untitled2");
    numbered->OnFileSaveAs();
    numbered->OnFileSaveCopyAs();
    ASSERT_EQ(prompts.saveRequests.size(), 2u);
    EXPECT_EQ(prompts.saveRequests[0].initialPath, "Untitled");
    EXPECT_EQ(prompts.saveRequests[1].initialPath, "Copy_Untitled2");
}

TEST_F(DocTest, AFailedSaveAsKeepsTheTargetAndTheDocument) {
    const std::string own = PathIn("own.vcm");
    const std::string target = PathIn("target.vcm");
    WriteAll(target, "the user's file");
    auto doc = MakeDocument(1, own);
    // The writer writes part of the file and then fails with a full disk.
    doc->Formats().SetWriter(1, [](COrielDoc&, platform::File& f, const WriteRequest&) {
        f.Write("half", 4);
        throw platform::FileException::FromErrno(ENOSPC, f.GetFilePath(), "Cannot write");
    });
    prompts.paths.push_back(target);
    prompts.saveFilters.push_back(1);
    doc->OnFileSaveAs();
    // The target keeps its bytes and no other file is left over, so the failed writer did not
    // write into the target itself.
    EXPECT_EQ(ReadAll(target), "the user's file");
    EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"VocometConf.cfg", "target.vcm"}));
    EXPECT_EQ(prompts.beeps, 1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.LastMessage().rfind(kSaveOperationError, 0), 0u);
    EXPECT_NE(prompts.LastMessage().find(std::strerror(ENOSPC)), std::string::npos) << prompts.LastMessage();
    // After the failure the document still has its own path and is still modified.
    EXPECT_EQ(doc->GetPathName(), own);
    EXPECT_TRUE(doc->IsModified());
}

// ---- Save ------------------------------------------------------------------------------------

TEST_F(DocTest, SaveWritesInPlaceOnlyWhenTheDocumentsOwnFileCanBeWritten) {
    struct Case {
        const char* name;
        int code;
        bool ownPath;
        bool waveWriter;
        bool expectDialog;
    };
    // The native, channel-wise and WAV codes with a path and a writer save in place; AIFF, a
    // document without a path, and WAV without a writer open the dialog instead.
    for (const Case& c : {Case{"native", 1, true, true, false}, Case{"channel-wise", 4, true, true, false},
                          Case{"aiff", 3, true, true, true}, Case{"no path", 1, false, true, true},
                          Case{"wave without writer", 2, true, false, true}, Case{"wave", 2, true, true, false}}) {
        SCOPED_TRACE(c.name);
        prompts = test::ScriptedPrompts();
        written.clear();
        const std::string own = PathIn("doc.vcm");
        WriteAll(own, "before");
        auto doc = MakeDocument(c.code, c.ownPath ? own : "");
        AddFakeWriters(*doc);
        if (!c.waveWriter)
            doc->Formats().SetWriter(2, nullptr);
        doc->OnFileSave();  // the dialog (if any) is cancelled
        EXPECT_EQ(prompts.saveRequests.size(), c.expectDialog ? 1u : 0u);
        if (!c.expectDialog) {
            EXPECT_EQ(ReadAll(own), "code " + std::to_string(c.code));
            EXPECT_FALSE(doc->IsModified());
        } else {
            EXPECT_EQ(ReadAll(own), "before");
            EXPECT_TRUE(doc->IsModified());
        }
    }
}

TEST_F(DocTest, OnSaveDocumentNeverLeavesAnEmptyOrHalfFileAndNeverClaimsAnUnwrittenSave) {
    const std::string own = PathIn("doc.vcm");
    struct Case {
        const char* name;
        int code;
        DocumentWriter writer;
        bool reported;
    };
    // Each case fails its save in a different way: no writer for the code, a writer that writes
    // nothing, a writer that throws after writing, and one that throws UserException after its own
    // message.
    const std::vector<Case> cases{
        {"no writer for the code", 9, nullptr, true},
        {"writer writes nothing", 1, [](COrielDoc&, platform::File&, const WriteRequest&) {}, true},
        {"writer fails", 1,
         [](COrielDoc&, platform::File& f, const WriteRequest&) {
             f.Write("xx", 2);
             throw platform::FileException(platform::FileException::Cause::DiskFull, "", "disk full");
         },
         true},
        {"writer abandons after its own message", 1,
         [](COrielDoc&, platform::File&, const WriteRequest&) { throw platform::UserException(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts = test::ScriptedPrompts();
        // Each failure is tried both over an existing file and where none exists.
        for (bool exists : {true, false}) {
            if (exists)
                WriteAll(own, "the user's data");
            else
                platform::RemoveFile(own);
            auto doc = MakeDocument(c.code, own);
            doc->Formats().SetWriter(c.code, c.writer);
            EXPECT_FALSE(doc->OnSaveDocument(own));
            EXPECT_TRUE(doc->IsModified());
            if (exists) {
                EXPECT_EQ(ReadAll(own), "the user's data");
            } else {
                EXPECT_FALSE(platform::PathExists(own));
            }
            // Two files are the settings file and the user's file; one is the settings file alone.
            EXPECT_EQ(FilesIn(dir).size(), exists ? 2u : 1u) << "no scratch file left";
        }
        // Reported failures give one message per run, two in all; a UserException adds none.
        EXPECT_EQ(prompts.messages.size(), c.reported ? 2u : 0u);
        if (c.reported) {
            EXPECT_EQ(prompts.messages[0].text.rfind(kFailedToSaveDocument, 0), 0u);
        }
    }
}

TEST_F(DocTest, SaveModifiedKeepsTheDocumentOpenUnlessItIsSafeToClose) {
    struct Case {
        const char* name;
        bool modified;
        Answer answer;
        bool writerWorks;
        bool mayClose;
    };
    // The document may close when it is unmodified, when the answer is No, or when Yes leads to a
    // save that works; Cancel or a failed save keeps it open.
    for (const Case& c : {Case{"unmodified", false, Answer::Yes, true, true}, Case{"cancel", true, Answer::Cancel, true, false},
                          Case{"no", true, Answer::No, true, true}, Case{"yes saves", true, Answer::Yes, true, true},
                          Case{"yes but the save fails", true, Answer::Yes, false, false}}) {
        SCOPED_TRACE(c.name);
        prompts = test::ScriptedPrompts();
        prompts.answers.push_back(c.answer);
        auto doc = MakeDocument(1, PathIn("doc.vcm"));
        AddFakeWriters(*doc);
        if (!c.writerWorks)
            doc->Formats().SetWriter(1, [](COrielDoc&, platform::File&, const WriteRequest&) {
                throw platform::UserException();
            });
        doc->SetModifiedFlag(c.modified);
        EXPECT_EQ(doc->SaveModified(), c.mayClose);
        if (c.modified) {
            // The question names the document's title between spaces and quotes.
            EXPECT_EQ(prompts.messages.at(0).text, "Save Changes to ' doc.vcm ' before closing ?");
        } else {
            EXPECT_TRUE(prompts.messages.empty());
        }
    }
}

// ---- copies and exports -------------------------------------------------------------------------

TEST_F(DocTest, CopiesLeaveTheDocumentAlone) {
    for (bool selection : {false, true}) {
        SCOPED_TRACE(selection ? "selection" : "copy");
        prompts = test::ScriptedPrompts();
        written.clear();
        const std::string own = PathIn("My.take.vcm");
        auto doc = MakeDocument(4, own);
        AddFakeWriters(*doc);
        // The selection goes out as WAV under a bare name.
        prompts.paths.push_back(PathIn(selection ? "sel" : "copy.vcm"));
        // A copy is written with the document's own code under the native filter; the selection is
        // written as WAV, and its bare name gets the .wav extension.
        prompts.saveFilters.push_back(selection ? 2 : 1);
        selection ? doc->OnFileSaveSelectionAs() : doc->OnFileSaveCopyAs();

        ASSERT_EQ(prompts.saveRequests.size(), 1u);
        EXPECT_EQ(prompts.saveRequests[0].title, selection ? "Save Selection As" : "Save a Copy As");
        // Only the last extension is dropped from My.take.vcm before the prefix is added.
        EXPECT_EQ(prompts.saveRequests[0].initialPath, selection ? "Sel_My.take" : "Copy_My.take");
        EXPECT_EQ(prompts.saveRequests[0].filter, selection ? "Vocomet files (*.vcm)|*.VCM|Wave files (*.wav)|*.wav|"
                                                            : "Vocomet files (*.vcm)|*.vcm|Wave files (*.wav)|*.wav|");
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(ReadAll(PathIn(selection ? "sel.wav" : "copy.vcm")), selection ? "code 2" : "code 4");
        EXPECT_EQ(written[0].code, selection ? 2 : 4);
        EXPECT_EQ(written[0].request.selectionOnly, selection);
        // A copy or selection leaves the document's path, code and modified flag as they were, but
        // the filter picked becomes its saveFilterIndex.
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), own);
        EXPECT_EQ(doc->GetFileTypeCode(), 4);
        EXPECT_EQ(doc->saveFilterIndex, selection ? 2 : 1);
    }
}

TEST_F(DocTest, AFailedCopyOnlyBeeps) {
    // A Mac document's copy would be written with code 1, whose writer is removed here, so the
    // failure shows only as a beep and no file is made.
    auto doc = MakeDocument(9, PathIn("mac.vcm"));
    doc->Formats().SetWriter(1, nullptr);  // the copy's code has no writer
    prompts.paths.push_back(PathIn("copy.vcm"));
    doc->OnFileSaveCopyAs();
    EXPECT_EQ(prompts.beeps, 1);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_FALSE(platform::PathExists(PathIn("copy.vcm")));
}

TEST_F(DocTest, ExportsNameTheFileAfterTheStemAndTheChosenChannel) {
    struct Case {
        const char* name;
        int channels;
        bool selection;
        std::optional<int> chosen;
        const char* expectedName;
        bool asksChannel;
    };
    // With one channel nothing is asked and channel 0 is exported; with several, the chooser
    // returns an index or nothing, and nothing ends the export before any dialog.
    for (const Case& c : {Case{"one channel", 1, false, std::nullopt, "Export_take_Mic", false},
                          Case{"second of three", 3, true, 1, "Export_Sel_take_EGG", true},
                          Case{"channel dialog cancelled", 3, false, std::nullopt, "", true}}) {
        SCOPED_TRACE(c.name);
        prompts = test::ScriptedPrompts();
        written.clear();
        auto doc = MakeDocument(1, PathIn("take.vcm"), c.channels);
        doc->Channel(0).name = "Mic";
        doc->Channel(1).name = "EGG";
        doc->Channel(2).name = "Flow";
        AddFakeWriters(*doc);
        std::vector<std::string> offered;
        int asked = 0;
        // The chooser is offered every channel's name, with channel 0 preselected.
        doc->Hooks().chooseChannel = [&](const std::vector<std::string>& names, int preselected) {
            ++asked;
            offered = names;
            EXPECT_EQ(preselected, 0);
            return c.chosen;
        };
        const std::string chosen = PathIn("export.wav");
        prompts.paths.push_back(chosen);
        c.selection ? doc->OnFileExportSelectionChannelAsWave() : doc->OnFileExportChannelAsWave();

        EXPECT_EQ(asked, c.asksChannel ? 1 : 0);
        if (c.asksChannel) {
            EXPECT_EQ(offered, (std::vector<std::string>{"Mic", "EGG", "Flow"}));
        }
        if (std::string(c.expectedName).empty()) {
            EXPECT_TRUE(prompts.saveRequests.empty());
            EXPECT_TRUE(written.empty());
            continue;
        }
        ASSERT_EQ(prompts.saveRequests.size(), 1u);
        EXPECT_EQ(prompts.saveRequests[0].initialPath, c.expectedName);
        EXPECT_EQ(prompts.saveRequests[0].filter, kWaveFilter);
        EXPECT_EQ(prompts.saveRequests[0].defaultSuffix, "wav");
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0].code, 2);
        EXPECT_EQ(written[0].request.selectionOnly, c.selection);
        // The request writes one channel, by index, and carries the document's full channel count.
        EXPECT_EQ(written[0].request.channelIndex, c.chosen.value_or(0));
        EXPECT_EQ(written[0].request.channelCount, c.channels);
        EXPECT_TRUE(written[0].request.oneChannel);
        EXPECT_EQ(ReadAll(chosen), "code 2");
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(doc->GetPathName(), PathIn("take.vcm"));
    }
}

// A folder no file can be created in: a read-only one, or, where the tests
// run with rights that ignore that, a system folder that refuses new files.
std::optional<std::string> UncreatableFolder(const std::string& dir) {
    // Creating a file is the probe because running with rights that override permissions lets the
    // read-only folder accept it; the probe is then removed and /sys is tried.
    const std::string ro = dir + "/read-only";
    fs::create_directories(ro);
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec);
    for (const std::string& folder : {ro, std::string("/sys")}) {
        const std::string probe = folder + "/probe";
        if (std::FILE* f = std::fopen(probe.c_str(), "wb")) {
            std::fclose(f);
            platform::RemoveFile(probe);
            continue;
        }
        // Only a refusal for lack of rights or a read-only file system counts; any other error
        // leaves the folder unused.
        if (errno == EACCES || errno == EROFS || errno == EPERM)
            return folder;
    }
    return std::nullopt;
}

TEST_F(DocTest, SavesThatTheFileSystemRefusesSayWhy) {
    enum class Command { Save, SaveAs, SaveCopyAs, Export };
    enum class Kind { ReadOnlyFolder, MissingFolder, WriteError };
    const std::optional<std::string> readOnly = UncreatableFolder(dir);
    for (Kind kind : {Kind::ReadOnlyFolder, Kind::MissingFolder, Kind::WriteError}) {
        if (kind == Kind::ReadOnlyFolder && !readOnly)
            continue;  // no folder here refuses new files
        for (Command command : {Command::Save, Command::SaveAs, Command::SaveCopyAs, Command::Export}) {
            // kind * 10 + command gives each of the twelve runs its own trace number.
            SCOPED_TRACE(static_cast<int>(kind) * 10 + static_cast<int>(command));
            prompts = test::ScriptedPrompts();
            const std::string folder = kind == Kind::ReadOnlyFolder  ? *readOnly
                                       : kind == Kind::MissingFolder ? dir + "/no/such/folder"
                                                                     : dir;
            const std::string target = folder + (command == Command::Export ? "/x.wav" : "/x.vcm");
            // Only Save writes to the document's own path, so for Save that path is the target
            // itself.
            auto doc = MakeDocument(1, command == Command::Save ? target : PathIn("own.vcm"));
            AddFakeWriters(*doc);
            if (kind == Kind::WriteError)
                for (int code : {1, 2})
                    doc->Formats().SetWriter(code, [](COrielDoc&, platform::File& f, const WriteRequest&) {
                        throw platform::FileException::FromErrno(ENOSPC, f.GetFilePath(), "Cannot write");
                    });
            prompts.paths.push_back(target);
            switch (command) {
            case Command::Save: doc->OnFileSave(); break;
            case Command::SaveAs: doc->OnFileSaveAs(); break;
            case Command::SaveCopyAs: doc->OnFileSaveCopyAs(); break;
            case Command::Export: doc->OnFileExportChannelAsWave(); break;
            }

            // Save As reports with its own text whatever went wrong; the others report a missing
            // folder as an invalid name and anything else as a failed save, and each message
            // carries the system's text for the cause.
            const char* prompt = command == Command::SaveAs        ? kSaveOperationError
                                 : kind == Kind::MissingFolder ? kInvalidFileName
                                                               : kFailedToSaveDocument;
            const int reason = kind == Kind::ReadOnlyFolder ? EACCES : kind == Kind::MissingFolder ? ENOENT : ENOSPC;
            ASSERT_EQ(prompts.messages.size(), 1u);
            const std::string& text = prompts.messages[0].text;
            EXPECT_EQ(text.rfind(prompt, 0), 0u) << text;
            EXPECT_NE(text.find(std::strerror(reason)), std::string::npos) << text;
            // Save As and Save a Copy As always beep, an export beeps unless the writer failed,
            // and Save never beeps.
            const bool beeps = command == Command::SaveAs || command == Command::SaveCopyAs ||
                               (command == Command::Export && kind != Kind::WriteError);
            EXPECT_EQ(prompts.beeps, beeps ? 1 : 0);
            EXPECT_TRUE(doc->IsModified());
            EXPECT_FALSE(platform::PathExists(target));
        }
    }
    // Skipping at the end lets the other kinds run and report before the test is marked skipped.
    if (!readOnly)
        GTEST_SKIP() << "no folder here refuses new files; the other failures were checked";
}

// ---- hidden channels ---------------------------------------------------------------------------

// A native file holds the shown channels only: every save into one that
// would leave a hidden channel out names it first, OK writes the shown
// channels and Cancel writes nothing.
class HiddenChannelSaves : public DocTest {
protected:
    // Two channels of 8,000 samples at 8 kHz, opened from their own file,
    // edited, the first one hidden; a selection of samples 1000 to 3000.
    std::unique_ptr<COrielDoc> OpenWithFirstHidden(const test::FixtureFile& file) {
        // The fixture is written as the document's own native file and opened through the real
        // readers.
        const std::string own = PathIn("own.vcm");
        test::WriteNativeFixture(own, file);
        auto doc = std::make_unique<COrielDoc>(app, prompts);
        EXPECT_TRUE(doc->OnOpenDocument(own));
        doc->Channel(0).show = 0;
        doc->SetModifiedFlag(true);
        for (int c = 0; c < doc->GetChannelCount(); ++c) {
            CChannels& ch = doc->Channel(c);
            // Positions are set in ms: 8000 samples over the duration of 1000 ms is 8 samples per
            // ms, so sample 1000 is 125 ms and sample 3000 is 375 ms.
            ch.SetAnchorTime(1000.0 * ch.duration / ch.sampleCount);
            ch.SetCursorTime(3000.0 * ch.duration / ch.sampleCount);
            ch.UpdateSelection();
        }
        doc->selectionPresent = 1;
        return doc;
    }

    // Two ramps that differ from sample to sample, and a label on the first, so that the hidden
    // channel's labels can be checked afterwards.
    static test::FixtureFile TwoRamps() {
        test::FixtureFile file;
        file.layout = test::FixtureLayout::KovPcFloat24;
        file.channels = {test::RampChannel("RampA", 8000.0, 8000, -0.5f, 0.0001f),
                         test::RampChannel("RampB", 8000.0, 8000, 0.25f, -0.00005f)};
        file.channels[0].labels.resize(1);
        file.channels[0].labels[0].text = "a";
        file.channels[0].labels[0].time = 500.0;
        return file;
    }

    // The file at path holds channel `from`'s samples first..first+count
    // of the document, alone.
    void ExpectOnlyChannel(const std::string& path, const COrielDoc& doc, int from, std::int64_t first,
                           std::int64_t count) {
        // The file is read back by a fresh document, and no message may be shown while it is
        // opened.
        COrielDoc back(app, prompts);
        const std::size_t shown = prompts.messages.size();
        ASSERT_TRUE(back.OnOpenDocument(path));
        EXPECT_EQ(prompts.messages.size(), shown) << prompts.LastMessage();
        ASSERT_EQ(back.GetChannelCount(), 1);
        EXPECT_EQ(back.Channel(0).name, doc.Channel(from).name);
        // Each sample is compared through ReadSample, which serves both in-memory and file-backed
        // channels.
        ASSERT_EQ(back.Channel(0).ReadableCount(), count);
        for (std::int64_t k = 0; k < count; ++k) {
            float written = 0, held = 0;
            ASSERT_TRUE(back.Channel(0).ReadSample(k, written));
            ASSERT_TRUE(doc.Channel(from).ReadSample(first + k, held));
            ASSERT_EQ(written, held) << k;
        }
    }
};

TEST_F(HiddenChannelSaves, NativeSavesNameTheHiddenChannelAndWriteOnlyOnOk) {
    enum class Road { Save, SaveAs, SaveCopyAs, SaveSelectionAs };
    const struct {
        const char* name;
        Road road;
        const char* target;  // empty: the document's own file
    } roads[] = {{"save in place", Road::Save, ""},
                 {"save as", Road::SaveAs, "as.vcm"},
                 {"save a copy as", Road::SaveCopyAs, "copy.vcm"},
                 {"save selection as", Road::SaveSelectionAs, "sel.vcm"}};
    for (const auto& r : roads) {
        for (Answer answer : {Answer::Ok, Answer::Cancel}) {
            SCOPED_TRACE(std::string(r.name) + (answer == Answer::Ok ? " OK" : " Cancel"));
            prompts = test::ScriptedPrompts();
            auto doc = OpenWithFirstHidden(TwoRamps());
            const std::string own = doc->GetPathName();
            const std::string target = *r.target ? PathIn(r.target) : own;
            // The other targets already exist, so a Cancel can be checked against their contents
            // and the folder listing stays fixed.
            WriteAll(PathIn("as.vcm"), "the user's file");
            WriteAll(PathIn("copy.vcm"), "the user's file");
            WriteAll(PathIn("sel.vcm"), "the user's file");
            const std::string before = ReadAll(target);
            prompts.paths.push_back(target);
            prompts.answers.push_back(answer);
            switch (r.road) {
            case Road::Save: doc->OnFileSave(); break;
            case Road::SaveAs: doc->OnFileSaveAs(); break;
            case Road::SaveCopyAs: doc->OnFileSaveCopyAs(); break;
            case Road::SaveSelectionAs: doc->OnFileSaveSelectionAs(); break;
            }

            ASSERT_EQ(prompts.messages.size(), 1u);
            // The message numbers the channel from 1, names it, and names the file the save goes
            // to.
            EXPECT_EQ(prompts.messages[0].text, "Channel 1 (RampA) is hidden and will not be written\n\n\"" +
                                                    fs::path(target).filename().string() +
                                                    "\" will hold only the shown channels.");
            EXPECT_EQ(prompts.messages[0].buttons, platform::Buttons::OkCancel);
            const bool saves = r.road == Road::Save || r.road == Road::SaveAs;
            if (answer == Answer::Cancel) {
                EXPECT_TRUE(ReadAll(target) == before);
                EXPECT_TRUE(doc->IsModified());
            } else if (r.road == Road::SaveSelectionAs) {
                // The selection's samples 1000 up to 3000 are written, starting at 1000 with 2000
                // samples.
                ExpectOnlyChannel(target, *doc, 1, 1000, 2000);
            } else {
                ExpectOnlyChannel(target, *doc, 1, 0, 8000);
                // Only Save and Save As clear the modified flag; a copy leaves it set.
                EXPECT_EQ(doc->IsModified(), !saves);
            }
            // The document keeps both channels, the hidden one as it was.
            ASSERT_EQ(doc->GetChannelCount(), 2);
            EXPECT_EQ(doc->Channel(0).show, 0);
            EXPECT_EQ(doc->Channel(0).labelCount, 1);
            // The path changes only when Save As goes ahead.
            EXPECT_EQ(doc->GetPathName(), answer == Answer::Ok && r.road == Road::SaveAs ? target : own);
            EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"VocometConf.cfg", "as.vcm", "copy.vcm", "own.vcm",
                                                              "sel.vcm"}))
                << "no scratch file left";
        }
    }

    // A recording kept on disk, saved in place: the shown channel's frames
    // picked out of the data file.
    prompts = test::ScriptedPrompts();
    // In this fixture channel 1 is read from a data file rather than held in memory.
    auto doc = OpenWithFirstHidden(test::LongAudioAndEgg(0.0f, 0.5f));
    ASSERT_TRUE(doc->Channel(1).IsFileBacked());
    prompts.answers.push_back(Answer::Ok);
    doc->OnFileSave();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text.rfind("Channel 1 (Audio) is hidden and will not be written\n\n", 0), 0u);
    EXPECT_FALSE(doc->IsModified());
    // The shown channel's 301000 frames come back from the saved file unchanged.
    ExpectOnlyChannel(doc->GetPathName(), *doc, 1, 0, 301000);
}

TEST_F(HiddenChannelSaves, SavesThatLeaveNoChannelOutAskNothing) {
    // A WAV holds every channel, the hidden ones too.
    auto doc = OpenWithFirstHidden(TwoRamps());
    // With no filter queued, the .wav name alone decides WAV, and WAV writes every channel, so
    // there is nothing to warn about.
    prompts.paths.push_back(PathIn("both.wav"));
    doc->OnFileSaveAs();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    COrielDoc wave(app, prompts);
    ASSERT_TRUE(wave.OnOpenDocument(PathIn("both.wav")));
    ASSERT_EQ(wave.GetChannelCount(), 2);
    EXPECT_EQ(wave.Channel(0).samples[7999], doc->Channel(0).samples[7999]);

    // A recording of one channel shows it whatever its flag: it is written.
    test::FixtureFile one = TwoRamps();
    one.channels.pop_back();
    // The hidden flag set by OpenWithFirstHidden is ignored when the recording has a single
    // channel.
    doc = OpenWithFirstHidden(one);
    prompts.messages.clear();
    doc->OnFileSave();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    EXPECT_FALSE(doc->IsModified());
    ExpectOnlyChannel(doc->GetPathName(), *doc, 0, 0, 8000);

    // Every channel shown.
    doc = OpenWithFirstHidden(TwoRamps());
    doc->Channel(0).show = 1;
    prompts.messages.clear();
    prompts.paths.push_back(PathIn("copy.vcm"));
    doc->OnFileSaveCopyAs();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    COrielDoc back(app, prompts);
    ASSERT_TRUE(back.OnOpenDocument(PathIn("copy.vcm")));
    EXPECT_EQ(back.GetChannelCount(), 2);
}

}  // namespace
}  // namespace vocomet
