/*
 * An MDI child window that holds one plot formant view, may own the document it shows, tracks a
 * placement shared by all such windows, and asks to save before it closes. OpenPlotFormantWindow
 * asks for a path, builds the document and frame, reads the file, and only then adds the frame to
 * the area and places it. Placement is written back only after PlaceAtPlacement, so move and
 * resize events during construction and addSubWindow leave the shared placement alone.
 */
#include "ui/analysis/CFormPlotFormantFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QResizeEvent>
#include <exception>
#include <filesystem>
#include <optional>

#include "ui/analysis/CFormPlotFormantView.h"
#include "core/COrielDoc.h"
#include "platform/UserPrompts.h"

namespace vocomet {

CFormPlotFormantFrame::CFormPlotFormantFrame(COrielDoc& doc, platform::UserPrompts& prompts,
                                             WindowPlacement& placement, QWidget* parent)
    : QMdiSubWindow(parent), m_doc(doc), m_prompts(prompts), m_placement(placement) {
    // An accepted close deletes the frame, and with it the view and any document it owns.
    setAttribute(Qt::WA_DeleteOnClose);
    m_view = new CFormPlotFormantView(doc, prompts, this);
    setWidget(m_view);
    // Keeps the window title in step with the view's title.
    connect(m_view, &CFormPlotFormantView::titleChanged, this,
            [this](const QString& title) { SetTitle(title.toStdString()); });
}

CFormPlotFormantFrame::~CFormPlotFormantFrame() = default;

void CFormPlotFormantFrame::AdoptDocument(std::unique_ptr<COrielDoc> document) {
    // m_doc refers to this document, so it must stay alive as long as the frame.
    m_ownedDocument = std::move(document);
}

void CFormPlotFormantFrame::SetTitle(const std::string& title) {
    m_title = title;
    setWindowTitle(QString::fromStdString(title));
}

void CFormPlotFormantFrame::PlaceAtPlacement() {
    if (IsUnplaced(m_placement))
        m_placement = {20, 20, 300, 300};
    const WindowPlacement at = m_placement;
    // The window is at least 100 × 100 whatever is stored; StorePlacement then writes the actual
    // geometry back into the shared placement.
    setGeometry(at[0], at[1], std::max(at[2], 100), std::max(at[3], 100));
    m_storePlacement = true;
    StorePlacement();
}

void CFormPlotFormantFrame::StorePlacement() {
    // Maximized and minimized geometry is not stored, so the shared placement keeps the last
    // normal position.
    if (!m_storePlacement || isMaximized() || isMinimized())
        return;
    const QRect g = geometry();
    m_placement = {g.x(), g.y(), g.width(), g.height()};
}

void CFormPlotFormantFrame::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    StorePlacement();
}

void CFormPlotFormantFrame::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    StorePlacement();
}

bool CFormPlotFormantFrame::QueryClose() {
    if (!m_view || !m_view->IsModified())
        return true;
    const std::string question = "Save plot formant file-- " + windowTitle().toStdString() + " --, before closing.";
    switch (m_prompts.Message(question, platform::Buttons::YesNoCancel, platform::Icon::Question)) {
    case platform::Answer::Yes:
        // Nothing saved (Save As cancelled, the write failed): the table
        // stays on the screen.
        return m_view->SavePlotFormantFile() && !m_view->IsModified();
    case platform::Answer::No: return true;
    // Cancel, or any other answer, keeps the window open.
    default: return false;
    }
}

void CFormPlotFormantFrame::closeEvent(QCloseEvent* event) {
    if (!QueryClose()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

CFormPlotFormantFrame* OpenPlotFormantWindow(QMdiArea& area, platform::UserPrompts& prompts,
                                             WindowPlacement& placement, const PlotDocumentFactory& makeDocument) {
    platform::FileDialogRequest request;
    request.title = kPlotFormantOpenTitle;
    request.filter = kPlotFormantFilter;
    request.defaultSuffix = "txt";
    const std::optional<std::string> chosen = prompts.AskOpenPath(request);
    // A cancelled dialog or an empty path returns null with no message.
    if (!chosen || chosen->empty())
        return nullptr;
    // Made absolute so the read does not depend on the current directory.
    const std::string path = std::filesystem::absolute(*chosen).string();

    CFormPlotFormantFrame* frame = nullptr;
    try {
        std::unique_ptr<COrielDoc> doc = makeDocument();
        // If the constructor throws, doc still owns the document and frees it; if it does not
        // throw, ownership passes to the frame.
        frame = new CFormPlotFormantFrame(*doc, prompts, placement);
        frame->AdoptDocument(std::move(doc));
    } catch (const std::exception&) {
        delete frame;
        frame = nullptr;
    }
    if (!frame) {
        prompts.Beep();
        prompts.Message(kPlotFormantViewFailure, platform::Buttons::Ok, platform::Icon::Warning);
        return nullptr;
    }
    // The title is the file name only, without its folder.
    frame->SetTitle(std::filesystem::path(path).filename().string());
    // The view is initialised before the file is read into it.
    frame->GetView()->OnInitialUpdate();
    if (!frame->GetView()->ReadPlotFormantFile(path)) {
        // Reported by the reader; no empty table under the file's name.
        delete frame;
        return nullptr;
    }
    // The frame is added to the area before it is placed, so the stored position is taken within
    // the area.
    area.addSubWindow(frame);
    frame->PlaceAtPlacement();
    frame->show();
    return frame;
}

}  // namespace vocomet
