#pragma once
// Tool windows (the log, the status window, the record/play options): small
// windows that belong to the main window and stay above it. They have a
// title and a close button but no minimise or maximise button. Some window
// managers draw a minimise button whatever the window asks for, and
// minimising a window there takes its owner and every window of the owner
// along, which leaves nothing of the program on a desktop without a
// taskbar. UI thread only.

#include <Qt>

class QEvent;
class QWidget;

namespace vocomet {

// Flags of a tool window: title, system menu and close button only.
Qt::WindowFlags ToolWindowFlags();

// Call from the tool window's changeEvent. When the user minimises the tool
// window itself (it is the active window as it goes) the owner and the
// tool window are brought back at once, so minimising a tool window never
// hides the program. A tool window minimised with its owner (the user
// minimised the main window) stays minimised with it.
void KeepOwnerShownOnMinimise(QWidget& tool, const QEvent* event);

}  // namespace vocomet
