// COrielDoc::LoadRendalRecording: the sixteen-channel system's recording
// file becomes the document's channels. The file is read in pieces; a
// recording shorter than kRendalScratchSeconds goes into sample blocks, a
// longer one into a scratch file of interleaved floats that the channels
// then read from. The recording is staged and the document takes it only
// when it is complete.

#include "core/RendalRecording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "core/NativeReaders.h"
#include "core/ScratchDataFile.h"
#include "platform/ByteCodec.h"
#include "platform/SampleBuffers.h"

namespace vocomet {

namespace {

// Frames read at a time (the scratch road's 8192 bytes a read are 256
// frames; the memory road reads larger pieces).
constexpr std::size_t kScratchReadFrames = 256;
constexpr std::size_t kMemoryReadFrames = 32768;

// Channel 0 becomes the audio channel and the time reference, named Audio; every other channel is
// named after its record number, so record 5 gives ch5.
void SetUpChannel(CChannels& ch, int index, int record, double frames, double rate) {
    ch.SetUpRecordedChannel(index, frames, rate);
    if (index == 0) {
        ch.name = "Audio";
    } else {
        char name[16];
        std::snprintf(name, sizeof name, "ch%d", record);
        ch.name = name;
    }
    ch.audioFlag = index == 0 ? 1 : 0;
    ch.timeReference = index == 0 ? 1 : 0;
}

}  // namespace

// Indices of the enabled channel setups, in ascending order, so the last is the highest; count is
// clamped to the array, so a negative count gives none.
std::vector<int> EnabledRendalRecords(const ChannelSetupArray& records, int count) {
    std::vector<int> out;
    const int n = std::clamp(count, 0, kChannelSetupCount);
    for (int j = 0; j < n; ++j)
        if (records[static_cast<std::size_t>(j)].enabled)
            out.push_back(j);
    return out;
}

// Each record's value is a little-endian 16-bit word of the frame scaled by 1/32768, so -32768
// gives -1.0. A record with no word of its own averages words 0 to 3, so 16384, 16384, 0, 0 give
// 0.25. The additions keep a fixed order, which fixes the float rounding.
float RendalChannelValue(const std::uint8_t* frame, int record) {
    constexpr float kScale = 1.0f / 32768.0f;
    const auto word = [frame](int w) { return static_cast<float>(platform::GetI16LE(frame + 2 * w)) * kScale; };
    const int w = RendalWordOfRecord(record);
    if (w < 0)
        return (((word(1) + word(0)) + word(2)) + word(3)) * 0.25f;
    return word(w);
}

// Any previous recording file is dropped first; when the new one cannot be created, the document
// is left with the empty file object and false comes back.
bool NewRendalRecordingFile(COrielDoc& document) {
    DiscardRendalRecording(document);
    const std::string path = document.MakeTempFileName();
    std::shared_ptr<platform::File> file = platform::ShareRemovedWhenReleased(path);
    if (!file->Open(path, platform::File::Mode::Create))
        return false;  // the reserved name goes with the file object
    document.rendalRecordingFile = std::move(file);
    return true;
}

// A fresh, unopened file object takes the place of the old one, which goes once no other owner
// holds it.
void DiscardRendalRecording(COrielDoc& document) {
    document.rendalRecordingFile = std::make_shared<platform::File>();
}

int COrielDoc::LoadRendalRecording(platform::File& recording, int /*mode*/) {
    const CChannels& first = Channel(0);
    const double rateValue = std::isfinite(first.rate) ? first.rate : 0.0;
    // A non-finite rate, one below 1, or one beyond int becomes 0 and is refused below; others are
    // truncated, so 44100.7 becomes 44100.
    const int rate = rateValue >= 1.0 && rateValue < 2147483647.0 ? static_cast<int>(rateValue) : 0;
    const std::vector<int> records =
        EnabledRendalRecords(m_app.settings.channelSetup, m_app.acquisition.hardwareChannelCount);
    // What cannot be loaded is refused before anything changes.
    const auto refuse = [this](const std::string& text) {
        m_prompts.Message(text, platform::Buttons::Ok, platform::Icon::Warning);
        return 0;
    };
    if (rate <= 0)
        return refuse(kRendalNoRateMessage);
    if (records.empty())
        return refuse(kRendalNoChannelMessage);
    // Records come back in ascending order, so checking the last one checks them all.
    if (records.back() > kRendalHighestRecord) {
        char text[160];
        std::snprintf(text, sizeof text, kRendalRecordTooHighMessage, records.back());
        return refuse(text);
    }
    try {
        const std::int64_t length = recording.GetLength();
        // A trailing partial frame is dropped: with 32-byte frames, a 1000-byte file gives 31
        // frames.
        const std::int64_t frames = length / static_cast<std::int64_t>(kRendalFrameBytes);
        const auto n = static_cast<int>(records.size());
        const auto framesD = static_cast<double>(frames);

        // Everything is built into the staged recording; any return before AdoptRecording leaves
        // the document's recording as it was.
        std::unique_ptr<RecordingData> staged = NewStagingRecording();
        staged->channelCount = n;
        for (int m = 0; m < n; ++m)
            SetUpChannel(staged->channels[static_cast<std::size_t>(m)], m, records[static_cast<std::size_t>(m)],
                         framesD, rate);
        LoadSummaries summary(static_cast<std::size_t>(n), frames);
        std::vector<float> out;  // interleaved frames of the document channels
        std::vector<std::uint8_t> raw;

        // Whole seconds by integer division: at 48000 Hz, 479999 frames count as 9 seconds.
        if (frames / rate < kRendalScratchSeconds) {
            std::vector<float*> blocks;
            for (int m = 0; m < n; ++m) {
                CChannels& ch = staged->channels[static_cast<std::size_t>(m)];
                ch.samples = platform::ReallocGlobalBuffer(ch.samples, static_cast<std::size_t>(frames) * sizeof(float));
                // An empty recording may leave a null buffer; only a failed allocation for real
                // frames is refused.
                if (ch.samples.IsNull() && frames > 0) {
                    m_prompts.Beep();
                    m_prompts.Message(kNoMemoryMessage, platform::Buttons::Ok, platform::Icon::Warning);
                    return 0;
                }
                blocks.push_back(ch.samples.data());
            }
            raw.resize(kMemoryReadFrames * kRendalFrameBytes);
            out.resize(kMemoryReadFrames * static_cast<std::size_t>(n));
            for (std::int64_t done = 0; done < frames;) {
                const auto count = static_cast<std::size_t>(std::min<std::int64_t>(frames - done, kMemoryReadFrames));
                if (recording.ReadAt(done * static_cast<std::int64_t>(kRendalFrameBytes), raw.data(),
                                     count * kRendalFrameBytes) != count * kRendalFrameBytes)
                    return refuse(kIncorrectDataMessage);
                // Each value goes both into its channel's block and into the interleaved frame,
                // which the summary reads as n columns per frame.
                for (std::size_t k = 0; k < count; ++k)
                    for (int m = 0; m < n; ++m) {
                        const float v = RendalChannelValue(raw.data() + k * kRendalFrameBytes,
                                                           records[static_cast<std::size_t>(m)]);
                        blocks[static_cast<std::size_t>(m)][static_cast<std::size_t>(done) + k] = v;
                        out[k * static_cast<std::size_t>(n) + static_cast<std::size_t>(m)] = v;
                    }
                summary.Add(out.data(), count);
                done += static_cast<std::int64_t>(count);
            }
        } else {
            std::unique_ptr<platform::Progress> progress = MakeProgress();
            progress->SetText("Saving:... ");
            ThrottledProgress shown(progress.get());
            ScratchDataFile scratch(*this);
            raw.resize(kScratchReadFrames * kRendalFrameBytes);
            out.resize(kScratchReadFrames * static_cast<std::size_t>(n));
            // Four bytes per float, written little-endian so that the scratch file's layout does
            // not depend on the processor.
            std::vector<std::uint8_t> bytes(out.size() * 4);
            // The scratch file is filled from its start in frame order, one interleaved piece
            // after another.
            scratch.File().Seek(0);
            for (std::int64_t done = 0; done < frames;) {
                const auto count = static_cast<std::size_t>(std::min<std::int64_t>(frames - done, kScratchReadFrames));
                if (recording.ReadAt(done * static_cast<std::int64_t>(kRendalFrameBytes), raw.data(),
                                     count * kRendalFrameBytes) != count * kRendalFrameBytes)
                    return refuse(kIncorrectDataMessage);
                for (std::size_t k = 0; k < count; ++k)
                    for (int m = 0; m < n; ++m) {
                        const float v = RendalChannelValue(raw.data() + k * kRendalFrameBytes,
                                                           records[static_cast<std::size_t>(m)]);
                        const std::size_t at = k * static_cast<std::size_t>(n) + static_cast<std::size_t>(m);
                        out[at] = v;
                        platform::PutF32LE(bytes.data() + 4 * at, v);
                    }
                scratch.File().Write(bytes.data(), count * static_cast<std::size_t>(n) * 4);
                summary.Add(out.data(), count);
                done += static_cast<std::int64_t>(count);
                // Progress is in bytes of the recording read, 32 per frame, against its length.
                shown.Update(static_cast<double>(done * 32), static_cast<double>(length));
                // Cancelling returns before the staged recording is adopted, so the document keeps
                // its old channels.
                if (shown.AbortRequested())
                    return 0;
            }
            // The channels then read their samples from the scratch file, n interleaved floats per
            // frame.
            scratch.AdoptInto(*staged, static_cast<std::size_t>(n));
        }
        summary.AttachTo(*staged);
        // The loaded recording is stored as float data and, unlike readers that go through
        // ReadNeedingSaveAs, needs no Save As.
        staged->fileTypeCode = kFileTypeUsb2Float;
        staged->saveAsRequired = 0;
        AdoptRecording(std::move(staged));
    } catch (const platform::FileException& e) {
        return refuse(e.what());
    } catch (const std::bad_alloc&) {
        m_prompts.Beep();
        return refuse(kNoMemoryMessage);
    }

    // Reached only after the document adopted the recording; 1 reports a load.
    TakeNewRecordingSettings(rate);
    return 1;
}

}  // namespace vocomet
