#pragma once
// The play commands without their widget: which range of channel 0 the
// main view plays (a window on one channel plays that channel), which
// output plays it, how the sound card is started on the document's
// samples, and where the main view's play cursor stands.

#include <cstdint>
#include <string>

namespace vocomet {

struct AcquisitionState;
class CChannels;
class COrielDoc;
class SoundOutClient;
struct ViewAxis;

enum class PlayMode : int { All = 1, Selection = 2, Window = 3 };

struct PlayRange {
    std::int64_t first = 0;  // sample of channel 0 (or of the channel played)
    std::int64_t end = 0;    // one past the last
    std::int64_t Count() const { return end > first ? end - first : 0; }
};

// Channel 0's range for the mode, truncated: the whole recording, the
// selection, or the shown window. lowerToFour lowers both ends to
// multiples of 4 (the hardware roads).
PlayRange PlayRangeOf(const CChannels& channel0, PlayMode mode, bool lowerToFour = false);

// What the user hears when channel 0 holds nothing of what the mode plays:
// the selection or the window shown lies past its last sample (the time
// axis runs to the longest channel's end), so nothing is played. Empty
// when channel 0 holds some of it, when the range is empty, and for All.
std::string PlayedChannelEndedMessage(const CChannels& channel0, PlayMode mode);
// The same for range of the channel at index (in its own samples), which
// a window on that channel plays: "Channel 2 (Vowel) ends at 1000 ms and
// holds nothing of the selection." A window's range is clamped to its
// channel, so one that starts at the channel's end counts even when empty.
std::string PlayedChannelEndedMessage(const CChannels& channel, int index, const PlayRange& range, PlayMode mode);

// range of channel from, in samples of channel to at the same times (each
// converted by its channel's rate), truncated; empty when a rate is not
// positive.
PlayRange RangeAtSameTimes(const CChannels& from, const PlayRange& range, const CChannels& to);

enum class PlayRoad { AudioBox, Rendal, SoundCard };
// The audio box when it is present and the route is the hardware, else the
// sixteen-channel system on the same terms, else the sound card.
PlayRoad ChoosePlayRoad(const AcquisitionState& acquisition);

// The sound-card road: plays range of the channel at index (channel 0
// unless told; range in its own samples) at its rate (truncated), mono,
// from its samples in memory or from its own column of the data file.
// The output object is replaced only when there is something to play;
// client hears of played blocks and the end. True when sound plays; false
// when nothing could be played (no such channel, no samples and no data
// file, an empty range, or the device said no, which the user has been
// told).
bool PlayOnSoundCard(COrielDoc& doc, const PlayRange& range, SoundOutClient* client, int index = 0);

// The play cursor's x for a time (ms) on the main view's time axis; -1 when
// that time is not shown.
int PlayCursorX(const ViewAxis& axis, double timeMs);

}  // namespace vocomet
