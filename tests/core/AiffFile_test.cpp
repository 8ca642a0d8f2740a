/*
 * Tests the AIFF and AIFC reader in two ways: through the document's open, and through the reader
 * alone via `ReadDirect`. Files written by sox are opened and compared with sox's own decode of
 * the chosen channel. Hand-built byte images from the `Chunk`, `Comm`, `Ssnd` and `Form` helpers
 * exercise the chunk walk and each header check, and the tests assert the result code and the
 * refusal text. Several tests open a good file first, so that a later refused or cancelled open
 * can be shown to leave the document as it was. The fixture supplies `doc`, `prompts` and the
 * path, run and compare helpers.
 */
#include "core/AiffFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ForeignFileTest.h"
#include "core/COrielDoc.h"
#include "platform/ByteCodec.h"

namespace vocomet {
namespace {

using test::Be16;
using test::Be32;

// Fixture that keeps `ForeignFileTest`'s document, prompt recorder and helpers, and adds a way to
// call the AIFF reader directly.
class AiffFileTest : public test::ForeignFileTest {
protected:
    // Runs only `ReadAiffFile`, without the document's open, so the result code and the target's
    // refusal can be checked apart from any prompt. `target` is filled in through the reference
    // even when the file is refused.
    int Read(const std::string& path, std::unique_ptr<LoadTarget>& target) {
        return ReadDirect(ReadAiffFile, path, target);
    }
};

// ---- files made by sox ------------------------------------------------------------------

TEST_F(AiffFileTest, FilesMadeBySoxLoadTheChosenChannelSampleForSample) {
    // Every sox-based test skips rather than fails when the tool is absent.
    if (!test::HaveSox())
        GTEST_SKIP() << "sox is not installed";
    // `chosen` is the zero-based channel index the hook returns. `tolerance` is the allowed
    // difference per sample against sox's decode, nonzero only for 32-bit data.
    const struct {
        const char* name;
        const char* soxOutput;
        int channels;
        int rate;
        int bits;
        int chosen;
        float tolerance;  // sox keeps 25 bits of a 32-bit integer
    } cases[] = {
        {"s8_mono.aiff", "-t aiff -b 8", 1, 8000, 8, 0, 0.0f},
        {"s16_mono.aiff", "-t aiff -b 16", 1, 22050, 16, 0, 0.0f},
        {"s24_mono.aiff", "-t aiff -b 24", 1, 44100, 24, 0, 0.0f},
        {"s32_mono.aiff", "-t aiff -b 32", 1, 16000, 32, 0, 0x1p-24f},
        {"s16_stereo_second.aiff", "-t aiff -b 16", 2, 11025, 16, 1, 0.0f},
        {"s24_stereo_first.aiff", "-t aiff -b 24", 2, 8000, 24, 0, 0.0f},
        {"s16_stereo_none.aifc", "-t aifc -b 16", 2, 16000, 16, 1, 0.0f},
        {"s16_twelve_channels.aiff", "-t aiff -b 16", 12, 8000, 16, 11, 0.0f},
        // More channels than a document holds: only the picked one is read.
        {"s16_24_channels.aiff", "-t aiff -b 16", 24, 8000, 16, 22, 0.0f},
    };
    // Collects each channel count that the choice hook is asked with, so the test can check that
    // the dialog came up once, and only for multichannel files.
    std::vector<int> asked;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathIn(c.name);
        std::ostringstream cmd;
        // Builds a 0.03 s mix of four generators at the case's rate, channel count and sample
        // size. At 8000 Hz that is 240 frames.
        cmd << "sox -V1 -n -r " << c.rate << " -c " << c.channels << " " << c.soxOutput << " '" << path
            << "' synth 0.03 sine 300 noise sawtooth 120 square 77 vol 0.8";
        Run(cmd.str());
        asked.clear();
        const int chosen = c.chosen;
        // `asked` is captured by reference so the test body sees the calls. `chosen` is copied, so
        // the hook answers this case's index.
        doc->Hooks().chooseFileChannel = [&asked, chosen](int count) -> std::optional<int> {
            asked.push_back(count);
            return chosen;
        };
        prompts.messages.clear();
        // Marks the document modified first, so that the later `IsModified` false shows that
        // opening cleared the flag.
        doc->SetModifiedFlag(true);
        ASSERT_TRUE(doc->OnOpenDocument(path));
        EXPECT_TRUE(prompts.messages.empty());
        // Only a file of several channels asks which one.
        EXPECT_EQ(asked, c.channels > 1 ? std::vector<int>{c.channels} : std::vector<int>{});
        EXPECT_EQ(doc->GetChannelCount(), 1);
        EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeAiff);
        EXPECT_EQ(doc->GetSaveAsRequired(), 1);
        EXPECT_FALSE(doc->IsModified());
        // Channel 0 of the document must match interleaved channel `chosen` out of `channels` in
        // sox's decode, within `tolerance`.
        ExpectChannelEquals(0, SoxFloats(path), c.channels, c.chosen, c.tolerance);
        const CChannels& ch = doc->Channel(0);
        EXPECT_EQ(ch.rate, c.rate);
        EXPECT_EQ(ch.bits, c.bits);
        EXPECT_EQ(ch.name, "");
        EXPECT_EQ(ch.channelNumber, 1);
        EXPECT_EQ(ch.audioFlag, 1);
        EXPECT_EQ(ch.timeReference, 1);
        EXPECT_EQ(ch.unit, "normalized");
        EXPECT_EQ(ch.calC, 1.0);
        EXPECT_EQ(ch.gain, 1.0);
        EXPECT_EQ(ch.scaleMode, 3);
        // `filterRate` is half the sample rate, for example 11025 for 22050 Hz.
        EXPECT_EQ(ch.filterRate, c.rate / 2.0);
        EXPECT_EQ(ch.shownEnd, ch.sampleCount);
        EXPECT_EQ(ch.prevWindowEnd, ch.sampleCount);
        // Duration is in milliseconds: 240 samples at 8000 Hz give 30 ms.
        EXPECT_DOUBLE_EQ(ch.duration, ch.sampleCount * 1000.0 / c.rate);
        EXPECT_EQ(doc->settings.sampleRate, c.rate);
    }
}

TEST_F(AiffFileTest, CompressedAifcIsRefusedByNameAndTheDocumentStays) {
    if (!test::HaveSox())
        GTEST_SKIP() << "sox is not installed";
    const std::string good = PathIn("good.aiff");
    Run("sox -V1 -n -r 8000 -c 1 -t aiff -b 16 '" + good + "' synth 0.01 sine 100");
    // A good file is opened first so `ExpectOpenRefused` can check that the refused open leaves it
    // in place.
    ASSERT_TRUE(doc->OnOpenDocument(good));
    const std::string path = PathIn("float.aifc");
    Run("sox -V1 -n -r 8000 -c 1 -t aifc -e floating-point -b 32 '" + path + "' synth 0.01 sine 100");
    std::unique_ptr<LoadTarget> target;
    // Floating-point AIFC is refused as not this reader's. The refusal quotes the compression type
    // `'fl32'` and no recording is made.
    EXPECT_EQ(Read(path, target), kReaderNotMine);
    EXPECT_FALSE(target->HasRecording());
    EXPECT_NE(target->Refusal().find("'fl32'"), std::string::npos) << target->Refusal();
    ExpectOpenRefused(path, target->Refusal());
}

// Whole files of a sample or two, as sox writes them (88 to 96 bytes), are
// too small to open, and the refusal says so rather than calling them cut
// short.
TEST_F(AiffFileTest, AWholeFileOfASampleOrTwoIsRefusedAsTooSmall) {
    if (!test::HaveSox())
        GTEST_SKIP() << "sox is not installed";
    const std::string good = PathIn("good.aiff");
    Run("sox -V1 -n -r 8000 -c 1 -t aiff -b 16 '" + good + "' synth 0.01 sine 100");
    ASSERT_TRUE(doc->OnOpenDocument(good));
    // Eight combinations of type, channel count and one or two samples. Each writes the same path,
    // so every pass overwrites the last.
    for (const char* type : {"aiff", "aifc"}) {
        for (const int channels : {1, 2}) {
            for (const int samples : {1, 2}) {
                const std::string path = PathIn("tiny." + std::string(type));
                Run("sox -V1 -r 8000 -n -c " + std::to_string(channels) + " -t " + type + " -b 16 '" + path +
                    "' synth " + std::to_string(samples) + "s sine 300");
                const auto bytes = static_cast<std::int64_t>(test::ReadAll(path).size());
                SCOPED_TRACE(std::string(type) + ", " + std::to_string(bytes) + " bytes");
                // Guards the premise: the refusal names the 100-byte limit, so the file sox wrote
                // must fall within it.
                ASSERT_LE(bytes, 100);
                std::unique_ptr<LoadTarget> target;
                EXPECT_EQ(Read(path, target), kReaderNotMine);
                const std::string kind = type == std::string("aiff") ? "AIFF" : "AIFC";
                EXPECT_EQ(target->Refusal(), "This " + kind + " file is too small to open: its " +
                                                 std::to_string(bytes) +
                                                 " bytes hold a few samples at most, and Vocomet opens " + kind +
                                                 " files of more than 100 bytes.");
                ExpectOpenRefused(path, target->Refusal());
            }
        }
    }
}

TEST_F(AiffFileTest, CancellingTheChannelChoiceEndsTheOpenAndTheDocumentStays) {
    if (!test::HaveSox())
        GTEST_SKIP() << "sox is not installed";
    const std::string mono = PathIn("mono.aiff");
    Run("sox -V1 -n -r 8000 -c 1 -t aiff -b 16 '" + mono + "' synth 0.01 sine 100");
    ASSERT_TRUE(doc->OnOpenDocument(mono));
    const std::string stereo = PathIn("stereo.aiff");
    Run("sox -V1 -n -r 8000 -c 2 -t aiff -b 16 '" + stereo + "' synth 0.01 sine 100 sine 200");

    // A hook returning no index stands for a cancelled choice. The reader then answers
    // `kReaderEndOpen` rather than a refusal.
    doc->Hooks().chooseFileChannel = [](int) -> std::optional<int> { return std::nullopt; };
    std::unique_ptr<LoadTarget> target;
    EXPECT_EQ(Read(stereo, target), kReaderEndOpen);
    prompts.messages.clear();
    EXPECT_FALSE(doc->OnOpenDocument(stereo));
    // A cancel posts no message, and the earlier mono file stays the document's path.
    EXPECT_TRUE(prompts.messages.empty()) << "a cancel says nothing";
    EXPECT_EQ(doc->GetPathName(), mono);

    // No dialog to ask with: the first channel.
    doc->Hooks().chooseFileChannel = nullptr;
    // With no hook set the stereo file opens without asking and loads channel 0.
    ASSERT_TRUE(doc->OnOpenDocument(stereo));
    ExpectChannelEquals(0, SoxFloats(stereo), 2, 0);
}

TEST_F(AiffFileTest, AFileCutShortOpensWithTheFramesItHoldsAsSoxReadsThem) {
    if (!test::HaveSox())
        GTEST_SKIP() << "sox is not installed";
    const std::string whole = PathIn("whole.aiff");
    Run("sox -V1 -n -r 8000 -c 2 -t aiff -b 16 '" + whole + "' synth 0.03 sine 300 noise");
    const std::string bytes = test::ReadAll(whole);
    // The first frame starts 16 bytes after the `SSND` id: id, size, offset and block size, 4
    // bytes each. If the id were missing, `npos + 16` would wrap to 15, which the next assertion
    // catches.
    const std::size_t frames = bytes.find("SSND") + 16;  // 240 frames of 4 bytes follow
    ASSERT_GT(frames, 16u);
    // The three cuts are 4 whole frames, then 100 frames plus 3 bytes of a partial frame, then one
    // byte short of the whole file, which leaves 239 frames.
    for (const std::size_t cut : {frames + 4 * 4, frames + 100 * 4 + 3, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        const std::string path = PathIn("cut.aiff");
        test::WriteAll(path, bytes.substr(0, cut));
        // Picks the second channel so the test also covers de-interleaving in a cut file.
        doc->Hooks().chooseFileChannel = [](int) -> std::optional<int> { return 1; };
        prompts.messages.clear();
        ASSERT_TRUE(doc->OnOpenDocument(path));
        EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        // Only whole 4-byte frames count. A cut at `frames + 403` gives 403 / 4 = 100 samples.
        EXPECT_EQ(doc->Channel(0).sampleCount, static_cast<double>((cut - frames) / 4));
        ExpectChannelEquals(0, SoxFloats(path), 2, 1);
    }
}

// ---- the 80-bit rate --------------------------------------------------------------------

TEST(ExtendedToDoubleTest, DecodesTheCommRate) {
    // Each case pairs 10 big-endian extended bytes with the double that `ExtendedToDouble` must
    // return exactly. The cases include a negative value, zero and both infinities.
    const struct {
        std::uint8_t bytes[10];
        double value;
    } cases[] = {
        {{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}, 44100.0},
        {{0x40, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}, 8000.0},
        {{0xC0, 0x0B, 0xFA, 0x00, 0, 0, 0, 0, 0, 0}, -8000.0},
        {{0x3F, 0xFF, 0x80, 0x00, 0, 0, 0, 0, 0, 0}, 1.0},
        // The low mantissa counts: 1 + 2^-63.
        {{0x40, 0x3E, 0x80, 0x00, 0, 0, 0, 0, 0, 1}, 0x1p63 + 1.0},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
        {{0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, std::numeric_limits<double>::infinity()},
        {{0xFF, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}, -std::numeric_limits<double>::infinity()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtendedToDouble(c.bytes), c.value) << c.value;
    // Every rate a file may carry survives the round trip through the
    // writer of the byte codecs.
    for (double rate : {8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 96000.0, 12345.678}) {
        std::uint8_t b[10];
        platform::PutExtended80BE(b, rate);
        EXPECT_EQ(ExtendedToDouble(b), rate);
    }
}

// ---- the chunk walk and the checks, on hand-made files -----------------------------------

std::string Chunk(const std::string& id, const std::string& body, std::int64_t claimed = -1) {
    std::string c = id + Be32(static_cast<std::uint32_t>(claimed < 0 ? static_cast<std::int64_t>(body.size()) : claimed)) + body;
    if (body.size() % 2)
        c += '\0';
    return c;
}
// Encodes a rate as the 10-byte big-endian extended value that COMM carries.
std::string Rate(double rate) {
    std::uint8_t b[10];
    platform::PutExtended80BE(b, rate);
    return std::string(reinterpret_cast<const char*>(b), 10);
}
// The COMM body is channels (2 bytes), frames (4), bits (2) and rate (10), 18 bytes in all. AIFC
// callers append the compression type and its name.
std::string Comm(int channels, std::uint32_t frames, int bits, const std::string& rate,
                 const std::string& aifc = "") {
    return Chunk("COMM", Be16(static_cast<std::uint16_t>(channels)) + Be32(frames) +
                             Be16(static_cast<std::uint16_t>(bits)) + rate + aifc);
}
// Offset and a block size of 0, then `offset` filler bytes before the frames. The reader must skip
// the filler for the ramp to come out right.
std::string Ssnd(const std::string& frames, std::uint32_t offset = 0) {
    return Chunk("SSND", Be32(offset) + Be32(0) + std::string(offset, '\x55') + frames);
}
// The FORM size counts the 4-byte form type plus every chunk.
std::string Form(const std::string& chunks, const char* type = "AIFF") {
    return "FORM" + Be32(static_cast<std::uint32_t>(chunks.size() + 4)) + type + chunks;
}
// 32 frames of 16-bit samples 0, 256, 512, ... (big-endian).
std::string Ramp16() {
    std::string s;
    for (int i = 0; i < 32; ++i)
        s += Be16(static_cast<std::uint16_t>(i * 256));
    return s;
}

TEST_F(AiffFileTest, ChunkWalkAndHeaderChecks) {
    const std::string r8000 = Rate(8000.0);
    const std::string comm = Comm(1, 32, 16, r8000);
    const std::string ssnd = Ssnd(Ramp16());
    // Eighteen ANNO chunks, 10 bytes each, placed between COMM and SSND in the case that expects
    // SSND not to be found.
    std::string junk19;
    for (int i = 0; i < 18; ++i)
        junk19 += Chunk("ANNO", "x");
    // A loaded case checks `frames` samples and the ramp values. A refused case looks for
    // `refusal` inside the reason, or expects an empty reason when it is null.
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        double firstSample;   // when loaded (sample 1, as sample 0 is 0)
        const char* refusal;  // when refused: part of the reason (nullptr: not an AIFF, nothing to say)
        double frames = 32;   // when loaded: the frames of the ramp read
    };
    // Sizes behind the cut cases: FORM header 12, COMM chunk 26 and SSND header 16 put the first
    // frame at byte 54. A cut at 105 leaves 51 bytes, which is 25 whole 2-byte frames, and the
    // whole file is 118 bytes. Twenty 32-bit channels need 80 bytes per frame but SSND holds 64.
    // Twenty-one 16-bit channels need 42 per frame, so one frame loads. 0xFFFF channels are
    // reported as -1. The two-sample case sums to 12 + 26 + 42 + 20 = 100 bytes.
    const Case cases[] = {
        {"plain", Form(comm + ssnd), kReaderLoaded, 256 / 32768.0, nullptr},
        {"odd comment and its pad byte first", Form(Chunk("COMT", "abc") + comm + ssnd), kReaderLoaded,
         256 / 32768.0, nullptr},
        {"chunks of unknown ids are skipped", Form(Chunk("ABCD", "12345") + comm + Chunk("wxyz", "") + ssnd),
         kReaderLoaded, 256 / 32768.0, nullptr},
        {"SSND offset applied", Form(comm + Ssnd(Ramp16(), 6)), kReaderLoaded, 256 / 32768.0, nullptr},
        {"sound data before COMM", Form(ssnd + comm), kReaderLoaded, 256 / 32768.0, nullptr},
        {"AIFC NONE", Form(Chunk("FVER", Be32(0xA2805140)) + Comm(1, 32, 16, r8000, "NONE\x0enot compressed") + ssnd, "AIFC"),
         kReaderLoaded, 256 / 32768.0, nullptr},
        {"12 bits in 16-bit containers", Form(Comm(1, 32, 12, r8000) + ssnd), kReaderLoaded, 256 / 32768.0, nullptr},
        {"SSND as the 21st chunk", Form(comm + junk19 + ssnd), kReaderNotMine, 0, "no sound data chunk (SSND)"},
        {"AIFC sowt", Form(Comm(1, 32, 16, r8000, "sowt") + ssnd, "AIFC"), kReaderNotMine, 0, "'sowt'"},
        {"AIFC COMM without compression type", Form(comm + ssnd, "AIFC"), kReaderNotMine, 0, "COMM chunk is too short"},
        {"no SSND", Form(comm + Chunk("ANNO", std::string(80, 'a'))), kReaderNotMine, 0, "no sound data chunk"},
        {"no COMM", Form(ssnd + Chunk("ANNO", std::string(20, 'a'))), kReaderNotMine, 0, "no COMM chunk"},
        {"COMM too short", Form(Chunk("COMM", std::string(10, '\1')) + ssnd), kReaderNotMine, 0, "too short"},
        {"no channels", Form(Comm(0, 32, 16, r8000) + ssnd), kReaderNotMine, 0, "declares 0 channels"},
        {"21 channels", Form(Comm(21, 1, 16, r8000) + ssnd), kReaderLoaded, 0, nullptr, 1},
        {"negative channels", Form(Comm(0xFFFF, 1, 16, r8000) + ssnd), kReaderNotMine, 0, "declares -1 channels"},
        {"0 bits", Form(Comm(1, 32, 0, r8000) + ssnd), kReaderNotMine, 0, "of 0 bits"},
        {"33 bits", Form(Comm(1, 8, 33, r8000) + ssnd), kReaderNotMine, 0, "of 33 bits"},
        {"rate 0", Form(Comm(1, 32, 16, Rate(0.0)) + ssnd), kReaderNotMine, 0, "sample rate"},
        {"negative rate", Form(Comm(1, 32, 16, Rate(-8000.0)) + ssnd), kReaderNotMine, 0, "sample rate"},
        {"infinite rate", Form(Comm(1, 32, 16, std::string("\x7f\xff", 2) + std::string(8, '\0')) + ssnd),
         kReaderNotMine, 0, "sample rate"},
        {"no frames", Form(Comm(1, 0, 16, r8000) + ssnd), kReaderNotMine, 0, "no sample frames"},
        // A file cut short gives the whole frames it holds, never more than
        // announced and never a block the size of a header's count.
        {"one frame too many", Form(Comm(1, 33, 16, r8000) + ssnd), kReaderLoaded, 256 / 32768.0, nullptr},
        {"huge frame count", Form(Comm(1, 0xFFFFFFFF, 16, r8000) + ssnd), kReaderLoaded, 256 / 32768.0, nullptr},
        {"cut inside the frames", Form(comm + ssnd).substr(0, 105), kReaderLoaded, 256 / 32768.0, nullptr, 25},
        {"cut before the first of 20 x 32-bit frames", Form(Comm(20, 0xFFFFFFFF, 32, r8000) + ssnd), kReaderNotMine,
         0, "ends before its first frame of 80 bytes"},
        {"SSND offset beyond the file", Form(comm + Chunk("SSND", Be32(0x7FFFFFFF) + Be32(0) + Ramp16())),
         kReaderNotMine, 0, "ends before its first frame"},
        {"huge chunk size", Form(Chunk("ANNO", "", 0xFFFFFFF0) + comm + ssnd), kReaderNotMine, 0, "no COMM chunk"},
        {"another form type", Form(comm + ssnd, "8SVX"), kReaderNotMine, 0, nullptr},
        {"100 bytes", Form(comm + ssnd).substr(0, 100), kReaderNotMine, 0,
         "is cut short: its 100 bytes cannot hold a recording"},
        // A whole file of a sample or two is too small, not cut short.
        {"a whole file of 2 samples", Form(Comm(1, 2, 16, r8000) + Chunk("ANNO", std::string(34, 'a')) +
                                           Ssnd(Be16(256) + Be16(512))),
         kReaderNotMine, 0,
         "is too small to open: its 100 bytes hold a few samples at most, and Vocomet opens AIFF files of more than "
         "100 bytes."},
        {"12 bytes", Form(comm + ssnd).substr(0, 12), kReaderNotMine, 0, "its 12 bytes"},
        {"11 bytes", Form(comm + ssnd).substr(0, 11), kReaderNotMine, 0, nullptr},
        // Rates that neither the analyses nor a WAV copy could carry.
        {"rate of 3.6e-15 Hz", Form(Comm(1, 32, 16, Rate(3.6e-15)) + ssnd), kReaderNotMine, 0, "3.6e-15 Hz"},
        {"rate of 1e77 Hz", Form(Comm(1, 32, 16, Rate(1e77)) + ssnd), kReaderNotMine, 0, "1e+77 Hz"},
        {"rate just above 50 MHz", Form(Comm(1, 32, 16, Rate(50e6 + 1)) + ssnd), kReaderNotMine, 0, "50000001 Hz"},
        {"rate of 50 MHz", Form(Comm(1, 32, 16, Rate(50e6)) + ssnd), kReaderLoaded, 256 / 32768.0, nullptr},
        {"rate of 1 Hz", Form(Comm(1, 32, 16, Rate(1.0)) + ssnd), kReaderLoaded, 256 / 32768.0, nullptr},
    };
    // Each case rewrites the same file and reads it with a fresh target.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathIn("hand.aiff");
        test::WriteAll(path, c.bytes);
        std::unique_ptr<LoadTarget> target;
        EXPECT_EQ(Read(path, target), c.result);
        // For a loaded file the count, vector size, duration, sample 0 (always 0 on the ramp),
        // sample 1 and the last sample are all checked against the ramp.
        if (c.result == kReaderLoaded) {
            const CChannels& ch = target->Recording().channels[0];
            ASSERT_EQ(ch.sampleCount, c.frames);
            EXPECT_EQ(ch.samples.size(), static_cast<std::size_t>(c.frames));
            EXPECT_DOUBLE_EQ(ch.duration, c.frames * 1000.0 / ch.rate);
            EXPECT_EQ(ch.samples[0], 0.0f);
            if (c.frames > 1) {
                EXPECT_EQ(ch.samples[1], static_cast<float>(c.firstSample));
                const auto last = static_cast<std::size_t>(c.frames) - 1;
                EXPECT_EQ(ch.samples[last], static_cast<float>(last) * 256 / 32768.0f);
            }
            EXPECT_EQ(target->Refusal(), "");
        } else {
            EXPECT_FALSE(target->HasRecording()) << "nothing is made for a refused file";
            if (c.refusal) {
                EXPECT_NE(target->Refusal().find(c.refusal), std::string::npos) << target->Refusal();
            } else {
                EXPECT_EQ(target->Refusal(), "");
            }
        }
    }
    // Reading through `ReadDirect` posts no prompt for any case, loaded or refused.
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(AiffFileTest, EightBitSamplesAreSignedAndARefusalLeavesTheDocument) {
    std::string frames;
    for (int i = 0; i < 128; ++i)
        frames += static_cast<char>(i * 2);  // 0, 2, ..., 126, -128, ..., -2
    const std::string path = PathIn("s8.aiff");
    test::WriteAll(path, Form(Comm(1, 128, 8, Rate(11025.0)) + Ssnd(frames)));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    const CChannels& ch = doc->Channel(0);
    ASSERT_EQ(ch.sampleCount, 128.0);
    // 8-bit samples are signed and scaled by 1/128. Byte 126 gives 126/128, byte 128 read as -128
    // gives -1.0, and byte 254 gives -2/128.
    EXPECT_EQ(ch.samples[63], 126 / 128.0f);
    EXPECT_EQ(ch.samples[64], -1.0f);
    EXPECT_EQ(ch.samples[127], -2 / 128.0f);
    EXPECT_EQ(ch.bits, 8);

    const std::string bad = PathIn("bad.aiff");
    // The same frames with a 0.5 Hz rate must be refused. The check at the end shows the earlier
    // document's samples are untouched.
    test::WriteAll(bad, Form(Comm(1, 128, 8, Rate(0.5)) + Ssnd(frames)));
    std::unique_ptr<LoadTarget> target;
    ASSERT_EQ(Read(bad, target), kReaderNotMine);
    ExpectOpenRefused(bad, target->Refusal());
    EXPECT_EQ(doc->Channel(0).samples[64], -1.0f);
}

}  // namespace
}  // namespace vocomet
