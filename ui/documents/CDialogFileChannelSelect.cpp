/*
 * Lists numbered channels for a multichannel file: SetChannelCount remembers the count and hands
 * the labels from FileChannelSelectItems to the shared list.
 */
#include "ui/documents/CDialogFileChannelSelect.h"

#include "core/ChannelSelectLists.h"

namespace vocomet {

CDialogFileChannelSelect::CDialogFileChannelSelect(QWidget* parent)
    : ChannelSelectDialogBase(kFileChannelSelectCaption, kFileChannelSelectText, parent) {
    // Starts as a one-channel file at channel 0 until the caller sets the real count.
    SetChannelCount(1, 0);
}

void CDialogFileChannelSelect::SetChannelCount(int channelCount, int selection) {
    m_channelCount = channelCount;
    std::vector<QString> items;
    for (const std::string& item : FileChannelSelectItems(channelCount))
        items.push_back(QString::fromStdString(item));
    SetItems(items, selection);
}

}  // namespace vocomet
