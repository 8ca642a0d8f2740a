// The play commands without their widget: ranges, the road, starting the
// sound card on a document's samples (memory or data file), the cursor's x.

#include "app/PlayRoute.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "acquisition/CSoundOut.h"
#include "app/ViewAxis.h"
#include "platform/ByteCodec.h"
#include "platform/FakeAudio.h"
#include "platform/File.h"
#include "support/DocumentFixture.h"

namespace vocomet {
namespace {

using platform::FakeAudioBackend;

// Fractional sample positions are truncated: 22050.9 gives 22050 and 10.7 gives 10. With the flag
// set, each end in these cases drops to a multiple of 4: 10→8, 17→16, 101→100, 2050→2048.
TEST(PlayRange, ComesFromChannelZeroByMode) {
    CChannels ch;
    ch.sampleCount = 22050.9;
    ch.selStartSample = 10.7;
    ch.selEndSample = 17.2;
    ch.shownStart = 101.0;
    ch.shownEnd = 2050.0;
    const struct {
        PlayMode mode;
        bool lower;
        std::int64_t first, end;
    } cases[] = {
        {PlayMode::All, false, 0, 22050},      {PlayMode::Selection, false, 10, 17},
        {PlayMode::Selection, true, 8, 16},    {PlayMode::Window, false, 101, 2050},
        {PlayMode::Window, true, 100, 2048},
    };
    for (const auto& c : cases) {
        const PlayRange r = PlayRangeOf(ch, c.mode, c.lower);
        EXPECT_EQ(c.first, r.first) << static_cast<int>(c.mode) << c.lower;
        EXPECT_EQ(c.end, r.end) << static_cast<int>(c.mode) << c.lower;
    }
    // A selection whose end is before its start gives an empty range.
    ch.selStartSample = 30;
    ch.selEndSample = 20;
    EXPECT_EQ(0, PlayRangeOf(ch, PlayMode::Selection).Count());
}

// A route of 0 always gives the sound card. With route 1, the audio box is chosen over Rendal when
// both are present.
TEST(PlayRoad, HardwareOnlyWhenPresentAndRouted) {
    const struct {
        int box, rendal, route;
        PlayRoad road;
    } cases[] = {
        {0, 0, 1, PlayRoad::SoundCard}, {1, 0, 1, PlayRoad::AudioBox}, {1, 0, 0, PlayRoad::SoundCard},
        {0, 1, 1, PlayRoad::Rendal},    {0, 1, 0, PlayRoad::SoundCard}, {1, 1, 1, PlayRoad::AudioBox},
    };
    for (const auto& c : cases) {
        AcquisitionState a;
        a.audioBoxPresent = c.box;
        a.rendalPresent = c.rendal;
        a.playRoute = c.route;
        EXPECT_EQ(c.road, ChoosePlayRoad(a)) << c.box << c.rendal << c.route;
    }
}

// The cursor's x is left + (t − start) / (end − start) × width. For 2000 ms that is 50 + 0.5 × 400
// = 250. A time outside the axis gives -1.
TEST(PlayCursor, StandsAtTheTimeOnTheViewsAxis) {
    ViewAxis axis{50, 450, 1000.0, 3000.0};  // 400 pixels for 2 s
    EXPECT_EQ(50, PlayCursorX(axis, 1000.0));
    EXPECT_EQ(250, PlayCursorX(axis, 2000.0));
    EXPECT_EQ(450, PlayCursorX(axis, 3000.0));
    EXPECT_EQ(-1, PlayCursorX(axis, 999.0));  // not shown
    EXPECT_EQ(-1, PlayCursorX(axis, 3001.0));
    // A zero-length axis gives -1 for any time.
    axis.endMs = axis.startMs;
    EXPECT_EQ(-1, PlayCursorX(axis, 1000.0));
}

// The fixture hands a fake audio backend to the application so that the tests can inspect the
// stream it opens.
class PlayOnSoundCardTest : public test::DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        app.acquisition.audioBackend = backend;
    }
    // It is held as a shared pointer so the fixture keeps its own handle after storing it in
    // app.acquisition.
    std::shared_ptr<FakeAudioBackend> backend = std::make_shared<FakeAudioBackend>();
};

TEST_F(PlayOnSoundCardTest, MemoryChannelPlaysItsRangeMonoAtItsRate) {
    doc->SetChannelCount(2);
    CChannels& ch = doc->Channel(0);
    // The stream's rate is the channel's rate truncated to 22050.
    ch.rate = 22050.7;
    ch.sampleCount = 100;
    ch.samples = platform::FloatBlock::Allocate(100);
    for (int i = 0; i < 100; ++i)
        ch.samples[static_cast<std::size_t>(i)] = static_cast<float>(i) / 128.0f;
    // The range {10, 20} covers ten frames, and PlayOnSoundCard stores a new output in
    // app.acquisition.soundOut.
    ASSERT_TRUE(PlayOnSoundCard(*doc, {10, 20}, nullptr));
    ASSERT_TRUE(app.acquisition.soundOut);
    EXPECT_TRUE(app.acquisition.soundOut->IsPlaying());
    platform::FakeAudioStream* stream = backend->LastStream();
    EXPECT_EQ(22050, stream->Format().rate);
    EXPECT_EQ(1, stream->Format().channels);
    // RunToEnd(10) pulls the ten frames through the fake stream so that Rendered holds them.
    ASSERT_TRUE(stream->RunToEnd(10));
    std::vector<std::int16_t> expected;
    for (int i = 10; i < 20; ++i)
        expected.push_back(static_cast<std::int16_t>(i * 256));
    EXPECT_EQ(expected, stream->Rendered());
}

TEST_F(PlayOnSoundCardTest, FileBackedChannelPlaysItsOwnColumnOfTheDataFile) {
    // Three channels interleaved; channel 0 of the document is the file's
    // second column.
    const std::string path = PathIn("data.f32");
    // Each frame holds 12 bytes: three little-endian 4-byte floats, one per column, and column c
    // of frame i holds (c + 1) × i / 256.
    std::string bytes(12 * 50, '\0');
    for (int i = 0; i < 50; ++i)
        for (int c = 0; c < 3; ++c)
            platform::PutF32LE(reinterpret_cast<std::uint8_t*>(bytes.data()) + 12 * i + 4 * c,
                               static_cast<float>((c + 1) * i) / 256.0f);
    test::WriteAll(path, bytes);
    doc->SetChannelCount(1);
    CChannels& ch = doc->Channel(0);
    ch.sourceFile = std::make_shared<platform::File>(path, platform::File::Mode::Read);
    ch.stride = 3;
    // With a channelNumber of 2 and a stride of 3, the channel reads 2i/256 from each frame, which
    // renders as 2i × 128.
    ch.channelNumber = 2;
    ch.rate = 11025;
    ch.sampleCount = 50;
    ASSERT_TRUE(ch.IsFileBacked());
    ASSERT_TRUE(PlayOnSoundCard(*doc, {40, 55}, nullptr));  // five frames past the end of the file
    ASSERT_TRUE(backend->LastStream()->RunToEnd(15));
    std::vector<std::int16_t> expected;
    for (int i = 40; i < 50; ++i)
        expected.push_back(static_cast<std::int16_t>(2 * i * 128));
    // Frames 50 to 54 lie past the file's end and render as zeros, filling out the 15 requested
    // frames.
    expected.resize(15, 0);
    EXPECT_EQ(expected, backend->LastStream()->Rendered());
}

TEST_F(PlayOnSoundCardTest, NothingToPlayLeavesTheCurrentOutputAlone) {
    doc->SetChannelCount(1);
    CChannels& ch = doc->Channel(0);
    ch.rate = 11025;
    ch.sampleCount = 100;  // neither samples nor a data file
    // An existing output is installed so the test can check that a failed play does not replace
    // it.
    auto current = std::make_unique<CSoundOut>(backend);
    CSoundOut* before = current.get();
    app.acquisition.soundOut = std::move(current);
    EXPECT_FALSE(PlayOnSoundCard(*doc, {0, 100}, nullptr));
    EXPECT_EQ(before, app.acquisition.soundOut.get());
    // Not a single stream was opened on the backend.
    EXPECT_EQ(0, backend->OpenCount());
    // A file-backed channel whose data file has no path plays nothing either.
    ch.sourceFile = std::make_shared<platform::File>();
    ch.stride = 1;
    ch.channelNumber = 1;
    EXPECT_FALSE(PlayOnSoundCard(*doc, {0, 100}, nullptr));
    EXPECT_EQ(before, app.acquisition.soundOut.get());
    // Neither failure shows a prompt.
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(PlayOnSoundCardTest, WithoutASoundDeviceNothingReportsPlaying) {
    // The fake backend now reports that no output device is present.
    backend->outputPresent = false;
    doc->SetChannelCount(1);
    CChannels& ch = doc->Channel(0);
    ch.rate = 11025;
    ch.sampleCount = 10;
    ch.samples = platform::FloatBlock::Allocate(10);
    EXPECT_FALSE(PlayOnSoundCard(*doc, {0, 10}, nullptr));
    // An output object is still created but is not playing, and the user sees the no-device
    // message.
    ASSERT_TRUE(app.acquisition.soundOut);
    EXPECT_FALSE(app.acquisition.soundOut->IsPlaying());
    EXPECT_EQ(kNoSoundOutputDevice, prompts.LastMessage());
}

}  // namespace
}  // namespace vocomet
