/*
 * Runs the audio box's sampling and playing requests one at a time on a worker thread driven by
 * posted messages. Each request becomes a Run with a sequence number: Post queues it under
 * m_runMutex and sends a kRun message, Handle takes it from the front, BeginRun decides whether a
 * stop has dropped it, DoSample or DoPlay drives CUSBHardware block by block, and EndRun records
 * its number. StopRun and IsBusy compare that record with the last number posted. The shared
 * stopFlag ends the block loop in progress, while m_stopBefore drops runs still waiting in the
 * queue. Clients are reached only by cookie through m_clients, and each call is made while
 * m_clientMutex is held.
 */
#include "acquisition/CUSBThread.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "acquisition/CUSBHardware.h"
#include "platform/ByteCodec.h"
#include "platform/File.h"

namespace vocomet {

namespace {

// A float to play as a box word: x times 2^23 truncated toward zero, in
// double precision; no clipping at 24 bits, only at the word's own range.
std::uint32_t PlayWord(float x) {
    // The product is taken in double, so a 24-bit word loses nothing to float rounding; 0.5f gives
    // 4194304, and 1.0f gives 8388608, which is kept as it is.
    const double v = std::trunc(static_cast<double>(x) * kAudioBoxFullScale);
    // NaN is the only value unequal to itself, so a NaN sample plays as silence and never reaches
    // the clamp and the cast.
    if (!(v == v))
        return 0;
    // Clamping to the int32 range keeps the cast below defined; 1000.0f gives about 8.39e9, which
    // becomes 2147483647.
    const double clamped = std::clamp(v, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<std::int32_t>::max()));
    // Going through int32 keeps the two's complement bits of negative words, so -1 is sent as
    // 0xFFFFFFFF.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(clamped));
}

float SampleAt(const float* samples, std::size_t count, std::int64_t index, std::int64_t end) {
    // A null channel, an index before 0, at or past the range end, or past the vector's size all
    // read as 0. The memory play loop therefore pads the last block and short channels with
    // silence without bounds checks of its own.
    if (!samples || index < 0 || index >= end || static_cast<std::uint64_t>(index) >= count)
        return 0.0f;
    return samples[index];
}

}  // namespace

// The device's failure texts go to the run's client (if it is still there).
class CUSBThread::ClientReport final : public DeviceReport {
public:
    // Lives on the stack of DoSample or DoPlay, so the thread it refers to outlives it; the cookie
    // is the run's client.
    ClientReport(CUSBThread& thread, int cookie) : m_thread(thread), m_cookie(cookie) {}
    void DeviceMessage(const std::string& text, bool beep) override {
        // Going through WithClient means a window that has unregistered gets nothing, and the text
        // is delivered under the same lock as every other client call.
        m_thread.WithClient(m_cookie, [&](UsbThreadClient& c) { c.OnDeviceMessage(text, beep); });
    }

private:
    CUSBThread& m_thread;
    int m_cookie;
};

// Stop flag set: nothing runs until a message starts it.
CUSBThread::CUSBThread() : PostedThread(kQuit, 1) {}

// No message may reach Handle once this object starts to go.
CUSBThread::~CUSBThread() { EndThread(kEndTimeout); }

// Cookies count up from 1 and are not handed out again by this object, so a cookie kept in an old
// request cannot reach a later client.
int CUSBThread::RegisterClient(UsbThreadClient* client) {
    std::lock_guard<std::mutex> lock(m_clientMutex);
    const int cookie = ++m_nextCookie;
    m_clients[cookie] = client;
    return cookie;
}

// Takes the lock that WithClient holds for the whole callback, so this waits for a call in
// progress to finish. Erasing an unknown cookie does nothing.
void CUSBThread::UnregisterClient(int cookie) {
    std::lock_guard<std::mutex> lock(m_clientMutex);
    m_clients.erase(cookie);
}

// f runs with m_clientMutex held, and std::mutex is not recursive, so a callback that calls
// RegisterClient or UnregisterClient would deadlock. An unknown cookie or a null client skips f
// silently.
template <typename F>
void CUSBThread::WithClient(int cookie, F&& f) {
    std::lock_guard<std::mutex> lock(m_clientMutex);
    const auto it = m_clients.find(cookie);
    if (it != m_clients.end() && it->second)
        f(*it->second);
}

bool CUSBThread::Post(Run run) {
    // Without a running thread nothing would consume the queue. Refusing before a number is
    // assigned leaves IsBusy false.
    if (!IsRunning())
        return false;
    {
        std::lock_guard<std::mutex> lock(m_runMutex);
        // The number is assigned under the same lock as the push, so queue order equals number
        // order, and Handle, popping from the front, starts runs in that order.
        run.seq = ++m_postedSeq;
        m_runs.push_back(std::move(run));
    }
    // The message carries nothing; each kRun pops one run from the front, so messages and queued
    // runs pair up by count.
    if (PostThreadMessage(kRun))
        return true;
    // Not taken: the run is forgotten as if it had ended.
    std::lock_guard<std::mutex> lock(m_runMutex);
    // The run is removed only if it is still last and no later Post has raised m_postedSeq. It
    // then counts as finished, so neither StopRun nor IsBusy waits for a run that will never
    // start.
    if (!m_runs.empty() && m_runs.back().seq == m_postedSeq) {
        m_runs.pop_back();
        m_finishedSeq = std::max(m_finishedSeq, m_postedSeq);
    }
    return false;
}

bool CUSBThread::RequestSample(SampleRequest request) {
    Run run;
    run.kind = RunKind::Sample;
    run.sample = std::move(request);
    return Post(std::move(run));
}

bool CUSBThread::RequestPlayMemory(PlayRequest request) {
    Run run;
    run.kind = RunKind::PlayMemory;
    run.play = std::move(request);
    return Post(std::move(run));
}

bool CUSBThread::RequestPlayFile(PlayRequest request) {
    Run run;
    run.kind = RunKind::PlayFile;
    run.play = std::move(request);
    return Post(std::move(run));
}

bool CUSBThread::StopRun(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_runMutex);
    // Every run posted so far now has a number at or below m_stopBefore, so BeginRun drops the
    // ones still queued, and the flag ends the one playing or sampling.
    m_stopBefore = m_postedSeq;
    stopFlag.store(1);
    // With no thread, nothing would ever call EndRun, so there is nothing to wait for.
    if (!IsRunning())
        return true;
    // The predicate guards against spurious wakeups. At timeout the predicate's value is returned,
    // so the result is false while a run is still going; with 5 posted and 4 finished, it waits
    // for EndRun(5).
    return m_runEnded.wait_for(lock, timeout, [this] { return m_finishedSeq >= m_postedSeq; });
}

bool CUSBThread::IsBusy() const {
    std::lock_guard<std::mutex> lock(m_runMutex);
    return m_finishedSeq < m_postedSeq;
}

bool CUSBThread::BeginRun(std::int64_t seq) {
    // The check and the flag's clearing share the lock StopRun takes. A stop therefore either
    // comes first and drops this run, or comes after and sets the flag again, and it cannot fall
    // between the two.
    std::lock_guard<std::mutex> lock(m_runMutex);
    if (seq <= m_stopBefore)
        return false;
    stopFlag.store(0);
    return true;
}

void CUSBThread::EndRun(std::int64_t seq) {
    std::lock_guard<std::mutex> lock(m_runMutex);
    // The max keeps the finished number from going backwards; notify_all wakes every waiting
    // StopRun.
    m_finishedSeq = std::max(m_finishedSeq, seq);
    m_runEnded.notify_all();
}

void CUSBThread::Handle(int message, std::int64_t, AcquisitionView*) {
    Run run;
    switch (message) {
    case kRun: {
        std::lock_guard<std::mutex> lock(m_runMutex);
        // A kRun with nothing queued returns before EndRun.
        if (m_runs.empty())
            return;
        run = std::move(m_runs.front());
        m_runs.pop_front();
        break;
    }
    case kBootDsp: {
        // Reset first, so the result reads 0 while booting and after an exception.
        bootResult.store(0);
        try {
            CUSBHardware hw;
            bootResult.store(hw.BootDsp(firmwarePath));
        } catch (const std::exception&) {
            bootResult.store(0);
        }
        return;
    }
    case kReserved:
    default: return;
    }

    // A dropped sampling run tells its client nothing, while a dropped play run still gets
    // OnRunEnded.
    if (BeginRun(run.seq)) {
        if (run.kind == RunKind::Sample)
            DoSample(run);
        else
            DoPlay(run);
    } else if (run.kind != RunKind::Sample) {
        // A play dropped by a stop still ends for its window.
        WithClient(run.play.client, [](UsbThreadClient& c) { c.OnRunEnded(); });
    }
    // Reached for started and dropped runs alike, so m_finishedSeq catches up with every run
    // Handle takes.
    EndRun(run.seq);
}

void CUSBThread::DoSample(const Run& run) {
    const SampleRequest& request = run.sample;
    const auto tell = [&](auto&& f) { WithClient(request.client, f); };
    ClientReport report(*this, request.client);
    CUSBHardware hw(&report);
    hw.SetStopSource(&stopFlag);

    // Without an open file, blocks still reach the client but nothing is written.
    platform::File* const file = request.file && request.file->IsOpen() ? request.file.get() : nullptr;
    std::int64_t offset = 0;
    std::int64_t recorded = 0;
    std::vector<std::uint8_t> block(kSampleBlockBytes);
    // Room for one float per channel per frame at two channels, four bytes each.
    std::vector<std::uint8_t> floats(kAudioBoxFrames * 2 * 4);
    // A request of 0 or 3 channels becomes 1 or 2.
    channelCount.store(std::clamp(request.channelCount, 1, 2));
    try {
        hw.OpenDevice();
        hw.SendSample();
        for (;;) {
            // The loop leaves only when ReadBlock returns false or something throws; the current
            // stop value is passed to each read.
            if (!hw.ReadBlock(block.data(), block.size(), stopFlag.load()))
                break;
            // The recording flag is read per block, so recording can start and stop within one
            // run, and recorded counts only the blocks that were written.
            if (file && recordingFlag.load() == 1) {
                // The audio half: word 1 of each frame, and word 0 after it
                // for stereo, each as a float of full scale 2^23.
                const bool stereo = channelCount.load() == 2;
                std::size_t n = 0;
                for (std::size_t k = 0; k < kAudioBoxFrames; ++k) {
                    const auto w0 = static_cast<std::int32_t>(platform::GetU32LE(&block[8 * k]));
                    const auto w1 = static_cast<std::int32_t>(platform::GetU32LE(&block[8 * k + 4]));
                    // Word 1 becomes the first float; a word of 4194304 is written as 0.5f.
                    platform::PutF32LE(&floats[4 * n++], static_cast<float>(static_cast<double>(w1) / kAudioBoxFullScale));
                    if (stereo)
                        platform::PutF32LE(&floats[4 * n++],
                                           static_cast<float>(static_cast<double>(w0) / kAudioBoxFullScale));
                }
                // A failing write throws FileException, which is handled below.
                file->WriteAt(offset, floats.data(), 4 * n);
                offset += static_cast<std::int64_t>(4 * n);
                ++recorded;
            }
            // Every block goes to the client, whether written or not.
            tell([&](UsbThreadClient& c) { c.OnSampleBlock(block.data(), block.size(), recorded); });
        }
    } catch (const platform::FileException& e) {
        // The recording cannot go on: the box is told to stop, the user why.
        report.DeviceMessage(e.what(), true);
        // A failed SendStop is swallowed here, so OnRunEnded still follows.
        try {
            hw.SendStop();
        } catch (const std::exception&) {
        }
    } catch (const std::exception&) {
        // The protocol has said what failed.
    }
    // Reached after the loop ends on any path, including the exceptions caught above.
    tell([](UsbThreadClient& c) { c.OnRunEnded(); });
}

void CUSBThread::DoPlay(const Run& run) {
    // A copy, so the channel count and stride can be normalised without touching the queued run.
    PlayRequest p = run.play;
    const auto tell = [&](auto&& f) { WithClient(p.client, f); };
    const auto ended = [&] { tell([](UsbThreadClient& c) { c.OnRunEnded(); }); };

    const bool fromFile = run.kind == RunKind::PlayFile;
    if (p.channelCount < 1 || p.channelCount > 2)
        p.channelCount = 1;
    if (fromFile) {
        if (!p.file || !p.file->IsOpen()) {
            ended();
            return;
        }
        // Raises the stride to the channel count so that channel 1 is read inside its own frame;
        // stereo with a stride of 1 reads with a stride of 2.
        p.fileStride = std::max(p.fileStride, p.channelCount);
    }
    struct Samples {
        const float* data = nullptr;
        std::size_t count = 0;
    };
    const auto samplesOf = [](const std::shared_ptr<const std::vector<float>>& owned) {
        return owned ? Samples{owned->data(), owned->size()} : Samples{};
    };
    const Samples s0 = samplesOf(p.channel0);
    const Samples s1 = samplesOf(p.channel1);
    // File runs do not use the memory channels, so only memory runs need them.
    if (!fromFile && (!s0.data || (p.channelCount == 2 && !s1.data))) {
        // A missing memory plays nothing.
        ended();
        return;
    }

    ClientReport report(*this, p.client);
    CUSBHardware hw(&report);
    hw.SetStopSource(&stopFlag);
    // Every frame of the range goes out: a last part block is filled up with
    // silence.
    const std::int64_t span = std::max<std::int64_t>(0, p.end - p.first);
    // Rounded up: if a block holds 1024 frames, a span of 2500 takes 3 blocks. A span of 0 gives 0
    // blocks, yet one block still goes out, because the end test follows the first write.
    const std::int64_t blockCount = (span + static_cast<std::int64_t>(kAudioBoxFrames) - 1) /
                                    static_cast<std::int64_t>(kAudioBoxFrames);
    const bool stereo = p.channelCount == 2;
    std::vector<std::uint8_t> block(kPlayBlockBytes);
    std::vector<std::uint8_t> frames(fromFile ? kAudioBoxFrames * static_cast<std::size_t>(p.fileStride) * 4 : 0);
    // Set once OpenDevice succeeds; only then are the closing silence and the stop sent.
    bool open = false;
    try {
        hw.OpenDevice();
        open = true;
        hw.SendPlay();
        std::int64_t played = 0;
        for (std::int64_t i = 0;; ++i) {
            const std::int64_t start = p.first + i * static_cast<std::int64_t>(kAudioBoxFrames);
            if (fromFile) {
                // Positional reads of whole frames: channel 0 (and 1) of each,
                // silence past the range.
                const std::size_t inRange = static_cast<std::size_t>(
                    std::clamp<std::int64_t>(p.end - start, 0, static_cast<std::int64_t>(kAudioBoxFrames)));
                const std::size_t want = inRange * static_cast<std::size_t>(p.fileStride) * 4;
                // Byte offset of the block's first frame: frame 2048 with a stride of 2 starts at
                // byte 16384. A negative offset or a short read ends the run before this block
                // goes out.
                const std::int64_t at = start * p.fileStride * 4;
                if (at < 0 || p.file->ReadAt(at, frames.data(), want) < want)
                    break;
                for (std::size_t k = 0; k < kAudioBoxFrames; ++k) {
                    const std::uint8_t* f = &frames[k * static_cast<std::size_t>(p.fileStride) * 4];
                    const float c0 = k < inRange ? platform::GetF32LE(f) : 0.0f;
                    // Mono copies channel 0 into both words.
                    const float c1 = k < inRange && stereo ? platform::GetF32LE(f + 4) : c0;
                    // Word 0 takes channel 1 and word 1 takes channel 0, matching sampling, where
                    // word 1 is read as the first channel.
                    platform::PutU32LE(&block[8 * k], PlayWord(c1));
                    platform::PutU32LE(&block[8 * k + 4], PlayWord(c0));
                }
            } else {
                // Past the range (a range shorter than a block) plays silence.
                const std::int64_t end = p.end;
                for (std::size_t k = 0; k < kAudioBoxFrames; ++k) {
                    const std::int64_t index = start + static_cast<std::int64_t>(k);
                    const float c0 = SampleAt(s0.data, s0.count, index, end);
                    const float c1 = stereo ? SampleAt(s1.data, s1.count, index, end) : c0;
                    platform::PutU32LE(&block[8 * k], PlayWord(c1));
                    platform::PutU32LE(&block[8 * k + 4], PlayWord(c0));
                }
            }
            // Any nonzero result from the write ends the loop.
            if (hw.WriteBlock(block.data(), block.size(), stopFlag.load()) != 0)
                break;
            played += static_cast<std::int64_t>(kAudioBoxFrames);
            // played advances by whole blocks, so the silence padding of the last block is
            // counted.
            tell([&](UsbThreadClient& c) { c.OnBlockPlayed(played); });
            if (i + 1 >= blockCount) {
                // The flag is set as a stop would set it before the loop ends.
                stopFlag.store(1);
                break;
            }
        }
    } catch (const std::exception&) {
        // The protocol has said what failed; the end of the run follows.
    }
    // The window hears of the end before the closing silence and the stop are sent.
    ended();
    if (open) {
        // One block of silence, then the stop, each on its own: a failed one
        // does not keep the box from being told to stop.
        try {
            std::fill(block.begin(), block.end(), std::uint8_t{0});
            // The closing silence is written with the stop source detached and a stop value of 0,
            // and the flag is set again only afterwards.
            hw.SetStopSource(nullptr);
            hw.WriteBlock(block.data(), block.size(), 0);
        } catch (const std::exception&) {
        }
        stopFlag.store(1);
        try {
            hw.SendStop();
        } catch (const std::exception&) {
        }
    }
}

}  // namespace vocomet
