/*
 * Base for the table dialogs. A derived dialog adds its own widgets to Layout(), then calls
 * AddTableAndButtons. On the first show, OnInitDialog has FillTable load m_grid from document; on
 * OK, accept has StoreTable write it back and keeps the dialog open on any refusal. Without a
 * document neither step runs and OK just closes.
 */
#include "ui/analysis/TableOptionDialog.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>
#include <exception>

#include "ui/widgets/GridTableView.h"
#include "platform/UserPrompts.h"

namespace vocomet {

TableOptionDialog::TableOptionDialog(const QString& title, platform::UserPrompts& prompts, QWidget* parent)
    : OptionDialogBase(title, prompts, parent), m_grid(std::make_unique<GridModel>()), m_top(new QVBoxLayout(this)) {}

void TableOptionDialog::AddTableAndButtons(int minimumWidth) {
    m_table = new GridTableView(*m_grid, this);
    // The table is at least 220 pixels tall, whatever width the derived dialog asks for.
    m_table->setMinimumSize(minimumWidth, 220);
    m_top->addWidget(m_table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_top->addWidget(buttons);
    // The overridden accept and reject run, so a cell still being edited is committed before
    // validation or closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &TableOptionDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TableOptionDialog::reject);
}

// The table's model listens to the grid: the table goes first, before the
// grid it watches.
TableOptionDialog::~TableOptionDialog() {
    // C++ destroys members after this body and QObject deletes its children later still, so
    // deleting the table here is what puts it before m_grid's unique_ptr.
    delete m_table;
    m_table = nullptr;
}

void TableOptionDialog::showEvent(QShowEvent* event) {
    // Only the first show fills the table; hiding and showing again keeps the user's edits.
    if (!m_initialised)
        OnInitDialog();
    OptionDialogBase::showEvent(event);
}

void TableOptionDialog::OnInitDialog() {
    m_initialised = true;
    if (!document)
        return;
    try {
        // A throwing FillTable still lets the dialog open, after a warning.
        FillTable(*m_grid, *document);
    } catch (const std::exception&) {
        m_prompts.Message(kDisplayTableSetupError, platform::Buttons::Ok, platform::Icon::Warning);
    }
}

void TableOptionDialog::accept() {
    // Commit first, so StoreTable sees text that is still in an open cell editor.
    EndCellEditing(m_table);
    if (!document) {
        OptionDialogBase::accept();
        return;
    }
    std::optional<TableRefusal> refusal;
    try {
        refusal = StoreTable(*m_grid, *document);
    } catch (const std::exception&) {
        // Row and column -1 name no cell of the table.
        refusal = TableRefusal{-1, -1, kDisplayTableReadError};
    }
    if (refusal) {
        RefuseCell(m_table, refusal->row, refusal->column, refusal->message);
        return;
    }
    OptionDialogBase::accept();
    // Accepted runs only after a successful store, once QDialog::accept has set the result.
    Accepted();
}

void TableOptionDialog::reject() {
    EndCellEditing(m_table);
    OptionDialogBase::reject();
}

}  // namespace vocomet
