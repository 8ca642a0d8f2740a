/*
 * Tests the readers of the native recording format in each of its six fixture layouts. A test
 * helper writes the fixture files, and some tests then patch them byte by byte at known header
 * offsets. Each file is opened in one of two ways: through a single reader slot (Read), whose
 * LoadTarget keeps the recording, the refusal text or the opening notice, or through the
 * document's OnOpenDocument, which runs the full reader order and shows messages through the
 * scripted prompts. The tests check decoded headers, labels and samples, and the refusals of
 * corrupt counts and rates. They also check duration notices, which appear only when
 * ShowOpeningNotice is called, scratch copies for long recordings, and min/max summaries. Several
 * tests load a good document first, because a failed open must leave it untouched.
 */
#include "core/NativeReaders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ForeignFileTest.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/DocumentEdits.h"
#include "core/NativeFormat.h"
#include "core/SampleSummary.h"
#include "platform/ByteCodec.h"
#include "platform/File.h"
#include "support/DocumentFixture.h"
#include "support/NativeFixtureWriter.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

namespace fs = std::filesystem;
using test::FixtureChannel;
using test::FixtureFile;
using test::FixtureLabel;
using test::FixtureLayout;

// The six layouts that the cross-layout tests loop over. TypeStringsAreComparedWhole pairs each
// entry with each other entry, so every layout listed here must also have a case in SlotOf.
constexpr FixtureLayout kAllLayouts[] = {FixtureLayout::Usb2Float, FixtureLayout::KovPcFloat24,
                                         FixtureLayout::KovPcFloat, FixtureLayout::KovPc,
                                         FixtureLayout::KovePc,     FixtureLayout::KovMac};

// The three layouts whose fixture channels hold 16-bit shorts instead of floats. TwoChannelFile,
// Expected and SummaryFixture all pick the sample storage with this test, and the loaded channel
// is then expected to have scaleMode 3 instead of 2.
bool IsInt16(FixtureLayout l) {
    return l == FixtureLayout::KovPc || l == FixtureLayout::KovePc || l == FixtureLayout::KovMac;
}

// Maps a layout to the reader slot of that same layout, so a test can run exactly one reader on a
// file. Every enumerator listed returns inside the switch; the trailing ReadWaveFile is reached
// only for a value outside them.
ReaderSlot SlotOf(FixtureLayout l) {
    switch (l) {
    case FixtureLayout::Usb2Float: return ReaderSlot::ReadUsb2FloatFile;
    case FixtureLayout::KovPcFloat24: return ReaderSlot::ReadKovPcFloat24File;
    case FixtureLayout::KovPcFloat: return ReaderSlot::ReadKovPcFloatFile;
    case FixtureLayout::KovPc: return ReaderSlot::ReadKovPcFile;
    case FixtureLayout::KovePc: return ReaderSlot::ReadKovePcFile;
    case FixtureLayout::KovMac: return ReaderSlot::ReadKovMacFile;
    }
    return ReaderSlot::ReadWaveFile;
}

// Builds one label whose field values check the decoding rather than the look of the label.
// markerLine -1 must come back as -1 through a sign-extended 8-bit field. red 0x1FF must give
// 0xFF, because only its low byte reaches Rgb. fontInts gives height -15 and weight 700, and the
// first font byte gives italic 1.
FixtureLabel MakeLabel(double time, const std::string& text) {
    FixtureLabel l;
    l.time = time;
    l.relativeHeight = 0.25;
    l.anchoring = 1;
    l.markerLine = -1;  // sign-extended 8-bit value
    l.rect = {60, 12, 110, 30};
    l.red = 0x1FF;  // only the low byte counts
    l.green = 0x20;
    l.blue = 0x30;
    l.fontInts = {-15, 0, 0, 0, 700};
    l.fontBytes = {1, 0, 0, 0, 0, 0, 0, 0};
    l.faceName = "Courier New";
    l.text = text;
    return l;
}

// Two channels (EGG first, audio second) with labels, calibration, units.
FixtureFile TwoChannelFile(FixtureLayout layout) {
    // Uses the layout's defaults for everything not set below, so any field the tests compare is
    // set here explicitly.
    FixtureFile f;
    f.layout = layout;
    // 300 EGG samples at 22050 Hz, starting at -0.5 and stepping by 0.001. The audio channel below
    // has the same rate and count, so the file is also valid for the frame layouts, which need one
    // rate and one count for all channels.
    FixtureChannel egg = test::RampChannel("EGG", 22050.0, 300, -0.5f, 0.001f);
    egg.calA = 0.5;
    egg.calB = -1.25;
    egg.calC = 2.0;
    egg.calD = 3.5;
    egg.reference = 0.125;
    egg.unit = "mV";
    egg.gain = 0;  // read as 1.0
    egg.filterRate = 4000;
    egg.scaleMode = 2;
    egg.stripHeight = 140;
    egg.timeReference = 1;
    egg.drawReference = 0;
    // Comes back as the channel's reserved1 array, element for element.
    egg.reserved = {7, 8, 9};
    // Only the KovePc layout is expected to keep this factor; every other layout reads
    // auxFactors[0] as 1.0.
    egg.auxFactor1 = 2.75;
    egg.labels = {MakeLabel(3.0, "open"), MakeLabel(9.5, "closed")};
    // The name ends in the single byte 0xE9. The loaded name is compared byte for byte, so no
    // character conversion may happen on channel names.
    FixtureChannel audio = test::RampChannel("Audio \xE9", 22050.0, 300, 0.25f, -0.0005f);
    audio.audioFlag = 1;
    audio.gain = 5;
    audio.unit = "Pa";
    // The 16-bit layouts replace the ramp floats with shorts k*100-16000. For k = 0 that is -16000
    // and for k = 299 it is 13900, both inside the int16 range.
    if (IsInt16(layout)) {
        for (FixtureChannel* c : {&egg, &audio}) {
            c->shorts.clear();
            for (std::size_t k = 0; k < c->floats.size(); ++k)
                c->shorts.push_back(static_cast<std::int16_t>(static_cast<int>(k) * 100 - 16000));
            c->floats.clear();
        }
    }
    f.channels = {egg, audio};
    return f;
}

// Fixture for tests that write files into the test directory `dir` and open them in `doc`, whose
// `prompts` record every message shown.
class NativeReadersTest : public test::DocumentTest {
protected:
    // Writes a well-formed fixture. The corruption tests build the bytes themselves and use
    // WriteBytes instead.
    std::string Write(const FixtureFile& f, const std::string& name = "rec.vcm") {
        std::string path = (fs::path(dir) / name).string();
        test::WriteNativeFixture(path, f);
        return path;
    }
    // The default name raw.vcm is part of the expected text: PastTheSamples quotes "raw.vcm", so
    // patched files must keep this name.
    std::string WriteBytes(const std::string& bytes, const std::string& name = "raw.vcm") {
        std::string path = (fs::path(dir) / name).string();
        test::WriteAll(path, bytes);
        return path;
    }

    // Runs one reader alone; the target keeps what it made and why it refused.
    int Read(ReaderSlot slot, const std::string& path, std::unique_ptr<LoadTarget>& out) {
        // Opened read-only; the reader is only allowed to look at the file.
        platform::File file(path, platform::File::Mode::Read);
        // The target receives a factory rather than a recording, so a reader that turns the file
        // away never creates one; TypeStringsAreComparedWhole checks this through HasRecording.
        out = std::make_unique<LoadTarget>([this] { return doc->NewStagingRecording(); });
        // Calls the slot's reader directly, bypassing the reader order. The result is one of
        // kReaderLoaded, kReaderNotMine or kReaderEndOpen, and any reason stays in the target
        // instead of being shown.
        return doc->Formats().GetReader(slot)(*doc, file, *out);
    }

};

// The value a loaded sample must have. Shorts are divided by 32768, so -16000 becomes -0.48828125;
// floats are returned as they are.
float Expected(const FixtureFile& f, int channel, int k) {
    const FixtureChannel& c = f.channels[static_cast<std::size_t>(channel)];
    if (IsInt16(f.layout))
        return static_cast<float>(c.shorts[static_cast<std::size_t>(k)] / 32768.0);
    return c.floats[static_cast<std::size_t>(k)];
}

// Opens the two-channel file in each layout and checks every header field, the labels and a few
// samples; KovMac is the only layout that requires Save As afterwards.
TEST_F(NativeReadersTest, EveryLayoutLoadsItsHeadersLabelsAndSamples) {
    struct Case {
        FixtureLayout layout;
        int code;
        int saveAsRequired;
    };
    const Case cases[] = {
        {FixtureLayout::Usb2Float, kFileTypeUsb2Float, 0},     {FixtureLayout::KovPcFloat24, kFileTypeNativeFloat24, 0},
        {FixtureLayout::KovPcFloat, kFileTypeNativeByChannel, 0}, {FixtureLayout::KovPc, kFileTypeNativeByChannel, 0},
        {FixtureLayout::KovePc, kFileTypeNativeByChannel, 0},  {FixtureLayout::KovMac, kFileTypeNativeMac, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::FixtureTypeString(c.layout));
        const FixtureFile f = TwoChannelFile(c.layout);
        const std::string path = Write(f);
        // Set before the open so that the check below shows a successful load clears the modified
        // flag.
        doc->SetModifiedFlag(true);
        ASSERT_TRUE(doc->OnOpenDocument(path));
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_FALSE(doc->IsModified());
        EXPECT_EQ(doc->GetChannelCount(), 2);
        EXPECT_EQ(doc->GetFileTypeCode(), c.code);
        EXPECT_EQ(doc->GetSaveAsRequired(), c.saveAsRequired);

        // These three flags select the layout-dependent expectations that follow: unit text, the
        // auxiliary factor, scaleMode and the label font.
        const bool kove = c.layout == FixtureLayout::KovePc;
        const bool mac = c.layout == FixtureLayout::KovMac;
        const bool int16 = IsInt16(c.layout);
        const CChannels& egg = doc->Channel(0);
        const CChannels& audio = doc->Channel(1);
        EXPECT_EQ(egg.name, "EGG");
        EXPECT_EQ(audio.name, "Audio \xE9");
        EXPECT_EQ(egg.rate, 22050.0);
        EXPECT_EQ(egg.sampleCount, 300.0);
        EXPECT_DOUBLE_EQ(egg.duration, 300 / 22050.0 * 1000.0);
        EXPECT_EQ(egg.reference, 0.125);
        EXPECT_EQ(egg.calA, 0.5);
        EXPECT_EQ(egg.calB, -1.25);
        EXPECT_EQ(egg.calC, 2.0);
        EXPECT_EQ(egg.calD, 3.5);
        EXPECT_EQ(egg.gain, 1.0);  // stored 0
        EXPECT_EQ(audio.gain, 5.0);
        EXPECT_EQ(egg.filterRate, 4000.0);
        EXPECT_EQ(egg.stripHeight, 140);
        EXPECT_EQ(egg.timeReference, 1);
        EXPECT_EQ(egg.drawReference, 0);
        EXPECT_EQ(egg.reserved1, (std::array<std::int32_t, 3>{7, 8, 9}));
        EXPECT_EQ(egg.channelNumber, 1);
        EXPECT_EQ(audio.channelNumber, 2);
        EXPECT_EQ(egg.scaleMode, int16 ? 3 : 2);
        // The same stored "mV" is read as empty by KovPc and as "none" by KovePc; the other
        // layouts keep it.
        EXPECT_EQ(egg.unit, c.layout == FixtureLayout::KovPc ? "" : kove ? "none" : "mV");
        EXPECT_EQ(egg.auxFactors[0], kove ? 2.75 : 1.0);
        EXPECT_EQ(egg.auxFactors[1], 1.0);
        EXPECT_EQ(egg.audioFlag, 0);
        EXPECT_EQ(audio.audioFlag, 1);

        // Shown whole.
        EXPECT_EQ(egg.show, 1);
        EXPECT_EQ(egg.shownStart, 0.0);
        EXPECT_EQ(egg.shownEnd, 300.0);
        EXPECT_EQ(egg.shownLength, 300.0);
        EXPECT_EQ(egg.shownEndTime, egg.duration);
        EXPECT_EQ(egg.shownSpan, egg.duration);
        EXPECT_EQ(egg.prevWindowEnd, 300.0);

        ASSERT_EQ(egg.labelCount, 2);
        ASSERT_EQ(audio.labelCount, 0);
        LABEL l;
        // Index 1 is the second label written ("closed" at 9.5), which shows that labels keep
        // their stored order.
        egg.GetLabel(1, l);
        EXPECT_EQ(l.Text(), "closed");
        EXPECT_EQ(l.time, 9.5);
        EXPECT_EQ(l.relativeHeight, 0.25);
        EXPECT_EQ(l.anchoring, 1);
        EXPECT_EQ(l.markerLine, -1);
        EXPECT_EQ(l.rect, (platform::Rect{60, 12, 110, 30}));
        EXPECT_EQ(l.colour, platform::Rgb(0xFF, 0x20, 0x30));
        EXPECT_EQ(l.font.height, -15);
        // A KovMac label takes only its height from the file; every other font field comes from
        // the platform's default GUI font.
        if (mac) {
            platform::LogFontA expected = platform::DefaultGuiFont();
            expected.height = -15;
            EXPECT_EQ(l.font, expected);
        } else {
            EXPECT_EQ(l.font.weight, 700);
            EXPECT_EQ(l.font.italic, 1);
            EXPECT_EQ(l.font.faceName, "Courier New");
        }
        egg.GetLabel(0, l);
        EXPECT_EQ(l.Text(), "open");

        for (int ch = 0; ch < 2; ++ch) {
            const CChannels& channel = doc->Channel(ch);
            ASSERT_TRUE(channel.HasSamples());
            EXPECT_GE(channel.samples.size(), 300u);
            // Checks the first two samples, a middle one and the last one (index 299) of each
            // channel.
            for (int k : {0, 1, 150, 299}) {
                float v = 0;
                ASSERT_TRUE(channel.ReadSample(k, v));
                EXPECT_EQ(v, Expected(f, ch, k)) << "channel " << ch << " sample " << k;
            }
        }
    }
}

// Writes each layout and reads it with each reader. Only the matching reader may accept the file,
// so a type string that is a prefix of another must not match it.
TEST_F(NativeReadersTest, TypeStringsAreComparedWhole) {
    for (FixtureLayout written : kAllLayouts) {
        const std::string path = Write(TwoChannelFile(written));
        for (FixtureLayout reader : kAllLayouts) {
            SCOPED_TRACE(std::string(test::FixtureTypeString(written)) + " by the reader of " +
                         test::FixtureTypeString(reader));
            std::unique_ptr<LoadTarget> target;
            // A mismatch is the silent kReaderNotMine, not a refusal, so the reader order can go
            // on to try the next reader.
            EXPECT_EQ(Read(SlotOf(reader), path, target), written == reader ? kReaderLoaded : kReaderNotMine);
            // A reader that turns the file away makes no recording.
            EXPECT_EQ(target->HasRecording(), written == reader);
        }
    }
    EXPECT_TRUE(prompts.messages.empty());
}

// With one channel this layout opens as the code kFileTypeNativeFloat24; once a second channel is
// added, it opens as kFileTypeNativeByChannel.
TEST_F(NativeReadersTest, PerChannelFloatCodeFollowsChannelCount) {
    FixtureFile f;
    f.layout = FixtureLayout::KovPcFloat;
    f.channels = {test::RampChannel("a", 44100.0, 10, 0.0f, 0.1f)};
    ASSERT_TRUE(doc->OnOpenDocument(Write(f)));
    EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeNativeFloat24);
    f.channels.push_back(test::RampChannel("b", 1000.0, 3, 0.0f, 0.1f));
    ASSERT_TRUE(doc->OnOpenDocument(Write(f)));
    EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeNativeByChannel);
    // Per-channel layouts keep each channel's own rate and count.
    EXPECT_EQ(doc->Channel(1).rate, 1000.0);
    EXPECT_EQ(doc->Channel(1).sampleCount, 3.0);
}

// 19 channels is the most a file may declare; the corruption cases refuse a count of 20.
TEST_F(NativeReadersTest, NineteenChannelsLoadInEveryLayout) {
    for (FixtureLayout layout : kAllLayouts) {
        SCOPED_TRACE(test::FixtureTypeString(layout));
        FixtureFile f;
        f.layout = layout;
        for (int i = 0; i < 19; ++i) {
            // Each channel ramps from its own index, and the 16-bit layouts use i*1000+k instead,
            // so a channel read in the wrong slot would give different values; channel 18, sample
            // 19 is expected to be 18019/32768.
            FixtureChannel c = test::RampChannel("ch" + std::to_string(i), 10000.0, 20, static_cast<float>(i), 0.5f);
            if (IsInt16(layout)) {
                for (int k = 0; k < 20; ++k)
                    c.shorts.push_back(static_cast<std::int16_t>(i * 1000 + k));
                c.floats.clear();
            }
            f.channels.push_back(c);
        }
        ASSERT_TRUE(doc->OnOpenDocument(Write(f)));
        ASSERT_EQ(doc->GetChannelCount(), 19);
        float v = 0;
        ASSERT_TRUE(doc->Channel(18).ReadSample(19, v));
        EXPECT_EQ(v, Expected(f, 18, 19));
        EXPECT_EQ(doc->Channel(18).name, "ch18");
    }
}

// Both stored flags are 0: channel 1's is cleared below and channel 0's is never set. The expected
// flags therefore come from the document's own rule for each layout, except KovePc, which keeps
// the stored values.
TEST_F(NativeReadersTest, AudioChannelRule) {
    struct Case {
        FixtureLayout layout;
        double rate0, rate1;
        int audio0, audio1;
    };
    const Case cases[] = {
        {FixtureLayout::KovPcFloat, 8000.0, 22050.0, 0, 1},
        {FixtureLayout::KovPcFloat24, 22050.0, 22050.0, 1, 0},  // the channels of frames share one rate
        {FixtureLayout::KovPcFloat24, 8000.0, 8000.0, 0, 0},
        {FixtureLayout::KovPc, 16000.0, 22050.0, 1, 0},
        {FixtureLayout::KovMac, 8000.0, 11025.0, 0, 1},
        {FixtureLayout::KovePc, 8000.0, 22050.0, 0, 0},  // this layout keeps its flags as stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::FixtureTypeString(c.layout));
        FixtureFile f = TwoChannelFile(c.layout);
        // Clears the flag that TwoChannelFile set on the audio channel, so the file starts with no
        // channel marked as audio.
        f.channels[1].audioFlag = 0;
        f.channels[0].rate = c.rate0;
        f.channels[1].rate = c.rate1;
        ASSERT_TRUE(doc->OnOpenDocument(Write(f)));
        EXPECT_EQ(doc->Channel(0).audioFlag, c.audio0);
        EXPECT_EQ(doc->Channel(1).audioFlag, c.audio1);
    }
}

// 16-bit samples scale by their resolution: 16384/32768 and 1024/2048 both give 0.5, and -2048 at
// 12 bits gives -1. A resolution of 99 is treated as 16, and the channel reports 16 bits.
TEST_F(NativeReadersTest, SixteenBitSamplesScaleByTheirBits) {
    for (FixtureLayout layout : {FixtureLayout::KovPc, FixtureLayout::KovePc, FixtureLayout::KovMac}) {
        SCOPED_TRACE(test::FixtureTypeString(layout));
        FixtureFile f;
        f.layout = layout;
        FixtureChannel a, b, c;
        a.bits = 16;
        a.shorts = {16384, -32768, 32767};
        b.bits = 12;
        b.shorts = {1024, -2048};
        c.bits = 99;  // no resolution a file can mean: taken as 16
        c.shorts = {16384};
        f.channels = {a, b, c};
        ASSERT_TRUE(doc->OnOpenDocument(Write(f)));
        EXPECT_EQ(doc->Channel(0).samples[0], 0.5f);
        EXPECT_EQ(doc->Channel(0).samples[1], -1.0f);
        EXPECT_EQ(doc->Channel(1).samples[0], 0.5f);
        EXPECT_EQ(doc->Channel(1).samples[1], -1.0f);
        EXPECT_EQ(doc->Channel(2).samples[0], 0.5f);
        EXPECT_EQ(doc->Channel(2).bits, 16);
    }
}

// Patches of a valid file that make it corrupt.
struct Corruption {
    // Shown through SCOPED_TRACE.
    const char* name;
    FixtureLayout layout;
    // Patches the built bytes, using the offsets of the unpatched fixture and the byte order that
    // the layout stores numbers in.
    std::function<void(std::string& bytes, const test::FixtureOffsets& at, bool bigEndian)> apply;
    const char* message;  // nullptr: refused silently
};

// Overwrites 4 bytes at the given offset in place, big-endian when be is set; the callers pass be
// for KovMac only.
void PutI32(std::string& b, std::int64_t at, std::int32_t v, bool be) {
    auto* p = reinterpret_cast<std::uint8_t*>(&b[static_cast<std::size_t>(at)]);
    be ? platform::PutI32BE(p, v) : platform::PutI32LE(p, v);
}
// Same as PutI32 for an 8-byte double; the callers use it for the duration, rate and sample count
// fields of a channel header.
void PutF64(std::string& b, std::int64_t at, double v, bool be) {
    auto* p = reinterpret_cast<std::uint8_t*>(&b[static_cast<std::size_t>(at)]);
    be ? platform::PutF64BE(p, v) : platform::PutF64LE(p, v);
}

// The refusal of the file "raw.vcm" that holds bytes more than it declares.
const std::string& PastTheSamples(int bytes) {
    // Each text is built once per byte count and kept in a std::map, whose nodes never move. This
    // keeps the c_str() pointers valid for the whole test while the case tables hold them as const
    // char*.
    static std::map<int, std::string> texts;
    return texts.try_emplace(bytes, "\"raw.vcm\" holds more than its headers declare: " + std::to_string(bytes) +
                                        " bytes lie past the samples they account for, so a channel count or a "
                                        "sample count in it is wrong.")
        .first->second;
}

TEST_F(NativeReadersTest, CorruptFilesAreRefusedAndLeaveTheDocumentAsItWas) {
    // The message the reader gives for a channel count out of range: 0, 20 and -1 below.
    const char* wrong = kWrongChannelNumberMessage;
    // The message for every count or size that the file's bytes cannot hold.
    const char* shortFile = kIncorrectDataMessage;
    // Offsets of the label count within a channel header. KovePc uses a different offset from the
    // other layouts, so each case must use the one that matches its layout.
    const std::int64_t labelCountAt = 92, koveLabelCountAt = 108;
    // For "channel count one short", a KovPcFloat file declaring 1 of its 2 channels leaves the
    // second 248-byte channel header and its 300 floats unaccounted for: 248 + 300*4 = 1448 bytes
    // past the samples.
    const Corruption cases[] = {
        {"channel count 0", FixtureLayout::KovPcFloat24, [](auto& b, auto&, bool be) { PutI32(b, 32, 0, be); }, wrong},
        {"channel count 20", FixtureLayout::KovPcFloat, [](auto& b, auto&, bool be) { PutI32(b, 32, 20, be); }, wrong},
        {"channel count -1", FixtureLayout::KovMac, [](auto& b, auto&, bool be) { PutI32(b, 32, -1, be); }, wrong},
        {"more channels than headers", FixtureLayout::KovPc,
         [](auto& b, auto&, bool be) { PutI32(b, 32, 19, be); }, shortFile},
        {"file header cut", FixtureLayout::Usb2Float, [](auto& b, auto&, bool) { b.resize(100); }, shortFile},
        {"channel header cut", FixtureLayout::KovePc,
         [](auto& b, auto& at, bool) { b.resize(static_cast<std::size_t>(at.channelHeader[1] + 200)); }, shortFile},
        {"label count past the end", FixtureLayout::KovPcFloat24,
         [=](auto& b, auto& at, bool be) { PutI32(b, at.channelHeader[1] + labelCountAt, 1000000, be); }, shortFile},
        {"label count past the end (KOVE)", FixtureLayout::KovePc,
         [=](auto& b, auto& at, bool be) { PutI32(b, at.channelHeader[0] + koveLabelCountAt, 0x7FFFFFFF, be); },
         shortFile},
        {"negative label count", FixtureLayout::KovMac,
         [=](auto& b, auto& at, bool be) { PutI32(b, at.channelHeader[0] + labelCountAt, -3, be); }, shortFile},
        {"label records cut", FixtureLayout::KovPcFloat,
         [](auto& b, auto& at, bool) { b.resize(static_cast<std::size_t>(at.channelHeader[0] + 248 + 368 + 100)); },
         shortFile},
        {"sample count past the end", FixtureLayout::KovPcFloat,
         [](auto& b, auto& at, bool be) { PutF64(b, at.channelHeader[1] + 16, 1e12, be); }, shortFile},
        {"sample count past the end (frames)", FixtureLayout::KovPcFloat24,
         [](auto& b, auto& at, bool be) {
             // Both channels of a frame file must state 301. If only one did, the reader would
             // give the disagreement message instead, and the short-file refusal would go
             // untested.
             PutF64(b, at.channelHeader[0] + 16, 301, be);
             PutF64(b, at.channelHeader[1] + 16, 301, be);
         },
         shortFile},
        {"huge frame count", FixtureLayout::Usb2Float,
         [](auto& b, auto& at, bool be) {
             // 4e15 frames in both channels; this count is refused as a short file, the same as
             // any other count the bytes cannot hold.
             PutF64(b, at.channelHeader[0] + 16, 4e15, be);
             PutF64(b, at.channelHeader[1] + 16, 4e15, be);
         },
         shortFile},
        {"sample count NaN", FixtureLayout::KovPc,
         [](auto& b, auto& at, bool be) {
             // A NaN count gets its own message naming channel 1, not the short-file text.
             PutF64(b, at.channelHeader[0] + 16, std::numeric_limits<double>::quiet_NaN(), be);
         },
         "Channel 1 of this file gives a sample count of nan; a channel holds a whole number of samples."},
        {"negative sample count", FixtureLayout::KovMac,
         [](auto& b, auto& at, bool be) { PutF64(b, at.channelHeader[1] + 16, -2, be); },
         "Channel 2 of this file gives a sample count of -2; a channel holds a whole number of samples."},
        // A frame holds one sample of every channel at one time.
        {"frame channels disagree on the count", FixtureLayout::KovPcFloat24,
         [](auto& b, auto& at, bool be) { PutF64(b, at.channelHeader[1] + 16, 100, be); },
         "Channel 2 of this file gives 100 samples at 22050 Hz, but channel 1 gives 300 samples at 22050 Hz; the "
         "channels of an interleaved file share one rate and one sample count."},
        {"frame channels disagree on the rate", FixtureLayout::Usb2Float,
         [](auto& b, auto& at, bool be) { PutF64(b, at.channelHeader[1] + 8, 44100, be); },
         "Channel 2 of this file gives 300 samples at 44100 Hz, but channel 1 gives 300 samples at 22050 Hz; the "
         "channels of an interleaved file share one rate and one sample count."},
        {"samples cut", FixtureLayout::KovMac, [](auto& b, auto&, bool) { b.resize(b.size() - 1); }, shortFile},
        {"frames cut", FixtureLayout::KovPcFloat24, [](auto& b, auto&, bool) { b.resize(b.size() - 4); }, shortFile},
        // Bytes past what the headers declare: a count is wrong, and the
        // file read as it stands would give wrong samples or none.
        {"channel count one short", FixtureLayout::KovPcFloat,
         [](auto& b, auto&, bool be) { PutI32(b, 32, 1, be); }, PastTheSamples(248 + 300 * 4).c_str()},
        {"channel count one short (frames)", FixtureLayout::KovPcFloat24,
         [](auto& b, auto&, bool be) { PutI32(b, 32, 1, be); }, PastTheSamples(248 + 300 * 4).c_str()},
        {"no samples lasting no time, frames after", FixtureLayout::Usb2Float,
         [](auto& b, auto& at, bool be) {
             // Zeroing both the duration and the count of every channel leaves all 2*300 frames of
             // 4-byte floats, 2400 bytes, past what the headers declare.
             for (std::int64_t header : at.channelHeader) {
                 PutF64(b, header + 0, 0.0, be);
                 PutF64(b, header + 16, 0.0, be);
             }
         },
         PastTheSamples(2 * 300 * 4).c_str()},
        {"a byte after the samples", FixtureLayout::KovMac, [](auto& b, auto&, bool) { b.push_back('\0'); },
         PastTheSamples(1).c_str()},
        {"type string without NUL", FixtureLayout::KovPcFloat24,
         [](auto& b, auto&, bool) { std::memset(&b[0], 'K', 32); }, nullptr},
        {"type string runs into the count", FixtureLayout::KovPc,
         [](auto& b, auto&, bool) { std::memcpy(&b[0], "KOV_PCKOV_PCKOV_PCKOV_PCKOV_PCKO", 32); }, nullptr},
    };

    // A loaded document that every failed open must leave alone.
    FixtureFile good;
    // A one-channel ramp from 1.0 in steps of 1.0, so sample 49 is 50.0, which the loop checks
    // after each failed open.
    good.layout = FixtureLayout::KovPcFloat24;
    good.channels = {test::RampChannel("kept", 11025.0, 50, 1.0f, 1.0f)};
    const std::string goodPath = Write(good, "good.vcm");
    ASSERT_TRUE(doc->OnOpenDocument(goodPath));
    // Set so that each failed open can be seen to leave the modified flag as it was, rather than
    // clearing it.
    doc->SetModifiedFlag(true);

    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.name);
        const FixtureFile f = TwoChannelFile(c.layout);
        // Built in memory so the patch can change bytes before the file exists. The offsets come
        // from the unpatched fixture.
        std::string bytes = test::BuildNativeFixture(f);
        c.apply(bytes, test::NativeFixtureOffsets(f), c.layout == FixtureLayout::KovMac);
        const std::string path = WriteBytes(bytes);

        std::unique_ptr<LoadTarget> target;
        prompts.messages.clear();
        // The reader alone refuses with kReaderNotMine and keeps any reason in the target; nothing
        // is shown until the document reports it.
        EXPECT_EQ(Read(SlotOf(c.layout), path, target), kReaderNotMine);
        EXPECT_TRUE(prompts.messages.empty()) << "the reason goes with the refusal";
        EXPECT_EQ(target->Refusal(), c.message ? c.message : "");

        // Through the whole reader order: nothing is taken, and a file of a
        // known layout is refused with its reason, not offered as a generic
        // file.
        bool opened = true;
        // A reason means the file is a known layout that is damaged, so it must not be offered as
        // a generic file (0). A silent refusal falls through to that offer (1), and either way
        // nothing is opened.
        EXPECT_EQ(test::GenericOffersOpening(*doc, path, opened), c.message ? 0 : 1);
        EXPECT_FALSE(opened);
        if (c.message) {
            ASSERT_EQ(prompts.messages.size(), 1u);
            // The document shows the reader's reason after kFailedToOpenDocument and a blank line.
            EXPECT_EQ(prompts.LastMessage(), std::string(kFailedToOpenDocument) + "\n\n" + c.message);
        }
        EXPECT_EQ(doc->GetPathName(), goodPath);
        EXPECT_EQ(doc->GetChannelCount(), 1);
        EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeNativeFloat24);
        EXPECT_EQ(doc->Channel(0).name, "kept");
        EXPECT_EQ(doc->Channel(0).samples[49], 50.0f);
        EXPECT_TRUE(doc->IsModified());
        // A refused file must not leave a scratch file in the folder.
        EXPECT_TRUE(ScratchFiles().empty());
    }
}

// Rates and counts that no recording can have are refused with a reason that names the channel and
// the value, checked both through the reader alone and through a full open.
TEST_F(NativeReadersTest, RatesAndCountsThatNoRecordingCanHaveAreRefusedWithTheirReason) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        FixtureLayout layout;
        std::optional<double> rate;      // written into channel 2 (every channel of a frame file)
        std::optional<double> duration;  // written into channel 2
        const char* refusal;
        std::optional<double> count = {};  // written into channel 2 (every channel of a frame file)
    };
    // For frame files the rate and count go into both channels, so the refusal names channel 1.
    // The count 5e-324 is printed to 10 significant digits, as 4.940656458e-324.
    const Case cases[] = {
        {"rate NaN", FixtureLayout::KovPcFloat24, nan, {}, "Channel 1 of this file gives a sample rate of nan Hz"},
        {"rate 0", FixtureLayout::KovPcFloat, 0.0, {}, "Channel 2 of this file gives a sample rate of 0 Hz"},
        {"negative rate", FixtureLayout::KovMac, -8000.0, {}, "sample rate of -8000 Hz"},
        {"infinite rate", FixtureLayout::Usb2Float, inf, {}, "sample rate of inf Hz"},
        // A count of no samples for samples that are there leaves them
        // past the samples the headers declare, whatever the duration.
        {"count 0 for 300000 ms", FixtureLayout::KovPcFloat, {}, 300000.0, PastTheSamples(300 * 4).c_str(), 0.0},
        {"count 0 for 300000 ms (frames)", FixtureLayout::KovPcFloat24, {}, 300000.0,
         PastTheSamples(2 * 300 * 4).c_str(), 0.0},
        {"count 0 for one sample", FixtureLayout::KovePc, {}, 1000.0 / 22050.0, PastTheSamples(300 * 2).c_str(), 0.0},
        {"count 0.5", FixtureLayout::KovPc, {}, {},
         "Channel 2 of this file gives a sample count of 0.5; a channel holds a whole number of samples.", 0.5},
        {"count 5e-324", FixtureLayout::Usb2Float, {}, {},
         "Channel 1 of this file gives a sample count of 4.940656458e-324;", 5e-324},
        {"count 300.5", FixtureLayout::KovMac, {}, {}, "gives a sample count of 300.5;", 300.5},
        // Rates that neither the analyses nor a WAV copy could carry.
        {"rate of 1e11 Hz", FixtureLayout::KovPc, 1e11, {},
         "Channel 2 of this file gives a sample rate of 1e+11 Hz; Vocomet works with rates from 1 Hz to 50 MHz."},
        {"rate of 0.5 Hz", FixtureLayout::KovPcFloat24, 0.5, {}, "sample rate of 0.5 Hz"},
    };
    FixtureFile good;
    good.channels = {test::RampChannel("kept", 11025.0, 5, 1.0f, 1.0f)};
    const std::string goodPath = Write(good, "good.vcm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The good file is reopened for each case, so each failed open can be seen to keep it.
        ASSERT_TRUE(doc->OnOpenDocument(goodPath));
        FixtureFile f = TwoChannelFile(c.layout);
        std::string bytes = test::BuildNativeFixture(f);
        const test::FixtureOffsets at = test::NativeFixtureOffsets(f);
        const bool be = c.layout == FixtureLayout::KovMac;
        // The two layouts whose channels share one rate and count. A value written into channel 2
        // only would trip the disagreement check instead of the case under test.
        const bool frames = c.layout == FixtureLayout::KovPcFloat24 || c.layout == FixtureLayout::Usb2Float;
        if (c.rate) {
            PutF64(bytes, at.channelHeader[1] + 8, *c.rate, be);
            if (frames)
                PutF64(bytes, at.channelHeader[0] + 8, *c.rate, be);  // frame files share their rate
        }
        if (c.duration)
            PutF64(bytes, at.channelHeader[1] + 0, *c.duration, be);
        if (c.count) {
            PutF64(bytes, at.channelHeader[1] + 16, *c.count, be);
            if (frames)
                PutF64(bytes, at.channelHeader[0] + 16, *c.count, be);
        }
        const std::string path = WriteBytes(bytes);

        std::unique_ptr<LoadTarget> target;
        prompts.messages.clear();
        EXPECT_EQ(Read(SlotOf(c.layout), path, target), kReaderNotMine);
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_FALSE(target->HasRecording());
        // Some refusals are given only in part, so the test looks for the text as a substring.
        EXPECT_NE(target->Refusal().find(c.refusal), std::string::npos) << target->Refusal();

        EXPECT_FALSE(doc->OnOpenDocument(path));
        ASSERT_EQ(prompts.messages.size(), 1u);
        // The full open shows exactly the reader's refusal, prefixed.
        EXPECT_EQ(prompts.LastMessage(), std::string(kFailedToOpenDocument) + "\n\n" + target->Refusal());
        EXPECT_EQ(doc->GetPathName(), goodPath);
        EXPECT_EQ(doc->Channel(0).name, "kept");
    }

    // Frames whose second channel claims twice the rate, so that its
    // 2400 samples last 150 ms beside the first channel's 300 ms.
    FixtureFile twoRates;
    twoRates.channels = {test::RampChannel("at 8000", 8000.0, 2400, 0.0f, 0.0001f),
                         test::RampChannel("at 16000", 16000.0, 2400, 0.0f, 0.0001f)};
    prompts.messages.clear();
    // 2400 samples each, at 8000 and 16000 Hz, so the file is refused with the disagreement
    // message and the good document stays open.
    EXPECT_FALSE(doc->OnOpenDocument(Write(twoRates, "two rates.vcm")));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.LastMessage(),
              std::string(kFailedToOpenDocument) +
                  "\n\nChannel 2 of this file gives 2400 samples at 16000 Hz, but channel 1 gives 2400 samples at "
                  "8000 Hz; the channels of an interleaved file share one rate and one sample count.");
    EXPECT_EQ(doc->GetPathName(), goodPath);
}

// Ends a notice about a single channel whose stated duration its samples cannot last.
constexpr const char* kOneDurationPutRight =
    "\n\nThe channel opens with the duration its samples give; a save writes that duration.";
// Ends a notice for a frame file whose channels named in the notice must open with one duration,
// either because one of them states a duration its samples cannot last or because their durations
// differ.
constexpr const char* kSharedFramesPutRight =
    "\n\nThe channels of this file share their frames, so they open with one duration, the one their samples give; "
    "a save writes it.";

// A stated duration further than a factor of two from what a channel's
// samples last at its rate (for an empty channel, a sample period or more),
// or no finite number, is not the time of those samples: files of earlier
// versions state such durations for saved selections of a few samples. The
// channel opens lasting what its samples last, the user is told once, and a
// save writes that duration. Within the factor of two the stated duration
// stands, without a word, unless the channel shares its frames with one
// that states another: channels of one frame open with one duration.
TEST_F(NativeReadersTest, DurationsTheSamplesCannotLastOpenAsWhatTheyLastWithOneMessage) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double denormal = std::numeric_limits<double>::denorm_min();
    // Every channel runs at 1000 Hz, so c.count samples last c.count ms, and the factor-of-two
    // bounds can be read straight off the table.
    const struct {
        int count;      // of both channels, at 1000 Hz
        double stated;  // channel 2's duration, ms; channel 1 states what its samples last
        const char* told;  // the line naming channel 2 when it is put right
        bool standsAlone = false;  // in a file of channels one after the other
    } cases[] = {
        {1, 2.9, "Channel 2 (b) of this file gives a duration of 2.9 ms, but its 1 sample at 1000 Hz lasts 1 ms."},
        {0, 1.2, "Channel 2 (b) of this file gives a duration of 1.2 ms, but its 0 samples at 1000 Hz last 0 ms."},
        {9, 19.98, "Channel 2 (b) of this file gives a duration of 19.98 ms, but its 9 samples at 1000 Hz last 9 ms."},
        {1, 101.0, "Channel 2 (b) of this file gives a duration of 101 ms, but its 1 sample at 1000 Hz lasts 1 ms."},
        {2, 4.01, "Channel 2 (b) of this file gives a duration of 4.01 ms, but its 2 samples at 1000 Hz last 2 ms."},
        {300, 149.5,
         "Channel 2 (b) of this file gives a duration of 149.5 ms, but its 300 samples at 1000 Hz last 300 ms."},
        {0, 100.5, "Channel 2 (b) of this file gives a duration of 100.5 ms, but its 0 samples at 1000 Hz last 0 ms."},
        {3, 1.5e6, "Channel 2 (b) of this file gives a duration of 1500000 ms, but its 3 samples at 1000 Hz last 3 ms."},
        // Damaged fields: the samples, their count and their rate are whole.
        {3, nan, "Channel 2 (b) of this file gives no finite duration, but its 3 samples at 1000 Hz last 3 ms."},
        {3, inf, "Channel 2 (b) of this file gives no finite duration, but its 3 samples at 1000 Hz last 3 ms."},
        {3, -inf, "Channel 2 (b) of this file gives no finite duration, but its 3 samples at 1000 Hz last 3 ms."},
        {3, -5.0, "Channel 2 (b) of this file gives a duration of -5 ms, but its 3 samples at 1000 Hz last 3 ms."},
        {3, 0.0, "Channel 2 (b) of this file gives a duration of 0 ms, but its 3 samples at 1000 Hz last 3 ms."},
        {3, 1e300,
         "Channel 2 (b) of this file gives no duration a recording can have, but its 3 samples at 1000 Hz last 3 ms."},
        {3, denormal,
         "Channel 2 (b) of this file gives no duration a recording can have, but its 3 samples at 1000 Hz last 3 ms."},
        {0, -0.5, "Channel 2 (b) of this file gives a duration of -0.5 ms, but its 0 samples at 1000 Hz last 0 ms."},
        // Within a factor of two, or under a period without samples.
        {1, 2.0, "Channel 2 (b) of this file gives a duration of 2 ms, but its 1 sample at 1000 Hz lasts 1 ms.", true},
        {2, 1.0, "Channel 2 (b) of this file gives a duration of 1 ms, but its 2 samples at 1000 Hz last 2 ms.", true},
        {300, 600.0,
         "Channel 2 (b) of this file gives a duration of 600 ms, but its 300 samples at 1000 Hz last 300 ms.", true},
        {300, 150.0,
         "Channel 2 (b) of this file gives a duration of 150 ms, but its 300 samples at 1000 Hz last 300 ms.", true},
        {0, 0.99, "Channel 2 (b) of this file gives a duration of 0.99 ms, but its 0 samples at 1000 Hz last 0 ms.",
         true},
        {0, 0.0, nullptr},
    };
    // Runs every case in every layout; the frame layouts also give notices for durations that a
    // by-channel file lets stand.
    for (FixtureLayout layout : kAllLayouts) {
        const bool frames = layout == FixtureLayout::KovPcFloat24 || layout == FixtureLayout::Usb2Float;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(test::FixtureTypeString(layout)) + ", " + std::to_string(c.count) +
                         " samples stating " + std::to_string(c.stated) + " ms");
            FixtureFile f;
            f.layout = layout;
            for (const char* name : {"a", "b"}) {
                // 16-bit layouts get shorts k*7-100 and the others get a ramp, so Expected can
                // check the samples after any duration correction.
                f.channels.push_back(IsInt16(layout) ? test::ShortsChannel(name, 1000.0, c.count,
                                                                            [](int k) { return static_cast<std::int16_t>(k * 7 - 100); })
                                                     : test::RampChannel(name, 1000.0, c.count, 0.5f, 0.125f));
            }
            std::string bytes = test::BuildNativeFixture(f);
            // Offset 0 of a channel header is its duration; only channel 2 is patched, so channel
            // 1 keeps the duration its samples last.
            PutF64(bytes, test::NativeFixtureOffsets(f).channelHeader[1], c.stated, layout == FixtureLayout::KovMac);
            const std::string path = WriteBytes(bytes);
            // What the user is told; empty when the stated duration stands.
            const std::string told = !c.told || (c.standsAlone && !frames)
                                         ? std::string()
                                         : c.told + std::string(c.standsAlone ? kSharedFramesPutRight
                                                                              : kOneDurationPutRight);

            prompts.messages.clear();
            ASSERT_TRUE(doc->OnOpenDocument(path)) << prompts.LastMessage();
            // OnOpenDocument only stores the notice; ShowOpeningNotice shows it.
            EXPECT_TRUE(prompts.messages.empty()) << "told once the window is up";
            doc->ShowOpeningNotice();
            EXPECT_EQ(doc->GetPathName(), path);
            EXPECT_FALSE(doc->IsModified());
            if (!told.empty()) {
                ASSERT_EQ(prompts.messages.size(), 1u);
                EXPECT_EQ(prompts.messages[0].text, told);
                EXPECT_EQ(prompts.messages[0].icon, platform::Icon::Information);
                EXPECT_EQ(prompts.messages[0].buttons, platform::Buttons::Ok);
            } else {
                EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
            }
            prompts.messages.clear();
            // A second call shows nothing, so the notice is shown only once.
            doc->ShowOpeningNotice();
            EXPECT_TRUE(prompts.messages.empty()) << "told only once";
            const double lasting = c.count;  // ms, at 1000 Hz
            const CChannels& b = doc->Channel(1);
            EXPECT_EQ(b.sampleCount, c.count);
            // Either the stated duration stands, or the channel lasts what its samples last.
            EXPECT_EQ(b.duration, told.empty() ? c.stated : lasting);
            EXPECT_EQ(b.shownEndTime, b.duration);
            EXPECT_EQ(b.shownSpan, b.duration);
            EXPECT_EQ(doc->Channel(0).duration, lasting);
            for (int k = 0; k < c.count; ++k)
                ASSERT_EQ(b.samples[static_cast<std::size_t>(k)], Expected(f, 1, k)) << k;
            if (told.empty())
                continue;

            // Saved, the file states what the samples last and reopens
            // without a word.
            const std::string out = (fs::path(dir) / "saved.vcm").string();
            // Saves in a layout of the same kind, frames or by channel, so the parse below can
            // read channel 2's duration field.
            ASSERT_EQ(doc->SaveDocumentAs(out, frames ? kFileTypeNativeFloat24 : kFileTypeNativeByChannel, false), 1);
            {
                platform::File written(out, platform::File::Mode::Read);
                const NativeParseResult parsed =
                    ParseNativeFile(written, frames ? NativeLayout::KovPcFloat24 : NativeLayout::KovPcFloat);
                ASSERT_EQ(parsed.status, NativeParseStatus::Ok);
                EXPECT_EQ(parsed.file.channels[1].header.duration, lasting);
            }
            prompts.messages.clear();
            // The saved duration now matches the samples, so the reopen must be silent and keep
            // the same samples.
            ASSERT_TRUE(doc->OnOpenDocument(out));
            doc->ShowOpeningNotice();
            EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
            EXPECT_EQ(doc->Channel(1).duration, lasting);
            for (int k = 0; k < c.count; ++k)
                ASSERT_EQ(doc->Channel(1).samples[static_cast<std::size_t>(k)], Expected(f, 1, k)) << k;
        }
    }
}

// However many channels state durations their samples cannot last, the
// reader says so once, for the document to show when the file is open.
TEST_F(NativeReadersTest, ChannelsThatStateDurationsTheirSamplesCannotLastAreNamedInOneMessage) {
    // Three channels, each with its own rate, in one by-channel file: two of them are put right
    // and named in a single notice.
    FixtureFile f;
    f.layout = FixtureLayout::KovPcFloat;
    // Names are Windows-1252 bytes, told in the message's own characters.
    f.channels = {test::RampChannel("D\351bit", 1000.0, 1, 0.5f, 0.0f),
                  test::RampChannel("five", 1000.0, 5, 0.0f, 0.25f), test::RampChannel("", 8000.0, 2, -1.0f, 0.5f)};
    // 2.9 ms is more than twice the 1 ms that one sample at 1000 Hz lasts. Channel 2 keeps its own
    // duration, and 1e300 in channel 3 is no duration a recording can have.
    f.channels[0].duration = 2.9;
    f.channels[2].duration = 1e300;
    const std::string path = Write(f, "three.vcm");
    const std::string told =
        "Channel 1 (D\u00e9bit) of this file gives a duration of 2.9 ms, but its 1 sample at 1000 Hz lasts 1 ms.\n\n"
        "Channel 3 of this file gives no duration a recording can have, but its 2 samples at 8000 Hz last 0.25 ms."
        "\n\n"
        "These channels open with the durations their samples give; a save writes those durations.";

    std::unique_ptr<LoadTarget> target;
    // The reader alone loads the file and keeps the notice on the target without showing it.
    EXPECT_EQ(Read(ReaderSlot::ReadKovPcFloatFile, path, target), kReaderLoaded);
    EXPECT_TRUE(prompts.messages.empty()) << "the document tells, once the file is open";
    EXPECT_EQ(target->Notice(), told);
    EXPECT_TRUE(target->Refusal().empty());

    ASSERT_TRUE(doc->OnOpenDocument(path));
    EXPECT_TRUE(prompts.messages.empty()) << "the window shows it once it is up";
    doc->ShowOpeningNotice();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.LastMessage(), told);
    // Shown after the wait cursor is gone, with a busy depth of 0.
    EXPECT_EQ(prompts.messages[0].busyDepth, 0) << "shown without the wait cursor";
    EXPECT_EQ(doc->Channel(0).duration, 1.0);
    EXPECT_EQ(doc->Channel(1).duration, 5.0);
    // 2 samples at 8000 Hz last 0.25 ms.
    EXPECT_EQ(doc->Channel(2).duration, 0.25);
    EXPECT_EQ(doc->Channel(2).samples[1], -0.5f);

    // Frames of 3 samples at 11025 Hz stating 1e300 ms: the file stays in
    // memory, as what its frames last says.
    FixtureFile damaged;
    damaged.channels = {test::RampChannel("damaged", 11025.0, 3, 0.0f, 0.25f)};
    damaged.channels[0].duration = 1e300;
    prompts.messages.clear();
    ASSERT_TRUE(doc->OnOpenDocument(Write(damaged, "damaged.vcm")));
    doc->ShowOpeningNotice();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.LastMessage(), "Channel 1 (damaged) of this file gives no duration a recording can have, but its 3 "
                                     "samples at 11025 Hz last 0.272109 ms." +
                                         std::string(kOneDurationPutRight));
    EXPECT_DOUBLE_EQ(doc->Channel(0).duration, 3000.0 / 11025.0);
    // The in-memory or on-disk choice follows the corrected duration, not the stated 1e300 ms, so
    // no scratch file is made.
    EXPECT_FALSE(doc->Channel(0).IsFileBacked());
    EXPECT_TRUE(ScratchFiles().empty());
    EXPECT_EQ(doc->Channel(0).samples[2], 0.5f);
}

// The channels of an interleaved file share their frames: one count, one
// rate, and so one time. When one states a duration its samples cannot
// last, or they state different ones, they all open with what the samples
// last; durations they all agree on stand and are written back as they
// were. Channels one after the other keep durations of their own, and a
// save keeps them so.
TEST_F(NativeReadersTest, ChannelsThatShareTheirFramesOpenWithOneDuration) {
    // Two 1000-sample channels at 1000 Hz, which last 1000 ms each, stating the given durations.
    const auto twoChannels = [](FixtureLayout layout, double first, double second) {
        FixtureFile f;
        f.layout = layout;
        f.channels = {test::RampChannel("a", 1000.0, 1000, 0.5f, 0.125f),
                      test::RampChannel("b", 1000.0, 1000, -0.5f, 0.25f)};
        f.channels[0].duration = first;
        f.channels[1].duration = second;
        return f;
    };
    for (const FixtureLayout layout : {FixtureLayout::KovPcFloat24, FixtureLayout::Usb2Float}) {
        SCOPED_TRACE(test::FixtureTypeString(layout));
        // 2000 ms stands alone; NaN does not.
        prompts.messages.clear();
        // 2000 ms is within a factor of two of 1000 ms, but channel 2's NaN forces the shared
        // duration. The notice names both channels, and both open at 1000 ms.
        ASSERT_TRUE(doc->OnOpenDocument(
            Write(twoChannels(layout, 2000.0, std::numeric_limits<double>::quiet_NaN()), "damaged.vcm")));
        doc->ShowOpeningNotice();
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.LastMessage(),
                  "Channel 1 (a) of this file gives a duration of 2000 ms, but its 1000 samples at 1000 Hz last 1000 "
                  "ms.\n\nChannel 2 (b) of this file gives no finite duration, but its 1000 samples at 1000 Hz last "
                  "1000 ms." +
                      std::string(kSharedFramesPutRight));
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(doc->Channel(c).duration, 1000.0) << c;
            EXPECT_EQ(doc->Channel(c).shownSpan, 1000.0) << c;
        }

        // Agreed on, 1500 ms stands, without a word, and is written back.
        const FixtureFile agreed = twoChannels(layout, 1500.0, 1500.0);
        prompts.messages.clear();
        ASSERT_TRUE(doc->OnOpenDocument(Write(agreed, "agreed.vcm")));
        doc->ShowOpeningNotice();
        EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
        EXPECT_EQ(doc->Channel(0).duration, 1500.0);
        EXPECT_EQ(doc->Channel(1).duration, 1500.0);
        const std::string out = (fs::path(dir) / "agreed again.vcm").string();
        ASSERT_EQ(doc->SaveDocumentAs(out, doc->GetFileTypeCode(), false), 1);
        // The save writes the agreed 1500 ms back, so the output is byte for byte the fixture that
        // was opened.
        EXPECT_EQ(test::ReadAll(out), test::BuildNativeFixture(agreed));
    }

    // One after the other, 1000 and 1500 ms stand; saved as a native file,
    // they go channel by channel, each with its own duration, and reopen so.
    prompts.messages.clear();
    // By-channel channels keep their own durations, 1000 and 1500 ms, so no notice is shown.
    ASSERT_TRUE(doc->OnOpenDocument(Write(twoChannels(FixtureLayout::KovPcFloat, 1000.0, 1500.0), "own.vcm")));
    doc->ShowOpeningNotice();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    EXPECT_EQ(doc->Channel(1).duration, 1500.0);
    // Durations of 1000 and 1500 ms do not fit shared frames, so Save As keeps the by-channel
    // layout.
    EXPECT_FALSE(doc->ChannelsFitFrames());
    const std::string out = (fs::path(dir) / "own again.vcm").string();
    // Queued as the path that the scripted Save As dialog answers with.
    prompts.paths.push_back(out);
    doc->OnFileSaveAs();
    ASSERT_EQ(doc->GetPathName(), out) << prompts.LastMessage();
    EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeNativeByChannel);
    ASSERT_TRUE(doc->OnOpenDocument(out));
    doc->ShowOpeningNotice();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.LastMessage();
    EXPECT_EQ(doc->Channel(0).duration, 1000.0);
    EXPECT_EQ(doc->Channel(1).duration, 1500.0);
}

// A two-channel "KOV_PC_FLOAT_24" file of 1000 frames lasting durationMs.
FixtureFile LongRecording(double durationMs, int channels = 2) {
    // The rate is set to 1e6/durationMs so that 1000 frames last durationMs. For example, 300000
    // ms gives about 3.333 Hz.
    FixtureFile f;
    f.layout = FixtureLayout::KovPcFloat24;
    for (int i = 0; i < channels; ++i) {
        FixtureChannel c = test::RampChannel("c" + std::to_string(i), 1000 * 1000.0 / durationMs, 1000, 100.0f * i, 0.25f);
        c.duration = durationMs;
        // Stored channel numbers 7 and 8 are expected back as 1 and 2, the channel order.
        c.channelNumber = 7 + i;  // frames follow the channel order, not these numbers
        f.channels.push_back(c);
    }
    return f;
}

// 299999.9 ms stays in memory; from 300000 ms on, the frames go to a scratch file.
TEST_F(NativeReadersTest, ThreeHundredSecondsAndMoreStayOnDisk) {
    ASSERT_TRUE(doc->OnOpenDocument(Write(LongRecording(299999.9), "short.vcm")));
    EXPECT_TRUE(doc->Channel(0).HasSamples());
    EXPECT_FALSE(doc->Channel(0).IsFileBacked());
    EXPECT_TRUE(ScratchFiles().empty());

    for (int channels : {2, 19}) {
        SCOPED_TRACE(channels);
        const FixtureFile f = LongRecording(300000.0, channels);
        ASSERT_TRUE(doc->OnOpenDocument(Write(f, "long.vcm")));
        // The scratch file of the recording this one replaced is gone.
        EXPECT_EQ(ScratchFiles(), std::vector<std::string>{doc->GetDataFilePath()});
        ASSERT_EQ(doc->GetChannelCount(), channels);
        EXPECT_EQ(doc->GetFileTypeCode(), kFileTypeNativeFloat24);
        const std::string scratch = doc->GetDataFilePath();
        EXPECT_EQ(fs::path(scratch).parent_path(), fs::path(dir));
        // Scratch files are named with the prefix $$TempFile and live in `dir`.
        EXPECT_EQ(fs::path(scratch).filename().string().rfind("$$TempFile", 0), 0u);
        ASSERT_TRUE(doc->GetDataFile()->IsOpen());
        // The scratch file holds only the frames: 1000 frames × channels × 4 bytes, without the
        // headers.
        EXPECT_EQ(doc->GetDataFile()->GetLength(), 1000 * channels * 4);
        for (int ch = 0; ch < channels; ++ch) {
            const CChannels& c = doc->Channel(ch);
            EXPECT_TRUE(c.IsFileBacked());
            // A stride equal to the channel count steps from one frame to the next in the
            // interleaved scratch file.
            EXPECT_EQ(c.stride, channels);
            EXPECT_EQ(c.channelNumber, ch + 1);
            for (int k : {0, 500, 999}) {
                float v = 0;
                ASSERT_TRUE(c.ReadSample(k, v));
                EXPECT_EQ(v, Expected(f, ch, k));
            }
        }
    }
    // Closing the document removes the scratch file, never the user's file.
    doc.reset();
    EXPECT_TRUE(ScratchFiles().empty());
    EXPECT_TRUE(fs::exists(fs::path(dir) / "long.vcm"));
}

// ---- min/max summaries made by the load ---------------------------------------------------

// The summary a channel carries equals the one made from its samples.
void ExpectSummaryOf(const CChannels& ch, const std::vector<float>& samples) {
    // Compares every level's min and max against a summary built from the samples themselves.
    ASSERT_NE(ch.samplesSummary, nullptr);
    const SampleSummary want = SampleSummary::FromSamples(samples);
    const SampleSummary& got = *ch.samplesSummary;
    EXPECT_EQ(got.SampleCount(), want.SampleCount());
    for (int level = 0; level < SampleSummary::LevelCount(); ++level) {
        EXPECT_EQ(got.GetLevel(level).min, want.GetLevel(level).min) << "level " << level;
        EXPECT_EQ(got.GetLevel(level).max, want.GetLevel(level).max) << "level " << level;
    }
}

// Column c of a file of frames of n little-endian floats.
std::vector<float> Column(const std::string& frames, int n, int c) {
    // A frame holds n floats, so column c of frame k starts at byte 4*(k*n+c). For example, n=3,
    // c=1 and k=2 give byte 28.
    std::vector<float> v(frames.size() / 4 / static_cast<std::size_t>(n));
    const auto* p = reinterpret_cast<const std::uint8_t*>(frames.data());
    for (std::size_t k = 0; k < v.size(); ++k)
        v[k] = platform::GetF32LE(p + 4 * (k * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)));
    return v;
}

// Values that rise and fall, differ between channels and include the
// extremes of 16-bit samples, over counts that leave every level of the
// summary a partial last block.
FixtureFile SummaryFixture(FixtureLayout layout, int channels, int count, double durationMs = 0.0) {
    // In frame layouts every channel has the same count; in the others, channel i has 37*i fewer
    // samples.
    FixtureFile f;
    f.layout = layout;
    const bool frames = layout == FixtureLayout::KovPcFloat24 || layout == FixtureLayout::Usb2Float;
    for (int i = 0; i < channels; ++i) {
        // Per-channel layouts give each channel a count of its own.
        const int n = frames ? count : count - 37 * i;
        // A duration asked for is the channel's: its rate follows.
        FixtureChannel c = test::RampChannel("ch" + std::to_string(i), durationMs > 0.0 ? n * 1000.0 / durationMs : 22050.0,
                                             n, 0.0f, 0.0f);
        c.duration = durationMs;
        c.floats.clear();
        for (int k = 0; k < n; ++k) {
            // Values range over [-2000, 2000], plus 30000 at every 997th sample, so they peak at
            // 32000 and stay inside int16. The i terms make each channel differ.
            const int v = ((k * (7 + i) + 13 * i) % 4001) - 2000 + ((k % 997 == 0) ? 30000 : 0);
            if (IsInt16(layout))
                c.shorts.push_back(static_cast<std::int16_t>(k == 5 ? -32768 : k == 6 ? 32767 : v));
            else
                c.floats.push_back(static_cast<float>(v) / 1024.0f);
        }
        f.channels.push_back(c);
    }
    return f;
}

// 2*4096+3*32+5 = 8293 samples per channel. The last two cases have 70001 frames and are read in
// pieces on several threads.
TEST_F(NativeReadersTest, LoadsIntoMemoryCarryTheSummaryOfEveryChannelsSamples) {
    struct Case {
        FixtureLayout layout;
        int channels, count;
    };
    std::vector<Case> cases;
    for (FixtureLayout layout : kAllLayouts)
        for (int channels : {1, 19})
            cases.push_back({layout, channels, 2 * 4096 + 3 * 32 + 5});
    // Frames in many pieces, read, spread and summarised on several threads.
    cases.push_back({FixtureLayout::KovPcFloat24, 19, 70001});
    cases.push_back({FixtureLayout::Usb2Float, 17, 70001});
    for (const auto& [layout, channels, count] : cases) {
        SCOPED_TRACE(std::string(test::FixtureTypeString(layout)) + " " + std::to_string(channels) + " x " +
                     std::to_string(count));
        const FixtureFile f = SummaryFixture(layout, channels, count);
        ASSERT_TRUE(doc->OnOpenDocument(Write(f)));
        ASSERT_EQ(doc->GetChannelCount(), channels);
        for (int c = 0; c < channels; ++c) {
            SCOPED_TRACE(c);
            const CChannels& ch = doc->Channel(c);
            ASSERT_TRUE(ch.HasSamples());
            // Counts only the readable samples; the buffer may be larger.
            const auto n = static_cast<std::size_t>(ch.ReadableCount());
            ASSERT_EQ(n, IsInt16(layout) ? f.channels[static_cast<std::size_t>(c)].shorts.size()
                                         : f.channels[static_cast<std::size_t>(c)].floats.size());
            const std::vector<float> samples(ch.samples.data(), ch.samples.data() + n);
            std::size_t wrong = 0;
            for (std::size_t k = 0; k < n; ++k)
                wrong += samples[k] != Expected(f, c, static_cast<int>(k));
            EXPECT_EQ(wrong, 0u);
            ExpectSummaryOf(ch, samples);
        }
    }
}

// 4135 frames stated to last 300000 ms, which sends them to a scratch file; the summaries are then
// checked against the scratch copy's columns.
TEST_F(NativeReadersTest, TheScratchCopyHoldsTheFramesAsTheyAreAndEveryColumnsSummary) {
    const int count = 4096 + 32 + 7;
    for (int channels : {1, 16, 19}) {
        SCOPED_TRACE(channels);
        const FixtureFile f = SummaryFixture(FixtureLayout::KovPcFloat24, channels, count, 300000.0);
        const std::string path = Write(f, "long.vcm");
        ASSERT_TRUE(doc->OnOpenDocument(path));
        ASSERT_TRUE(doc->Channel(channels - 1).IsFileBacked());
        // The data file is the source's frames, byte for byte, once the
        // system's copy has ended.
        ASSERT_TRUE(doc->GetDataFile()->WaitForBackgroundFill());
        const std::string frames = test::ReadAll(doc->GetDataFilePath());
        const std::string source = test::ReadAll(path);
        // Offset of the first frame in the source; everything from it to the end of the file must
        // equal the scratch file.
        const auto at = static_cast<std::size_t>(test::NativeFixtureOffsets(f).frames);
        ASSERT_EQ(source.size() - at, frames.size());
        EXPECT_TRUE(source.compare(at, std::string::npos, frames) == 0);
        for (int c = 0; c < channels; ++c) {
            SCOPED_TRACE(c);
            const std::vector<float> column = Column(frames, channels, c);
            ASSERT_EQ(column.size(), static_cast<std::size_t>(count));
            ExpectSummaryOf(doc->Channel(c), column);
        }
    }
}

// A progress that runs something once, when it is first shown the whole
// done: after the summaries' pass, before the scratch copy starts.
class AtTheEndProgress : public platform::Progress {
public:
    // Holds a reference, so the exchange below clears the caller's std::function and the hook runs
    // only once, however often the progress reaches 1.0.
    explicit AtTheEndProgress(std::function<void()>& hook) : m_hook(hook) {}
    void SetText(const std::string&) override {}
    void SetFraction(double fraction) override {
        // The hook is taken out and left null before it is called.
        if (fraction >= 1.0 && m_hook)
            std::exchange(m_hook, nullptr)();
    }
    bool AbortRequested() override { return false; }

private:
    std::function<void()>& m_hook;
};

// Truncates the source after the summaries' pass, so the background copy runs into the cut and
// later operations must report it.
TEST_F(NativeReadersTest, ASourceCutShortUnderItsScratchCopyFailsTheSaveAndTheCopy) {
    constexpr int kChannels = 3;
    constexpr int kCount = 20000;
    const FixtureFile f = SummaryFixture(FixtureLayout::KovPcFloat24, kChannels, kCount, 300000.0);
    const std::string path = Write(f, "long.vcm");
    const auto framesAt = static_cast<std::uintmax_t>(test::NativeFixtureOffsets(f).frames);
    // Keeps 7000 whole frames of 3 floats plus 5 stray bytes, which the message counts as 7000 of
    // 20000 frames.
    std::function<void()> cut = [&] { fs::resize_file(path, framesAt + 7000 * kChannels * 4 + 5); };
    doc->SetProgressFactory([&cut] { return std::make_unique<AtTheEndProgress>(cut); });
    ASSERT_TRUE(doc->OnOpenDocument(path));
    doc->SetProgressFactory(nullptr);
    ASSERT_TRUE(doc->Channel(0).IsFileBacked());
    // The background copy reports that it failed.
    ASSERT_FALSE(doc->GetDataFile()->WaitForBackgroundFill());
    const std::string told = path + " was cut short by another program: 7000 of 20000 frames remain";

    const std::string target = PathIn("saved.vcm");
    // Pre-filled, so the check can see that a failed save never overwrites the file.
    test::WriteAll(target, "kept");
    // A save fails with the cut message both as a native file and as a WAV file.
    for (const int code : {kFileTypeNativeFloat24, kFileTypeWave}) {
        SCOPED_TRACE(code);
        prompts.messages.clear();
        EXPECT_EQ(doc->SaveDocumentAs(target, code, false), 0);
        ASSERT_FALSE(prompts.messages.empty());
        EXPECT_NE(prompts.LastMessage().find(told), std::string::npos) << prompts.LastMessage();
        EXPECT_EQ(test::ReadAll(target), "kept");
    }
    for (int c = 0; c < kChannels; ++c) {
        // The selection 6000–8000 crosses frame 7000, where the remaining frames end.
        doc->Channel(c).selStartSample = 6000;
        doc->Channel(c).selEndSample = 8000;
    }
    try {
        CutSelectionData(*doc);
        ADD_FAILURE() << "the cut went through";
    } catch (const EditError& e) {
        EXPECT_NE(std::string(e.what()).find(told), std::string::npos) << e.what();
    }
    // The failed cut leaves the sample count at 20000.
    EXPECT_EQ(doc->Channel(0).sampleCount, kCount);
}

TEST_F(NativeReadersTest, CancellingTheScratchCopyEndsTheOpenAndLeavesNoScratchFile) {
    FixtureFile good;
    good.channels = {test::RampChannel("kept", 11025.0, 5, 1.0f, 1.0f)};
    ASSERT_TRUE(doc->OnOpenDocument(Write(good, "good.vcm")));

    std::vector<std::string> texts;
    doc->SetProgressFactory([&texts] { return std::make_unique<test::RecordingProgress>(texts, true); });
    const std::string path = Write(LongRecording(600000.0), "long.vcm");
    std::unique_ptr<LoadTarget> target;
    // The progress records its texts, and the read ends the open (kReaderEndOpen) after showing
    // only "Reading: long.vcm", leaving no scratch file behind.
    EXPECT_EQ(Read(ReaderSlot::ReadKovPcFloat24File, path, target), kReaderEndOpen);
    EXPECT_EQ(texts, std::vector<std::string>{"Reading: long.vcm"});
    EXPECT_TRUE(ScratchFiles().empty());

    // Through the document, the ended open shows no message and keeps the good document.
    EXPECT_FALSE(doc->OnOpenDocument(path));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(ScratchFiles().empty());
    EXPECT_EQ(doc->GetChannelCount(), 1);
    EXPECT_EQ(doc->Channel(0).name, "kept");
}

TEST_F(NativeReadersTest, ScratchFileThatCannotBeCreatedIsReported) {
    // A temporary folder that does not exist, so creating the scratch file must fail.
    app.tempFolder = (fs::path(dir) / "missing" / "folder").string();
    std::unique_ptr<LoadTarget> target;
    // This failure is a refusal with a reason, not a silent end to the open.
    EXPECT_EQ(Read(ReaderSlot::ReadKovPcFloat24File, Write(LongRecording(300000.0)), target), kReaderNotMine);
    EXPECT_TRUE(prompts.messages.empty());
    // The refusal names the folder the file could not be made in and says why.
    EXPECT_NE(target->Refusal().find("missing/folder"), std::string::npos) << target->Refusal();
    // The reason includes the system's text for a missing folder.
    EXPECT_NE(target->Refusal().find(std::strerror(ENOENT)), std::string::npos) << target->Refusal();
}

TEST(NativeFormatTest, LabelRecordDecodesEveryField) {
    // Golden bytes of one record, little-endian.
    std::uint8_t b[368] = {};
    platform::PutF64LE(b + 0, 12.5);
    platform::PutF64LE(b + 8, 0.75);
    platform::PutI32LE(b + 16, 2);
    // Markerline 1 and the rectangle -1, 2, 3, 4 follow at 4-byte steps from offset 20.
    platform::PutI32LE(b + 20, 1);
    platform::PutI32LE(b + 24, -1);
    platform::PutI32LE(b + 28, 2);
    platform::PutI32LE(b + 32, 3);
    platform::PutI32LE(b + 36, 4);
    platform::PutI32LE(b + 40, 10);
    // 0x120 at offset 44 becomes green 0x20, because only the low byte of each colour value is
    // used.
    platform::PutI32LE(b + 44, 0x120);
    platform::PutI32LE(b + 48, 30);
    platform::PutI32LE(b + 52, -11);
    // The face name starts at offset 80, and the label text at offset 112 fills the record's last
    // 256 bytes.
    std::memcpy(b + 80, "Tahoma", 6);
    std::memset(b + 112, 'x', 256);  // no NUL: the record ends the text
    // false is the byte-order flag, matching the little-endian writes above.
    const LABEL l = NativeLabelRecord::Decode(platform::ByteView(b, sizeof b), false).ToLabel();
    EXPECT_EQ(l.time, 12.5);
    EXPECT_EQ(l.relativeHeight, 0.75);
    EXPECT_EQ(l.anchoring, 2);
    EXPECT_EQ(l.markerLine, 1);
    EXPECT_EQ(l.rect, (platform::Rect{-1, 2, 3, 4}));
    EXPECT_EQ(l.colour, platform::Rgb(10, 0x20, 30));
    EXPECT_EQ(l.font.height, -11);
    EXPECT_EQ(l.font.faceName, "Tahoma");
    // The text has no NUL of its own, so it is cut to 255 characters.
    EXPECT_EQ(l.Text(), std::string(255, 'x'));
}

}  // namespace
}  // namespace vocomet
