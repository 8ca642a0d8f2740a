#pragma once
// Where a dialog refused a value, the control that holds it takes the focus
// with its text selected, so the user sees which value is meant and can
// type over it. UI thread only.

class QTableView;
class QWidget;

namespace vocomet {

// An edit (or an editable list's line) gets its text selected; any other
// control only the focus. Null: nothing.
void FocusRefusedField(QWidget* control);

// The table's cell becomes current and opens its editor, focused with the
// cell's text selected; without such a cell the table takes the focus.
void FocusRefusedCell(QTableView* table, int row, int column);

}  // namespace vocomet
