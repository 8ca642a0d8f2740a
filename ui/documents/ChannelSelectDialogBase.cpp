/*
 * Builds the shared layout (the text, "Channel : " with the list, OK and Cancel) and keeps
 * m_selection in step with the combo box. The user's changes arrive through currentIndexChanged,
 * while SetItems refills the list with signals blocked and then sets m_selection itself.
 */
#include "ui/documents/ChannelSelectDialogBase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ChannelSelectLists.h"

namespace vocomet {

ChannelSelectDialogBase::ChannelSelectDialogBase(const char* caption, const char* text, QWidget* parent)
    : QDialog(parent), m_list(new QComboBox(this)) {
    setWindowTitle(QString::fromLatin1(caption));
    m_list->setObjectName(QStringLiteral("channelList"));
    // Long lists scroll instead of filling the screen.
    m_list->setMaxVisibleItems(20);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromLatin1(kChannelLabel), this));
    row->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromLatin1(text), this));
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(m_list, &QComboBox::currentIndexChanged, this, [this](int index) { m_selection = index; });
}

void ChannelSelectDialogBase::SetItems(const std::vector<QString>& items, int selection) {
    // Signals are blocked so that clear and addItem do not push passing indexes into m_selection,
    // such as -1 from clear and 0 from the first addItem.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const QString& item : items)
        m_list->addItem(item);
    m_list->setCurrentIndex(ClampChannelSelection(selection, m_list->count()));
    // The index is read back from the combo box rather than copied from the clamp, so an empty
    // list gives -1.
    m_selection = m_list->currentIndex();
}

}  // namespace vocomet
