/*
 * Keeps the log's rows in a GridModel shown by a GridTableView, with m_modified set by user cell
 * edits and by appends. The flag is cleared by the initial update, by a successful read and by a
 * successful write. SaveLog writes to the known path or falls back to SaveLogAs, which asks for a
 * path and retitles the parent CFrameLog. ArrangeControls throws before the initial update, and
 * resizeEvent swallows that exception.
 */
#include "ui/shell/CFormLog.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <algorithm>
#include <optional>
#include <exception>
#include <filesystem>

#include "app/LogFile.h"
#include "ui/shell/CFrameLog.h"
#include "ui/widgets/GridTableView.h"
#include "platform/File.h"
#include "platform/UserPrompts.h"

namespace vocomet {

CFormLog::CFormLog(platform::UserPrompts& prompts, QWidget* parent) : QWidget(parent), m_prompts(prompts) {
    // The template's three columns: File Name, Entry definition and order, Comments.
    SetUpNewLogTable(m_grid);
    m_table = new GridTableView(m_grid, this);
    // Any user edit marks the log modified, whatever its row and column.
    connect(m_table, &GridTableView::cellChangedByUser, this, [this](int, int) { m_modified = true; });
    // A log shows the numbers it records: no column narrower than its
    // header text or its widest value.
    m_table->SetWidenToTexts(true);
}

CFormLog::~CFormLog() {
    // The view goes before the grid it shows.
    delete m_table;
    m_table = nullptr;
}

void CFormLog::OnInitialUpdate() {
    m_gridReady = true;
    m_modified = false;
    ArrangeControls();
}

void CFormLog::ArrangeControls() {
    // Resizes can arrive before the initial update; resizeEvent catches this exception.
    if (!m_gridReady)
        throw platform::UserException();
    m_table->setGeometry(5, 5, std::max(width() - 10, 0), std::max(height() - 20, 0));
}

void CFormLog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    try {
        ArrangeControls();
    } catch (const platform::UserException&) {
        // Before the initial update there is nothing to place.
    }
}

void CFormLog::ReportAddFailure() {
    m_prompts.Beep();
    m_prompts.Message(kLogErrorAdding, platform::Buttons::Ok, platform::Icon::Warning);
}

void CFormLog::ShowLastRow() {
    if (m_grid.GetRowCount() > 0)
        m_table->scrollToBottom();
}

void CFormLog::AddEntry(const LogEntry& entry) { AddEntries(std::span<const LogEntry>(&entry, 1)); }

void CFormLog::AddEntries(std::span<const LogEntry> entries) {
    if (entries.empty())
        return;
    const int rowsBefore = m_grid.GetRowCount();
    try {
        AddLogEntries(m_grid, entries);
    } catch (const std::exception&) {
        // A failure partway may already have added rows, and only then is the log marked modified;
        // the exception is then passed on.
        if (m_grid.GetRowCount() != rowsBefore)
            m_modified = true;
        ReportAddFailure();
        throw;
    }
    m_modified = true;
    ShowLastRow();
}

bool CFormLog::OpenLogFile(const std::string& path) {
    if (ReadLogFile(path, m_grid, m_prompts) != LogReadStatus::Ok)
        return false;
    m_path = path;
    m_modified = false;
    return true;
}

bool CFormLog::WriteLogFile(const std::string& path) {
    if (!vocomet::WriteLogFile(path, m_grid, m_prompts))
        return false;
    m_modified = false;
    return true;
}

bool CFormLog::SaveLog() {
    if (m_path.empty()) {
        SaveLogAs();
        // True only if a path was chosen and the write cleared the flag; a cancel leaves the path
        // empty and gives false.
        return !m_path.empty() && !m_modified;
    }
    if (m_modified)
        WriteLogFile(m_path);
    // A failed write leaves m_modified set, so the result is false.
    return !m_modified;
}

int CFormLog::SaveLogAs() {
    auto* frame = qobject_cast<CFrameLog*>(parentWidget());
    platform::FileDialogRequest request;
    request.title = "Save As Text";
    request.filter = "text files (*.txt)|*.txt||";
    request.defaultSuffix = "txt";
    // The suggested path is the current one, otherwise the frame's log title, otherwise empty
    // (including when the parent is not a CFrameLog).
    request.initialPath = !m_path.empty() ? m_path : frame ? frame->GetLogTitle() : std::string();
    const std::optional<std::string> chosen = m_prompts.AskSavePath(request);
    if (!chosen || chosen->empty())
        return 0;
    m_path = *chosen;
    // The name is the file name without its folder or extension: "logs/run1.txt" gives "run1".
    m_name = std::filesystem::path(m_path).stem().string();
    WriteLogFile(m_path);
    if (frame)
        frame->SetLogTitle(m_name, m_path);
    return 1;
}

}  // namespace vocomet
