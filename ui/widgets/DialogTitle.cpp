#include "ui/widgets/DialogTitle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QString>
#include <QWidget>
#include <algorithm>

namespace vocomet {

int TitleBarWidth(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics fm(font);
    // The icon and three buttons, the gaps between them and the label's
    // own margins: nine lines' height was what a common window manager's
    // title bar needed besides the text to show it whole.
    return fm.horizontalAdvance(title) + 9 * fm.height();
}

void KeepTitleWhole(QWidget& window) {
    const int layoutWidth = window.layout() ? window.layout()->totalMinimumSize().width() : 0;
    window.setMinimumWidth(std::max({window.minimumWidth(), layoutWidth, TitleBarWidth(window.windowTitle())}));
}

}  // namespace vocomet
