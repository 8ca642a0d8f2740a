#include "ui/widgets/RefusedField.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

namespace vocomet {

void FocusRefusedField(QWidget* control) {
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
    else if (auto* box = qobject_cast<QComboBox*>(control); box && box->lineEdit())
        box->lineEdit()->selectAll();
}

void FocusRefusedCell(QTableView* table, int row, int column) {
    if (!table)
        return;
    const QModelIndex cell = table->model() ? table->model()->index(row, column) : QModelIndex();
    if (!cell.isValid()) {
        FocusRefusedField(table);
        return;
    }
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentIndex(cell);
    table->edit(cell);
    FocusRefusedField(table->indexWidget(cell));
}

}  // namespace vocomet
