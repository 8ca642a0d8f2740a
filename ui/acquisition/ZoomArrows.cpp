#include "ui/acquisition/ZoomArrows.h"

#include <QLabel>
#include <QToolButton>

namespace vocomet {

void AddZoomArrows(QWidget* parent, int left, int top, std::function<void(int)> onDelta) {
    auto* out = new QLabel(QStringLiteral("Out"), parent);
    out->setGeometry(left, top, 30, 20);
    const auto arrow = [&](Qt::ArrowType type, int x, int delta) {
        auto* button = new QToolButton(parent);
        button->setArrowType(type);
        button->setGeometry(x, top, 20, 20);
        QObject::connect(button, &QToolButton::clicked, parent, [onDelta, delta] { onDelta(delta); });
    };
    // A positive step doubles the blocks across (zoom out), a negative one
    // halves them (zoom in): each arrow does what the caption beside it says.
    arrow(Qt::LeftArrow, left + 32, 1);
    arrow(Qt::RightArrow, left + 52, -1);
    auto* in = new QLabel(QStringLiteral("In"), parent);
    in->setGeometry(left + 76, top, 22, 20);
}

}  // namespace vocomet
