/*
 * Builds the Log menu from two kinds of action: four that act on the main frame's log window,
 * looking it up afresh each time they run or are tested, and six measurement entries that call a
 * view member function through a member pointer, falling back to the active analysis window named
 * by the entry's text. Each action's enabled state is handed to the command routing rather than
 * set here.
 */
#include "ui/shell/LogCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <string>
#include <utility>

#include "ui/hosting/AnalysisWindowCommands.h"
#include "ui/shell/CChildFrame.h"
#include "ui/shell/CFrameLog.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CommandRouting.h"
#include "ui/shell/COrielView.h"

namespace vocomet {

void AddLogCommands(CMainFrame& frame, platform::UserPrompts& prompts, WindowPlacement& placement,
                    std::function<CChildFrame*()> activeFrame) {
    QMenu* menu = frame.LogMenu();
    // Plain pointers are copied into the lambdas, which live in the menu's actions after this call
    // returns; frame, prompts and placement must therefore outlive the menu.
    CMainFrame* f = &frame;
    platform::UserPrompts* p = &prompts;
    WindowPlacement* at = &placement;

    // The log window's commands belong to the main frame, whatever window
    // is active.
    const auto add = [&](const char* text, QKeySequence keys, std::function<void()> command,
                         std::function<bool()> enabled) {
        // The frame is the context object, so each connection ends when the frame is destroyed.
        QAction* action = menu->addAction(QString::fromLatin1(text), keys, f, std::move(command));
        DeclareMainFrameCommand(action, std::move(enabled));
    };

    add("New", {}, [f, p, at] { OnLogNew(*f, *p, *at); }, [] { return true; });
    // Open is offered only while the frame has no log window; New has no such limit.
    add("Open...", {}, [f, p, at] { OnLogOpen(*f, *p, *at); }, [f] { return f->LogFrame() == nullptr; });
    add("Save", {}, [f] {
            if (CFrameLog* log = f->LogFrame())
                log->SaveLog();
        },
        [f] { return f->LogFrame() && f->LogFrame()->IsLogModified(); });
    add("Save As...", {}, [f] {
            if (CFrameLog* log = f->LogFrame())
                log->SaveLogAs();
        },
        [f] { return f->LogFrame() != nullptr; });
    menu->addSeparator();

    // Asked when an entry runs, so it follows whichever document window is active then; an empty
    // activeFrame gives no view.
    const auto viewOf = [activeFrame]() -> COrielView* {
        CChildFrame* child = activeFrame ? activeFrame() : nullptr;
        return child ? child->GetView() : nullptr;
    };
    // The entries are the main view's; an analysis window that has an
    // entry of the same name takes it while it is the active window.
    const struct {
        const char* text;
        QKeySequence keys;
        void (COrielView::*command)();
        ViewCommand rule;
    } entries[] = {
        {"Enter at Marker", QKeySequence(Qt::CTRL | Qt::Key_T), &COrielView::OnLogEnterAtMarker,
         ViewCommand::LogEnterAtMarker},
        {"Enter Data Selection", {}, &COrielView::OnLogEnterDataSelection, ViewCommand::LogEnterDataSelection},
        {"Enter Duration", QKeySequence(Qt::CTRL | Qt::Key_D), &COrielView::OnLogEnterDuration,
         ViewCommand::LogEnterDuration},
        {"Enter EGG at Marker", {}, &COrielView::OnLogEnterEGGAtMarker, ViewCommand::LogEnterEggAtMarker},
        {"Enter EGG All", {}, &COrielView::OnLogEnterEGGAll, ViewCommand::LogEnterEggAll},
        {"Enter EGG Selection", {}, &COrielView::OnLogEnterEGGSelection, ViewCommand::LogEnterEggSelection},
    };
    for (const auto& e : entries) {
        QAction* action = menu->addAction(QString::fromLatin1(e.text), e.keys, f,
                                          [viewOf, command = e.command, area = f->MdiArea(), text = e.text] {
                                              if (COrielView* view = viewOf())
                                                  (view->*command)();
                                              else if (AnalysisWindowCommands* window = ActiveAnalysisWindow(area))
                                                  window->OnLogCommand(text);
                                          });
        DeclareViewCommand(action, e.rule);
        // Copied into a string so that the two predicates compare it by value against the analysis
        // window's own entry names.
        const std::string text = e.text;
        DeclareAnalysisCommand(
            action, [text](const AnalysisWindowCommands& w) { return w.HasLogCommand(text); },
            [text](const AnalysisWindowCommands& w) { return w.CanLogCommand(text); });
    }
}

}  // namespace vocomet
