#pragma once
// Room for a dialog's whole title. The window manager draws the title bar,
// in a font and with buttons Qt cannot ask about; title bars commonly show
// the title in the default font made bold, beside the window icon and the
// minimise, maximise and close buttons, each about as wide as a line of
// that font is high, with padding. UI thread only.

class QString;
class QWidget;

namespace vocomet {

// The width of the title bar that shows title whole.
int TitleBarWidth(const QString& title);

// Keeps the window at least TitleBarWidth of its title wide, and no
// narrower than its layout needs; call once the title and layout are set
// (a dialog's show event).
void KeepTitleWhole(QWidget& window);

}  // namespace vocomet
