// The main view's play commands and its play cursor (the playback itself,
// on every road, is ViewPlayback's).

#include "ui/shell/ViewPlay.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

#include <string>

#include "ui/acquisition/CFrameRecordPlay.h"
#include "app/PlayRoute.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CommandRouting.h"
#include "ui/shell/COrielView.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"
#include "platform/UserPrompts.h"

namespace vocomet {

// The playback is created on first use; later calls return the same object. Its callbacks advance
// the cursor and repaint a one-pixel-wide column at x over the full viewport height.
ViewPlayback& COrielView::Playback() {
    if (!m_playback) {
        m_playback = new ViewPlayback(*this, m_doc.App().acquisition, [this] { AdvancePlayCursor(); },
                                      [this](int x) { viewport()->update(QRect(x, 0, 1, viewport()->height())); });
        // Hooks that were already set are kept; only empty hooks get the view's own cursor
        // functions.
        if (!hooks.advancePlayCursor)
            hooks.advancePlayCursor = [this] { AdvancePlayCursor(); };
        if (!hooks.stopPlayCursor)
            hooks.stopPlayCursor = [this] { return StopPlayCursor(); };
    }
    return *m_playback;
}

void COrielView::OnRecordPlayPlayAll() { Play(static_cast<int>(PlayMode::All)); }
void COrielView::OnRecordPlayPlaySelection() { Play(static_cast<int>(PlayMode::Selection)); }
void COrielView::OnRecordPlayPlayWindow() { Play(static_cast<int>(PlayMode::Window)); }

// Returns false before any playback exists, so asking never creates one.
bool COrielView::IsPlayCursorRunning() const { return m_playback && m_playback->m_running; }

// Returns -1 while no playback has been created.
int COrielView::LastPlayCursorX() const { return m_playback ? m_playback->m_lastX : -1; }

bool COrielView::StopPlayCursor() {
    // There is nothing to stop before playback was ever created.
    if (!m_playback)
        return false;
    return m_playback->StopAll();
}

void COrielView::AdvancePlayCursor() {
    // When nothing runs, this is a no-op, which keeps the call at the end of Play harmless.
    if (!m_playback || !m_playback->m_running)
        return;
    // With no channels there is no axis to map time onto, so the run is ended instead of advanced.
    if (m_doc.GetChannelCount() < 1) {
        m_playback->End();
        return;
    }
    // The axis is copied into the mapper, so Advance maps time to x with the axis as it is at this
    // tick.
    const ViewAxis axis = Axis();
    m_playback->Advance([axis](double t) { return PlayCursorX(axis, t); });
}

void COrielView::PaintPlayCursor(QPainter& window, const QRect& area) {
    // Nothing is painted while no cursor column has been drawn (m_drawnX below zero) or while the
    // play cursor surface is null.
    if (!m_playback || m_playback->m_drawnX < 0 || m_surfaces[kPlayCursor].isNull())
        return;
    const int x = m_playback->m_drawnX;
    // Both edges are inclusive: x equal to area.right() still paints.
    if (x >= area.left() && x <= area.right())
        PaintCursorColumn(window, x);
}

void COrielView::OnOptionsRecordPlay() { ToggleRecordPlayOptions(m_doc.App(), &m_doc); }

void COrielView::Play(int mode) {
    COrielDoc& doc = m_doc;
    // Without loaded data or with zero channels, the command is ignored silently.
    if (!doc.IsDataLoaded() || doc.GetChannelCount() < 1)
        return;
    // The device roads play whole groups of four: the audio box for a
    // selection or the window, the sixteen-channel system for a selection.
    // The play commands play channel 1: a range past its end plays nothing,
    // and the user hears why rather than silence.
    if (const std::string ended = PlayedChannelEndedMessage(doc.Channel(0), static_cast<PlayMode>(mode));
        !ended.empty()) {
        doc.Prompts().Message(ended, platform::Buttons::Ok, platform::Icon::Information);
        return;
    }
    const PlayRoad road = ChoosePlayRoad(doc.App().acquisition);
    // aligned is true on AudioBox for Selection and Window, on Rendal only for Selection, and
    // false on any other road. For example, Window on Rendal gives false.
    const bool aligned = road == PlayRoad::AudioBox   ? mode != static_cast<int>(PlayMode::All)
                         : road == PlayRoad::Rendal ? mode == static_cast<int>(PlayMode::Selection)
                                                    : false;
    const PlayRange range = PlayRangeOf(doc.Channel(0), static_cast<PlayMode>(mode), aligned);
    // Playback() creates the playback object on the first play.
    PlayOnRoad(doc, Playback(), range);
    // Nothing plays: a cursor of an output that is gone goes too.
    AdvancePlayCursor();
}

void AddPlayCommands(QMainWindow& mainFrame, QMenu& optionsMenu, const std::function<CChildFrame*()>& activeFrame) {
    auto* menu = new QMenu(QStringLiteral("&Record/Play"), &mainFrame);
    menu->setObjectName(QStringLiteral("recordPlayMenu"));
    // The new menu is placed just before the Options menu on the menu bar.
    mainFrame.menuBar()->insertMenu(optionsMenu.menuAction(), menu);
    // Builds a slot for a member command. The view is looked up when the action fires, so a
    // missing frame or view makes it a no-op.
    const auto onView = [activeFrame](void (COrielView::*command)()) {
        return [activeFrame, command] {
            if (CChildFrame* f = activeFrame(); f && f->GetView())
                (f->GetView()->*command)();
        };
    };
    // Play All is Ctrl+Y and Play Selection is Ctrl+U; Play Window has no shortcut.
    QAction* all = menu->addAction(QStringLiteral("Play All"), QKeySequence(Qt::CTRL | Qt::Key_Y), &mainFrame,
                                   onView(&COrielView::OnRecordPlayPlayAll));
    QAction* selection = menu->addAction(QStringLiteral("Play Selection"), QKeySequence(Qt::CTRL | Qt::Key_U),
                                         &mainFrame, onView(&COrielView::OnRecordPlayPlaySelection));
    QAction* window =
        menu->addAction(QStringLiteral("Play Window"), &mainFrame, onView(&COrielView::OnRecordPlayPlayWindow));
    DeclareViewCommand(all, ViewCommand::RecordPlayPlayAll);
    DeclareViewCommand(selection, ViewCommand::RecordPlayPlaySelection);
    DeclareViewCommand(window, ViewCommand::RecordPlayPlayWindow);

    // The Record/Play options entry goes into the existing Options menu, not the new Record/Play
    // menu.
    QAction* options =
        optionsMenu.addAction(QStringLiteral("Record/Play..."), &mainFrame, onView(&COrielView::OnOptionsRecordPlay));
    DeclareViewCommand(options, ViewCommand::OptionsRecordPlay);
}

}  // namespace vocomet
