/*
 * Finds the analysis commands of the active MDI sub-window, whether the sub-window implements them
 * or the widget it holds does.
 */
#include "ui/hosting/AnalysisWindowCommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace vocomet {

AnalysisWindowCommands* ActiveAnalysisWindow(const QMdiArea* area) {
    if (!area)
        return nullptr;
    QMdiSubWindow* sub = area->activeSubWindow();
    if (!sub)
        return nullptr;
    if (auto* c = dynamic_cast<AnalysisWindowCommands*>(sub))
        return c;
    // Null when neither implements the interface.
    return dynamic_cast<AnalysisWindowCommands*>(sub->widget());
}

}  // namespace vocomet
