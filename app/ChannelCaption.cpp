/*
 * Builds a channel's caption from its 0-based index, adding its name in parentheses, converted
 * from Windows-1252 to UTF-8, when it has one.
 */
#include "app/ChannelCaption.h"

#include "core/CChannels.h"
#include "platform/TextEncoding.h"

namespace vocomet {

std::string ChannelCaption(const CChannels& channel, int index) {
    // Captions count from 1, so index 1 reads "Channel 2".
    std::string caption = "Channel " + std::to_string(index + 1);
    if (!channel.name.empty())
        caption += " (" + platform::Cp1252ToUtf8(channel.name) + ")";
    return caption;
}

}  // namespace vocomet
