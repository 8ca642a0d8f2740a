/*
 * Builds and runs the floating record/play options window. CreateRecordPlayFrame makes it hidden
 * at start-up and registers it in the acquisition state, ToggleRecordPlayOptions shows it or saves
 * and hides it, and ReloadRecordPlayOptions refreshes an open one. Closing only hides, so the form
 * and its values last between showings; other code reaches the window through
 * acquisition.recordPlayFrame.
 */
#include "ui/acquisition/CFrameRecordPlay.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QPainter>
#include <QVBoxLayout>
#include <new>

#include "ui/acquisition/CFormRecordPlay.h"
#include "ui/widgets/ToolWindow.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "platform/UserPrompts.h"

namespace vocomet {

CFrameRecordPlay::CFrameRecordPlay(ApplicationState& app, platform::UserPrompts& prompts, QWidget* parent)
    : QWidget(parent, ToolWindowFlags()), m_app(app), m_prompts(prompts) {
    setCursor(Qt::ArrowCursor);
    WatchMinimiseRequests();
}

CFrameRecordPlay::~CFrameRecordPlay() {
    // Cleared only while it still names this frame, so the readRecordPlayRate callback and other
    // users find null rather than a destroyed window.
    if (m_app.acquisition.recordPlayFrame == this)
        m_app.acquisition.recordPlayFrame = nullptr;
}

bool CFrameRecordPlay::CreateForm() {
    // Any std::exception from building the form, std::bad_alloc included, leaves m_form null;
    // callers test Form() before using it.
    try {
        m_form = new CFormRecordPlay(m_app, this);
    } catch (const std::exception&) {
        m_form = nullptr;
        m_prompts.Beep();
        m_prompts.Message(kFormCreateError, platform::Buttons::Ok, platform::Icon::Error);
        return false;
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_form);
    // The form's own close request goes through closeEvent below, so it hides the window rather
    // than destroying it.
    m_form->closeFrame = [this] { close(); };
    m_form->show();
    SetFormTitle(QString());
    return true;
}

void CFrameRecordPlay::SetFormTitle(const QString& name) {
    setWindowTitle(QStringLiteral("Record & Play Options:: ") + name);
}

void CFrameRecordPlay::closeEvent(QCloseEvent* event) {
    // The window and its form live on; closing only hides.
    event->ignore();
    hide();
}

void CFrameRecordPlay::StorePlacement() {
    // Minimised or maximised geometry is not stored, so the saved place stays the normal one.
    if (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    const QRect g = geometry();
    // Stored as left, top, right, bottom with exclusive edges: at 100, 50 with 450 x 300 this
    // gives 100, 50, 550, 350.
    m_app.settings.placements[kPlacementRecordPlay] = {g.left(), g.top(), g.left() + g.width(),
                                                       g.top() + g.height()};
}

void CFrameRecordPlay::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    KeepOwnerShownOnMinimise(*this, event);
}

void CFrameRecordPlay::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    StorePlacement();
}

void CFrameRecordPlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    StorePlacement();
}

void CFrameRecordPlay::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::white);
}

CFrameRecordPlay* CreateRecordPlayFrame(QWidget& mainFrame, ApplicationState& app, platform::UserPrompts& prompts) {
    // The play settings the start-up read from the settings file.
    app.acquisition.playRoute = app.settings.recordingForm[kFormPlayRoute];
    app.acquisition.outputGain = app.settings.recordingForm[kFormPlayAttenuation];
    const WindowPlacement saved = app.settings.placements[kPlacementRecordPlay];
    CFrameRecordPlay* frame = nullptr;
    try {
        frame = new CFrameRecordPlay(app, prompts, &mainFrame);
    } catch (const std::exception&) {
        prompts.Beep();
        prompts.Message("Error in creating the record and play options window.", platform::Buttons::Ok,
                        platform::Icon::Error);
        return nullptr;
    }
    const QPoint at = IsUnplaced(saved) ? QPoint(100, 50) : QPoint(saved[0], saved[1]);
    frame->setGeometry(at.x(), at.y(), kRecordPlayWidth, kRecordPlayHeight);
    frame->hide();
    // Registered before CreateForm, so the frame is kept in the state and returned even when its
    // form cannot be made.
    app.acquisition.recordPlayFrame = frame;
    // The callback reads the frame pointer on each call, so once the destructor has nulled it, or
    // while the frame has no form, the call does nothing.
    app.acquisition.readRecordPlayRate = [&acquisition = app.acquisition] {
        if (CFrameRecordPlay* f = acquisition.recordPlayFrame; f && f->Form())
            f->Form()->ReadSoundCardRate();
    };
    if (frame->CreateForm()) {
        frame->Form()->LoadSettings();
        frame->Form()->ArrangeForMode();
    }
    return frame;
}

void ReloadRecordPlayOptions(ApplicationState& app) {
    CFrameRecordPlay* frame = app.acquisition.recordPlayFrame;
    if (!frame || !frame->isVisible())
        return;
    if (frame->Form()) {
        frame->Form()->LoadSettings();
        frame->Form()->ArrangeForMode();
    }
    const WindowPlacement& p = app.settings.placements[kPlacementRecordPlay];
    // As at start-up, only the stored left and top move the window; a never-placed one stays where
    // it is.
    if (!IsUnplaced(p))
        frame->setGeometry(p[0], p[1], kRecordPlayWidth, kRecordPlayHeight);
}

namespace {

// Where a window never placed opens: 100, 50 into the main window below
// its menu bar, frame and all, so that neither the menu bar nor the window's
// title is hidden, wherever the main window stands.
void PlaceInMainWindow(CFrameRecordPlay& frame) {
    QWidget* main = frame.parentWidget() ? frame.parentWidget()->window() : nullptr;
    if (!main)
        return;
    int top = 0;
    if (const auto* window = qobject_cast<const QMainWindow*>(main); window && window->menuWidget() &&
                                                                     !window->menuWidget()->isHidden())
        top = window->menuWidget()->geometry().bottom() + 1;
    frame.move(main->mapToGlobal(QPoint(100, top + 50)));
}

}  // namespace

void ToggleRecordPlayOptions(ApplicationState& app, COrielDoc* doc) {
    CFrameRecordPlay* frame = app.acquisition.recordPlayFrame;
    if (!frame)
        return;
    try {
        if (frame->isVisible()) {
            if (frame->Form())
                frame->Form()->OnSaveAndClose();
            frame->hide();
        } else {
            // A window placed before keeps its current position; only a never-placed one is moved.
            if (IsUnplaced(app.settings.placements[kPlacementRecordPlay]))
                PlaceInMainWindow(*frame);
            frame->show();
            frame->raise();
            if (frame->Form() && doc)
                frame->Form()->savedDocument = doc->neverSaved == 0 ? 1 : 0;
        }
        // Set after either branch, so it replaces the title SetFormTitle gave.
        frame->setWindowTitle(app.acquisition.audioBoxPresent ? QStringLiteral("Sonetta Play Options")
                                                              : QStringLiteral("Record/Play Options"));
        if (frame->Form())
            frame->Form()->SetDocument(doc);
    } catch (const std::exception&) {
    }
}

}  // namespace vocomet
