#include "ui/widgets/ToolWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace vocomet {

namespace {

void ShowUnminimised(QWidget* window) {
    if (window && window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

}  // namespace

Qt::WindowFlags ToolWindowFlags() {
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
}

void KeepOwnerShownOnMinimise(QWidget& tool, const QEvent* event) {
    if (!event || event->type() != QEvent::WindowStateChange || !tool.isMinimized() ||
        !tool.windowHandle() || QGuiApplication::focusWindow() != tool.windowHandle())
        return;
    // Queued: the window manager reports the owner's state and the tool
    // window's one after the other; both are known by the time this runs.
    const QPointer<QWidget> guard(&tool);
    QMetaObject::invokeMethod(
        &tool,
        [guard] {
            if (!guard)
                return;
            if (QWidget* owner = guard->parentWidget())
                ShowUnminimised(owner->window());
            ShowUnminimised(guard.data());
        },
        Qt::QueuedConnection);
}

}  // namespace vocomet
