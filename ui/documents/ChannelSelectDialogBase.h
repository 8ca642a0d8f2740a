#pragma once
// What the two channel choices share: a caption, a text above the list,
// "Channel : " and the list (long lists scroll), OK and Cancel. Selection()
// follows the chosen item (-1 with an empty list).

#include <QDialog>
#include <QString>
#include <vector>

class QComboBox;

namespace vocomet {

inline constexpr const char* kChannelLabel = "Channel : ";

class ChannelSelectDialogBase : public QDialog {
    Q_OBJECT
public:
    int Selection() const { return m_selection; }
    QComboBox* List() const { return m_list; }

protected:
    // caption and text: the dialog's own Latin-1 texts.
    ChannelSelectDialogBase(const char* caption, const char* text, QWidget* parent);

    // Fills the list with items and selects the one at selection, clamped
    // to the list.
    void SetItems(const std::vector<QString>& items, int selection);

private:
    QComboBox* m_list;
    int m_selection = -1;
};

}  // namespace vocomet
