/*
 * Builds a modal dialog around a GridModel it owns, shown in a GridTableView, plus check boxes,
 * line edits and two radio pairs for the print and bitmap settings. On the first show,
 * OnInitDialog fills the table from the document when one is set, takes values from it, and loads
 * every control from values. OK ends any open cell edit, parses the edits with ReadControls, then
 * has StoreDisplayOptions write the table and values into the document. A refusal from that call
 * keeps the dialog open with focus on the refused cell or edit; otherwise values holds what was
 * accepted.
 */
#include "ui/shell/CDialogOptionDisplay.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

#include "ui/widgets/GridTableView.h"
#include "ui/widgets/DialogTitle.h"
#include "ui/widgets/RefusedField.h"
#include "core/COrielDoc.h"
#include "platform/UserPrompts.h"

namespace vocomet {

namespace {

// Commits the editor open on the table's current cell and then closes it, calling the view's
// commitData and closeEditor slots by name. Does nothing when the current index has no editor
// widget.
void EndCellEditing(QTableView* table) {
    QWidget* editor = table->indexWidget(table->currentIndex());
    if (!editor)
        return;
    // Commit comes before close, because closing first would throw away the text being typed.
    QMetaObject::invokeMethod(table, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(table, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

}  // namespace

CDialogOptionDisplay::CDialogOptionDisplay(platform::UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts), m_grid(std::make_unique<GridModel>()) {
    setWindowTitle(QStringLiteral("Display Option"));
    setModal(true);
    auto* top = new QVBoxLayout(this);
    m_table = new GridTableView(*m_grid, this);
    m_table->setMinimumSize(420, 200);
    top->addWidget(m_table);

    m_trackMouse = new QCheckBox(QStringLiteral("Track mouse for all windows"), this);
    top->addWidget(m_trackMouse);
    auto* gridRow = new QHBoxLayout;
    m_timeGrid = new QCheckBox(QStringLiteral("Add Time grid with spacing (ms) = "), this);
    m_spacing = new QLineEdit(this);
    m_spacing->setMaximumWidth(80);
    gridRow->addWidget(m_timeGrid);
    gridRow->addWidget(m_spacing);
    gridRow->addStretch();
    top->addLayout(gridRow);
    auto* note = new QLabel(QStringLiteral("Note:\nA value of 0 will make the time grids adjust automatically to the "
                                           "zoomed window.\nGrid is always displayed on the main screen but follows "
                                           "the selection for the print and bitmap."),
                            this);
    note->setWordWrap(true);
    top->addWidget(note);

    auto* print = new QGroupBox(QStringLiteral("Print / BMP size"), this);
    auto* pg = new QGridLayout(print);
    auto* unit = new QButtonGroup(this);
    m_inches = new QRadioButton(QStringLiteral("Inches"), print);
    m_cm = new QRadioButton(QStringLiteral("cm"), print);
    unit->addButton(m_inches);
    unit->addButton(m_cm);
    pg->addWidget(m_inches, 0, 0);
    pg->addWidget(m_cm, 0, 1);
    pg->addWidget(new QLabel(QStringLiteral("width  = "), print), 1, 0);
    m_width = new QLineEdit(print);
    m_width->setMaximumWidth(90);
    pg->addWidget(m_width, 1, 1);
    pg->addWidget(new QLabel(QStringLiteral("heigth = "), print), 2, 0);
    m_height = new QLineEdit(print);
    m_height->setMaximumWidth(90);
    pg->addWidget(m_height, 2, 1);
    auto* colour = new QButtonGroup(this);
    m_colour = new QRadioButton(QStringLiteral("Color"), print);
    m_blackWhite = new QRadioButton(QStringLiteral("Black White"), print);
    colour->addButton(m_colour);
    colour->addButton(m_blackWhite);
    pg->addWidget(m_colour, 3, 0);
    pg->addWidget(m_blackWhite, 3, 1);
    pg->setColumnStretch(2, 1);
    top->addWidget(print);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    top->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialogOptionDisplay::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialogOptionDisplay::reject);
    connect(m_timeGrid, &QCheckBox::toggled, this, &CDialogOptionDisplay::OnCheckTimeGrid);
}

// The table's model listens to the grid: the table goes first, before the
// grid it watches.
CDialogOptionDisplay::~CDialogOptionDisplay() {
    delete m_table;
    m_table = nullptr;
}

void CDialogOptionDisplay::showEvent(QShowEvent* event) {
    // The controls are loaded on the first show only; a later show of the same dialog keeps what
    // they hold.
    if (!m_initialised)
        OnInitDialog();
    KeepTitleWhole(*this);
    QDialog::showEvent(event);
}

void CDialogOptionDisplay::OnInitDialog() {
    m_initialised = true;
    // Without a document, the controls show the values the caller put in the public member.
    if (document) {
        try {
            // A failure while filling the table is only reported, and the plain values are still
            // read below.
            FillDisplayTable(*m_grid, *document);
        } catch (const std::exception&) {
            m_prompts.Message(kDisplayTableSetupError, platform::Buttons::Ok, platform::Icon::Warning);
        }
        // From here values mirrors the document, and ReadControls falls back to its spacing.
        values = DisplayValuesOf(*document);
    }
    m_trackMouse->setChecked(values.trackMouse != 0);
    m_timeGrid->setChecked(values.timeGrid != 0);
    m_spacing->setText(QString::number(values.gridSpacingMs));
    m_inches->setChecked(values.inches != 0);
    m_cm->setChecked(values.inches == 0);
    m_colour->setChecked(values.colour != 0);
    m_blackWhite->setChecked(values.colour == 0);
    // Up to 15 significant digits in 'g' form, so 8.5 shows as "8.5" with no trailing zeros.
    m_width->setText(QString::number(values.width, 'g', 15));
    m_height->setText(QString::number(values.height, 'g', 15));
    // Called directly because setChecked emits toggled only on a change of state; without this
    // call the spacing edit's enabled state could be left out of step when the box already
    // matched.
    OnCheckTimeGrid();
}

void CDialogOptionDisplay::OnCheckTimeGrid() { m_spacing->setEnabled(m_timeGrid->isChecked()); }

bool CDialogOptionDisplay::ReadControls(DisplayOptionValues& out) {
    out.trackMouse = m_trackMouse->isChecked() ? 1 : 0;
    out.timeGrid = m_timeGrid->isChecked() ? 1 : 0;
    out.inches = m_inches->isChecked() ? 1 : 0;
    out.colour = m_colour->isChecked() ? 1 : 0;
    bool ok = false;
    // Example: " 25 " is trimmed and gives 25, while "2.5" or an empty edit leave ok false.
    out.gridSpacingMs = m_spacing->text().trimmed().toInt(&ok);
    if (!ok) {
        // A disabled edit keeps the spacing the document had.
        if (out.timeGrid == 0) {
            // Example: the grid is unchecked and the edit is empty, so the spacing stays at the
            // document's value and is not refused.
            out.gridSpacingMs = values.gridSpacingMs;
        } else {
            Refuse(m_spacing, "Please enter an integer.");
            return false;
        }
    }
    out.width = m_width->text().trimmed().toDouble(&ok);
    // A parse whose result is infinite or NaN is refused just like text that is not a number.
    if (!ok || !std::isfinite(out.width)) {
        Refuse(m_width, "Please enter a number.");
        return false;
    }
    out.height = m_height->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(out.height)) {
        Refuse(m_height, "Please enter a number.");
        return false;
    }
    return true;
}

// Warns first and then moves focus to the field, so the user lands on the value to correct.
void CDialogOptionDisplay::Refuse(QWidget* focus, const std::string& message) {
    m_prompts.Message(message, platform::Buttons::Ok, platform::Icon::Warning);
    FocusRefusedField(focus);
}

void CDialogOptionDisplay::accept() {
    // A cell still being edited has to reach the grid before StoreDisplayOptions reads it.
    EndCellEditing(m_table);
    DisplayOptionValues read;
    if (!ReadControls(read))
        return;
    // With no document, OK only checks the edits and keeps them in values.
    if (document) {
        std::optional<TableRefusal> refusal;
        try {
            refusal = StoreDisplayOptions(*m_grid, read, *document);
        } catch (const std::exception&) {
            // Nothing more can be read; what was stored stays stored.
            m_prompts.Message(kDisplayTableReadError, platform::Buttons::Ok, platform::Icon::Warning);
            // When reading fails, the dialog still closes as accepted, with values taken from the
            // controls.
            values = read;
            QDialog::accept();
            return;
        }
        if (refusal) {
            // A row of 0 or more points at a table cell. A negative row picks an edit by column: 0
            // is the spacing, 1 the width, 2 the height, and any other column gives no focus
            // target.
            if (refusal->row >= 0) {
                m_prompts.Message(refusal->message, platform::Buttons::Ok, platform::Icon::Warning);
                FocusRefusedCell(m_table, refusal->row, refusal->column);
                return;
            }
            QWidget* focus = refusal->column == 0   ? static_cast<QWidget*>(m_spacing)
                             : refusal->column == 1 ? static_cast<QWidget*>(m_width)
                             : refusal->column == 2 ? static_cast<QWidget*>(m_height)
                                                    : nullptr;
            Refuse(focus, refusal->message);
            return;
        }
    }
    values = read;
    QDialog::accept();
}

void CDialogOptionDisplay::reject() {
    // Any open cell edit is ended before closing; the document is not touched here.
    EndCellEditing(m_table);
    QDialog::reject();
}

}  // namespace vocomet
