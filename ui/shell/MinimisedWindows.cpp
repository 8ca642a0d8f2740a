#include "ui/shell/MinimisedWindows.h"

#include <QChildEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <vector>

namespace vocomet {

namespace {

// Places of size slot along the bottom of area, from the left, row above
// row, that do not meet avoid; at most count.
std::vector<QPoint> FreePlaces(const QRect& area, QSize slot, std::size_t count, const QRect& avoid) {
    std::vector<QPoint> places;
    const int columns = std::max(area.width() / slot.width(), 1);
    for (int y = area.bottom() + 1 - slot.height(); y >= area.top() && places.size() < count; y -= slot.height()) {
        for (int c = 0; c < columns && places.size() < count; ++c) {
            const QRect place(area.left() + c * slot.width(), y, slot.width(), slot.height());
            if (!place.intersects(avoid))
                places.push_back(place.topLeft());
        }
    }
    return places;
}

// Lays the area's minimised windows along its bottom from the left, row
// above row, in the order they were opened, leaving out the places that
// cover (a top-level window; null or hidden: none) lies over. Where cover
// leaves too few places, they go along the bottom as if it were not there.
void ArrangeMinimisedWindows(QMdiArea& area, const QWidget* cover) {
    std::vector<QMdiSubWindow*> minimised;
    QSize slot;
    for (QMdiSubWindow* w : area.subWindowList(QMdiArea::CreationOrder)) {
        // Only once it is a title bar: while it becomes one it still has
        // the size, and the place, it will come back to.
        const bool titleBar = !w->widget() || w->widget()->isHidden();
        if (!w->isHidden() && w->isMinimized() && titleBar) {
            minimised.push_back(w);
            slot = slot.expandedTo(w->size());
        }
    }
    if (minimised.empty() || slot.isEmpty())
        return;
    QWidget* viewport = area.viewport();
    QRect covered;
    if (cover && cover->isVisible()) {
        const QRect frame = cover->frameGeometry();
        covered = QRect(viewport->mapFromGlobal(frame.topLeft()), frame.size());
    }
    std::vector<QPoint> places = FreePlaces(viewport->rect(), slot, minimised.size(), covered);
    if (places.size() < minimised.size())
        places = FreePlaces(viewport->rect(), slot, minimised.size(), QRect());
    for (std::size_t i = 0; i < minimised.size() && i < places.size(); ++i)
        if (minimised[i]->pos() != places[i])
            minimised[i]->move(places[i]);
}

// The area lays out its minimised windows itself whenever it sees fit (a
// window minimised, restored or closed, the area resized); they are laid out
// again as soon as one of them moves or sizes, and whenever the area sizes
// or the status window moves, sizes, shows or hides.
class MinimisedWindowKeeper : public QObject {
public:
    MinimisedWindowKeeper(QMdiArea& area, QWidget* statusWindow)
        : QObject(&area), m_area(area), m_status(statusWindow) {
        area.viewport()->installEventFilter(this);
        for (QMdiSubWindow* w : area.subWindowList())
            w->installEventFilter(this);
        if (statusWindow)
            statusWindow->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool placeChanged =
            type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide;
        if (watched == m_area.viewport()) {
            if (type == QEvent::ChildAdded || type == QEvent::ChildPolished)
                if (auto* w = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
                    w->installEventFilter(this);
            if (type == QEvent::Resize)
                Arrange();
        } else if (watched == m_status.data()) {
            if (placeChanged)
                Arrange();
        } else if (auto* w = qobject_cast<QMdiSubWindow*>(watched)) {
            if (type == QEvent::WindowStateChange) {
                const auto* change = static_cast<QWindowStateChangeEvent*>(event);
                if (w->isMinimized() && !(change->oldState() & Qt::WindowMinimized))
                    HandOnLater(w);
                // Laid out once the area has made it a title bar (which it
                // need not move).
                QMetaObject::invokeMethod(this, [this] { Arrange(); }, Qt::QueuedConnection);
            } else if (placeChanged && w->isMinimized()) {
                Arrange();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Arrange() {
        // Our own moves come back here.
        if (m_arranging)
            return;
        m_arranging = true;
        ArrangeMinimisedWindows(m_area, m_status.data());
        m_arranging = false;
    }

    // The area makes a window it minimises the active one; once it has,
    // the window used before it that is not minimised takes over (none:
    // the minimised one stays active).
    void HandOnLater(QMdiSubWindow* minimised) {
        QPointer<QMdiSubWindow> w(minimised);
        QMetaObject::invokeMethod(
            this,
            [this, w] {
                if (!w || !w->isMinimized() || m_area.activeSubWindow() != w)
                    return;
                // The window activated last comes last.
                const QList<QMdiSubWindow*> used = m_area.subWindowList(QMdiArea::ActivationHistoryOrder);
                for (auto it = used.rbegin(); it != used.rend(); ++it) {
                    if (*it != w && !(*it)->isHidden() && !(*it)->isMinimized()) {
                        m_area.setActiveSubWindow(*it);
                        return;
                    }
                }
            },
            Qt::QueuedConnection);
    }

    QMdiArea& m_area;
    QPointer<QWidget> m_status;
    bool m_arranging = false;
};

}  // namespace

void KeepMinimisedWindowsInSight(QMdiArea& area, QWidget* statusWindow) {
    new MinimisedWindowKeeper(area, statusWindow);
}

}  // namespace vocomet
