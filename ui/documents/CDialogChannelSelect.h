#pragma once
// Data Channel Select: picks the channel of the document that Export
// Channel as Wave and Export Selection Channel as Wave write. Lists every
// channel as "(Cha n) name"; on OK Selection() is the 0-based channel.

#include <string>
#include <vector>

#include "ui/documents/ChannelSelectDialogBase.h"

namespace vocomet {

inline constexpr const char* kChannelSelectCaption = "Data Channel Select";
inline constexpr const char* kChannelSelectText =
    "This process will save the selected data channel as \"*.wav\" format.";

class CDialogChannelSelect : public ChannelSelectDialogBase {
    Q_OBJECT
public:
    explicit CDialogChannelSelect(QWidget* parent = nullptr);

    // Fills the list with the channels' names (8-bit Windows-1252 texts)
    // and selects the item at selection, clamped to the list.
    void SetChannels(const std::vector<std::string>& names, int selection);
    // The chosen item's text (empty with an empty list).
    QString SelectedText() const;
};

}  // namespace vocomet
