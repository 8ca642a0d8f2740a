/*
 * Routes menu and shortcut commands to handlers declared per action, chosen by the frame's active
 * MDI subwindow. Each action keeps a list of handlers in one process-wide registry. A handler
 * applies when its handles test accepts the active window, and the applying handler with the
 * smallest level is the one asked. While a menu shows, its declared actions carry their real
 * enabled state. Otherwise every action some handler applies to is left enabled so its shortcut
 * arrives, and the gate then swallows the shortcut if the command is disabled at that moment.
 * Frame hooks redo this release when the active subwindow changes.
 */
#include "ui/shell/CommandRouting.h"

#include <QAction>
#include <QActionEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>
#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "ui/hosting/AnalysisWindowCommands.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielView.h"
#include "ui/widgets/QtText.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"

namespace vocomet {

namespace {

// Lets a shortcut through only when its command is enabled at that moment.
class ShortcutGate : public QObject {
public:
    // Returns true, swallowing the event, for a shortcut whose action has no applying handler or
    // whose handler reports it disabled; every other event passes on.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Handlers are kept per action in declaration order; the gate is a single filter object shared by
// every declared action.
struct Registry {
    std::unordered_map<const QAction*, std::vector<CommandHandler>> handlers;
    ShortcutGate gate;
};

Registry& Commands() {
    // Never freed, so the erase run by an action's destroyed signal late in shutdown still finds a
    // live map.
    static Registry* registry = new Registry;  // outlives every action
    return *registry;
}

// The main frame an action's menu lives in.
CMainFrame* FrameOf(const QAction& action) {
    // Walks up the parent chain to the first CMainFrame; null when there is none.
    const auto climb = [](QObject* o) -> CMainFrame* {
        for (; o; o = o->parent())
            if (auto* f = qobject_cast<CMainFrame*>(o))
                return f;
        return nullptr;
    };
    // The widgets the action was added to, such as menus and toolbars, are tried before the
    // action's own parent. An action owned elsewhere but shown in a frame's menu thus still finds
    // that frame.
    for (QObject* o : action.associatedObjects())
        if (CMainFrame* f = climb(o))
            return f;
    return climb(action.parent());
}

QMdiSubWindow* ActiveWindowOf(const CMainFrame* frame) {
    return frame && frame->MdiArea() ? frame->MdiArea()->activeSubWindow() : nullptr;
}

// A handler without a handles test accepts any window, null included. Only a strictly smaller
// level replaces the current pick, so on equal levels the earliest declared handler wins.
const CommandHandler* HandlerOnRoad(const QAction& action, QMdiSubWindow* active) {
    const auto it = Commands().handlers.find(&action);
    if (it == Commands().handlers.end())
        return nullptr;
    const CommandHandler* first = nullptr;
    for (const CommandHandler& h : it->second)
        if ((!h.handles || h.handles(active)) && (!first || h.level < first->level))
            first = &h;
    return first;
}

bool ShortcutGate::eventFilter(QObject* watched, QEvent* event) {
    // The frame and its active window are looked up afresh for each shortcut, so the road is the
    // current one.
    if (event->type() == QEvent::Shortcut) {
        if (auto* action = qobject_cast<QAction*>(watched))
            if (!RouteCommand(*action, ActiveWindowOf(FrameOf(*action))))
                return true;
    }
    return QObject::eventFilter(watched, event);
}

// Enabled while a window on the road handles it, so its shortcut arrives.
void Release(QAction& action, QMdiSubWindow* active) { action.setEnabled(HandlerOnRoad(action, active) != nullptr); }

// The actions are gathered before any callback runs, so a callback that changes the registry
// cannot invalidate the map iteration.
template <typename Each>
void ForEachDeclared(const CMainFrame& frame, Each&& each) {
    std::vector<QAction*> actions;
    for (const auto& [action, handlers] : Commands().handlers)
        if (FrameOf(*action) == &frame)
            actions.push_back(const_cast<QAction*>(action));
    for (QAction* a : actions)
        each(*a);
}

// Either the subwindow itself or its content widget may carry the analysis commands; a null window
// or neither gives null.
AnalysisWindowCommands* AnalysisCommandsOf(QMdiSubWindow* w) {
    if (!w)
        return nullptr;
    if (auto* c = dynamic_cast<AnalysisWindowCommands*>(w))
        return c;
    return dynamic_cast<AnalysisWindowCommands*>(w->widget());
}

// Watches menus the frame's menu bar gains after the routing was installed.
class MenuBarWatcher : public QObject {
public:
    explicit MenuBarWatcher(CMainFrame& frame) : QObject(&frame), m_frame(frame) {}

protected:
    // A menu added to the menu bar later is wired like the menus that were present at install.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ActionAdded)
            if (QMenu* menu = static_cast<QActionEvent*>(event)->action()->menu())
                WatchMenu(m_frame, *menu);
        return QObject::eventFilter(watched, event);
    }

private:
    CMainFrame& m_frame;
};

// Once per frame: menus it gains are watched, and a change of the active
// window lets go of the commands of the new road.
void InstallFrameHooks(CMainFrame& frame) {
    // The property flag makes this run once per frame, although both InstallCommandRouting and a
    // frame's first DeclareCommand call it.
    if (frame.property("vocometRouting").toBool())
        return;
    frame.setProperty("vocometRouting", true);
    frame.menuBar()->installEventFilter(new MenuBarWatcher(frame));
    CMainFrame* f = &frame;
    // The frame is the connection's context, so the connection ends with the frame.
    QObject::connect(frame.MdiArea(), &QMdiArea::subWindowActivated, f, [f] {
        QMdiSubWindow* active = ActiveWindowOf(f);
        ForEachDeclared(*f, [active](QAction& a) { Release(a, active); });
    });
}

}  // namespace

// A null action is ignored. Only an action's first declaration installs the gate, the
// erase-on-destroy hook and the menu wiring; later declarations just join the list. An action not
// yet reachable from a frame gets the gate but no menu watch and no initial enabled state.
void DeclareCommand(QAction* action, CommandHandler handler) {
    if (!action)
        return;
    Registry& r = Commands();
    auto [it, fresh] = r.handlers.try_emplace(action);
    it->second.push_back(std::move(handler));
    if (!fresh)
        return;
    action->installEventFilter(&r.gate);
    QObject::connect(action, &QObject::destroyed, [action] { Commands().handlers.erase(action); });
    // The menu the command sits in asks when it shows.
    if (CMainFrame* frame = FrameOf(*action)) {
        InstallFrameHooks(*frame);
        // The menu is the action's parent when that is a QMenu, otherwise the first associated
        // QMenu.
        QMenu* menu = qobject_cast<QMenu*>(action->parent());
        for (QObject* o : action->associatedObjects())
            if (!menu)
                menu = qobject_cast<QMenu*>(o);
        if (menu)
            WatchMenu(*frame, *menu);
        Release(*action, ActiveWindowOf(frame));
    }
}

COrielView* ActiveMainView(QMdiSubWindow* active) {
    auto* frame = qobject_cast<CChildFrame*>(active);
    return frame ? frame->GetView() : nullptr;
}

ViewCommandState CommandStateOf(const COrielView& view) {
    COrielDoc& doc = view.GetDocument();
    ViewCommandState s;
    s.dataLoaded = doc.IsDataLoaded();
    s.neverSaved = doc.neverSaved != 0;
    s.documentSelection = doc.selectionPresent != 0;
    // Clamping to 0 to kDocumentSlots keeps the channel index checks below inside the document's
    // slots.
    s.channelCount = std::clamp(doc.GetChannelCount(), 0, kDocumentSlots);
    s.eggChannel = doc.settings.egg.channel;
    // Out-of-range EGG or clicked indices leave the state's defaults for the name and flags.
    if (s.eggChannel >= 0 && s.eggChannel < s.channelCount) {
        const CChannels& egg = doc.Channel(s.eggChannel);
        s.eggChannelName = egg.name;
        s.eggCyclesValid = egg.cyclesValid != 0;
    }
    s.selectionShown = view.selectionShown;
    s.markerShown = view.markerShown;
    s.canScroll = view.Scroll().canScroll;
    // Only a copy that was written and is still there can be read back.
    std::error_code error;
    const std::string& undoPath = view.Edits().UndoPath();
    // The error_code overload makes a filesystem failure count as no undo instead of throwing.
    s.undoAvailable = view.Edits().UndoAvailable() && !undoPath.empty() &&
                      std::filesystem::is_regular_file(std::filesystem::u8path(undoPath), error);
    s.labelMode = view.labelMode;
    s.clickedChannel = view.clickedChannel;
    if (s.clickedChannel >= 0 && s.clickedChannel < s.channelCount) {
        s.clickedChannelName = doc.Channel(s.clickedChannel).name;
        s.clickedChannelShown = doc.Channel(s.clickedChannel).show != 0;
    }
    s.clipboardFull = doc.App().clipboard.full != 0;
    s.logOpen = view.LogFrame() != nullptr;
    s.audioBoxPresent = doc.App().acquisition.audioBoxPresent != 0;
    s.recordingBusy = doc.App().acquisition.RecordingBusy();
    return s;
}

void DeclareViewCommand(QAction* action, ViewCommand command) { DeclareViewCommand(action, command, {}); }

void DeclareViewCommand(QAction* action, ViewCommand command, std::function<bool()> available) {
    CommandHandler h;
    h.level = CommandLevel::View;
    // Applies only when the active subwindow is a CChildFrame that has a view.
    h.handles = [](QMdiSubWindow* active) { return ActiveMainView(active) != nullptr; };
    // The update may also rename the action; the optional available test can only narrow the
    // enabled state further.
    h.enabled = [command, available = std::move(available)](QMdiSubWindow* active, QAction& a) {
        COrielView* view = ActiveMainView(active);
        if (!view)
            return false;
        const CommandUpdate u = UpdateViewCommand(command, CommandStateOf(*view));
        if (u.text)
            a.setText(FromCp1252(*u.text));  // built from channel names
        return u.enabled && (!available || available());
    };
    DeclareCommand(action, std::move(h));
}

void DeclareAnalysisCommand(QAction* action, std::function<bool(const AnalysisWindowCommands&)> handles,
                            std::function<bool(const AnalysisWindowCommands&)> enabled) {
    CommandHandler h;
    h.level = CommandLevel::View;
    // Without an enabled test, the command is enabled whenever it applies.
    h.handles = [handles = std::move(handles)](QMdiSubWindow* active) {
        const AnalysisWindowCommands* w = AnalysisCommandsOf(active);
        return w && (!handles || handles(*w));
    };
    if (enabled) {
        h.enabled = [enabled = std::move(enabled)](QMdiSubWindow* active, QAction&) {
            const AnalysisWindowCommands* w = AnalysisCommandsOf(active);
            return w && enabled(*w);
        };
    }
    DeclareCommand(action, std::move(h));
}

// No handles test, so this handler applies with any active window or none and competes with others
// by level alone.
void DeclareMainFrameCommand(QAction* action, std::function<bool()> enabled) {
    CommandHandler h;
    h.level = CommandLevel::MainFrame;
    if (enabled)
        h.enabled = [enabled = std::move(enabled)](QMdiSubWindow*, QAction&) { return enabled(); };
    DeclareCommand(action, std::move(h));
}

bool RouteCommand(QAction& action, QMdiSubWindow* active) {
    const CommandHandler* h = HandlerOnRoad(action, active);
    if (!h)
        return false;
    // A handler without an enabled test counts as enabled.
    return !h->enabled || h->enabled(active, action);
}

bool IsHandled(const QAction& action, QMdiSubWindow* active) { return HandlerOnRoad(action, active) != nullptr; }

bool IsDeclared(const QAction& action) { return Commands().handlers.count(&action) != 0; }

// The property makes wiring happen once per menu. Showing sets each declared action's true state,
// and hiding releases them again. Submenus present now are wired recursively.
void WatchMenu(CMainFrame& frame, QMenu& menu) {
    if (menu.property("vocometRouted").toBool())
        return;
    menu.setProperty("vocometRouted", true);
    QMenu* m = &menu;
    CMainFrame* f = &frame;
    QObject::connect(m, &QMenu::aboutToShow, f, [f, m] {
        QMdiSubWindow* active = ActiveWindowOf(f);
        for (QAction* a : m->actions())
            if (IsDeclared(*a))
                a->setEnabled(RouteCommand(*a, active));
    });
    QObject::connect(m, &QMenu::aboutToHide, f, [f, m] {
        QMdiSubWindow* active = ActiveWindowOf(f);
        for (QAction* a : m->actions())
            if (IsDeclared(*a))
                Release(*a, active);
    });
    for (QAction* a : menu.actions())
        if (a->menu())
            WatchMenu(frame, *a->menu());
}

// Gives each declared action of the frame its current enabled state outside a menu's showing.
void UpdateCommands(CMainFrame& frame) {
    QMdiSubWindow* active = ActiveWindowOf(&frame);
    ForEachDeclared(frame, [active](QAction& a) { a.setEnabled(RouteCommand(a, active)); });
}

// Wires the menus present now and releases the declared actions for the current active window.
void InstallCommandRouting(CMainFrame& frame) {
    InstallFrameHooks(frame);
    for (QAction* a : frame.menuBar()->actions())
        if (a->menu())
            WatchMenu(frame, *a->menu());
    QMdiSubWindow* active = ActiveWindowOf(&frame);
    ForEachDeclared(frame, [active](QAction& a) { Release(a, active); });
}

}  // namespace vocomet
