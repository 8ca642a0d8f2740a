/*
 * Checks how hardware detection chooses a device and how the acquisition workers and the
 * sound-card input behave when no device answers. Some tests install a bus for their own scope:
 * either a bus that lists a simulated box but reports it as a system device, or the bus MakeBus
 * builds with the box simulated. The simulated-box run records through CUSBThread into a file and
 * then compares each stored float with the simulator's own sample words. The remaining tests cover
 * defaults, play requests that end at once, error messages, and the rate-to-block-size table.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/AcquisitionState.h"
#include "acquisition/CSoundIn.h"
#include "acquisition/CUSB2Hardware.h"
#include "acquisition/CUSB2Thread.h"
#include "acquisition/CUSBHardware.h"
#include "acquisition/CUSBThread.h"
#include "platform/File.h"
#include "platform/usb/SimulatedAudioBox.h"
#include "platform/usb/SimulatedUsbDevice.h"
#include "platform/usb/UsbTransport.h"
#include "support/ScriptedPrompts.h"
#include "support/TestPaths.h"

namespace vocomet {
namespace {

TEST(AcquisitionState, NoHardwareMeansSoundCard) {
    AcquisitionState state;
    EXPECT_EQ(1, state.playRoute);
    EXPECT_EQ(1023, state.outputGain);
    EXPECT_EQ(0, state.recording.load());
    EXPECT_EQ(nullptr, state.soundOut);
    EXPECT_EQ(nullptr, state.soundIn);
    EXPECT_EQ(nullptr, state.recordPlayFrame);

    CUSB2Hardware usb2;
    CUSBHardware usb;
    DetectHardware(state, usb2, usb);
    EXPECT_EQ(-1, usb2.GetChannelCode());
    EXPECT_EQ(0, state.audioBoxPresent);
    EXPECT_EQ(0, state.rendalPresent);
    EXPECT_EQ(0, state.hardwareChannelCount);
    // Together with the lines after it, this shows the precedence: AudioBox beats Rendal, which
    // beats the sound card.
    EXPECT_EQ(AcquisitionState::Device::SoundCard, state.ChooseDevice());
    state.rendalPresent = 1;
    EXPECT_EQ(AcquisitionState::Device::Rendal, state.ChooseDevice());
    state.audioBoxPresent = 1;
    EXPECT_EQ(AcquisitionState::Device::AudioBox, state.ChooseDevice());
}

// Counts the blocks a sampling run has written to its file.
class RecordedBlocks : public UsbThreadClient {
public:
    void OnSampleBlock(const std::uint8_t*, std::size_t, std::int64_t recorded) override {
        std::lock_guard<std::mutex> lock(m);
        // Stores the running total the worker reports rather than counting calls, so WaitFor(2)
        // means at least two blocks are in the file.
        count = recorded;
        cv.notify_all();
    }
    bool WaitFor(std::int64_t n) {
        std::unique_lock<std::mutex> lock(m);
        // The ten-second bound turns a stalled run into a test failure instead of a hang.
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return count >= n; });
    }
    std::mutex m;
    std::condition_variable cv;
    std::int64_t count = 0;
};

// The system's bus with the box plugged in: it lists the box and opens it,
// and, as for every system device, says the box needs its firmware. The
// box behind it would even start its DSP without any, so only the rule that
// a missing file means no box keeps it absent.
class BusWithPluggedBox : public platform::usb::UsbBus {
public:
    // The box is set to boot without firmware, but this bus does not override
    // BootsWithoutFirmware, so it answers false like any system bus.
    BusWithPluggedBox() {
        box->SetBootsWithoutFirmware(true);
        m_devices.Add(platform::usb::kAudioBoxDeviceKind, box);
    }
    std::vector<std::string> Present(const std::string& kind) override { return m_devices.Present(kind); }
    std::shared_ptr<platform::usb::UsbDeviceHandle> Open(const std::string& kind, std::size_t index) override {
        return m_devices.Open(kind, index);
    }

    const std::shared_ptr<platform::usb::SimulatedAudioBox> box =
        std::make_shared<platform::usb::SimulatedAudioBox>();

private:
    platform::usb::SimulatedUsbBus m_devices;
};

// The simulated box of the settings runs without the firmware file, so a
// machine without the box (and without the file) can record through it; a
// system box still needs the file.
TEST(AcquisitionState, SimulatedAudioBoxIsPresentWithoutTheFirmwareFile) {
    // The directory is new and the file is never created, so the firmware file is always missing.
    const std::string missing = test::FreshTempDir() + "/ada.ldr";
    {
        auto bus = std::make_shared<BusWithPluggedBox>();
        platform::usb::ScopedUsbBus scope(bus);
        AcquisitionState state;
        CUSB2Hardware usb2;
        CUSBHardware usb;
        DetectHardware(state, usb2, usb, missing);
        EXPECT_EQ(0, state.audioBoxPresent);
        // An empty request log shows detection gave up before sending anything to the box.
        EXPECT_TRUE(bus->box->RequestLog().empty()) << "the boot stops at the missing file, before the box";
    }

    platform::usb::UsbSettings settings;
    settings.simulateAudioBox = true;
    // MakeBus marks the box as running without firmware, paces its streams and starts its clock,
    // so detection succeeds with the same missing file.
    platform::usb::ScopedUsbBus scope(platform::usb::MakeBus(settings));
    AcquisitionState state;
    CUSB2Hardware usb2;
    CUSBHardware usb;
    DetectHardware(state, usb2, usb, missing);
    EXPECT_EQ(1, state.audioBoxPresent);
    EXPECT_EQ(2, state.hardwareChannelCount);
    ASSERT_EQ(AcquisitionState::Device::AudioBox, state.ChooseDevice());

    // A recording through it holds the box's samples.
    const std::string path = test::FreshTempDir() + "/rec.raw";
    auto file = std::make_shared<platform::File>(path, platform::File::Mode::Create);
    RecordedBlocks client;
    CUSBThread worker;
    worker.Start();
    const int cookie = worker.RegisterClient(&client);
    worker.recordingFlag.store(1);
    ASSERT_TRUE(worker.RequestSample({file, 1, cookie}));
    // Recording is stopped only after two blocks are written, so the file holds at least the 2 *
    // kAudioBoxFrames floats compared below.
    EXPECT_TRUE(client.WaitFor(2));
    worker.recordingFlag.store(0);
    EXPECT_TRUE(worker.StopRun());
    worker.UnregisterClient(cookie);

    std::vector<float> got(2 * kAudioBoxFrames);
    ASSERT_EQ(got.size() * 4, file->ReadAt(0, got.data(), got.size() * 4));
    for (std::size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], static_cast<float>(platform::usb::SimulatedAudioBox::SampleWord(k, 1) / 8388608.0)) << k;
}

class RecordingView : public AcquisitionView {
public:
    void SetViewTimer(int, int) override {}
    void StoreLatestBlock(const std::int32_t*, std::size_t) override {}
    // The only hook this view records: it shows the USB 2 worker ended its play.
    void ClearPlayCursorRunning() override { playEnded.store(true); }
    int GetPlayBlockSize() const override { return 8192; }
    std::atomic<bool> playEnded{false};
};

class PlayEnded : public UsbThreadClient {
public:
    void OnRunEnded() override { ended.store(true); }
    std::atomic<bool> ended{false};
};

TEST(AcquisitionWorkers, PlayWithoutDeviceEndsAtOnce) {
    PlayEnded client;
    CUSBThread worker;
    // A fresh worker starts out stopped, which is why the play request before Start is refused.
    EXPECT_EQ(1, worker.stopFlag.load());
    EXPECT_EQ(1, worker.channelCount.load());
    CUSBThread::PlayRequest request;
    request.end = 100;
    request.channel0 = std::make_shared<const std::vector<float>>(100, 0.5f);
    EXPECT_FALSE(worker.RequestPlayMemory(request));  // not started
    worker.Start();
    request.client = worker.RegisterClient(&client);
    ASSERT_TRUE(worker.RequestPlayMemory(request));
    // OnRunEnded must have fired by the time Stop returns, because the flag is checked right
    // after.
    EXPECT_TRUE(worker.Stop(std::chrono::seconds(5)));
    EXPECT_TRUE(client.ended.load());
    worker.UnregisterClient(request.client);

    RecordingView view2;
    CUSB2Thread worker2;
    worker2.Start();
    ASSERT_TRUE(worker2.PostThreadMessage(CUSB2Thread::kPlay, 0, &view2));
    // kQuit is queued behind kPlay, so the play is handled, and must end, before the thread
    // leaves.
    ASSERT_TRUE(worker2.PostThreadMessage(CUSB2Thread::kQuit));
    EXPECT_TRUE(worker2.Stop(std::chrono::seconds(5)));
    EXPECT_TRUE(view2.playEnded.load());
}

TEST(AcquisitionSoundCard, InputWithoutDevice) {
    test::ScriptedPrompts prompts;
    CSoundIn in;
    EXPECT_EQ(11025, in.GetSampleRate());
    EXPECT_EQ(4096, in.GetBlockSize());
    in.SetupRecording(prompts, test::FreshTempDir() + "/rec.raw", 44100, 16, nullptr);
    // Setting up at 44100 changes the block size to 16384, matching the table checked at the end.
    EXPECT_EQ(16384, in.GetBlockSize());
    EXPECT_TRUE(in.GetRecordFile().IsOpen());
    EXPECT_NE(0, in.Start(prompts));
    EXPECT_EQ("No Sound Device", prompts.LastMessage());

    // A directory that does not exist makes the record file fail to open, which throws and leaves
    // the prompt's message.
    EXPECT_THROW(in.SetupRecording(prompts, test::FreshTempDir() + "/no/dir/rec.raw", 22050, 16, nullptr),
                 platform::FileException);
    EXPECT_EQ("Failure to create a temp file to record.", prompts.LastMessage());

    // The expected sizes: 8000 and 11025 give 4096, 16000 and 22050 give 8192, and 48000 gives
    // 16384.
    for (auto [rate, size] : {std::pair{16000, 8192}, {22050, 8192}, {48000, 16384}, {11025, 4096}, {8000, 4096}})
        EXPECT_EQ(size, CSoundIn::BlockSizeForRate(rate)) << rate;
}

}  // namespace
}  // namespace vocomet
