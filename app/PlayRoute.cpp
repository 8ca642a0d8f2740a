#include "app/PlayRoute.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "acquisition/AcquisitionState.h"
#include "acquisition/CSoundOut.h"
#include "core/ApplicationState.h"
#include "core/CChannels.h"
#include "core/COrielDoc.h"
#include "platform/File.h"

namespace vocomet {

namespace {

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
    if (lowerToFour) {
        r.first &= ~std::int64_t{3};
        r.end &= ~std::int64_t{3};
    }
    return r;
}

std::string PlayedChannelEndedMessage(const CChannels& channel0, PlayMode mode) {
    double first = 0.0, end = 0.0;
    const char* what = "";
    switch (mode) {
    case PlayMode::All:
        return {};
    case PlayMode::Selection:
        first = channel0.selStartSample;
        end = channel0.selEndSample;
        what = "the selection";
        break;
    case PlayMode::Window:
        first = channel0.shownStart;
        end = channel0.shownEnd;
        what = "the window";
        break;
    }
    const std::int64_t readable = std::max<std::int64_t>(channel0.ReadableCount(), 0);
    if (!(end > first) || Truncated(first) < readable)
        return {};
    const double endMs =
        channel0.sampleCount > 0.0 ? static_cast<double>(readable) * (channel0.duration / channel0.sampleCount) : 0.0;
    char ms[32];
    std::snprintf(ms, sizeof ms, "%g", endMs);
    return NumberedChannelName(1, channel0.name) + " ends at " + ms + " ms and holds nothing of " + what + ".";
}

PlayRoad ChoosePlayRoad(const AcquisitionState& acquisition) {
    if (acquisition.audioBoxPresent && acquisition.playRoute)
        return PlayRoad::AudioBox;
    if (!acquisition.audioBoxPresent && acquisition.rendalPresent && acquisition.playRoute)
        return PlayRoad::Rendal;
    return PlayRoad::SoundCard;
}

bool PlayOnSoundCard(COrielDoc& doc, const PlayRange& range, SoundOutClient* client) {
    if (doc.GetChannelCount() < 1 || range.Count() <= 0)
        return false;
    CChannels& channel = doc.Channel(0);
    AcquisitionState& acquisition = doc.App().acquisition;
    const int rate = static_cast<int>(std::clamp(channel.rate, 0.0, 1.0e6));
    const bool inMemory = channel.HasSamples();
    // A file-backed channel plays its own column of the data file.
    const bool fromFile = !inMemory && channel.IsFileBacked() && channel.sourceFile->IsOpen() &&
                          !channel.sourceFile->GetFilePath().empty() && channel.stride >= 1 &&
                          channel.channelNumber >= 1 && channel.channelNumber <= channel.stride;
    if (!inMemory && !fromFile)
        return false;

    acquisition.StopSoundOutput();
    acquisition.soundOut = std::make_unique<CSoundOut>(acquisition.SoundCard());
    CSoundOut& out = *acquisition.soundOut;
    out.SetClient(client);
    if (inMemory) {
        const std::span<const float> samples(
            channel.samples.data(), std::min<std::size_t>(channel.samples.size(), static_cast<std::size_t>(std::max<std::int64_t>(channel.ReadableCount(), 0))));
        if (!out.PrepareMemory(doc.Prompts(), samples, {}, range.first, range.Count(), rate, 1, 16, 1, 0))
            return false;
        if (out.Start(doc.Prompts()) != 0)
            return false;
        out.Restart();
        return true;
    }
    return out.PlayFile(doc.Prompts(), channel.sourceFile, range.first, range.Count(), rate, 1, 16, channel.stride,
                        channel.channelNumber - 1);
}

int PlayCursorX(const CChannels& channel0, double timeMs) {
    const double width = static_cast<double>(channel0.strip.right) - static_cast<double>(channel0.strip.left);
    if (!(channel0.shownSpan > 0.0) || width <= 0.0 || !std::isfinite(timeMs))
        return -1;
    const double offset = (timeMs - channel0.shownStartTime) * (width / channel0.shownSpan);
    if (offset < 0.0 || offset > width)
        return -1;
    return channel0.strip.left + static_cast<int>(offset);
}

}  // namespace vocomet
