/*
 * Builds and manages the main frame's single floating log window, which forwards entries, saving
 * and opening to its CFormLog. MakeLogFrame creates the window at the stored rectangle, registers
 * it with the main frame, and clears that registration when the window emits closed; OnLogNew and
 * OnLogOpen build on it. Every close goes through PromptSaveAndClose, which asks about unsaved
 * entries, marks the window as closing so it takes no more entries, and deletes it later. The
 * rectangle is kept as left, top, right, bottom and is updated on each move and resize of a
 * visible normal window.
 */
#include "ui/shell/CFrameLog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMoveEvent>
#include <QResizeEvent>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>

#include "ui/shell/CFormLog.h"
#include "ui/shell/CMainFrame.h"
#include "ui/widgets/ToolWindow.h"
#include "platform/UserPrompts.h"

namespace vocomet {

CFrameLog::CFrameLog(platform::UserPrompts& prompts, WindowPlacement& placement, QWidget* parent)
    : QWidget(parent, ToolWindowFlags()),
      m_prompts(prompts),
      m_placement(placement) {
    WatchMinimiseRequests();
}

CFrameLog::~CFrameLog() = default;

void CFrameLog::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    KeepOwnerShownOnMinimise(*this, event);
}

bool CFrameLog::CreateForm() {
    // A throwing allocation or form constructor ends as a null form, followed by the same beep and
    // message as any other failure.
    try {
        m_form = new CFormLog(m_prompts, this);
    } catch (const std::exception&) {
        m_form = nullptr;
    }
    if (!m_form) {
        m_prompts.Beep();
        m_prompts.Message(kLogCannotCreateFrame, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    // The form covers the whole client area; resizeEvent keeps it that way.
    m_form->setGeometry(rect());
    m_form->show();
    m_form->OnInitialUpdate();
    setWindowTitle(QString::fromLatin1(kLogUntitledTitle));
    return true;
}

void CFrameLog::SetLogTitle(const std::string& title, const std::string& path) {
    m_title = title;
    m_path = path;
    setWindowTitle(QString::fromStdString(title));
}

void CFrameLog::AddEntry(const LogEntry& entry) {
    // Once the close has begun, the window only waits for deletion, so entries are dropped.
    if (m_form && !m_closing)
        m_form->AddEntry(entry);
}

void CFrameLog::AddEntries(std::span<const LogEntry> entries) {
    if (m_form && !m_closing)
        m_form->AddEntries(entries);
}

bool CFrameLog::SaveLog() { return m_form && m_form->SaveLog(); }

int CFrameLog::SaveLogAs() { return m_form ? m_form->SaveLogAs() : 0; }

bool CFrameLog::OpenLogFile(const std::string& path) { return m_form && m_form->OpenLogFile(path); }

bool CFrameLog::IsLogModified() const { return m_form && m_form->IsModified(); }

bool CFrameLog::PromptSaveAndClose() {
    // A second call during or after closing returns at once without asking again.
    if (m_closing)
        return true;
    if (IsLogModified()) {
        const std::string question = "Save log file-- " + windowTitle().toStdString() + " --, before closing.";
        if (m_prompts.Message(question, platform::Buttons::YesNo, platform::Icon::Question) ==
            platform::Answer::Yes) {
            SaveLog();
            // Nothing saved (Save As cancelled, the write failed): the
            // measurements stay on the screen.
            if (IsLogModified())
                return false;
        }
    }
    // Reached on No or after a successful save; a No discards the unsaved entries. closed is
    // emitted before deletion, so the main frame drops its link while the object still exists.
    m_closing = true;
    hide();
    emit closed();
    deleteLater();
    return true;
}

void CFrameLog::closeEvent(QCloseEvent* event) {
    // The window goes through PromptSaveAndClose, which deletes it itself.
    event->ignore();
    // When this returns false, the ignored event leaves the window open and visible.
    PromptSaveAndClose();
}

void CFrameLog::StorePlacement() {
    if (isMaximized() || isMinimized() || !isVisible())
        return;
    // Right and bottom are derived; for example, a 480 x 280 window at 20, 20 stores {20, 20, 500,
    // 300}.
    m_placement = {x(), y(), x() + width(), y() + height()};
}

void CFrameLog::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    StorePlacement();
}

void CFrameLog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_form) {
        m_form->setGeometry(rect());
        try {
            m_form->ArrangeControls();
        } catch (const std::exception&) {
            // Layout before the form is ready is skipped.
        }
    }
    StorePlacement();
}

namespace {

CFrameLog* MakeLogFrame(CMainFrame& frame, platform::UserPrompts& prompts, WindowPlacement& placement) {
    // Read as left, top, right, bottom, this first rectangle is 480 x 280 at 20, 20.
    if (IsUnplaced(placement))
        placement = {20, 20, 500, 300};
    CFrameLog* log = nullptr;
    try {
        log = new CFrameLog(prompts, placement, &frame);
    } catch (const std::exception&) {
        log = nullptr;
    }
    if (!log) {
        prompts.Beep();
        prompts.Message(kLogCannotCreateFrame, platform::Buttons::Ok, platform::Icon::Warning);
        return nullptr;
    }
    // A stored rectangle too small to use (or turned inside out) keeps its
    // corner and gets the default size.
    const WindowPlacement at = placement;
    // For example, {10, 10, 50, 400} gives a width of 40, which is below 100 and becomes 480,
    // while the height of 390 stays; a right edge left of the left edge gives a negative width and
    // also falls back to the default.
    const int w = at[2] - at[0] >= 100 ? at[2] - at[0] : 480;
    const int h = at[3] - at[1] >= 60 ? at[3] - at[1] : 280;
    log->move(at[0], at[1]);
    log->resize(w, h);
    // Registered before the form exists, so the failure path below has a link to undo.
    frame.SetLogFrame(log);
    QObject::connect(log, &CFrameLog::closed, &frame, [&frame, log] {
        // Cleared only if the frame still points at this window, so a late closed signal from an
        // old window leaves a newer one linked.
        if (frame.LogFrame() == log)
            frame.SetLogFrame(nullptr);
    });
    if (!log->CreateForm()) {
        frame.SetLogFrame(nullptr);
        // Deleted at once rather than later: the window was never shown and has no form.
        delete log;
        return nullptr;
    }
    return log;
}

}  // namespace

CFrameLog* OnLogNew(CMainFrame& frame, platform::UserPrompts& prompts, WindowPlacement& placement) {
    // An open window is only brought forward and activated; no second one is made.
    if (CFrameLog* log = frame.LogFrame()) {
        log->show();
        log->raise();
        log->activateWindow();
        return log;
    }
    CFrameLog* log = MakeLogFrame(frame, prompts, placement);
    if (log)
        log->show();
    return log;
}

CFrameLog* OnLogOpen(CMainFrame& frame, platform::UserPrompts& prompts, WindowPlacement& placement) {
    // While a log window exists, Open does nothing and returns null.
    if (frame.LogFrame())
        return nullptr;
    platform::FileDialogRequest request;
    request.title = "Open a log file";
    request.filter = "text files (*.txt)|*.txt||";
    request.defaultSuffix = "txt";
    const std::optional<std::string> path = prompts.AskOpenPath(request);
    if (!path || path->empty())
        return nullptr;
    CFrameLog* log = MakeLogFrame(frame, prompts, placement);
    if (!log)
        return nullptr;
    if (!log->OpenLogFile(*path)) {
        // The failure has been reported; the empty window goes away.
        frame.SetLogFrame(nullptr);
        delete log;
        return nullptr;
    }
    // The title is the file name without folder or extension; for example, run3.txt gives run3.
    // The window is shown only after a successful read.
    log->SetLogTitle(std::filesystem::path(*path).stem().string(), *path);
    log->show();
    return log;
}

}  // namespace vocomet
