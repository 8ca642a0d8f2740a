/*
 * Floating tool window that hosts a form control and passes status readouts from views to it:
 * cursor time, duration and single table cells. ShowDocument records the owner, fills the table
 * and refreshes both readouts. Cell updates from any other owner are dropped. Readout texts are
 * kept even before CreateFormControl makes the form, but reach it only once it exists. The window
 * also records its normal geometry.
 */
#include "ui/shell/CStatusWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPainter>
#include <exception>
#include <string>

#include "app/StatusTable.h"
#include "ui/shell/CFormControl.h"
#include "ui/widgets/ToolWindow.h"

namespace vocomet {

CStatusWindow::CStatusWindow(QWidget* parent) : QWidget(parent, ToolWindowFlags()) { WatchMinimiseRequests(); }

void CStatusWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    KeepOwnerShownOnMinimise(*this, event);
}

bool CStatusWindow::CreateFormControl() {
    // Only a std::exception is caught; it is treated like a null result, so both lead to the
    // beep-and-warning path below.
    try {
        m_form = new CFormControl(this);
    } catch (const std::exception&) {
        m_form = nullptr;
    }
    if (!m_form) {
        QApplication::beep();
        QMessageBox::warning(this, QApplication::applicationDisplayName(),
                             QStringLiteral("Error in creating the form control."));
        return false;
    }
    // The form covers the client area; resizeEvent keeps it that way.
    m_form->setGeometry(rect());
    m_form->show();
    m_form->OnInitialUpdate();
    // An empty suffix gives the title "StatusWindow::".
    SetTitle(QString());
    return true;
}

void CStatusWindow::SetTitle(const QString& text) { setWindowTitle(QStringLiteral("StatusWindow::") + text); }

void CStatusWindow::ShowDocument(const void* owner, const COrielDoc* document) {
    m_owner = owner;
    if (m_form)
        m_form->FillTable(document);
    // Re-shows both readouts with a null caller after the owner changes.
    ShowCursorTime(nullptr, 0.0);
    ShowDuration(nullptr, 0.0);
}

namespace {

// StatusReadoutText may rewrite the text; it is stored back only when that call returns true, so a
// rejected update leaves the previous readout.
void UpdateReadout(const void* owner, const void* current, double ms, QString& kept) {
    std::string text = kept.toStdString();
    if (StatusReadoutText(owner, current, ms, text))
        kept = QString::fromStdString(text);
}

}  // namespace

void CStatusWindow::ShowCursorTime(const void* owner, double ms) {
    UpdateReadout(owner, m_owner, ms, m_cursorText);
    if (m_form)
        m_form->SetCursorText(m_cursorText);
}

void CStatusWindow::ShowDuration(const void* owner, double ms) {
    UpdateReadout(owner, m_owner, ms, m_durationText);
    if (m_form)
        m_form->SetDurationText(m_durationText);
}

void CStatusWindow::ShowCursorValue(const void* owner, int row, int column, double value) {
    // Drops updates from a null or foreign owner, or before the form exists.
    if (!owner || owner != m_owner || !m_form)
        return;
    try {
        m_form->SetCellDouble(row, column, value);
    } catch (const std::exception&) {
        // Mouse tracking never reports a failure.
    }
}

void CStatusWindow::ClearCursorValue(const void* owner, int row, int column) {
    if (!owner || owner != m_owner || !m_form)
        return;
    try {
        m_form->ClearCell(row, column);
    } catch (const std::exception&) {
        // Mouse tracking never reports a failure.
    }
}

void CStatusWindow::closeEvent(QCloseEvent* event) {
    // The window lives as long as the process: closing only hides it, where it is.
    event->ignore();
    hide();
}

void CStatusWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
}

void CStatusWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Records geometry only in the normal state, so Placement never holds maximised or minimised
    // bounds.
    if (!isMaximized() && !isMinimized())
        m_placement = QRect(pos(), size());
}

void CStatusWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_form) {
        m_form->setGeometry(rect());
        m_form->ArrangeControls();
    }
    if (!isMaximized() && !isMinimized())
        m_placement = QRect(pos(), size());
}

}  // namespace vocomet
