#pragma once
// How the windows and messages name a channel of a recording: "Channel 2
// (Vowel)", or "Channel 2" when it has no name (numbered from 1).

#include <string>

namespace vocomet {

class CChannels;

// The channel at index (0-based) of its recording; its name converted
// from Windows-1252.
std::string ChannelCaption(const CChannels& channel, int index);

}  // namespace vocomet
