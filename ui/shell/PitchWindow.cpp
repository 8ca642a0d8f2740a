/*
 * Creates pitch analysis windows on documents and registers them with the main frame at start-up.
 * MakePitchFrame builds a CPitchFrame and tags it with its document's address. It wires the pane's
 * hooks to look up the document's main view in the MDI area each time they are called, and stores
 * the view in doc.pitchView. RegisterPitchWindow puts a template into the shared
 * AnalysisTemplates().pitch slot that calls MakePitchFrame, and tells a pitch view when its frame
 * becomes active. It also attaches the shared Log, Zoom and Record/Play menu items, which act on
 * whichever pitch pane is in the active sub-window at the time they are triggered.
 */
#include "ui/shell/PitchWindow.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QVariant>

#include "ui/analysis/AnalysisWindowSupport.h"
#include "ui/shell/AnalysisWindowLinks.h"
#include "ui/analysis/CPitchFrame.h"
#include "ui/analysis/CPitchPane.h"
#include "ui/analysis/CPitchView.h"
#include "ui/hosting/AnalysisWindowCommands.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/CFrameLog.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/CommandRouting.h"
#include "ui/shell/MainFrameCommands.h"
#include "ui/shell/ViewAnalysisOpeners.h"
#include "core/ApplicationState.h"
#include "core/COrielDoc.h"

namespace vocomet {

namespace {

// Null when the area is null, when no window is active, or when the active window is not a pitch
// frame.
CPitchPane* ActivePitchPane(QMdiArea* area) {
    auto* f = area ? qobject_cast<CPitchFrame*>(area->activeSubWindow()) : nullptr;
    return f ? f->Pane() : nullptr;
}

// Null for any commands object that is not a pitch frame; both the handles rule and the enabled
// rule below depend on this.
const CPitchPane* PaneOfCommands(const AnalysisWindowCommands& w) {
    const auto* f = dynamic_cast<const CPitchFrame*>(&w);
    return f ? f->Pane() : nullptr;
}

// An existing item of a shared menu acts for the pitch window while it is
// the active window, by the pane's rule.
void SharePitchAction(QAction* action, QObject* owner, QMdiArea* area, std::function<void(CPitchPane&)> run,
                      std::function<bool(const CPitchPane&)> enabled) {
    if (!action)
        return;
    // The active pane is looked up when the item is triggered, so one connection serves whichever
    // pitch window is active; with none active the click does nothing here.
    QObject::connect(action, &QAction::triggered, owner, [area, run] {
        if (CPitchPane* pane = ActivePitchPane(area))
            run(*pane);
    });
    // The item is claimed only for pitch frames, and is enabled only when the pane's own rule
    // agrees.
    DeclareAnalysisCommand(
        action, [](const AnalysisWindowCommands& w) { return PaneOfCommands(w) != nullptr; },
        [enabled](const AnalysisWindowCommands& w) {
            const CPitchPane* pane = PaneOfCommands(w);
            return pane && enabled(*pane);
        });
}

}  // namespace

CPitchFrame* MakePitchFrame(CMainFrame& frame, COrielDoc& doc) {
    QMdiArea* area = frame.MdiArea();
    auto* made = new CPitchFrame(doc, doc.App().settings.placements[kPlacementPitch]);
    // The document's address is stored as an integer property on the frame, so windows can be
    // matched to their document.
    made->setProperty(kDocumentProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&doc)));
    CPitchView* view = made->GetView();
    view->OnInitialUpdate();
    CPitchPane* pane = view->Pane();
    COrielDoc* d = &doc;
    // Each hook looks the main view up by document when it is called, so no hook holds a view
    // pointer between calls.
    pane->hooks.mainView = [area, d] { return MainViewOf(area, *d); };
    pane->hooks.spectrogramPane = [area, d]() -> AnalysisPane* {
        COrielView* v = MainViewOf(area, *d);
        return v && v->hooks.spectrogramPane ? v->hooks.spectrogramPane() : nullptr;
    };
    pane->hooks.logFrame = [area, d]() -> CFrameLog* {
        COrielView* v = MainViewOf(area, *d);
        return v ? v->LogFrame() : nullptr;
    };
    // The QPointer becomes null once the frame is deleted, so a late closeWindow call does
    // nothing.
    pane->hooks.closeWindow = [w = QPointer<CPitchFrame>(made)] {
        if (w)
            w->close();
    };
    // The main view passes its presses, moves and releases to the
    // document's pitch pane.
    if (COrielView* v = MainViewOf(area, doc); v && !v->hooks.pitchPane)
        v->hooks.pitchPane = [d]() -> AnalysisPane* { return d->pitchView ? d->pitchView->Pane() : nullptr; };
    // When the document's frame is destroyed, the pitch view lets go of the document.
    OnDocumentFrameDestroyed(area, doc, view, [view] { view->DetachDocument(); });
    // Set last, after the wiring; the main view's pitchPane hook reads this field to find the
    // pane.
    doc.pitchView = view;
    return made;
}

void RegisterPitchWindow(CMainFrame& frame) {
    CMainFrame* f = &frame;
    // While this slot is set, the Analysis > Pitch command is enabled.
    AnalysisTemplates().pitch = [f](COrielDoc& doc) -> AnalysisFrame<PitchViewService> {
        CPitchFrame* made = MakePitchFrame(*f, doc);
        return {made, made ? made->GetView() : nullptr};
    };
    QMdiArea* area = frame.MdiArea();
    // Only activations of pitch frames that have a view reach OnActivateView; other windows are
    // ignored.
    QObject::connect(area, &QMdiArea::subWindowActivated, &frame, [](QMdiSubWindow* w) {
        if (auto* p = qobject_cast<CPitchFrame*>(w); p && p->GetView())
            p->GetView()->OnActivateView();
    });

    // Log: the window's three entries.
    AddAnalysisLogEntry(frame, kLogEnterPitchAtMarker, QKeySequence(Qt::CTRL | Qt::Key_M));
    AddAnalysisLogEntry(frame, kLogEnterPitchSelection, {});
    AddAnalysisLogEntry(frame, kLogEnterPitchAll, {});

    // Zoom: the pane's shown range.
    const struct {
        const char* text;
        PaneZoomMode mode;
    } zooms[] = {{"UnZoom", PaneZoomMode::UnZoom},    {"In", PaneZoomMode::In},
                 {"Out", PaneZoomMode::Out},          {"Selection", PaneZoomMode::Selection},
                 {"From Cursor for Duration", PaneZoomMode::FromCursor}, {"Home", PaneZoomMode::Home}};
    // Run checks CanZoom again, so a menu state that is out of date cannot zoom in a mode the pane
    // refuses.
    for (const auto& z : zooms) {
        const int mode = static_cast<int>(z.mode);
        SharePitchAction(
            ActionTexted(frame.ZoomMenu(), z.text), &frame, area, [mode](CPitchPane& p) {
                if (p.CanZoom(mode))
                    p.Zoom(mode);
            },
            [mode](const CPitchPane& p) { return p.CanZoom(mode); });
    }

    // Record/Play: the pane's play requests.
    QMenu* play = MenuNamed(frame, "recordPlayMenu");
    SharePitchAction(
        ActionTexted(play, "Play All"), &frame, area, [](CPitchPane& p) { p.PlayAll(); },
        [](const CPitchPane& p) { return p.CanPlay(1); });
    SharePitchAction(
        ActionTexted(play, "Play Selection"), &frame, area, [](CPitchPane& p) { p.PlaySelection(); },
        [](const CPitchPane& p) { return p.CanPlay(2); });
    SharePitchAction(
        ActionTexted(play, "Play Window"), &frame, area, [](CPitchPane& p) { p.PlayWindow(); },
        [](const CPitchPane& p) { return p.CanPlay(3); });
}

}  // namespace vocomet
