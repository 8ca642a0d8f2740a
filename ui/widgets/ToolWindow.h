#pragma once
// Tool windows (the log, the status window, the record/play options): small
// windows that belong to the main window and stay above it. They have a
// title and a close button but no minimise or maximise button. Some window
// managers draw a minimise button whatever the window asks for, and
// minimising a window there minimises its owner and every window of the
// owner along with it, whichever of them was asked; on a desktop without a
// taskbar nothing of the program is left. UI thread only.
//
// What was asked decides. A request to minimise a tool window (a taskbar's,
// a pager's, a key binding's: the window system's iconify request naming
// the window) brings the main window and its tool windows back; a request
// to minimise the main window leaves the program minimised, its tool
// windows with it. A minimise the window manager makes of its own accord
// (its title-bar button, its key) names no window: it acted on the window
// that had the focus, and that window counts as asked.

#include <Qt>

class QEvent;
class QWidget;
class QWindow;

namespace vocomet {

// Flags of a tool window: title, system menu and close button only.
Qt::WindowFlags ToolWindowFlags();

// Call from the tool window's constructor: starts watching the window
// system's minimise requests and the program's focus (once per program).
void WatchMinimiseRequests();

// Call from the tool window's changeEvent. When the tool window goes
// minimised and what was asked (see above) is not its owner, the owner and
// the owner's minimised tool windows are brought back.
void KeepOwnerShownOnMinimise(QWidget& tool, const QEvent* event);

// A request to minimise `window` was seen. The watch calls this for each
// request the window system passes on; a request counts until a tool
// window comes back from minimised, for two seconds at most.
void NoteMinimiseRequest(QWindow* window);

}  // namespace vocomet
