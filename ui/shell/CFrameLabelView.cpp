/*
 * Keeps one label-list subwindow per main view: OpenLabelList creates or reuses it, links it
 * through the view's labelListFrame, and places it from the label-list entry of the application
 * settings. Until the main view is destroyed, the frame forwards label additions, changes and
 * removals to its CFormLabelView. After that every forward is skipped and the frame hides and
 * deletes itself. Moving or resizing a visible normal frame writes its geometry back to the
 * settings, and PlaceLabelList later reads it to reposition the frame.
 */
#include "ui/shell/CFrameLabelView.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMoveEvent>
#include <QResizeEvent>

#include "ui/shell/CChildFrame.h"
#include "ui/shell/CommandRouting.h"
#include "ui/shell/CFormLabelView.h"
#include "ui/shell/COrielView.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"

namespace vocomet {

namespace {

// The placement the list takes the first time: left, top, width, height.
constexpr WindowPlacement kFirstPlacement{20, 20, 450, 450};

// Returns a reference into the settings, so assigning to it stores the placement; this entry holds
// left, top, width and height.
WindowPlacement& PlacementOf(COrielView& view) {
    return view.GetDocument().App().settings.placements[kPlacementLabelList];
}

// Walks up the parent chain and returns the MDI area of the first enclosing subwindow; null when
// no ancestor is a subwindow.
QMdiArea* AreaOf(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub->mdiArea();
    return nullptr;
}

}  // namespace

CFrameLabelView::CFrameLabelView(COrielView& mainView, QWidget* parent)
    : QMdiSubWindow(parent), m_mainView(&mainView) {
    setAttribute(Qt::WA_DeleteOnClose);
    m_form = new CFormLabelView(mainView, this);
    setWidget(m_form);
    // The frame is the connection's context, so the link ends if the frame is deleted before the
    // view.
    connect(&mainView, &QObject::destroyed, this, &CFrameLabelView::OnMainViewDestroyed);
    OnUpdateFrameTitle();
}

void CFrameLabelView::AddLabel(const std::string& channelName, const LABEL& label) {
    if (m_mainView)
        m_form->AddLabelRow(channelName, label);
}

void CFrameLabelView::ModifyLabel(const LABEL& oldLabel, const LABEL& newLabel, const std::string& channelName) {
    if (m_mainView)
        m_form->ModifyLabelRow(oldLabel, newLabel, channelName);
}

void CFrameLabelView::DeleteLabel(const LABEL& label, const std::string& channelName) {
    if (m_mainView)
        m_form->DeleteLabelRow(label, channelName);
}

void CFrameLabelView::RefreshLabels() {
    if (m_mainView) {
        OnUpdateFrameTitle();
        m_form->FillTable();
    }
}

void CFrameLabelView::OnUpdateFrameTitle() {
    if (m_mainView)
        setWindowTitle(QStringLiteral("Labels:: ") + QString::fromStdString(m_mainView->GetDocument().GetTitle()));
}

void CFrameLabelView::closeEvent(QCloseEvent* event) {
    // Cleared only when the view still points at this frame, so a closing stale frame never
    // unlinks a newer one.
    if (m_mainView && m_mainView->labelListFrame == this)
        m_mainView->labelListFrame = nullptr;
    QMdiSubWindow::closeEvent(event);
}

void CFrameLabelView::OnMainViewDestroyed() {
    // The document may already be gone: nothing of it is touched again.
    m_mainView = nullptr;
    m_form->Detach();
    hide();
    // Deletion waits for the event loop, since this runs inside the view's destroyed signal.
    deleteLater();
}

void CFrameLabelView::StorePlacement() {
    // Only a visible window in its normal state is stored, so a maximised or minimised geometry
    // never replaces the normal one.
    if (!m_mainView || isMinimized() || isMaximized() || !isVisible())
        return;
    const QRect g = geometry();
    PlacementOf(*m_mainView) = {g.x(), g.y(), g.width(), g.height()};
}

void CFrameLabelView::moveEvent(QMoveEvent* event) {
    QMdiSubWindow::moveEvent(event);
    StorePlacement();
}

void CFrameLabelView::resizeEvent(QResizeEvent* event) {
    QMdiSubWindow::resizeEvent(event);
    StorePlacement();
}

CFrameLabelView* OpenLabelList(COrielView& view, QMdiArea* area) {
    // An open list is reused: it is activated in its area when it has one, then shown and raised,
    // so a view keeps one list.
    if (CFrameLabelView* open = view.labelListFrame) {
        if (QMdiArea* a = open->mdiArea())
            a->setActiveSubWindow(open);
        open->show();
        open->raise();
        return open;
    }
    if (!area)
        area = AreaOf(&view);
    WindowPlacement& placement = PlacementOf(view);
    // The first placement is written into the settings, not only used for this opening.
    if (IsUnplaced(placement))
        placement = kFirstPlacement;
    const WindowPlacement at = placement;  // showing and moving store as they go

    auto* frame = new CFrameLabelView(view);
    view.labelListFrame = frame;
    frame->Form()->OnInitialUpdate();
    if (area)
        area->addSubWindow(frame);
    // A stored width or height of zero or less opens as 1; for example, 0 x 300 becomes 1 x 300.
    frame->setGeometry(at[0], at[1], std::max(at[2], 1), std::max(at[3], 1));
    frame->show();
    frame->raise();
    if (area)
        area->setActiveSubWindow(frame);
    return frame;
}

void PlaceLabelList(COrielView& view) {
    CFrameLabelView* frame = view.labelListFrame;
    // A copy, because showNormal and setGeometry fire move and resize events whose StorePlacement
    // would overwrite this same settings entry before it is read.
    const WindowPlacement p = PlacementOf(view);
    if (!frame || IsUnplaced(p) || p[2] <= 0 || p[3] <= 0)
        return;
    if (frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))
        frame->showNormal();
    frame->setGeometry(p[0], p[1], p[2], p[3]);
    frame->show();
}

void InstallLabelListHooks(COrielView& view) {
    // Null while no list is open.
    view.hooks.labelList = [&view]() -> LabelListSink* { return view.labelListFrame.data(); };
    view.hooks.viewLabels = [&view] { OpenLabelList(view); };
}

void AddLabelListCommand(QMenu& labels, QMdiArea& area, std::function<CChildFrame*()> activeFrame) {
    const auto viewOf = [activeFrame]() -> COrielView* {
        CChildFrame* f = activeFrame();
        return f ? f->GetView() : nullptr;
    };
    // The view is looked up when the action fires, so the action follows whichever frame is active
    // at that moment; with no frame or view, nothing happens. The area is the connection's
    // context.
    QAction* action = labels.addAction(QStringLiteral("View Labels"), &area, [viewOf] {
        if (COrielView* view = viewOf())
            view->OnLabelsViewLabels();
    });
    DeclareViewCommand(action, ViewCommand::LabelsViewLabels);
}

}  // namespace vocomet
