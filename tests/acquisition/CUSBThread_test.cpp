/*
 * Drives the audio-box worker against a simulated box on a scoped bus. It covers sampling runs
 * with and without recording, memory and file playback, stopping mid-play, faults, client
 * unregistration and the DSP boot message, plus loading a recording into a document. A Probe
 * registered with the worker gathers its callbacks under a mutex and wakes waiters through a
 * condition variable, so the test thread waits on state the worker sets. Recordings are float
 * files of one or two words per frame, compared with SampleWord scaled by 1/8388608.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/CUSBHardware.h"
#include "acquisition/CUSBThread.h"
#include "platform/ByteCodec.h"
#include "platform/File.h"
#include "platform/usb/SimulatedAudioBox.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

using namespace platform::usb;
using namespace vocomet;
using namespace std::chrono_literals;

namespace {

// Installs a simulated audio box on a fresh bus for the object's lifetime and starts its 1 ms
// clock, so transfers complete without the test pumping; the destructor stops the clock.
struct BoxOnBus {
    std::shared_ptr<SimulatedAudioBox> box = std::make_shared<SimulatedAudioBox>();
    std::shared_ptr<SimulatedUsbBus> bus = std::make_shared<SimulatedUsbBus>();
    ScopedUsbBus scope{bus};
    BoxOnBus() {
        bus->Add(kAudioBoxDeviceKind, box);
        box->StartClock(1ms);
    }
    ~BoxOnBus() { box->StopClock(); }
};

// What a window would hear, kept for the test; on hook runs on the worker.
class Probe : public UsbThreadClient {
public:
    // Called on the worker. recorded is the count of blocks written so far. onBlock runs under the
    // lock before waiters are woken, so it must not take the probe's mutex itself.
    void OnSampleBlock(const std::uint8_t* block, std::size_t bytes, std::int64_t recorded) override {
        std::lock_guard<std::mutex> lock(m);
        ++blocks;
        lastRecorded = recorded;
        lastBlock.assign(block, block + bytes);
        if (onBlock)
            onBlock(recorded);
        cv.notify_all();
    }
    void OnBlockPlayed(std::int64_t frames) override {
        std::lock_guard<std::mutex> lock(m);
        ++played;
        playedFrames = frames;
        cv.notify_all();
    }
    void OnRunEnded() override {
        std::lock_guard<std::mutex> lock(m);
        ++ended;
        cv.notify_all();
    }
    // Texts are stored without waking waiters; the tests read them after a run has ended.
    void OnDeviceMessage(const std::string& text, bool) override {
        std::lock_guard<std::mutex> lock(m);
        texts.push_back(text);
    }
    // Waits under the probe's mutex until done holds or the timeout passes; done is checked with
    // the lock held, so it may read the counters directly.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, timeout, done);
    }

    std::mutex m;
    std::condition_variable cv;
    int blocks = 0;
    std::int64_t lastRecorded = 0;
    std::vector<std::uint8_t> lastBlock;
    int played = 0;
    std::int64_t playedFrames = 0;
    int ended = 0;
    std::vector<std::string> texts;
    std::function<void(std::int64_t)> onBlock;
};

// Reads the whole file as native floats, four bytes each; a trailing partial float is dropped.
std::vector<float> ReadFloats(const std::string& path) {
    platform::File f(path, platform::File::Mode::Read);
    std::vector<float> v(static_cast<std::size_t>(f.GetLength() / 4));
    f.Read(v.data(), v.size() * 4);
    return v;
}

// Truncates toward zero to a multiple of 1/8388608, the value the box is expected to report back
// for a played sample.
float Decoded(float x) { return static_cast<float>(std::trunc(static_cast<double>(x) * 8388608.0) / 8388608.0); }

// sim is declared first, so the bus outlives the worker, which is destroyed before it. TearDown
// stops any run and unregisters the probe before the probe goes away.
class CUSBThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        worker.Start();
        cookie = worker.RegisterClient(&probe);
    }
    void TearDown() override {
        worker.StopRun();
        worker.UnregisterClient(cookie);
    }

    // Samples with recording on until n blocks are in the file.
    std::string Record(int channels, int n) {
        const std::string path = vocomet::test::FreshTempDir() + "/rec.raw";
        auto file = std::make_shared<platform::File>(path, platform::File::Mode::Create);
        // Recording is switched off from the worker's callback as soon as n blocks are recorded.
        // The wait then needs more than n + 2 blocks in all, so blocks still arrive after the flag
        // drops, and the file must still hold exactly n.
        probe.onBlock = [this, n](std::int64_t recorded) {
            if (recorded >= n)
                worker.recordingFlag.store(0);
        };
        worker.recordingFlag.store(1);
        EXPECT_TRUE(worker.RequestSample({file, channels, cookie}));
        EXPECT_TRUE(probe.WaitFor([&] { return probe.lastRecorded >= n && probe.blocks > n + 2; }));
        EXPECT_TRUE(worker.StopRun());
        return path;
    }

    BoxOnBus sim;
    CUSBThread worker;
    Probe probe;
    int cookie = 0;
};

// One channel records word 1 of each frame, so n blocks give exactly n * kAudioBoxFrames floats,
// each SampleWord(k, 1) / 8388608.
TEST_F(CUSBThreadTest, MonoRecordingHoldsExactlyTheSampledValues) {
    const int n = 5;
    const std::vector<float> got = ReadFloats(Record(1, n));
    ASSERT_EQ(got.size(), n * kAudioBoxFrames);
    for (std::size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], static_cast<float>(SimulatedAudioBox::SampleWord(k, 1) / 8388608.0)) << k;
    // The run ended once, the box stopped sampling with nothing queued, and no text was reported.
    EXPECT_EQ(probe.lastRecorded, n);
    EXPECT_EQ(probe.ended, 1);
    EXPECT_FALSE(sim.box->IsSampling());
    EXPECT_EQ(sim.box->Outstanding(), 0u);
    EXPECT_TRUE(probe.texts.empty());
    // Every block reached the window whole, spectra included.
    ASSERT_EQ(probe.lastBlock.size(), kSampleBlockBytes);
}

// Two channels store word 1, then word 0, for each frame.
TEST_F(CUSBThreadTest, StereoRecordingInterleavesWordOneThenWordZero) {
    const std::vector<float> got = ReadFloats(Record(2, 3));
    ASSERT_EQ(got.size(), 3 * kAudioBoxFrames * 2);
    for (std::size_t k = 0; k < got.size() / 2; ++k) {
        ASSERT_EQ(got[2 * k], static_cast<float>(SimulatedAudioBox::SampleWord(k, 1) / 8388608.0)) << k;
        ASSERT_EQ(got[2 * k + 1], static_cast<float>(SimulatedAudioBox::SampleWord(k, 0) / 8388608.0)) << k;
    }
}

// The stereo recording loaded into a document becomes Left from word 1 and Right from word 0, at
// the rate already set on channel 0; the file is deleted once it has been read.
TEST_F(CUSBThreadTest, RecordingBecomesTheDocumentsChannels) {
    const int n = 4;
    const std::string path = Record(2, n);
    ApplicationState app;
    app.tempFolder = std::filesystem::path(path).parent_path().string();
    app.acquisition.audioBoxPresent = 1;
    vocomet::test::ScriptedPrompts prompts;
    COrielDoc doc(app, prompts);
    doc.Channel(0).rate = 44100.0;
    platform::File file(path, platform::File::Mode::ReadWrite);
    ASSERT_EQ(1, doc.LoadInterleavedRecording(file, 2));
    ASSERT_EQ(doc.GetChannelCount(), 2);
    EXPECT_EQ(doc.Channel(0).name, "Left");
    EXPECT_EQ(doc.Channel(1).name, "Right");
    EXPECT_EQ(doc.Channel(1).rate, 44100.0);
    EXPECT_EQ(doc.Channel(0).filterRate, 20000.0);
    EXPECT_EQ(doc.GetFileTypeCode(), 1);
    EXPECT_TRUE(doc.IsDataLoaded());
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(doc.Channel(0).sampleCount, static_cast<double>(n * kAudioBoxFrames));
    ASSERT_EQ(doc.Channel(1).samples.size(), n * kAudioBoxFrames);
    for (std::size_t k = 0; k < n * kAudioBoxFrames; ++k) {
        ASSERT_EQ(doc.Channel(0).samples.data()[k], static_cast<float>(SimulatedAudioBox::SampleWord(k, 1) / 8388608.0));
        ASSERT_EQ(doc.Channel(1).samples.data()[k], static_cast<float>(SimulatedAudioBox::SampleWord(k, 0) / 8388608.0));
    }
    // Taken into memory: the recording file is gone.
    EXPECT_FALSE(std::filesystem::exists(path));

    // No rate: refused, the document as it was.
    doc.Channel(0).rate = 0.0;
    // With a zero rate the load returns 0 and the two channels already loaded stay.
    platform::File other(Record(1, 1), platform::File::Mode::ReadWrite);
    EXPECT_EQ(0, doc.LoadInterleavedRecording(other, 1));
    EXPECT_EQ(doc.GetChannelCount(), 2);
}

// With the recording flag never set, four blocks reach the probe, the file stays empty and the
// recorded count stays 0.
TEST_F(CUSBThreadTest, WithoutTheRecordingFlagBlocksAreShownAndNothingIsWritten) {
    const std::string path = vocomet::test::FreshTempDir() + "/rec.raw";
    auto file = std::make_shared<platform::File>(path, platform::File::Mode::Create);
    ASSERT_TRUE(worker.RequestSample({file, 1, cookie}));
    ASSERT_TRUE(probe.WaitFor([&] { return probe.blocks >= 4; }));
    EXPECT_TRUE(worker.StopRun());
    EXPECT_EQ(file->GetLength(), 0);
    EXPECT_EQ(probe.lastRecorded, 0);
}

// left is a sine and right is a ramp, so a swap or shift between the channels shows in the
// comparison.
TEST_F(CUSBThreadTest, PlayMemorySendsWholeBlocksThenSilence) {
    std::vector<float> left(5000), right(5000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)) * 0.9);
        right[i] = -0.5f + static_cast<float>(i) / 10000.0f;
    }
    CUSBThread::PlayRequest r;
    r.channelCount = 2;
    r.first = 100;
    r.end = 3100;  // 3000 frames: three blocks, the last filled up with silence
    r.channel0 = std::make_shared<const std::vector<float>>(left);
    r.channel1 = std::make_shared<const std::vector<float>>(right);
    r.client = cookie;
    ASSERT_TRUE(worker.RequestPlayMemory(r));
    ASSERT_TRUE(probe.WaitFor([&] { return probe.ended == 1; }));
    ASSERT_TRUE(worker.StopRun());
    const auto c0 = sim.box->PlayedChannel(0);
    const auto c1 = sim.box->PlayedChannel(1);
    // Four blocks reach the box: three from the range, the last padded with zeros, then one
    // silence block. OnBlockPlayed reported three blocks, 3072 frames.
    ASSERT_EQ(c0.size(), 4 * kAudioBoxFrames);
    for (std::size_t k = 0; k < 3000; ++k) {
        ASSERT_EQ(c0[k], Decoded(left[100 + k])) << k;
        ASSERT_EQ(c1[k], Decoded(right[100 + k])) << k;
    }
    for (std::size_t k = 3000; k < c0.size(); ++k)
        ASSERT_EQ(c0[k], 0.0f);
    EXPECT_EQ(probe.played, 3);
    EXPECT_EQ(probe.playedFrames, 3072);
    EXPECT_FALSE(sim.box->IsPlaying());
    // A finished play leaves stopFlag at 1.
    EXPECT_EQ(worker.stopFlag.load(), 1);

    // A range shorter than a block still sends one block: zeros past its end.
    sim.box->ClearRequestLog();
    CUSBThread::PlayRequest s = r;
    s.channelCount = 3;  // more channels than the box plays: channel 0 alone
    s.first = 0;
    s.end = 10;
    ASSERT_TRUE(worker.RequestPlayMemory(s));
    ASSERT_TRUE(probe.WaitFor([&] { return probe.ended == 2; }));
    ASSERT_TRUE(worker.StopRun());
    const auto m0 = sim.box->PlayedChannel(0);
    const auto m1 = sim.box->PlayedChannel(1);
    // This play adds two blocks, the one with the ten frames and a silence block, so its data
    // starts at 4 * kAudioBoxFrames.
    ASSERT_EQ(m0.size(), 6 * kAudioBoxFrames);
    const std::size_t at = 4 * kAudioBoxFrames;
    EXPECT_EQ(m0[at + 9], Decoded(left[9]));
    EXPECT_EQ(m1[at + 9], Decoded(left[9]));  // mono: both words
    EXPECT_EQ(m0[at + 10], 0.0f);

    // A stereo request without channel 1 plays nothing.
    CUSBThread::PlayRequest t = r;
    // Stereo without channel 1 sends nothing to the box, yet the run still ends and OnRunEnded is
    // called.
    t.channel1 = nullptr;
    ASSERT_TRUE(worker.RequestPlayMemory(t));
    ASSERT_TRUE(probe.WaitFor([&] { return probe.ended == 3; }));
    EXPECT_EQ(sim.box->PlayedChannel(0).size(), 6 * kAudioBoxFrames);
}

TEST_F(CUSBThreadTest, PlayFileTakesItsChannelsFromEachFrame) {
    // Three channels interleaved; mono plays channel 0, stereo 0 and 1.
    const std::string path = vocomet::test::FreshTempDir() + "/data.f32";
    auto file = std::make_shared<platform::File>(path, platform::File::Mode::Create);
    const std::size_t frames = 4096 + 100;
    std::vector<std::uint8_t> bytes(frames * 3 * 4);
    for (std::size_t k = 0; k < frames; ++k)
        for (int c = 0; c < 3; ++c)
            platform::PutF32LE(&bytes[(k * 3 + static_cast<std::size_t>(c)) * 4],
                               static_cast<float>(c + 1) * 0.1f + static_cast<float>(k) * 1e-5f);
    file->Write(bytes.data(), bytes.size());

    CUSBThread::PlayRequest r;
    r.channelCount = 2;
    r.file = file;
    r.fileStride = 3;
    r.first = 1024;
    r.end = static_cast<std::int64_t>(frames);  // 3 blocks and 100 frames: 4 blocks
    r.client = cookie;
    ASSERT_TRUE(worker.RequestPlayFile(r));
    ASSERT_TRUE(probe.WaitFor([&] { return probe.ended == 1; }));
    ASSERT_TRUE(worker.StopRun());
    const auto c0 = sim.box->PlayedChannel(0);
    const auto c1 = sim.box->PlayedChannel(1);
    // 3172 frames make four blocks; with the silence block that is five in all.
    ASSERT_EQ(c0.size(), 5 * kAudioBoxFrames);
    for (std::size_t k = 0; k < frames - 1024; ++k) {
        ASSERT_EQ(c0[k], Decoded(platform::GetF32LE(&bytes[((1024 + k) * 3) * 4]))) << k;
        ASSERT_EQ(c1[k], Decoded(platform::GetF32LE(&bytes[((1024 + k) * 3 + 1) * 4]))) << k;
    }
    EXPECT_EQ(c0[frames - 1024], 0.0f) << "silence after the range";

    // A file shorter than the range ends the run at the block it cannot fill.
    r.first = 3 * 1024 + 500;
    r.end = r.first + 3000;
    ASSERT_TRUE(worker.RequestPlayFile(r));
    ASSERT_TRUE(probe.WaitFor([&] { return probe.ended == 2; }));
    ASSERT_TRUE(worker.StopRun());
    EXPECT_EQ(sim.box->PlayedChannel(0).size(), 6 * kAudioBoxFrames);  // only the silence block
}

// 200 blocks of 0.25, stopped after three are played. The run ends once, with a silence block last
// and the stop request as the last control request. The sample just before that silence block is
// still 0.25.
TEST_F(CUSBThreadTest, StopInTheMiddleEndsWithSilenceAndTheStopRequest) {
    std::vector<float> samples(200 * kAudioBoxFrames, 0.25f);
    CUSBThread::PlayRequest r;
    r.first = 0;
    r.end = static_cast<std::int64_t>(samples.size());
    r.channel0 = std::make_shared<const std::vector<float>>(samples);
    r.client = cookie;
    ASSERT_TRUE(worker.RequestPlayMemory(r));
    ASSERT_TRUE(probe.WaitFor([&] { return probe.played >= 3; }));
    EXPECT_TRUE(worker.IsBusy());
    ASSERT_TRUE(worker.StopRun());
    EXPECT_FALSE(worker.IsBusy());
    EXPECT_EQ(probe.ended, 1);
    const auto c0 = sim.box->PlayedChannel(0);
    ASSERT_GE(c0.size(), 4 * kAudioBoxFrames);
    EXPECT_LT(c0.size(), samples.size());
    EXPECT_EQ(c0.back(), 0.0f);
    EXPECT_EQ(c0[c0.size() - kAudioBoxFrames - 1], 0.25f);
    EXPECT_FALSE(sim.box->IsPlaying());
    EXPECT_EQ(sim.box->Outstanding(), 0u);
    const auto log = sim.box->RequestLog();
    EXPECT_EQ(log.back().setup.bRequest, VR_STOP);

    // A run stopped right after it is posted ends as well.
    sim.box->ClearRequestLog();
    // Stopping right after posting must still end the run and call OnRunEnded.
    ASSERT_TRUE(worker.RequestPlayMemory(r));
    ASSERT_TRUE(worker.StopRun());
    EXPECT_EQ(probe.ended, 2);
}

// Each case injects a fault before the run or after its first block. The run must end by itself
// with exactly the listed texts, and the file must hold whole blocks only.
TEST_F(CUSBThreadTest, FaultsEndTheRunWithTheProtocolsTextAndNoHang) {
    struct Case {
        const char* what;
        std::function<void()> inject;  // before the run, or after its first block
        bool afterFirstBlock;
        std::vector<std::string> texts;
    };
    // The endpoint of the sample pipe, the one the short read is applied to.
    const std::uint8_t ep = SimulatedAudioBox::PipeEndpoint(SimulatedAudioBox::kSamplePipe);
    const std::vector<Case> cases = {
        {"failing request", [&] { sim.box->FailRequest(VR_SAMPLE); }, false,
         {"send requesd for -SAMPLE- failed", kErrorSendingSample}},
        {"short read", [&] { sim.box->ShortenNextTransfer(ep, 1000); }, true,
         {kSampleProblem, kErrorReadingIncomingData, kErrorSendingSample}},
        {"unplug", [&] { sim.box->Unplug(); }, true,
         {kSampleProblem, kErrorReadingIncomingData, kErrorSendingSample}},
    };
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The counters are reset under the probe's mutex, the same lock the worker's callbacks
            // take.
            std::lock_guard<std::mutex> lock(probe.m);
            probe.texts.clear();
            probe.blocks = 0;
        }
        if (!c.afterFirstBlock)
            c.inject();
        const std::string path = vocomet::test::FreshTempDir() + "/rec.raw";
        auto file = std::make_shared<platform::File>(path, platform::File::Mode::Create);
        worker.recordingFlag.store(1);
        ASSERT_TRUE(worker.RequestSample({file, 1, cookie}));
        if (c.afterFirstBlock) {
            ASSERT_TRUE(probe.WaitFor([&] { return probe.blocks >= 1; }));
            c.inject();
        }
        ++runs;
        // runs counts the runs started, and each one must raise ended by one.
        ASSERT_TRUE(probe.WaitFor([&] { return probe.ended == runs; }));
        EXPECT_TRUE(worker.StopRun(1s));
        std::lock_guard<std::mutex> lock(probe.m);
        EXPECT_EQ(probe.texts, c.texts);
        // Whole blocks only reach the file.
        EXPECT_EQ(file->GetLength() % static_cast<std::int64_t>(kAudioBoxFrames * 4), 0);
    }
}

// A second probe receives blocks from a run with no file until it unregisters. After that, blocks
// keep coming for 30 ms, yet neither its block count nor its end count may change.
TEST_F(CUSBThreadTest, NoCallReachesAClientAfterItUnregisters) {
    Probe other;
    const int otherCookie = worker.RegisterClient(&other);
    ASSERT_TRUE(worker.RequestSample({nullptr, 1, otherCookie}));
    ASSERT_TRUE(other.WaitFor([&] { return other.blocks >= 2; }));
    worker.UnregisterClient(otherCookie);
    int seen;
    {
        std::lock_guard<std::mutex> lock(other.m);
        seen = other.blocks;
    }
    std::this_thread::sleep_for(30ms);  // blocks keep coming, to nobody
    EXPECT_TRUE(worker.StopRun());
    std::lock_guard<std::mutex> lock(other.m);
    EXPECT_EQ(other.blocks, seen);
    EXPECT_EQ(other.ended, 0);
}

// Boots the DSP from a 16-byte firmware file, then posts the reserved message; the boot's result
// of 1 must still hold after it, and the box's DSP must be running.
TEST(CUSBThread, BootMessageKeepsItsResult) {
    BoxOnBus sim;
    CUSBThread worker;
    worker.firmwarePath = vocomet::test::FreshTempDir() + "/ada.ldr";
    {
        platform::File f(worker.firmwarePath, platform::File::Mode::Create);
        const std::uint8_t bytes[16] = {1, 2, 3};
        f.Write(bytes, sizeof bytes);
    }
    worker.Start();
    ASSERT_TRUE(worker.PostThreadMessage(CUSBThread::kBootDsp));
    ASSERT_TRUE(worker.PostThreadMessage(CUSBThread::kReserved));
    // Stop returns only after both posted messages have been handled, so the checks see their
    // effects.
    EXPECT_TRUE(worker.Stop(5s));
    EXPECT_EQ(worker.bootResult.load(), 1);
    EXPECT_TRUE(sim.box->IsDspRunning());
}

}  // namespace
