// The application's PlotFormants menu: Open... makes a new document for
// each opened table, with the application's hooks, in a formant plot
// window; the other commands act on the active plot window.

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "ui/analysis/CFormPlotFormantFrame.h"
#include "ui/analysis/CFormPlotFormantView.h"
#include "ui/shell/AnalysisWindowLinks.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielApp.h"
#include "ui/shell/CommandRouting.h"
#include "core/COrielDoc.h"

namespace vocomet {

// Does nothing before the main frame exists; otherwise it opens the window in the MDI area at the
// stored formant-plot placement, with a factory that makes each new document through MakeDocument.
void COrielApp::OnPlotFormantsOpen() {
    if (!m_mainFrame)
        return;
    OpenPlotFormantWindow(*m_mainFrame->MdiArea(), *m_prompts, m_state.settings.placements[kPlacementFormantPlot],
                          [this] { return MakeDocument(); });
}

void AddPlotFormantCommands(CMainFrame& frame, std::function<void()> onOpen) {
    auto* menu = new QMenu(QStringLiteral("&PlotFormants"), &frame);
    // Inserted before the Window menu's action, so the menu sits just left of Window on the menu
    // bar.
    frame.menuBar()->insertMenu(frame.WindowMenu()->menuAction(), menu);
    menu->addAction(QStringLiteral("&Open..."), &frame, std::move(onOpen));
    menu->addSeparator();
    QMdiArea* area = frame.MdiArea();
    // Checked at each use rather than once: it gives the active sub-window's view only when that
    // sub-window is a formant plot frame, and null otherwise.
    const auto active = [area]() -> CFormPlotFormantView* {
        auto* f = qobject_cast<CFormPlotFormantFrame*>(area->activeSubWindow());
        return f ? f->GetView() : nullptr;
    };
    struct Command {
        const char* text;
        void (*run)(CFormPlotFormantView&);
        bool (*enabled)(const CFormPlotFormantView&);
    };
    // Captureless lambdas convert to these plain function pointers, so one static table, built on
    // the first call, serves every entry.
    static const Command commands[] = {
        {"&Save", [](CFormPlotFormantView& v) { v.SavePlotFormantFile(); },
         [](const CFormPlotFormantView& v) { return v.IsModified(); }},
        {"Save &As...", [](CFormPlotFormantView& v) { v.OnSaveAs(); },
         [](const CFormPlotFormantView&) { return true; }},
        {"&Delete Row", [](CFormPlotFormantView& v) { v.OnDeleteRow(); },
         [](const CFormPlotFormantView& v) { return v.CanDeleteRow(); }},
        {"&Insert Row", [](CFormPlotFormantView& v) { v.OnInsertRow(); },
         [](const CFormPlotFormantView&) { return true; }},
        {"Save As &bmp...", [](CFormPlotFormantView& v) { v.OnSaveAsBmp(); },
         [](const CFormPlotFormantView& v) { return v.IsLoaded(); }},
        {"&Print...", [](CFormPlotFormantView& v) { v.OnPrint(); },
         [](const CFormPlotFormantView& v) { return v.IsLoaded(); }},
    };
    for (const Command& c : commands) {
        // With no formant plot window active, the command does nothing.
        QAction* action = menu->addAction(QString::fromLatin1(c.text), &frame, [active, run = c.run] {
            if (CFormPlotFormantView* v = active())
                run(*v);
        });
        // The formant plot's own commands: only its window handles them.
        CommandHandler handler;
        handler.handles = [](QMdiSubWindow* w) { return qobject_cast<CFormPlotFormantFrame*>(w) != nullptr; };
        // Enabled only for a formant plot frame that has a view and meets the entry's rule; for
        // example, Save is enabled only while the view is modified, and Print only once a table is
        // loaded.
        handler.enabled = [enabled = c.enabled](QMdiSubWindow* w, QAction&) {
            const auto* f = qobject_cast<CFormPlotFormantFrame*>(w);
            return f && f->GetView() && enabled(*f->GetView());
        };
        DeclareCommand(action, std::move(handler));
    }
}

}  // namespace vocomet
