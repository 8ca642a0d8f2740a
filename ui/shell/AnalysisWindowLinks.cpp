/*
 * Helpers the shell uses to wire analysis windows to a document: finding its main view, finding a
 * menu by object name or title, adding Log menu entries that run the active analysis window's
 * command, and reacting when the document's frames are destroyed. The document-frame scans share
 * one walk over the area's sub-windows, which stops as soon as the callback returns false.
 */
#include "ui/shell/AnalysisWindowLinks.h"

#include <QAction>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

#include "ui/shell/CChildFrame.h"
#include "ui/shell/CMainFrame.h"
#include "ui/shell/COrielView.h"
#include "ui/shell/CommandRouting.h"
#include "ui/hosting/AnalysisWindowCommands.h"

namespace vocomet {

namespace {

// The document frames of the document in the area.
template <typename Each>
void ForEachDocumentFrame(QMdiArea* area, const COrielDoc& doc, Each each) {
    if (!area)
        return;
    // Only CChildFrame sub-windows showing this very document object count.
    for (QMdiSubWindow* w : area->subWindowList())
        if (auto* f = qobject_cast<CChildFrame*>(w); f && &f->GetDocument() == &doc)
            if (!each(*f))
                return;
}

}  // namespace

COrielView* MainViewOf(QMdiArea* area, const COrielDoc& doc) {
    COrielView* view = nullptr;
    ForEachDocumentFrame(area, doc, [&view](CChildFrame& f) {
        view = f.GetView();
        // Returning false ends the walk, so the first matching frame's view wins; the result stays
        // null without one.
        return false;
    });
    return view;
}

QMenu* MenuNamed(CMainFrame& frame, const char* objectName, const QString& title) {
    for (QAction* a : frame.menuBar()->actions()) {
        QMenu* m = a->menu();
        if (m && (m->objectName() == QLatin1String(objectName) || (!title.isEmpty() && m->title() == title)))
            return m;
    }
    return nullptr;
}

void AddAnalysisLogEntry(CMainFrame& frame, const char* text, const QKeySequence& keys) {
    QMdiArea* area = frame.MdiArea();
    // Both lambdas capture the text pointer itself, so text must outlive the action.
    QAction* a = frame.LogMenu()->addAction(QString::fromLatin1(text), keys, &frame, [area, text] {
        if (AnalysisWindowCommands* w = ActiveAnalysisWindow(area); w && w->HasLogCommand(text))
            w->OnLogCommand(text);
    });
    DeclareAnalysisCommand(
        a, [text](const AnalysisWindowCommands& w) { return w.HasLogCommand(text); },
        [text](const AnalysisWindowCommands& w) { return w.CanLogCommand(text); });
}

void OnDocumentFrameDestroyed(QMdiArea* area, const COrielDoc& doc, QObject* context,
                              std::function<void()> onDestroyed) {
    ForEachDocumentFrame(area, doc, [&](CChildFrame& f) {
        QObject::connect(&f, &QObject::destroyed, context, onDestroyed);
        return true;
    });
}

}  // namespace vocomet
