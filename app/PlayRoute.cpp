/*
 * Turns the play commands into sample ranges and starts the output. PlayRangeOf cuts channel 0's
 * recording, selection or shown window into a truncated sample range, and RangeAtSameTimes carries
 * such a range to another channel by the ratio of their rates. PlayedChannelEndedMessage explains
 * a silent play whose range starts past a channel's readable samples. ChoosePlayRoad picks the
 * output, PlayOnSoundCard plays from memory or from the channel's column of the data file, and
 * PlayCursorX places the cursor on the time axis.
 */
#include "app/PlayRoute.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "acquisition/AcquisitionState.h"
#include "acquisition/CSoundOut.h"
#include "app/ViewAxis.h"
#include "core/ApplicationState.h"
#include "core/CChannels.h"
#include "core/COrielDoc.h"
#include "platform/File.h"

namespace vocomet {

namespace {

// NaN, infinities, zero and negatives give 0, and values of 9e18 or more stop there so the cast
// cannot overflow; anything else truncates toward zero, so 12.9 gives 12.
std::int64_t Truncated(double v) {
    if (!std::isfinite(v) || v <= 0.0)
        return 0;
    if (v >= 9.0e18)
        return static_cast<std::int64_t>(9.0e18);
    return static_cast<std::int64_t>(v);
}

}  // namespace

PlayRange PlayRangeOf(const CChannels& channel0, PlayMode mode, bool lowerToFour) {
    PlayRange r;
    switch (mode) {
    case PlayMode::All:
        r = {0, Truncated(channel0.sampleCount)};
        break;
    case PlayMode::Selection:
        r = {Truncated(channel0.selStartSample), Truncated(channel0.selEndSample)};
        break;
    case PlayMode::Window: {
        const CChannels::SampleSpan shown = channel0.ShownSamples();
        r = {Truncated(shown.startSample), Truncated(shown.endSample)};
        break;
    }
    }
    // Clearing the two low bits lowers both ends to multiples of 4: first 10 and end 17 become 8
    // and 16.
    if (lowerToFour) {
        r.first &= ~std::int64_t{3};
        r.end &= ~std::int64_t{3};
    }
    return r;
}

namespace {

// The message for a range from sample first of the channel at index, when
// the channel ends before it; what names the range.
std::string EndedMessage(const CChannels& channel, int index, double first, const char* what) {
    // ReadableCount is clamped at 0, and the message is empty whenever the truncated first sample
    // still lies before that count.
    const std::int64_t readable = std::max<std::int64_t>(channel.ReadableCount(), 0);
    if (Truncated(first) < readable)
        return {};
    // Readable samples times milliseconds per sample: 8000 readable samples of a 16000-sample,
    // 1000 ms channel end at 500 ms; a channel with no samples reports 0 rather than dividing by
    // zero.
    const double endMs =
        channel.sampleCount > 0.0 ? static_cast<double>(readable) * (channel.duration / channel.sampleCount) : 0.0;
    char ms[32];
    std::snprintf(ms, sizeof ms, "%g", endMs);
    return NumberedChannelName(index + 1, channel.name) + " ends at " + ms + " ms and holds nothing of " + what + ".";
}

const char* RangeName(PlayMode mode) { return mode == PlayMode::Selection ? "the selection" : "the window"; }

}  // namespace

std::string PlayedChannelEndedMessage(const CChannels& channel0, PlayMode mode) {
    double first = 0.0, end = 0.0;
    switch (mode) {
    case PlayMode::All:
        return {};
    case PlayMode::Selection:
        first = channel0.selStartSample;
        end = channel0.selEndSample;
        break;
    case PlayMode::Window:
        first = channel0.shownStart;
        end = channel0.shownEnd;
        break;
    }
    // An empty or reversed selection or window gives no message.
    if (!(end > first))
        return {};
    return EndedMessage(channel0, 0, first, RangeName(mode));
}

std::string PlayedChannelEndedMessage(const CChannels& channel, int index, const PlayRange& range, PlayMode mode) {
    if (mode == PlayMode::All)
        return {};
    // No emptiness check here, so a range clamped to start at the channel's end is still reported.
    return EndedMessage(channel, index, static_cast<double>(range.first), RangeName(mode));
}

PlayRange RangeAtSameTimes(const CChannels& from, const PlayRange& range, const CChannels& to) {
    if (!(from.rate > 0.0) || !(to.rate > 0.0) || !std::isfinite(from.rate) || !std::isfinite(to.rate))
        return {};
    // Range 100..200 at 10000 Hz becomes 200..400 at 20000 Hz; at 44100 Hz to 22050 Hz, 101..201
    // truncates to 50..100.
    const double factor = to.rate / from.rate;
    return {Truncated(static_cast<double>(range.first) * factor), Truncated(static_cast<double>(range.end) * factor)};
}

PlayRoad ChoosePlayRoad(const AcquisitionState& acquisition) {
    // The audio box wins whenever it is present with playRoute set; the sixteen-channel system is
    // chosen only in its absence.
    if (acquisition.audioBoxPresent && acquisition.playRoute)
        return PlayRoad::AudioBox;
    if (!acquisition.audioBoxPresent && acquisition.rendalPresent && acquisition.playRoute)
        return PlayRoad::Rendal;
    return PlayRoad::SoundCard;
}

bool PlayOnSoundCard(COrielDoc& doc, const PlayRange& range, SoundOutClient* client, int index) {
    if (index < 0 || index >= std::min(doc.GetChannelCount(), kDocumentSlots) || range.Count() <= 0)
        return false;
    CChannels& channel = doc.Channel(index);
    AcquisitionState& acquisition = doc.App().acquisition;
    // Clamped to 0..1e6 before the int cast so an out-of-range rate cannot overflow it.
    const int rate = static_cast<int>(std::clamp(channel.rate, 0.0, 1.0e6));
    const bool inMemory = channel.HasSamples();
    // A file-backed channel plays its own column of the data file.
    const bool fromFile = !inMemory && channel.IsFileBacked() && channel.sourceFile->IsOpen() &&
                          !channel.sourceFile->GetFilePath().empty() && channel.stride >= 1 &&
                          channel.channelNumber >= 1 && channel.channelNumber <= channel.stride;
    if (!inMemory && !fromFile)
        return false;

    // Reached only after every check passed, so a call that plays nothing leaves the previous
    // output in place.
    acquisition.StopSoundOutput();
    acquisition.soundOut = std::make_unique<CSoundOut>(acquisition.SoundCard());
    CSoundOut& out = *acquisition.soundOut;
    out.SetClient(client);
    if (inMemory) {
        // The span stops at the readable count, so samples past it are never played.
        const std::span<const float> samples(
            channel.samples.data(), std::min<std::size_t>(channel.samples.size(), static_cast<std::size_t>(std::max<std::int64_t>(channel.ReadableCount(), 0))));
        if (!out.PrepareMemory(doc.Prompts(), samples, {}, range.first, range.Count(), rate, 1, 16, 1, 0))
            return false;
        if (out.Start(doc.Prompts()) != 0)
            return false;
        out.Restart();
        return true;
    }
    // channelNumber counts from 1 while the file's column index counts from 0.
    return out.PlayFile(doc.Prompts(), channel.sourceFile, range.first, range.Count(), rate, 1, 16, channel.stride,
                        channel.channelNumber - 1);
}

int PlayCursorX(const ViewAxis& axis, double timeMs) {
    // A NaN time fails the inclusive startMs..endMs test and gives -1, as does an empty or
    // reversed axis or zero width.
    if (!(axis.endMs > axis.startMs) || axis.Width() <= 0 || !(timeMs >= axis.startMs && timeMs <= axis.endMs))
        return -1;
    return axis.ColumnAt(timeMs);
}

}  // namespace vocomet
