/*
 * Shared helpers for the modal option dialogs. Derived dialogs build number rows with AddEdit and
 * fill them with SetInt or SetDouble. On confirmation they read the rows back with ReadInt or
 * ReadDouble, which send a bad entry through Refuse: the user gets a warning through m_prompts and
 * lands on the offending edit. RefuseCell does the same for a table cell, and EndCellEditing
 * pushes an unfinished cell edit into the model before the table is read.
 */
#include "ui/analysis/OptionDialogBase.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QRadioButton>
#include <QTableView>
#include <cmath>

#include "platform/UserPrompts.h"
#include "ui/widgets/DialogTitle.h"
#include "ui/widgets/RefusedField.h"

namespace vocomet {

OptionDialogBase::OptionDialogBase(const QString& title, platform::UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts) {
    setWindowTitle(title);
    setModal(true);
}

void OptionDialogBase::showEvent(QShowEvent* event) {
    // Runs on every show, ahead of the base handler, so the width is adjusted before the dialog
    // becomes visible.
    KeepTitleWhole(*this);
    QDialog::showEvent(event);
}

QLineEdit* OptionDialogBase::AddEdit(QGridLayout* grid, int row, const QString& caption, int column, int span) {
    grid->addWidget(new QLabel(caption, this), row, column);
    auto* edit = new QLineEdit(this);
    // Caps the edit at 90 pixels so a wide grid column does not stretch it.
    edit->setMaximumWidth(90);
    // The edit sits to the right of its caption, at column + 1; with column 2 and span 2 it takes
    // columns 3 and 4.
    grid->addWidget(edit, row, column + 1, 1, span);
    return edit;
}

void OptionDialogBase::SetInt(QLineEdit* edit, long long v) { edit->setText(QString::number(v)); }

// 'g' with 15 significant digits: 0.1 shows as 0.1 rather than a long binary expansion, and 1e20
// keeps its exponent form as 1e+20.
void OptionDialogBase::SetDouble(QLineEdit* edit, double v) { edit->setText(QString::number(v, 'g', 15)); }

bool OptionDialogBase::ReadInt(QLineEdit* edit, int& out) {
    bool ok = false;
    // Empty text, a fraction such as "3.5" or a value beyond int range sets ok to false; blanks
    // around the number are allowed.
    const int v = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        Refuse(edit, "Please enter an integer.");
        return false;
    }
    out = v;
    return true;
}

bool OptionDialogBase::ReadDouble(QLineEdit* edit, double& out) {
    bool ok = false;
    // C-locale parsing: a settings value reads the same everywhere.
    const double v = edit->text().trimmed().toDouble(&ok);
    // Text that parses to infinity or NaN is refused as well as text that does not parse.
    if (!ok || !std::isfinite(v)) {
        Refuse(edit, "Please enter a number.");
        return false;
    }
    out = v;
    return true;
}

void OptionDialogBase::Refuse(QWidget* focus, const std::string& message) {
    // Warns first, then focuses; the caller returns false so the dialog stays open.
    m_prompts.Message(message, platform::Buttons::Ok, platform::Icon::Warning);
    FocusRefusedField(focus);
}

void OptionDialogBase::RefuseCell(QTableView* table, int row, int column, const std::string& message) {
    m_prompts.Message(message, platform::Buttons::Ok, platform::Icon::Warning);
    FocusRefusedCell(table, row, column);
}

void OptionDialogBase::SetPair(QRadioButton* first, QRadioButton* second, bool firstChecked) {
    first->setChecked(firstChecked);
    second->setChecked(!firstChecked);
}

void OptionDialogBase::EndCellEditing(QTableView* table) {
    if (!table)
        return;
    // When no editor is open at the current cell there is nothing to commit.
    QWidget* editor = table->indexWidget(table->currentIndex());
    if (!editor)
        return;
    // commitData and closeEditor are protected slots of the view, so they are reached by name
    // through the meta-object. DirectConnection runs them at once, so the model holds the typed
    // text before the caller reads it, and NoHint closes without moving to another cell.
    QMetaObject::invokeMethod(table, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(table, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

}  // namespace vocomet
