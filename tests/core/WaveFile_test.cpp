/*
 * Tests the document's WAV reader and writer. Files made by sox, espeak-ng and praat are opened
 * through the document and compared sample for sample with sox's own decoding. Hand-built RIFF
 * bytes drive the chunk walk, the format checks and the exact refusal and notice texts. Recordings
 * of 300 s or more load into a scratch file of float frames: converted in the background, or read
 * in place when already float. The tests read these concurrently, abort them, cut the source file
 * short and close them mid-conversion. Writing tests check the 44-byte float header, selection and
 * single-channel exports, the size limit and a refused write.
 */
#include "core/WaveFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/DocumentEdits.h"
#include "core/SampleSummary.h"
#include "platform/ByteCodec.h"
#include "platform/File.h"
#include "ForeignFileTest.h"
#include "support/DocumentFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

namespace fs = std::filesystem;

// Fixture over ForeignFileTest, whose doc, app, prompts, dir and PathIn the tests use. Its helpers
// compare a document with sox's decoding, run the WAV reader on its own outside OnOpenDocument,
// and read back the data file a file-backed document's channels use.
class WaveFileTest : public test::ForeignFileTest {
protected:
    // Runs a tool; fails the test when it fails.
    void Run(const std::string& command) { ASSERT_EQ(test::RunCommand(command), 0) << command; }

    // What sox makes of a file: every sample as a float, frame by frame.
    std::vector<float> SoxFloats(const std::string& path) {
        // sox's `-t f32` writes raw float32 samples interleaved frame by frame beside the file.
        // Sample c of frame k therefore sits at index k * channels + c of the result.
        const std::string raw = path + ".f32";
        // EXPECT, not ASSERT: ASSERT_* can only return from a void function, and this one returns
        // a vector. A failed conversion is recorded and the read goes on.
        EXPECT_EQ(test::RunCommand("sox -V1 '" + path + "' -t f32 '" + raw + "'"), 0);
        const std::string bytes = test::ReadAll(raw);
        // Integer division drops a trailing partial float, so a short read never yields a garbage
        // last sample.
        std::vector<float> v(bytes.size() / 4);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = platform::GetF32LE(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 4 * i);
        return v;
    }

    // soxi's answer for one option (-c, -r, -s, -b, -e).
    std::string Soxi(const std::string& option, const std::string& path) {
        // soxi prints to stdout; the shell redirect captures it in a file that ReadAll can read.
        const std::string out = path + ".soxi";
        EXPECT_EQ(test::RunCommand("soxi " + option + " '" + path + "' > '" + out + "'"), 0);
        std::string text = test::ReadAll(out);
        // Trailing newlines are stripped so the answer compares directly with strings such as
        // "12000" or "Floating Point PCM".
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        return text;
    }

    // Every channel of the document equals sox's reading of the file.
    // tolerance: sox rounds 32-bit integers to 25 bits before it makes
    // floats of them; every other format must match exactly.
    void ExpectDocumentEqualsSox(const std::string& path, int channels, float tolerance = 0.0f) {
        const std::vector<float> frames = SoxFloats(path);
        // A different channel count would make the frame indexing below read the wrong samples, so
        // it stops the check.
        ASSERT_EQ(doc->GetChannelCount(), channels);
        // sox's output must be whole frames: a remainder would mean the channel count and the file
        // disagree.
        ASSERT_EQ(frames.size() % static_cast<std::size_t>(channels), 0u);
        const auto count = static_cast<std::int64_t>(frames.size() / static_cast<std::size_t>(channels));
        // Guards against a vacuous pass: with no frames the loop below would check nothing.
        ASSERT_GT(count, 0);
        for (int c = 0; c < channels; ++c) {
            const CChannels& ch = doc->Channel(c);
            ASSERT_EQ(ch.sampleCount, static_cast<double>(count)) << "channel " << c;
            int mismatches = 0;
            // Stops after five mismatches per channel, so a wholly wrong channel does not flood
            // the output with thousands of failures.
            for (std::int64_t k = 0; k < count && mismatches < 5; ++k) {
                float v = 0;
                ASSERT_TRUE(ch.ReadSample(k, v));
                const float expected = frames[static_cast<std::size_t>(k * channels + c)];
                // The negated <= also counts NaN as a mismatch: any comparison with NaN is false,
                // so fabs(v - expected) <= tolerance fails and the ! makes it a failure. With
                // tolerance 0 this is exact equality.
                if (!(std::fabs(v - expected) <= tolerance)) {
                    ++mismatches;
                    ADD_FAILURE() << "channel " << c << " sample " << k << ": " << v << " != " << expected;
                }
            }
        }
    }

    // Runs the WAV reader alone; the target keeps what it made and why it
    // refused.
    int ReadDirect(const std::string& path, std::unique_ptr<LoadTarget>& out) {
        platform::File file(path, platform::File::Mode::Read);
        // The target makes its recording through the factory only when the reader accepts the
        // file. A refused file therefore leaves HasRecording false, and the reason stays in
        // Refusal for the caller to inspect through out.
        out = std::make_unique<LoadTarget>([this] { return doc->NewStagingRecording(); });
        // Returns the reader's code (kReaderLoaded, kReaderNotMine or kReaderEndOpen). The file is
        // closed when it leaves scope, but the target in out outlives the call.
        return ReadWaveFile(*doc, file, *out);
    }

    // The bytes of the document's data file as its channels read them.
    std::string DataFileBytes() {
        const platform::File& data = *doc->GetDataFile();
        // The buffer is sized from GetLength. For float frames read in place (a section) that
        // length is the frames' span, not the whole WAV, so headers and chunks are not included.
        std::string bytes(static_cast<std::size_t>(data.GetLength()), '\0');
        // A short ReadAt is a failure here; the caller then compares whatever the buffer holds.
        EXPECT_EQ(data.ReadAt(0, bytes.data(), bytes.size()), bytes.size());
        return bytes;
    }
};

// Tests needing either tool skip when one is missing, since the sox comparisons and the soxi
// checks are made together.
bool HaveSox() { return test::HaveTool("sox") && test::HaveTool("soxi"); }

// ---- bytes of hand-made files -----------------------------------------------------------

std::string Le16(std::uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Little-endian: the low 16 bits first. For example 0x12345678 gives the bytes 78 56 34 12.
std::string Le32(std::uint32_t v) { return Le16(static_cast<std::uint16_t>(v & 0xFFFF)) + Le16(static_cast<std::uint16_t>(v >> 16)); }
// The default claimed value 0xFFFFFFFF means "use the body's real size". A chunk that claims
// exactly 0xFFFFFFFF cannot be made here, so the cases that need it write the header by hand.
std::string Chunk(const std::string& id, const std::string& body, std::uint32_t claimed = 0xFFFFFFFF) {
    std::string c = id + Le32(claimed == 0xFFFFFFFF ? static_cast<std::uint32_t>(body.size()) : claimed) + body;
    // RIFF pads an odd body with one zero byte that its size does not count. For example
    // Chunk("LIST", "abc") is "LIST", 03 00 00 00, "abc", 00: 12 bytes with a declared size of 3.
    if (body.size() % 2)
        c += '\0';
    return c;
}
std::string Fmt(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t align,
                std::uint16_t bits, std::size_t bodySize = 16) {
    // Byte rate is rate * align in 32-bit unsigned arithmetic, so it wraps modulo 2^32 for very
    // large rates. The reader's rate checks are tested on the rate field, not on this.
    std::string body = Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
    // A bodySize above 16 appends zeros. With 40 bytes the extension size is 0 and any subformat
    // field is all zeros; the "extensible without its subformat" case relies on this.
    body.resize(bodySize, '\0');
    return Chunk("fmt ", body);
}
std::string Riff(const std::string& chunks, const char* riff = "RIFF", const char* form = "WAVE") {
    // The RIFF size counts the form type's 4 bytes plus the chunks. The riff and form parameters
    // let cases replace "RIFF" or "WAVE" to test which magic the reader accepts.
    return std::string(riff) + Le32(static_cast<std::uint32_t>(chunks.size() + 4)) + form + chunks;
}
// Builds raw bytes from ints. Values above 127 become the same bit pattern in char, so 0x80 gives
// byte 0x80.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// ---- files made by other programs ----------------------------------------------------------

struct ToolCase {
    const char* name;
    const char* soxOutput;  // sox options of the output file
    int channels;
    int rate;
    int bits;
    // Nonzero only for 32-bit integer files; 0x1p-24f is the hex float literal for 2^-24.
    float tolerance = 0.0f;  // see ExpectDocumentEqualsSox
};

// Each case has sox synthesise a short mix of sine, noise, sawtooth and square. The file is opened
// through the document's normal open path, checked against sox's decoding, and then each channel's
// header fields set by the reader are checked.
TEST_F(WaveFileTest, FilesMadeBySoxLoadSampleForSample) {
    if (!HaveSox())
        GTEST_SKIP() << "sox is not installed";
    // Covers every encoding the reader accepts: 8-bit unsigned, 16/24/32-bit signed, float,
    // mu-law. It spans 1 to 20 channels, with and without a fact chunk or the extensible header.
    const ToolCase cases[] = {
        {"u8_mono", "-t wavpcm -e unsigned-integer -b 8", 1, 8000, 8},
        {"s16_stereo", "-t wavpcm -e signed-integer -b 16", 2, 22050, 16},
        {"s24_stereo", "-t wavpcm -e signed-integer -b 24", 2, 44100, 24},
        {"s32_mono", "-t wavpcm -e signed-integer -b 32", 1, 16000, 32, 0x1p-24f},
        {"f32_stereo_with_fact", "-t wav -e floating-point -b 32", 2, 11025, 32},
        {"mulaw_mono", "-t wav -e mu-law", 1, 8000, 8},
        {"s16_six_channels", "-t wavpcm -e signed-integer -b 16", 6, 16000, 16},
        {"f32_twenty_channels", "-t wavpcm -e floating-point -b 32", 20, 8000, 32},
        // More than two channels or wider samples: sox writes the extensible header.
        {"s24_four_channels_extensible", "-t wav -e signed-integer -b 24", 4, 16000, 24},
        {"s16_three_channels_extensible", "-t wav -e signed-integer -b 16", 3, 11025, 16},
        {"s32_stereo_extensible", "-t wav -e signed-integer -b 32", 2, 8000, 32, 0x1p-24f},
    };
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathIn(std::string(c.name) + ".wav");
        std::ostringstream cmd;
        // 0.03 s keeps every file far below the 300 s that would send it to a scratch file: 240
        // frames at 8000 Hz, 1323 at 44100 Hz.
        cmd << "sox -V1 -n -r " << c.rate << " -c " << c.channels << " " << c.soxOutput << " '" << path
            << "' synth 0.03 sine 300 noise sawtooth 120 square 77 vol 0.8";
        Run(cmd.str());
        if (std::string(c.name).find("extensible") != std::string::npos) {
            // The first 22 bytes reach the format tag. That is 12 bytes of RIFF header plus 8 of
            // the "fmt " chunk header put it at bytes 20-21, and 0xFFFE is stored as FE FF.
            const std::string head = test::ReadAll(path).substr(0, 22);
            ASSERT_EQ(head.substr(20, 2), "\xFE\xFF") << "sox wrote no extensible header";
        }
        prompts.messages.clear();
        // Marked modified first, so the IsModified check below proves the open clears the flag
        // rather than finding it already clear.
        doc->SetModifiedFlag(true);
        ASSERT_TRUE(doc->OnOpenDocument(path));
        // A valid file must open without any message or warning shown.
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeWave);
        EXPECT_FALSE(doc->IsModified());
        ExpectDocumentEqualsSox(path, c.channels, c.tolerance);
        for (int ch = 0; ch < c.channels; ++ch) {
            const CChannels& channel = doc->Channel(ch);
            EXPECT_TRUE(channel.HasSamples());
            EXPECT_EQ(channel.rate, c.rate);
            EXPECT_EQ(channel.bits, c.bits);
            // The default name has two spaces before the one-based number, for example "Chan  1"
            // for the first channel.
            EXPECT_EQ(channel.name, "Chan  " + std::to_string(ch + 1));
            EXPECT_EQ(channel.channelNumber, ch + 1);
            // Only the first channel is marked as audio and as the time reference; every other
            // channel gets 0.
            EXPECT_EQ(channel.audioFlag, ch == 0 ? 1 : 0);
            EXPECT_EQ(channel.timeReference, ch == 0 ? 1 : 0);
            EXPECT_EQ(channel.unit, "normalized");
            EXPECT_EQ(channel.calC, 1.0);
            // The filter rate is half the sample rate: 22050 Hz gives 11025.
            EXPECT_EQ(channel.filterRate, c.rate / 2.0);
            EXPECT_EQ(channel.scaleMode, 3);
            EXPECT_EQ(channel.shownEnd, channel.sampleCount);
            // Duration is in milliseconds: 240 samples at 8000 Hz gives 30 ms.
            EXPECT_DOUBLE_EQ(channel.duration, channel.sampleCount * 1000.0 / c.rate);
        }
    }
}

// espeak-ng writes to a pipe, so it cannot go back to fill in the sizes. The reader must take the
// data to the end of the file instead.
TEST_F(WaveFileTest, EspeakStreamWithPlaceholderSizeLoadsToTheEndOfTheFile) {
    if (!HaveSox() || !test::HaveTool("espeak-ng"))
        GTEST_SKIP() << "espeak-ng or sox is not installed";
    const std::string path = PathIn("espeak.wav");
    Run("espeak-ng --stdout 'one two' > '" + path + "'");
    // The stream's sizes are placeholders far beyond the file.
    const std::string bytes = test::ReadAll(path);
    ASSERT_GT(bytes.size(), 44u);
    // In a 44-byte canonical header the data chunk's size sits at byte 40. The assertion proves
    // the placeholder exceeds the file, so the test really exercises the fallback.
    ASSERT_GT(platform::GetU32LE(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 40), bytes.size());
    ASSERT_TRUE(doc->OnOpenDocument(path));
    // The expected count assumes 16-bit mono frames after a 44-byte header: every byte past the
    // header, halved.
    EXPECT_EQ(doc->Channel(0).sampleCount, static_cast<double>((bytes.size() - 44) / 2));
    ExpectDocumentEqualsSox(path, 1);
}

TEST_F(WaveFileTest, PraatsOwnWaveLoads) {
    if (!HaveSox() || !test::HaveTool("praat"))
        GTEST_SKIP() << "praat or sox is not installed";
    const std::string path = PathIn("praat.wav");
    const std::string script = PathIn("make.praat");
    // The formula's row term makes the two channels differ by 0.1; 0.04 s at 16000 Hz gives 640
    // frames.
    test::WriteAll(script, "Create Sound from formula: \"s\", 2, 0, 0.04, 16000, \"0.5*sin(2*pi*440*x) + 0.1*row\"\n"
                           "Save as WAV file: \"" + path + "\"\n");
    // praat's output is discarded; only the file it saves matters, and Run fails the test if praat
    // fails.
    Run("praat --run '" + script + "' > /dev/null 2>&1");
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_EQ(doc->Channel(1).rate, 16000.0);
    ExpectDocumentEqualsSox(path, 2);
}

// Encodings sox can write but the reader cannot decode. Each must be refused with a reason naming
// it, both by the reader alone and through the document's open, and the open document must stay as
// it was.
TEST_F(WaveFileTest, EncodingsThatCannotBeReadAreRefusedByName) {
    if (!HaveSox())
        GTEST_SKIP() << "sox is not installed";
    const struct {
        const char* name;
        const char* soxOutput;
        int channels;
        const char* encoding;
    } cases[] = {
        {"a_law", "-t wav -e a-law", 1, "A-law"},
        {"a_law_four_channels", "-t wav -e a-law", 4, "A-law"},
        {"float64", "-t wav -e floating-point -b 64", 1, "64-bit IEEE float"},
        {"ima_adpcm", "-t wav -e ima-adpcm", 1, "IMA ADPCM"},
    };
    // A loaded recording stays as it was.
    const std::string good = PathIn("good.wav");
    // A valid 16-bit file, reopened before each case so the refused open has a loaded recording to
    // leave untouched.
    Run("sox -V1 -n -r 8000 -c 1 -t wavpcm -b 16 '" + good + "' synth 0.01 sine 100");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc->OnOpenDocument(good));
        const std::string path = PathIn(std::string(c.name) + ".wav");
        Run("sox -V1 -n -r 8000 -c " + std::to_string(c.channels) + " " + c.soxOutput + " '" + path +
            "' synth 0.01 sine 100");
        std::unique_ptr<LoadTarget> target;
        // The reader alone refuses without making a recording. Its reason names the encoding, for
        // example "A-law" or "64-bit IEEE float".
        EXPECT_EQ(ReadDirect(path, target), kReaderNotMine);
        EXPECT_FALSE(target->HasRecording());
        EXPECT_NE(target->Refusal().find(c.encoding), std::string::npos) << target->Refusal();

        prompts.messages.clear();
        // The same refusal through the document: the open fails and exactly one message is shown.
        EXPECT_FALSE(doc->OnOpenDocument(path));
        ASSERT_EQ(prompts.messages.size(), 1u);
        // The shown message is the generic failure text, a blank line, then the reader's own
        // reason verbatim.
        EXPECT_EQ(prompts.LastMessage(), std::string(kFailedToOpenDocument) + "\n\n" + target->Refusal());
        // Path, channel count and file type are still those of the good file, and no scratch file
        // was left by the refused attempt.
        EXPECT_EQ(doc->GetPathName(), good);
        EXPECT_EQ(doc->GetChannelCount(), 1);
        EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeWave);
        EXPECT_TRUE(ScratchFiles().empty());
    }
}

// ---- the chunk walk and the checks, on hand-made files ---------------------------------------

// A "fmt " chunk with the extensible header: the subformat GUID carries subTag.
std::string FmtExtensible(std::uint16_t subTag, std::uint16_t channels, std::uint32_t rate, std::uint16_t align,
                          std::uint16_t bits, std::uint16_t extraSize = 22) {
    // An extensible "fmt " chunk: cbSize 22, valid bits equal to the container bits, a zero
    // channel mask, and subTag leading the subformat GUID, followed by its fixed tail bytes.
    std::string body = Le16(0xFFFE) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits) +
                       Le16(extraSize) + Le16(bits) + Le32(0) + Le16(subTag) +
                       Bytes({0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71});
    return Chunk("fmt ", body);
}

// Hand-made files for each branch of the chunk walk and the format checks. Each case states the
// reader's code and either the sample count it loads or a fragment of its refusal.
TEST_F(WaveFileTest, ChunkWalkAndFormatChecks) {
    const std::string pcm8 = Fmt(1, 1, 8000, 1, 8);
    // Four data bytes: four frames for 8-bit mono, one frame for 32-bit float mono (align 4).
    const std::string data4 = Chunk("data", Bytes({0, 64, 128, 255}));
    struct Case {
        const char* name;
        std::string bytes;
        int result;
        double samples;       // when loaded
        const char* refusal;  // when refused: part of the reason (nullptr: not a WAV, nothing to say)
    };
    // Either "RIFF" or "WAVE" in place is enough; with neither the file is silently not the
    // reader's. The rate limit is inclusive: 50000000 Hz loads, 50000001 is refused, and more than
    // 20 channels is refused. "cut short" means the file ends before the declared data; "damaged"
    // means the declared data itself is smaller than one frame, as with 4800 bytes under an
    // alignment of 65535. The byte replaced at body offset 30 lies in the fixed tail after subTag,
    // so the tag stays 1 but the subformat is unknown and is reported whole.
    const Case cases[] = {
        {"plain", Riff(pcm8 + data4), kReaderLoaded, 4, nullptr},
        {"RIFF with another form type", Riff(pcm8 + data4, "RIFF", "AVI "), kReaderLoaded, 4, nullptr},
        {"WAVE without RIFF", Riff(pcm8 + data4, "RIFX", "WAVE"), kReaderLoaded, 4, nullptr},
        {"neither", Riff(pcm8 + data4, "RIFX", "AVI "), kReaderNotMine, 0, nullptr},
        {"odd chunk and its pad byte before data", Riff(pcm8 + Chunk("LIST", "abc") + data4), kReaderLoaded, 4,
         nullptr},
        {"data claims more than the file holds", Riff(pcm8 + Chunk("data", Bytes({1, 2, 3, 4, 5, 6}), 1000)),
         kReaderLoaded, 6, nullptr},
        {"fmt of 40 bytes", Riff(Fmt(1, 1, 8000, 1, 8, 40) + data4), kReaderLoaded, 4, nullptr},
        {"extensible PCM", Riff(FmtExtensible(1, 1, 8000, 1, 8) + data4), kReaderLoaded, 4, nullptr},
        {"extensible float", Riff(FmtExtensible(3, 1, 8000, 4, 32) + data4), kReaderLoaded, 1, nullptr},
        {"extensible A-law", Riff(FmtExtensible(6, 1, 8000, 1, 8) + data4), kReaderNotMine, 0,
         "A-law (extensible format)"},
        {"extensible 64-bit float", Riff(FmtExtensible(3, 1, 8000, 8, 64) + Chunk("data", std::string(8, '\0'))),
         kReaderNotMine, 0, "64-bit IEEE float"},
        {"extensible without its subformat", Riff(Fmt(0xFFFE, 1, 8000, 1, 8, 40) + data4), kReaderNotMine, 0,
         "extensible format without its subformat"},
        {"extensible with a foreign subformat", Riff(FmtExtensible(1, 1, 8000, 1, 8).replace(8 + 30, 1, "\x11") + data4),
         kReaderNotMine, 0, "subformat {00000001-0000-0011-8000-00AA00389B71}"},
        {"A-law", Riff(Fmt(6, 1, 8000, 1, 8) + data4), kReaderNotMine, 0, "A-law"},
        {"unknown tag", Riff(Fmt(0x1234, 1, 8000, 1, 8) + data4), kReaderNotMine, 0, "format tag 0x1234"},
        {"tag 0", Riff(Fmt(0, 1, 8000, 2, 16) + data4), kReaderNotMine, 0, "not supported: format tag 0x0000."},
        {"no data chunk", Riff(pcm8 + Chunk("LIST", "abcd")), kReaderNotMine, 0, "no data chunk"},
        {"nothing after the form type", Riff(""), kReaderNotMine, 0, "no data chunk"},
        {"format chunk of 0 bytes", Riff(Chunk("fmt ", pcm8.substr(8), 0) + data4), kReaderNotMine, 0,
         "format chunk of 0 bytes is too short"},
        {"format chunk of -1 bytes", Riff("fmt " + Le32(0xFFFFFFFF) + pcm8.substr(8) + data4), kReaderNotMine, 0,
         "format chunk of 4294967295 bytes runs past the end"},
        {"cut inside the format chunk", Riff(pcm8.substr(0, 18)), kReaderNotMine, 0,
         "format chunk of 16 bytes runs past the end"},
        {"damaged WAVE without RIFF", Riff("fmt " + Le32(0xFFFFFFFF) + pcm8.substr(8) + data4, "RIFX", "WAVE"),
         kReaderNotMine, 0, nullptr},
        {"data before fmt", Riff(data4 + pcm8), kReaderNotMine, 0, "no format chunk"},
        {"no channels", Riff(Fmt(1, 0, 8000, 1, 8) + data4), kReaderNotMine, 0, "no channels"},
        {"21 channels", Riff(Fmt(1, 21, 8000, 21, 8) + data4), kReaderNotMine, 0, "21 channels"},
        {"block alignment 0", Riff(Fmt(1, 1, 8000, 0, 8) + data4), kReaderNotMine, 0, "inconsistent"},
        {"frame smaller than its channels", Riff(Fmt(1, 2, 8000, 2, 16) + data4), kReaderNotMine, 0,
         "inconsistent"},
        {"rate 0", Riff(Fmt(1, 1, 0, 1, 8) + data4), kReaderNotMine, 0, "rate is 0"},
        // Rates that neither the analyses nor a WAV copy of 20 channels
        // could carry.
        {"rate of 4.29e9 Hz", Riff(Fmt(1, 1, 4294967295u, 1, 8) + data4), kReaderNotMine, 0, "4294967295 Hz"},
        {"rate just above 50 MHz", Riff(Fmt(1, 1, 50000001, 1, 8) + data4), kReaderNotMine, 0, "50000001 Hz"},
        {"rate of 50 MHz", Riff(Fmt(1, 1, 50000000, 1, 8) + data4), kReaderLoaded, 4, nullptr},
        {"PCM of 40 bits", Riff(Fmt(1, 1, 8000, 5, 40) + data4), kReaderNotMine, 0, "40-bit PCM"},
        {"cut inside the header", std::string("RIFF\x10\0\0\0WA", 10), kReaderNotMine, 0, nullptr},
        {"cut inside a chunk header", Riff(pcm8 + "da"), kReaderNotMine, 0, "ends inside a chunk header"},
        {"huge chunk size", Riff(Chunk("junk", "", 0xFFFFFFF0) + pcm8 + data4), kReaderNotMine, 0,
         "a chunk of 4294967280 bytes before its data runs past the end"},
        // Data that declares bytes but holds no whole frame; data that
        // declares none is an empty recording.
        {"cut right after the data chunk's header", Riff(Fmt(1, 1, 8000, 2, 16) + "data" + Le32(4800)),
         kReaderNotMine, 0, "This WAV file is cut short: its sound data ends before its first frame of 2 bytes."},
        {"cut inside the first frame", Riff(Fmt(1, 2, 8000, 4, 16) + "data" + Le32(4800) + Bytes({1, 2, 3})),
         kReaderNotMine, 0, "This WAV file is cut short: its sound data ends before its first frame of 4 bytes."},
        {"block alignment 65535", Riff(Fmt(1, 1, 8000, 65535, 16) + Chunk("data", std::string(4800, '\0'))),
         kReaderNotMine, 0,
         "This WAV file is damaged: its sound data of 4800 bytes ends before its first frame of 65535 bytes."},
        {"data of less than a frame", Riff(Fmt(1, 2, 8000, 4, 16) + Chunk("data", Bytes({1, 2}))), kReaderNotMine, 0,
         "This WAV file is damaged: its sound data of 2 bytes ends before its first frame of 4 bytes."},
        {"data that declares no bytes", Riff(pcm8 + Chunk("data", "")), kReaderLoaded, 0, nullptr},
        {"data that declares no bytes, a chunk after it", Riff(pcm8 + Chunk("data", "") + Chunk("LIST", "abcd")),
         kReaderLoaded, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses the same file name; WriteAll replaces its contents each time.
        const std::string path = PathIn("hand.wav");
        test::WriteAll(path, c.bytes);
        std::unique_ptr<LoadTarget> target;
        EXPECT_EQ(ReadDirect(path, target), c.result);
        // A loaded file reports its sample count and the WAV file type, and leaves no refusal
        // text.
        if (c.result == kReaderLoaded) {
            EXPECT_EQ(target->Recording().channels[0].sampleCount, c.samples);
            EXPECT_EQ(target->Recording().fileTypeCode, kFileTypeWave);
            EXPECT_EQ(target->Refusal(), "");
        } else {
            // A refused file produces no recording, and a refusal with text must also reach the
            // user when opened through the document.
            EXPECT_FALSE(target->HasRecording()) << "nothing is made for a refused file";
            if (c.refusal) {
                EXPECT_NE(target->Refusal().find(c.refusal), std::string::npos) << target->Refusal();
                ExpectOpenRefused(path, target->Refusal());
            } else {
                // Cases with no expected text, such as a file that is not a WAV at all, must leave
                // the refusal empty.
                EXPECT_EQ(target->Refusal(), "");
            }
        }
    }
}

// Bytes past the declared data are ignored when they form chunks or the pad byte. They are flagged
// only when they cannot be explained. Past 4 GiB the reader instead takes whole extra wraps of
// 2^32 bytes as data.
TEST_F(WaveFileTest, BytesAfterTheDeclaredDataAreReadOnlyWhenItsSizeWrapped) {
    const std::string pcm8 = Fmt(1, 1, 8000, 1, 8);
    struct Case {
        const char* name;
        std::string bytes;
        double samples;
        bool told;  // that the file holds more than its header declares
    };
    // "bytes that are no chunk" appends 12 zero bytes after the RIFF, outside its declared size.
    // "a size below" claims 4 of 10 data bytes, and the reader keeps to the declared 4.
    const Case cases[] = {
        {"a chunk after the data", Riff(pcm8 + Chunk("data", Bytes({1, 2, 3, 4})) + Chunk("LIST", "INFOabc")), 4,
         false},
        {"odd data and its pad byte", Riff(pcm8 + Chunk("data", Bytes({1, 2, 3}))), 3, false},
        {"bytes that are no chunk", Riff(pcm8 + Chunk("data", Bytes({1, 2, 3, 4}))) + std::string(12, '\0'), 4, true},
        {"a size below what the data holds", Riff(pcm8 + Chunk("data", Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 4)), 4,
         true},
    };
    const std::string path = PathIn("after.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteAll(path, c.bytes);
        prompts.messages.clear();
        std::unique_ptr<LoadTarget> target;
        ASSERT_EQ(ReadDirect(path, target), kReaderLoaded);
        EXPECT_EQ(target->Recording().channels[0].sampleCount, c.samples);
        EXPECT_TRUE(prompts.messages.empty()) << "told once the document's window is up";
        if (c.told) {
            EXPECT_NE(target->Notice().find("more than its header declares"), std::string::npos) << target->Notice();
            // The notice is a warning, not an error: the file still loads.
            EXPECT_EQ(target->NoticeIcon(), platform::Icon::Warning);
        } else {
            EXPECT_EQ(target->Notice(), "");
        }
    }

    // Past 4 GiB the 32-bit sizes wrap. Sparse files: only the header and
    // the first and last frames are written.
    constexpr std::int64_t kWrap = std::int64_t{1} << 32;
    // Sixteen float channels give 64-byte frames (kAlign).
    constexpr std::uint16_t kChannels = 16;
    constexpr std::uint16_t kAlign = kChannels * 4;
    // 3 * 64 + 8 = 200 bytes: what a true data size of 2^32 + 200 leaves in a 32-bit field. That
    // is 2^26 + 3 whole frames and 8 stray bytes.
    constexpr std::uint32_t kDeclared = 3 * kAlign + 8;  // what the wrap left, a part frame at the end
    // head is 44 bytes: 12 of RIFF header, 24 of "fmt ", 8 of data chunk header. The RIFF size
    // covers only the format chunk.
    const std::string head = Riff(Fmt(3, kChannels, 8000, kAlign, 32)) + "data" + Le32(kDeclared);
    // Channel ch holds v + ch. The first frame (1..16) and the last (-1..14) are distinct from
    // each other and from the zeros of the sparse middle.
    auto frameOf = [](float v) {
        std::string frame(kAlign, '\0');
        for (int ch = 0; ch < kChannels; ++ch)
            platform::PutF32LE(reinterpret_cast<std::uint8_t*>(frame.data()) + 4 * ch, v + static_cast<float>(ch));
        return frame;
    };
    // extra: bytes after the true data.
    auto makeFile = [&](std::int64_t extra) {
        // Only the header and the first frame are written; resize_file extends the file sparsely,
        // so the roughly 4 GiB file takes little disk.
        test::WriteAll(path, head + frameOf(1.0f));
        const std::int64_t dataBytes = kWrap + kDeclared;
        fs::resize_file(path, static_cast<std::uintmax_t>(static_cast<std::int64_t>(head.size()) + dataBytes + extra));
        platform::File file(path, platform::File::Mode::ReadWrite);
        const std::string last = frameOf(-1.0f);
        // dataBytes / kAlign * kAlign is 2^32 + 192, the end of the last whole frame. Minus 64 is
        // its start; the 8 bytes after it stay zero.
        file.WriteAt(static_cast<std::int64_t>(head.size()) + dataBytes / kAlign * kAlign - kAlign, last.data(),
                     last.size());
    };

    // The data is the last chunk and the file holds whole wraps more than
    // its size: every whole frame is read, without a word.
    makeFile(0);
    {
        // With extra 0 the file holds exactly 2^32 + 200 data bytes: the declared 200 plus one
        // whole wrap. The reader takes the full length.
        platform::File file(path, platform::File::Mode::Read);
        WaveChunks chunks;
        ASSERT_EQ(CWave::FindWaveChunks(file, chunks), 0);
        EXPECT_EQ(chunks.dataOffset, static_cast<std::int64_t>(head.size()));
        EXPECT_EQ(chunks.dataLength, kWrap + kDeclared);
        EXPECT_FALSE(chunks.moreThanDeclared);
        const std::int64_t frames = chunks.dataLength / kAlign;
        // (kWrap >> 6) is 2^32 / 64 = 2^26 frames per wrap, plus the 3 whole frames of the
        // declared 200 bytes.
        EXPECT_EQ(frames, (kWrap >> 6) + 3);
        std::string last(kAlign, '\0');
        ASSERT_EQ(file.ReadAt(chunks.dataOffset + (frames - 1) * kAlign, last.data(), last.size()), last.size());
        EXPECT_TRUE(last == frameOf(-1.0f)) << "the last whole frame is the file's last";
    }

    // Sizes that do not fit that way: the declared frames are opened, and
    // the user is told.
    makeFile(6);
    {
        platform::File file(path, platform::File::Mode::Read);
        WaveChunks chunks;
        ASSERT_EQ(CWave::FindWaveChunks(file, chunks), 0);
        EXPECT_EQ(chunks.dataLength, kDeclared);
        EXPECT_TRUE(chunks.moreThanDeclared);
    }
    prompts.messages.clear();
    std::unique_ptr<LoadTarget> target;
    ASSERT_EQ(ReadDirect(path, target), kReaderLoaded);
    EXPECT_EQ(target->Recording().channels[0].sampleCount, 3);
    EXPECT_NE(target->Notice().find("more than its header declares"), std::string::npos) << target->Notice();
    // Removes the large sparse file so later tests and the listing of dir do not see it.
    fs::remove(path);
}

TEST_F(WaveFileTest, AScratchFileThatCannotBeMadeRefusesTheOpenWithItsReason) {
    // 300 frames at 1 Hz: long enough to go to a scratch file.
    const std::string path = PathIn("long.wav");
    // 300 frames at 1 Hz are 300 s, the length at which a recording goes to a scratch file.
    test::WriteAll(path, Riff(Fmt(1, 1, 1, 1, 8) + Chunk("data", std::string(300, '\x80'))));
    // A nested path that does not exist, so the scratch file cannot be created there.
    app.tempFolder = (fs::path(dir) / "missing" / "folder").string();
    std::unique_ptr<LoadTarget> target;
    // Failing to create the scratch file is a refusal, not an error dialog: no message yet, and
    // the reason names the folder.
    EXPECT_EQ(ReadDirect(path, target), kReaderNotMine);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_NE(target->Refusal().find("missing/folder"), std::string::npos) << target->Refusal();
    // Each try names its own scratch file: the reason is the same but for it.
    bool opened = true;
    EXPECT_EQ(test::GenericOffersOpening(*doc, path, opened), 0);
    EXPECT_FALSE(opened);
    ASSERT_EQ(prompts.messages.size(), 1u);
    // The message shown starts with the generic failure text and a blank line, and still names the
    // folder.
    EXPECT_EQ(prompts.LastMessage().rfind(std::string(kFailedToOpenDocument) + "\n\n", 0), 0u);
    EXPECT_NE(prompts.LastMessage().find("missing/folder"), std::string::npos);
}

// Bytes 28, 30, ... 226: each loads as (b - 128) / 128. Byte 28 gives -0.78125, byte 128 would
// give 0, and byte 226 gives 0.765625.
TEST_F(WaveFileTest, EightBitSamplesAreCentredOn128) {
    std::string data;
    for (int i = 0; i < 100; ++i)
        data += static_cast<char>(i * 2 + 28);
    const std::string path = PathIn("u8.wav");
    test::WriteAll(path, Riff(Fmt(1, 1, 8000, 1, 8) + Chunk("data", data)));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    ASSERT_EQ(doc->GetChannelCount(), 1);
    ASSERT_EQ(doc->Channel(0).sampleCount, 100.0);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(doc->Channel(0).samples[static_cast<std::size_t>(i)], (i * 2 + 28 - 128) / 128.0f);
}

TEST_F(WaveFileTest, MuLawExpansionAgreesWithSoxForEveryByte) {
    // Fixed points of the expansion: 0x00 and 0x80 are the extremes ±32124, and both 0x7F and 0xFF
    // expand to zero.
    EXPECT_EQ(MuLawToLinear(0x00), -32124);
    EXPECT_EQ(MuLawToLinear(0x80), 32124);
    EXPECT_EQ(MuLawToLinear(0xFF), 0);
    EXPECT_EQ(MuLawToLinear(0x7F), 0);
    if (!HaveSox())
        GTEST_SKIP() << "sox is not installed";
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string raw = PathIn("all.ul");
    test::WriteAll(raw, all);
    const std::string out = PathIn("all.f32");
    // sox decodes all 256 mu-law bytes as raw 8000 Hz mono. Each result must equal the reader's
    // 16-bit value scaled by 1/32768.
    Run("sox -V1 -t ul -r 8000 -c 1 '" + raw + "' -t f32 '" + out + "'");
    const std::string bytes = test::ReadAll(out);
    ASSERT_EQ(bytes.size(), 256u * 4);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(MuLawToLinear(static_cast<std::uint8_t>(b)) / 32768.0f,
                  platform::GetF32LE(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 4 * b))
            << "byte " << b;
}

// ---- long files: a scratch file of float frames -------------------------------------------------

TEST_F(WaveFileTest, ThreeHundredSecondsGoToAScratchFileAndShorterStaysInMemory) {
    if (!HaveSox())
        GTEST_SKIP() << "sox is not installed";
    // 100 Hz keeps five minutes small.
    const struct {
        const char* seconds;
        const char* encoding;
        bool fileBacked;
    } cases[] = {{"300", "-b 16", true}, {"299.99", "-b 16", false}, {"300", "-e floating-point -b 32", true}};
    for (const auto& [seconds, encoding, fileBacked] : cases) {
        SCOPED_TRACE(std::string(seconds) + " " + encoding);
        // encoding[1] is 'e' only for "-e floating-point", so the float file gets its own name,
        // for example "long300f.wav".
        const std::string path = PathIn(std::string("long") + seconds + (encoding[1] == 'e' ? "f" : "") + ".wav");
        Run("sox -V1 -n -r 100 -c 3 -t wavpcm " + std::string(encoding) + " '" + path + "' synth " + seconds +
            " noise sine 7 square 3");
        std::vector<std::string> texts;
        // The progress records every text it is given. Its second argument is false here, while
        // the abort test below passes true.
        doc->SetProgressFactory([&texts] { return std::make_unique<test::RecordingProgress>(texts, false); });
        ASSERT_TRUE(doc->OnOpenDocument(path));
        // Only the recording open now has a scratch file.
        EXPECT_EQ(ScratchFiles().size(), fileBacked ? 1u : 0u);
        EXPECT_EQ(doc->Channel(2).IsFileBacked(), fileBacked);
        // A file-backed channel holds no samples in memory; a short recording does.
        EXPECT_EQ(doc->Channel(0).HasSamples(), !fileBacked);
        if (fileBacked) {
            // A load that goes to disk shows exactly one progress text, naming the file.
            EXPECT_EQ(texts, std::vector<std::string>{"Reading: " + fs::path(path).filename().string()});
            EXPECT_EQ(fs::path(doc->GetDataFilePath()).parent_path(), fs::path(dir));
            // The data file holds float frames: 30000 frames × 3 channels × 4 bytes = 360000
            // bytes, with a stride of 3 between one channel's samples.
            EXPECT_EQ(doc->GetDataFile()->GetLength(), 30000 * 3 * 4);
            EXPECT_EQ(doc->Channel(2).stride, 3);
        }
        ExpectDocumentEqualsSox(path, 3);
    }
}

// For both a converted 16-bit file and float frames, 3000 frames at 10 Hz (300 s) go to a scratch
// file. The progress asks to abort, and the open must end with no channels and no scratch file.
TEST_F(WaveFileTest, AbortingALongLoadEndsTheOpenAndLeavesNoScratchFile) {
    // Converted samples, and float frames the system copies as they are.
    for (std::uint16_t tag : {std::uint16_t{1}, std::uint16_t{3}}) {
        SCOPED_TRACE(tag);
        const std::string path = PathIn("long.wav");
        const std::uint16_t bytes = tag == 1 ? 2 : 4;
        test::WriteAll(path, Riff(Fmt(tag, 1, 10, bytes, static_cast<std::uint16_t>(8 * bytes)) +
                                  Chunk("data", std::string(3000u * bytes, '\1'))));
        std::vector<std::string> texts;
        doc->SetProgressFactory([&texts] { return std::make_unique<test::RecordingProgress>(texts, true); });
        std::unique_ptr<LoadTarget> target;
        // Aborting gives kReaderEndOpen, which ends the open, rather than kReaderNotMine, which
        // would let the file be tried some other way.
        EXPECT_EQ(ReadDirect(path, target), kReaderEndOpen);
        EXPECT_FALSE(doc->OnOpenDocument(path));
        EXPECT_TRUE(ScratchFiles().empty());
        EXPECT_EQ(doc->GetChannelCount(), 0);
    }
}

// ---- conversion and min/max summaries, in memory and into a scratch file ------------------------

// A sample as the reader must load it, from its stored bytes.
float Reference(std::uint16_t tag, int bits, const std::uint8_t* p) {
    // The expected value of one stored sample, computed independently of the reader: mu-law is
    // expanded and scaled, float is taken as stored, and PCM is divided by 2^(bits-1).
    if (tag == 7)
        return static_cast<float>(MuLawToLinear(p[0]) / 32768.0);
    if (tag == 3)
        return platform::GetF32LE(p);
    switch (bits) {
    // 8-bit PCM is unsigned around 128; 16, 24 and 32-bit are signed. For example the 16-bit
    // 0x8000 gives -1.0 and 0x7FFF gives 0.999969.
    case 8: return static_cast<float>((p[0] - 128) / 128.0);
    case 16: return static_cast<float>(platform::GetI16LE(p) / 32768.0);
    case 24: return static_cast<float>(platform::GetI24LE(p) / 8388608.0);
    default: return static_cast<float>(platform::GetI32LE(p) / 2147483648.0);
    }
}

// Each encoding, with 1 or 20 channels, in memory and from a scratch file. Every loaded sample
// must equal Reference exactly, and every level of each channel's min/max summary must equal one
// built from those samples.
TEST_F(WaveFileTest, EveryEncodingConvertsExactlyAndCarriesEverySummaryInMemoryAndFromScratch) {
    struct Case {
        const char* name;
        std::uint16_t tag, bits;
        int pad;  // bytes after the samples of each frame
        int frames = 4096 + 32 + 3;
    };
    const Case cases[] = {
        {"8-bit", 1, 8, 0},         {"16-bit", 1, 16, 0},   {"24-bit", 1, 24, 0}, {"32-bit", 1, 32, 0},
        {"float", 3, 32, 0},        {"mu-law", 7, 8, 0},    {"16-bit in padded frames", 1, 16, 3},
        {"float in padded frames", 3, 32, 4},
        // Many pieces, read, decoded, spread and summarised on several
        // threads.
        {"16-bit, many pieces", 1, 16, 0, 120001},
        {"float in padded frames, many pieces", 3, 32, 4, 70001},
    };
    for (const Case& c : cases) {
        const int frames = c.frames;
        for (int channels : {1, 20}) {
            for (bool scratch : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(channels) + " channels" +
                             (scratch ? ", scratch file" : ", in memory"));
                const int bytes = c.bits / 8;
                // The frame size includes the padding: 20 float channels padded by 4 give 84
                // bytes.
                const int align = channels * bytes + c.pad;
                // Bytes that reach every value of a sample, but floats stay finite.
                std::string data(static_cast<std::size_t>(frames) * align, '\0');
                // A linear congruential generator whose top byte takes every value from 0 to 255,
                // so each integer encoding meets its full range.
                std::uint32_t x = 7;
                for (std::size_t i = 0; i < data.size(); ++i) {
                    x = x * 1664525u + 1013904223u;
                    data[i] = static_cast<char>(x >> 24);
                }
                // Random bytes can form NaN or infinity as floats, which would defeat exact
                // comparison, so float cases are overwritten with finite sines. Channel ch peaks
                // at ch + 1, beyond ±1.
                if (c.tag == 3) {
                    for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f)
                        for (int ch = 0; ch < channels; ++ch)
                            platform::PutF32LE(reinterpret_cast<std::uint8_t*>(data.data()) + f * align + ch * 4,
                                               static_cast<float>(std::sin(0.01 * static_cast<double>(f) * (ch + 1)) *
                                                                  (ch + 1)));
                }
                // 13 Hz makes the frames last more than 300 s.
                const std::uint32_t rate = scratch ? 13 : 8000;
                const std::string path = PathIn("conv.wav");
                test::WriteAll(path, Riff(Fmt(c.tag, static_cast<std::uint16_t>(channels), rate,
                                              static_cast<std::uint16_t>(align), c.bits) +
                                          Chunk("data", data)));
                ASSERT_TRUE(doc->OnOpenDocument(path));
                ASSERT_EQ(doc->GetChannelCount(), channels);
                // At 13 Hz the default 4131 frames last about 318 s (file-backed); at 8000 Hz
                // about 0.52 s (in memory).
                ASSERT_EQ(doc->Channel(0).IsFileBacked(), scratch);
                // The scratch file is filled in the background, so the test waits for the fill to
                // finish before reading it whole.
                ASSERT_TRUE(doc->GetDataFile()->WaitForBackgroundFill());
                const std::string file = scratch ? DataFileBytes() : std::string();
                if (scratch) {
                    // The scratch file keeps 4 bytes per channel per frame: any padding of the
                    // source frames is dropped.
                    ASSERT_EQ(file.size(), static_cast<std::size_t>(frames) * channels * 4);
                }
                const auto* raw = reinterpret_cast<const std::uint8_t*>(data.data());
                for (int ch = 0; ch < channels; ++ch) {
                    SCOPED_TRACE(ch);
                    const CChannels& channel = doc->Channel(ch);
                    std::vector<float> loaded(static_cast<std::size_t>(frames));
                    for (int k = 0; k < frames; ++k) {
                        const std::size_t i = static_cast<std::size_t>(k);
                        // Read straight from the scratch file's interleaved frames, independently
                        // of the channel's own read path.
                        loaded[i] = scratch ? platform::GetF32LE(reinterpret_cast<const std::uint8_t*>(file.data()) +
                                                                 4 * (i * channels + ch))
                                            : channel.samples[i];
                    }
                    std::size_t wrong = 0;
                    for (int k = 0; k < frames; ++k)
                        wrong += loaded[static_cast<std::size_t>(k)] !=
                                 Reference(c.tag, c.bits, raw + static_cast<std::size_t>(k) * align + ch * bytes);
                    EXPECT_EQ(wrong, 0u);
                    ASSERT_NE(channel.samplesSummary, nullptr);
                    // The summary is rebuilt from the loaded samples, so it checks the reader's
                    // summaries whichever threads made them.
                    const SampleSummary want = SampleSummary::FromSamples(loaded);
                    EXPECT_EQ(channel.samplesSummary->SampleCount(), frames);
                    for (int level = 0; level < SampleSummary::LevelCount(); ++level) {
                        EXPECT_EQ(channel.samplesSummary->GetLevel(level).min, want.GetLevel(level).min);
                        EXPECT_EQ(channel.samplesSummary->GetLevel(level).max, want.GetLevel(level).max);
                    }
                }
            }
        }
    }
}

// ---- long files read while their conversion runs, and float frames read in place ---------------

// frames frames of channels samples of the given stored form (each frame
// padded by pad bytes): bytes that reach every value, floats kept finite.
std::string MadeFrames(std::uint16_t tag, int bits, int channels, int pad, int frames) {
    // Like the conversion test's data: generated bytes seeded with 11, and floats overwritten with
    // finite sines (slower, 0.001 per frame) so every value compares exactly.
    const int bytes = bits / 8;
    const std::size_t align = static_cast<std::size_t>(channels * bytes + pad);
    std::string data(static_cast<std::size_t>(frames) * align, '\0');
    std::uint32_t x = 11;
    for (char& b : data) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<char>(x >> 24);
    }
    if (tag == 3)
        for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f)
            for (int ch = 0; ch < channels; ++ch)
                platform::PutF32LE(reinterpret_cast<std::uint8_t*>(data.data()) + f * align + ch * 4,
                                   static_cast<float>(std::sin(0.001 * static_cast<double>(f) * (ch + 1)) * (ch + 1)));
    return data;
}

// The float frames a document's channels hold, as a data file holds them.
std::string FramesOf(COrielDoc& d, int channels, int frames) {
    // Lays the samples out as frame k, channel c at 4 * (k * channels + c): the layout the scratch
    // data file uses.
    std::string out(static_cast<std::size_t>(frames) * channels * 4, '\0');
    for (int c = 0; c < channels; ++c)
        for (int k = 0; k < frames; ++k) {
            float v = 0;
            EXPECT_TRUE(d.Channel(c).ReadSample(k, v));
            platform::PutF32LE(reinterpret_cast<std::uint8_t*>(out.data()) + 4 * (static_cast<std::size_t>(k) * channels + c), v);
        }
    return out;
}

// Two channels agree when their summaries have the same sample count and equal min and max at
// every level.
void ExpectSameSummaries(const CChannels& a, const CChannels& b) {
    ASSERT_NE(a.samplesSummary, nullptr);
    ASSERT_NE(b.samplesSummary, nullptr);
    EXPECT_EQ(a.samplesSummary->SampleCount(), b.samplesSummary->SampleCount());
    for (int level = 0; level < SampleSummary::LevelCount(); ++level) {
        EXPECT_EQ(a.samplesSummary->GetLevel(level).min, b.samplesSummary->GetLevel(level).min);
        EXPECT_EQ(a.samplesSummary->GetLevel(level).max, b.samplesSummary->GetLevel(level).max);
    }
}

// The same frames are opened once in memory (8000 Hz) and once from disk (13 Hz). While the disk
// copy is still converting, four threads read byte ranges and samples from it, and every read must
// equal the in-memory result.
TEST_F(WaveFileTest, EveryRangeReadsAsInMemoryWhileTheConversionRuns) {
    struct Case {
        const char* name;
        std::uint16_t tag, bits;
        int pad;
    };
    const Case cases[] = {
        {"16-bit", 1, 16, 0}, {"24-bit", 1, 24, 0}, {"mu-law", 7, 8, 0}, {"float in padded frames", 3, 32, 4}};
    constexpr int kChannels = 6;
    // 400001 frames × 6 channels × 4 bytes = 9600024 bytes of float frames.
    constexpr int kFrames = 400001;  // 9.6 MB of float frames: the conversion takes a while
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = MadeFrames(c.tag, c.bits, kChannels, c.pad, kFrames);
        // Source frame size: 18 bytes for 24-bit, 28 for padded float.
        const auto align = static_cast<std::uint16_t>(kChannels * c.bits / 8 + c.pad);
        // The same frames at 8000 Hz load into memory, at 13 Hz stay on disk.
        const std::string memoryPath = PathIn("memory.wav");
        const std::string path = PathIn("long.wav");
        test::WriteAll(memoryPath, Riff(Fmt(c.tag, kChannels, 8000, align, c.bits) + Chunk("data", data)));
        test::WriteAll(path, Riff(Fmt(c.tag, kChannels, 13, align, c.bits) + Chunk("data", data)));
        ASSERT_TRUE(doc->OnOpenDocument(memoryPath));
        ASSERT_TRUE(doc->Channel(0).HasSamples());
        // The reference frames come from the in-memory open, before doc is reopened on the long
        // file.
        const std::string want = FramesOf(*doc, kChannels, kFrames);
        // A second document keeps the in-memory samples alive, because doc itself is about to be
        // reopened on the long file.
        COrielDoc inMemory(app, prompts);
        ASSERT_TRUE(inMemory.OnOpenDocument(memoryPath));

        ASSERT_TRUE(doc->OnOpenDocument(path));
        ASSERT_TRUE(doc->Channel(kChannels - 1).IsFileBacked());
        // A reference into doc's data file, valid while doc keeps this recording open.
        const platform::File& data0 = *doc->GetDataFile();
        ASSERT_EQ(data0.GetLength(), static_cast<std::int64_t>(want.size()));
        // Readers on several threads at once, while the conversion goes on
        // front to back: byte ranges of the data file anywhere (the far end
        // first), channel samples anywhere, and one reader going through
        // the whole file in odd pieces.
        std::atomic<int> wrong{0};
        // Readers that began while the conversion still ran: without one,
        // nothing here read ahead of it.
        std::atomic<int> aheadOfConversion{0};
        std::vector<std::thread> readers;
        for (int t = 0; t < 4; ++t) {
            readers.emplace_back([&, t] {
                // Counts the threads that started while the background fill still ran. Without
                // one, the test would only have read finished data.
                if (data0.IsFilling())
                    ++aheadOfConversion;
                std::uint32_t x = 97u + static_cast<std::uint32_t>(t);
                auto next = [&x](std::uint32_t below) {
                    x = x * 1664525u + 1013904223u;
                    // The top bits are used because the low bits of such a generator have short
                    // periods. below must be nonzero.
                    return (x >> 8) % below;
                };
                if (t == 0) {
                    // Pieces of 100003 bytes, an odd size, so reads straddle float and frame
                    // boundaries. The last of 96 pieces is 99739 bytes.
                    std::string piece(100003, '\0');
                    for (std::size_t at = 0; at < want.size(); at += piece.size()) {
                        const std::size_t n = std::min(piece.size(), want.size() - at);
                        if (data0.ReadAt(static_cast<std::int64_t>(at), piece.data(), n) != n ||
                            std::memcmp(piece.data(), want.data() + at, n) != 0)
                            ++wrong;
                    }
                    return;
                }
                std::string piece;
                for (int i = 0; i < 300; ++i) {
                    const std::size_t size = want.size();
                    // Half the ranges in the last tenth, well ahead of the conversion.
                    const std::size_t at = i % 2 ? size - 1 - next(static_cast<std::uint32_t>(size / 10))
                                                 : next(static_cast<std::uint32_t>(size));
                    // From 1 to 70000 bytes, clipped at the end of the file.
                    const std::size_t n = std::min<std::size_t>(1 + next(70000), size - at);
                    piece.assign(n, '\0');
                    if (data0.ReadAt(static_cast<std::int64_t>(at), piece.data(), n) != n ||
                        std::memcmp(piece.data(), want.data() + at, n) != 0)
                        ++wrong;
                    const int ch = static_cast<int>(next(kChannels));
                    // Any frame from 0 to kFrames - 1, compared exactly with the in-memory
                    // channel.
                    const std::int64_t k = kFrames - 1 - static_cast<std::int64_t>(next(kFrames));
                    float v = 0;
                    if (!doc->Channel(ch).ReadSample(k, v) || v != inMemory.Channel(ch).samples[static_cast<std::size_t>(k)])
                        ++wrong;
                }
            });
        }
        for (std::thread& r : readers)
            r.join();
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_GT(aheadOfConversion.load(), 0) << "the conversion ended before any reader began";
        // After the readers, the fill must finish successfully and the whole file must equal the
        // reference byte for byte.
        ASSERT_TRUE(doc->GetDataFile()->WaitForBackgroundFill());
        EXPECT_TRUE(DataFileBytes() == want);
        for (int ch = 0; ch < kChannels; ++ch)
            ExpectSameSummaries(doc->Channel(ch), inMemory.Channel(ch));
    }
}

// A progress that runs something when the load first shows how far it is.
class HookedProgress : public platform::Progress {
public:
    // hook runs on the first progress fraction only.
    explicit HookedProgress(std::function<void()> hook) : m_hook(std::move(hook)) {}
    void SetText(const std::string&) override {}
    void SetFraction(double) override {
        if (m_hook)
            std::exchange(m_hook, nullptr)();
    }
    // Never asks to abort: only the hook disturbs the load.
    bool AbortRequested() override { return false; }

private:
    std::function<void()> m_hook;
};

// 1,000,000 frames of 4-channel 16-bit at 13 Hz load to a scratch file. The source is cut to half
// during the open, cut to a third after it, or the document is closed mid-conversion.
TEST_F(WaveFileTest, AConversionCutShortOrClosedEndsCleanly) {
    constexpr int kChannels = 4;
    constexpr int kFrames = 1000000;
    const std::string data = MadeFrames(1, 16, kChannels, 0, kFrames);
    const std::string path = PathIn("long.wav");
    const std::string file = Riff(Fmt(1, kChannels, 13, kChannels * 2, 16) + Chunk("data", data));

    // Cut short while the open reads it: refused, nothing left behind.
    test::WriteAll(path, file);
    doc->SetProgressFactory(
        [&] { return std::make_unique<HookedProgress>([&] { fs::resize_file(path, file.size() / 2); }); });
    EXPECT_FALSE(doc->OnOpenDocument(path));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.LastMessage().find("The file became shorter while it was read."), std::string::npos)
        << prompts.LastMessage();
    EXPECT_TRUE(ScratchFiles().empty());
    // Later opens in this test use the default progress again.
    doc->SetProgressFactory(nullptr);

    // Cut short after the open: every frame the shorter file still holds
    // reads right; past it a read is right or is no sample at all (what
    // the conversion had already done stays), and the document still
    // closes.
    test::WriteAll(path, file);
    ASSERT_TRUE(doc->OnOpenDocument(path));
    fs::resize_file(path, file.size() / 3);
    const std::int64_t framesLeft =
        static_cast<std::int64_t>((file.size() / 3 - (file.size() - data.size())) / (2 * kChannels));
    ASSERT_GT(framesLeft, 0);
    for (int ch = 0; ch < kChannels; ++ch)
        for (std::int64_t k = 0; k < kFrames; k += 997) {
            float v = 0;
            const std::size_t i = static_cast<std::size_t>(k) * kChannels + static_cast<std::size_t>(ch);
            const float expected =
                platform::GetI16LE(reinterpret_cast<const std::uint8_t*>(data.data()) + 2 * i) / 32768.0f;
            if (k < framesLeft) {
                ASSERT_TRUE(doc->Channel(ch).ReadSample(k, v)) << "channel " << ch << " frame " << k;
                EXPECT_EQ(v, expected) << "channel " << ch << " frame " << k;
            } else if (doc->Channel(ch).ReadSample(k, v)) {
                EXPECT_EQ(v, expected) << "channel " << ch << " frame " << k;
            }
        }
    doc.reset();
    // Closing the document, even over a truncated source, removes its scratch file.
    EXPECT_TRUE(ScratchFiles().empty());

    // Closed while the conversion runs: it stops, and its file goes.
    test::WriteAll(path, file);
    doc = std::make_unique<COrielDoc>(app, prompts);
    ASSERT_TRUE(doc->OnOpenDocument(path));
    // The long open made exactly one scratch file; closing while converting must stop the
    // conversion and remove it.
    ASSERT_EQ(ScratchFiles().size(), 1u);
    doc.reset();
    // The scratch file is closed in the background, so the check waits for those closes before
    // listing the files.
    platform::WaitForBackgroundCloses();
    EXPECT_TRUE(ScratchFiles().empty());
    // Only the scratch file is written: the source WAV is byte-identical after all of this.
    EXPECT_TRUE(test::ReadAll(path) == file) << "the user's file is only read";
    // Leaves the fixture a fresh document, as the test began with.
    doc = std::make_unique<COrielDoc>(app, prompts);
}

// A recording on disk whose file another program cuts short after the open:
// every save, the copy to the clipboard and the intensity curve fail with
// a message naming the file and what is left of it, nothing goes under the
// target's name, and the document stays as it was.
TEST_F(WaveFileTest, AFileCutShortAfterTheOpenIsNeitherSavedNorCopiedNorAnalysed) {
    // One case is float frames read in place; the other is 2,000,000 16-bit frames whose
    // background conversion is still running when the file is cut.
    struct Case {
        const char* name;
        std::uint16_t tag, bits;
        std::uint32_t rate;
        int frames;
    };
    const Case cases[] = {
        {"float frames read in place", 3, 32, 100, 30000},
        // Large enough that the background conversion is still going when
        // the file is cut.
        {"16-bit frames converted in the background", 1, 16, 100, 2000000},
    };
    constexpr int kChannels = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = MadeFrames(c.tag, c.bits, kChannels, 0, c.frames);
        const auto align = static_cast<std::uint16_t>(kChannels * c.bits / 8);
        const std::string path = PathIn("long.wav");
        const std::string file = Riff(Fmt(c.tag, kChannels, c.rate, align, c.bits) + Chunk("data", data));
        // 44: the header before the frames.
        const std::size_t dataOffset = file.size() - data.size();
        test::WriteAll(path, file);
        ASSERT_TRUE(doc->OnOpenDocument(path));
        ASSERT_TRUE(doc->Channel(0).IsFileBacked());
        // The +5 leaves a partial frame. For the float case: 480000 / 3 + 5 = 160005 bytes, which
        // hold 10000 whole 16-byte frames.
        const std::size_t cut = dataOffset + data.size() / 3 + 5;
        fs::resize_file(path, cut);
        // For a converted file the fill must still be running or have failed. If it completed
        // before the cut, the test cannot exercise that case and skips it. A section has no fill
        // to check.
        if (!doc->GetDataFile()->IsSection() && doc->GetDataFile()->WaitForBackgroundFill()) {
            ADD_FAILURE() << "the conversion ended before the file was cut";
            continue;
        }
        // What is left: the frames the file still holds, however far the
        // conversion had got.
        const std::string head = path + " was cut short by another program: ";
        const std::string tail = " of " + std::to_string(c.frames) + " frames remain";
        // The message must carry head, a number, then tail, and that number must be the whole
        // frames the cut file still holds.
        auto tellsTheCut = [&](const std::string& text) {
            const std::size_t at = text.find(head);
            if (at == std::string::npos)
                return false;
            const std::size_t end = text.find(tail, at);
            if (end == std::string::npos)
                return false;
            const std::int64_t left = std::stoll(text.substr(at + head.size(), end - at - head.size()));
            const auto held = static_cast<std::int64_t>((cut - dataOffset) / align);
            return left == held;
        };

        struct Save {
            const char* name;
            int code;
            bool selection;
        };
        // WAV, two native formats, and a native save of the selection: each must fail on the
        // truncated source.
        const Save saves[] = {{"WAV", kFileTypeWave, false},
                              {"native", kFileTypeNativeFloat24, false},
                              {"native by channel", kFileTypeNativeByChannel, false},
                              {"native selection", kFileTypeNativeFloat24, true}};
        for (int ch = 0; ch < kChannels; ++ch) {
            // A selection that reaches well past the cut, so the selection save and the copy must
            // read missing frames.
            doc->Channel(ch).selStartSample = 10;
            doc->Channel(ch).selEndSample = c.frames - 10;
        }
        const std::string target = PathIn("saved");
        // A pre-existing target with known content proves a failed save leaves it unchanged.
        test::WriteAll(target, "kept");
        // Sorted names of every file in dir, to show no temporary file is left beside the target.
        auto names = [this] {
            std::vector<std::string> found;
            for (const auto& entry : fs::directory_iterator(dir))
                found.push_back(entry.path().filename().string());
            std::sort(found.begin(), found.end());
            return found;
        };
        const std::vector<std::string> before = names();
        for (const Save& save : saves) {
            SCOPED_TRACE(save.name);
            prompts.messages.clear();
            // Each save returns 0 and shows a message naming the cut.
            EXPECT_EQ(doc->SaveDocumentAs(target, save.code, save.selection), 0);
            ASSERT_FALSE(prompts.messages.empty());
            EXPECT_TRUE(tellsTheCut(prompts.LastMessage())) << prompts.LastMessage();
            EXPECT_EQ(test::ReadAll(target), "kept");
        }
        EXPECT_EQ(names(), before) << "nothing is left beside the target";

        EditClipboard clipboard;
        try {
            // The copy must throw EditError naming the cut and leave the clipboard empty (full
            // stays 0).
            CopySelection(*doc, clipboard);
            ADD_FAILURE() << "the copy went through";
        } catch (const EditError& e) {
            EXPECT_TRUE(tellsTheCut(e.what())) << e.what();
        }
        EXPECT_EQ(clipboard.full, 0);
        try {
            // The intensity curve throws a FileException naming the cut and stays invalid.
            doc->Channel(1).ComputeIntensity();
            ADD_FAILURE() << "the intensity was computed";
        } catch (const platform::FileException& e) {
            EXPECT_TRUE(tellsTheCut(e.what())) << e.what();
        }
        EXPECT_EQ(doc->Channel(1).intensityValid, 0);

        // The document is still open on its recording.
        EXPECT_EQ(doc->GetChannelCount(), kChannels);
        EXPECT_EQ(doc->Channel(0).sampleCount, c.frames);
        EXPECT_TRUE(doc->Channel(0).IsFileBacked());
        // Replacing the document closes the truncated one; the background closes are awaited
        // before the target is removed.
        doc = std::make_unique<COrielDoc>(app, prompts);
        platform::WaitForBackgroundCloses();
        fs::remove(target);
    }
}

// Float frames are used straight from the WAV file, with no scratch copy. The source's contents
// and modification time never change, not through a save over itself and not through a cut.
TEST_F(WaveFileTest, FloatFramesAreReadInPlaceAndTheFileIsNeverWritten) {
    // Float frames after a chunk that leaves them off every 4-byte boundary.
    constexpr int kChannels = 3;
    constexpr int kFrames = 30000;  // 300 s at 100 Hz
    const std::string data = MadeFrames(3, 32, kChannels, 0, kFrames);
    const std::string path = PathIn("float.wav");
    // The 2-byte junk chunk makes the header 12 + 24 + 10 + 8 = 54 bytes, and 54 % 4 = 2, so every
    // float sits off a 4-byte boundary.
    const std::string original = Riff(Fmt(3, kChannels, 100, kChannels * 4, 32) + Chunk("junk", "ab") + Chunk("data", data));
    ASSERT_NE((original.size() - data.size()) % 4, 0u);
    test::WriteAll(path, original);
    // Recorded so the end of the test can prove the file was never written.
    const auto written = fs::last_write_time(path);

    ASSERT_TRUE(doc->OnOpenDocument(path));
    ASSERT_TRUE(doc->Channel(0).IsFileBacked());
    ASSERT_TRUE(doc->GetDataFile()->IsSection());
    // Nothing to convert: a section is complete as soon as it is opened.
    EXPECT_FALSE(doc->GetDataFile()->IsFilling());
    EXPECT_TRUE(DataFileBytes() == data);
    EXPECT_EQ(fs::path(doc->GetDataFilePath()).parent_path(), fs::path(dir));
    // No copy of the frames: the name the data file goes under is empty.
    ASSERT_EQ(ScratchFiles(), std::vector<std::string>{doc->GetDataFilePath()});
    // The scratch name is still reserved but the file under it stays empty: 0 bytes.
    EXPECT_EQ(fs::file_size(doc->GetDataFilePath()), 0u);
    for (int ch = 0; ch < kChannels; ++ch) {
        ASSERT_NE(doc->Channel(ch).samplesSummary, nullptr);
        EXPECT_EQ(doc->Channel(ch).samplesSummary->SampleCount(), kFrames);
    }
    // The intensity curve goes to the temp folder, not beside the file.
    doc->Channel(1).ComputeIntensity();
    EXPECT_EQ(fs::path(doc->Channel(1).intensityFilePath).parent_path(), fs::path(dir));
    // rfind with npos searches the whole path for the temp-file prefix.
    EXPECT_NE(doc->Channel(1).intensityFilePath.rfind("$$TempFile", std::string::npos), std::string::npos);
    // Writing through the data file is refused.
    EXPECT_THROW(doc->GetDataFile()->WriteAt(0, "x", 1), platform::FileException);

    // Saved over itself: written beside and put in its place, while the
    // document goes on reading the recording it opened.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    const std::string saved = test::ReadAll(path);
    // The saved file has the writer's 44-byte header and the same frames; the junk chunk is not
    // kept.
    ASSERT_EQ(saved.size(), 44 + data.size());
    EXPECT_EQ(saved.substr(44), data);
    EXPECT_TRUE(DataFileBytes() == data);
    // Reopening the newly written file reads the same frames.
    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_TRUE(DataFileBytes() == data);

    // A cut makes a scratch data file of its own; the file stays as it is.
    test::WriteAll(path, original);
    // Restores the original bytes and modification time after the save rewrote the file, so the
    // final comparison measures only what the cut does.
    fs::last_write_time(path, written);
    ASSERT_TRUE(doc->OnOpenDocument(path));
    for (int ch = 0; ch < kChannels; ++ch) {
        doc->Channel(ch).selStartSample = 100;
        doc->Channel(ch).selEndSample = 29000;
    }
    // Cutting frames 100 to 28999 makes a scratch data file of its own: the first 100 frames
    // followed by those from 29000 onwards.
    CutSelectionData(*doc);
    EXPECT_FALSE(doc->GetDataFile()->IsSection());
    EXPECT_TRUE(DataFileBytes() == data.substr(0, 100 * kChannels * 4) + data.substr(29000 * kChannels * 4));
    doc.reset();
    platform::WaitForBackgroundCloses();
    // After the document closes, the source is byte-identical, its modification time unchanged,
    // and no scratch file remains.
    EXPECT_TRUE(test::ReadAll(path) == original);
    EXPECT_EQ(fs::last_write_time(path), written);
    EXPECT_TRUE(ScratchFiles().empty());
    doc = std::make_unique<COrielDoc>(app, prompts);
}

// ---- writing -----------------------------------------------------------------------------------

// A document of three channels in memory: channel c, sample k = (c + 1) * 0.01 * k - 0.5.
void FillThreeChannels(COrielDoc& d, int count, double rate) {
    d.SetChannelCount(3);
    for (int c = 0; c < 3; ++c) {
        CChannels& ch = d.Channel(c);
        // Each channel gets its own in-memory block of count floats.
        ch.samples = platform::FloatBlock::Allocate(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k)
            ch.samples[static_cast<std::size_t>(k)] = static_cast<float>((c + 1) * 0.01 * k - 0.5);
        ch.sampleCount = count;
        ch.rate = rate;
        // In milliseconds: 200 samples at 12000 Hz give about 16.67 ms.
        ch.duration = count * 1000.0 / rate;
        ch.name = "c" + std::to_string(c);
    }
    // Marks the document as holding data, as a load would.
    d.dataLoaded = 1;
}

// Every save or export writes a 44-byte header (RIFF, a 16-byte float "fmt ", "data"), then float
// frames equal to the channels' samples. soxi reads the same shape when installed.
TEST_F(WaveFileTest, WrittenFilesAreFloatWithOnlyFmtAndDataAndSoxAgrees) {
    FillThreeChannels(*doc, 200, 12000.0);
    struct Case {
        const char* name;
        bool selection;
        bool one;
        int channel;
        int channels, first, count;
    };
    // The fractional bounds 50.7 and 120.2 are expected to give first sample 50 and 69 samples;
    // whole-channel cases write all 200.
    const Case cases[] = {
        {"whole document", false, false, 0, 3, 0, 200},
        {"selection of every channel", true, false, 0, 3, 10, 20},
        {"one channel", false, true, 1, 1, 0, 200},
        {"selection of one channel", true, true, 1, 1, 50, 69},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathIn(std::string(c.name) + ".wav");
        // One span selected in every strip; the picked channel's, for the
        // export of one.
        for (int ch = 0; ch < 3; ++ch) {
            doc->Channel(ch).selStartSample = c.one ? 50.7 : 10;
            doc->Channel(ch).selEndSample = c.one ? 120.2 : 30;
        }
        prompts.messages.clear();
        if (c.one) {
            // The channel chooser returns the case's channel. The export then takes its path from
            // the scripted prompts rather than a dialog.
            doc->Hooks().chooseChannel = [&c](const std::vector<std::string>&, int) { return c.channel; };
            prompts.paths.push_back(path);
            c.selection ? doc->OnFileExportSelectionChannelAsWave() : doc->OnFileExportChannelAsWave();
        } else {
            ASSERT_EQ(doc->SaveDocumentAs(path, kFileTypeWave, c.selection), 1);
        }
        EXPECT_TRUE(prompts.messages.empty());
        const std::string bytes = test::ReadAll(path);
        const std::uint32_t dataBytes = static_cast<std::uint32_t>(c.count * c.channels * 4);
        // 44 header bytes plus 4 bytes per sample per channel, and nothing else.
        ASSERT_EQ(bytes.size(), 44u + dataBytes);
        const platform::ByteView b(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        // The RIFF size is the data size plus 36: "WAVE", the 24-byte format chunk and the 8-byte
        // data header.
        EXPECT_EQ(b.U32LE(4), dataBytes + 36);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(b.U32LE(16), 16u);
        // Format tag 3, IEEE float.
        EXPECT_EQ(b.U16LE(20), 3);
        EXPECT_EQ(b.U16LE(22), c.channels);
        EXPECT_EQ(b.U32LE(24), 12000u);
        // Byte rate is rate × channels × 4: 144000 for three channels.
        EXPECT_EQ(b.U32LE(28), 12000u * c.channels * 4);
        EXPECT_EQ(b.U16LE(32), c.channels * 4);
        EXPECT_EQ(b.U16LE(34), 32);
        EXPECT_EQ(bytes.substr(36, 4), "data");
        EXPECT_EQ(b.U32LE(40), dataBytes);
        for (int k = 0; k < c.count; ++k)
            for (int l = 0; l < c.channels; ++l) {
                // Frames are interleaved; a single-channel export draws every value from the
                // chosen channel, starting at the case's first sample.
                const int ch = c.one ? c.channel : l;
                ASSERT_EQ(b.F32LE(44 + 4 * (k * c.channels + l)),
                          doc->Channel(ch).samples[static_cast<std::size_t>(c.first + k)]);
            }
        if (HaveSox()) {
            EXPECT_EQ(Soxi("-c", path), std::to_string(c.channels));
            EXPECT_EQ(Soxi("-r", path), "12000");
            EXPECT_EQ(Soxi("-s", path), std::to_string(c.count));
            EXPECT_EQ(Soxi("-b", path), "32");
            EXPECT_EQ(Soxi("-e", path), "Floating Point PCM");
        }
    }
}

TEST_F(WaveFileTest, ALongRecordingWritesTheSameBytesFromItsScratchFileAsFromMemory) {
    // Five minutes of three channels at 100 Hz load file-backed.
    const std::string path = PathIn("long.wav");
    std::string data;
    // 90000 16-bit values k × 37, wrapping modulo 65536, interleaved as 3 channels. 30000 frames
    // at 100 Hz are 300 s, so the file loads into a scratch file.
    for (int k = 0; k < 30000 * 3; ++k)
        data += Le16(static_cast<std::uint16_t>(k * 37));
    test::WriteAll(path, Riff(Fmt(1, 3, 100, 6, 16) + Chunk("data", data)));
    ASSERT_TRUE(doc->OnOpenDocument(path));
    ASSERT_TRUE(doc->Channel(0).IsFileBacked());
    for (int c = 0; c < 3; ++c) {
        // A selection of 10 frames, 441 to 450.
        doc->Channel(c).selStartSample = 441;
        doc->Channel(c).selEndSample = 451;
    }
    std::vector<std::string> texts;
    doc->SetProgressFactory([&texts] { return std::make_unique<test::RecordingProgress>(texts, false); });
    const std::string fromFile = PathIn("from_file.wav");
    const std::string fromFileSel = PathIn("from_file_sel.wav");
    ASSERT_EQ(doc->SaveDocumentAs(fromFile, kFileTypeWave, false), 1);
    ASSERT_EQ(doc->SaveDocumentAs(fromFileSel, kFileTypeWave, true), 1);
    // The last progress text shown names the file being saved.
    EXPECT_EQ(texts.back(), "Saving: from_file_sel.wav");

    // The same recording held in memory.
    for (int c = 0; c < 3; ++c) {
        CChannels& ch = doc->Channel(c);
        platform::FloatBlock block = platform::FloatBlock::Allocate(30000);
        for (int k = 0; k < 30000; ++k)
            ASSERT_TRUE(ch.ReadSample(k, block[static_cast<std::size_t>(k)]));
        ch.samples = std::move(block);
    }
    const std::string fromMemory = PathIn("from_memory.wav");
    const std::string fromMemorySel = PathIn("from_memory_sel.wav");
    ASSERT_EQ(doc->SaveDocumentAs(fromMemory, kFileTypeWave, false), 1);
    ASSERT_EQ(doc->SaveDocumentAs(fromMemorySel, kFileTypeWave, true), 1);
    EXPECT_EQ(test::ReadAll(fromFile), test::ReadAll(fromMemory));
    EXPECT_EQ(test::ReadAll(fromFileSel), test::ReadAll(fromMemorySel));
    const std::string sel = test::ReadAll(fromFileSel);
    ASSERT_EQ(sel.size(), 44u + 10 * 3 * 4);
    // Frame 441, channel 0 is value index 1323; 1323 × 37 = 48951, which as int16 is -16585,
    // giving -16585 / 32768.
    EXPECT_EQ(platform::GetF32LE(reinterpret_cast<const std::uint8_t*>(sel.data()) + 44),
              static_cast<std::int16_t>(441 * 3 * 37) / 32768.0f);
}

TEST_F(WaveFileTest, ARecordingTooLargeForWaveIsRefusedBeforeAnythingIsWritten) {
    // Two channels of 600 million samples: 4.8 GB of float frames. The
    // samples are never touched.
    doc->SetChannelCount(2);
    for (int c = 0; c < 2; ++c) {
        doc->Channel(c).rate = 44100.0;
        doc->Channel(c).sampleCount = 600e6;
    }
    const std::string path = PathIn("big.wav");
    test::WriteAll(path, "the user's file");
    // Counts the directory's entries so any temporary file the refused save left behind would
    // show.
    const auto filesBefore = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
    // The save returns 0 and shows exactly one message, the too-large text, without reading
    // samples or touching the target.
    EXPECT_EQ(doc->SaveDocumentAs(path, kFileTypeWave, false), 0);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, kWaveTooLargeMessage);
    EXPECT_EQ(test::ReadAll(path), "the user's file");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), filesBefore)
        << "no scratch file left";
}

TEST_F(WaveFileTest, AWriteTheFileSystemRefusesSaysWhy) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to write to";
    FillThreeChannels(*doc, 50, 8000.0);
    // /dev/full accepts the open but fails every write with ENOSPC.
    platform::File full("/dev/full", platform::File::Mode::ReadWrite);
    const WriteRequest request{false, 0, 3, false, {}};
    // The failed write throws UserException after showing one message: the save error text
    // followed by the system's description of ENOSPC.
    EXPECT_THROW(WriteWaveFile(*doc, full, request), platform::UserException);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.LastMessage().rfind(kWaveSaveErrorMessage, 0), 0u);
    EXPECT_NE(prompts.LastMessage().find(std::strerror(ENOSPC)), std::string::npos) << prompts.LastMessage();
}

TEST_F(WaveFileTest, AWrittenFileReadsBackEqual) {
    FillThreeChannels(*doc, 50, 8000.0);
    const std::string path = PathIn("round.wav");
    // A full save followed by a fresh open of the result.
    ASSERT_EQ(doc->SaveDocumentAs(path, kFileTypeWave, false), 1);
    COrielDoc back(app, prompts);
    ASSERT_TRUE(back.OnOpenDocument(path));
    ASSERT_EQ(back.GetChannelCount(), 3);
    for (int c = 0; c < 3; ++c) {
        // Read back, every channel is 32-bit and each sample equals the written float exactly.
        EXPECT_EQ(back.Channel(c).bits, 32);
        ASSERT_EQ(back.Channel(c).sampleCount, 50.0);
        for (std::size_t k = 0; k < 50; ++k)
            EXPECT_EQ(back.Channel(c).samples[k], doc->Channel(c).samples[k]);
    }
}

}  // namespace
}  // namespace vocomet
