/*
 * Fills the shared channel list from the document's channel names: ChannelSelectItems builds the
 * labels, each converted from Windows-1252 to UTF-8 before becoming a QString, and SelectedText
 * reads back the item at the current selection.
 */
#include "ui/documents/CDialogChannelSelect.h"

#include <QComboBox>

#include "core/ChannelSelectLists.h"
#include "platform/TextEncoding.h"

namespace vocomet {

CDialogChannelSelect::CDialogChannelSelect(QWidget* parent)
    : ChannelSelectDialogBase(kChannelSelectCaption, kChannelSelectText, parent) {}

void CDialogChannelSelect::SetChannels(const std::vector<std::string>& names, int selection) {
    std::vector<QString> items;
    for (const std::string& item : ChannelSelectItems(names))
        items.push_back(QString::fromStdString(platform::Cp1252ToUtf8(item)));
    SetItems(items, selection);
}

// With an empty list Selection() is -1, and itemText gives an empty string for that index.
QString CDialogChannelSelect::SelectedText() const { return List()->itemText(Selection()); }

}  // namespace vocomet
