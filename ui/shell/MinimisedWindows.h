#pragma once
// The minimised windows of the main frame's area. Each stays in sight as a
// title bar along the bottom of the area, clear of the status window, where
// the user can click it; minimising a window hands the keyboard to the
// window used before it, as multiple-document programs do. UI thread only.

class QMdiArea;
class QWidget;

namespace vocomet {

// Watches the area's windows, the area's size and the status window (null
// when there is none) for as long as the area lives.
void KeepMinimisedWindowsInSight(QMdiArea& area, QWidget* statusWindow);

}  // namespace vocomet
