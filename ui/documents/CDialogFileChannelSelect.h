#pragma once
// Select channels: picks the one channel of a multichannel file (AIFF,
// AIFC) that is to be read. Lists "Channel #1" to "Channel #n" for every
// channel of the file; on OK Selection() is the 0-based channel.

#include "ui/documents/ChannelSelectDialogBase.h"

namespace vocomet {

inline constexpr const char* kFileChannelSelectCaption = "Select channels";
inline constexpr const char* kFileChannelSelectText =
    "This file has multiple data channels.\nOnly one channel can be read at a time.\nPlease select which channel "
    "you wish to read.";

class CDialogFileChannelSelect : public ChannelSelectDialogBase {
    Q_OBJECT
public:
    explicit CDialogFileChannelSelect(QWidget* parent = nullptr);

    // Lists the file's channels and selects the item at selection, clamped
    // to the list.
    void SetChannelCount(int channelCount, int selection = 0);
    int ChannelCount() const { return m_channelCount; }

private:
    int m_channelCount = 1;
};

}  // namespace vocomet
