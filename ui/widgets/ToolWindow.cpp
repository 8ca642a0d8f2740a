#include "ui/widgets/ToolWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <chrono>

#ifdef VOCOMET_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>
#endif

namespace vocomet {

namespace {

using Clock = std::chrono::steady_clock;

// The window manager answers a request at once; a request older than this
// was not followed by a minimise and names nothing any more.
constexpr Clock::duration kRequestLifetime = std::chrono::seconds(2);

struct MinimiseWatch {
    bool watching = false;
    QPointer<QWindow> requested;  // the window the last request named
    Clock::time_point requestedAt;
    QPointer<QWindow> lastFocus;  // the program's window that last had the focus
};

MinimiseWatch& Watch() {
    static MinimiseWatch watch;
    return watch;
}

// The window that was asked to go: the one the last request named, else
// the one the window manager acted on, the window with the focus.
const QWindow* AskedWindow() {
    MinimiseWatch& w = Watch();
    if (w.requested && Clock::now() - w.requestedAt <= kRequestLifetime)
        return w.requested;
    return w.lastFocus;
}

void ShowUnminimised(QWidget* window) {
    if (window && window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
}

void DecideAfterMinimise(QWidget& tool) {
    if (!tool.isMinimized())
        return;
    QWidget* owner = tool.parentWidget() ? tool.parentWidget()->window() : nullptr;
    if (!owner)
        return;
    const QWindow* asked = AskedWindow();
    if (!asked || asked == owner->windowHandle())
        return;  // the program was asked to go
    ShowUnminimised(owner);
    // The tool windows that went with the owner come back with it.
    for (QWidget* child : owner->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->windowType() == Qt::Tool)
            ShowUnminimised(child);
}

#ifdef VOCOMET_HAVE_XCB
// On X11 a minimise request is the client message WM_CHANGE_STATE with
// IconicState, sent to the root window for the window manager. A client
// that listens to the root's substructure receives it too, and with it the
// other requests of clients to the window manager and the news of every
// top-level window on the screen. None of that is the toolkit's business:
// it is kept from it, which leaves the toolkit the events it had before.
constexpr std::uint32_t kIconicState = 3;

constexpr const char* kRequestsToTheWindowManager[] = {
    "WM_CHANGE_STATE",
    "_KDE_WM_CHANGE_STATE",
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_STATE",
    "_NET_CLOSE_WINDOW",
    "_NET_MOVERESIZE_WINDOW",
    "_NET_WM_MOVERESIZE",
    "_NET_RESTACK_WINDOW",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP",
    "_NET_SHOWING_DESKTOP",
};

class IconifyRequestFilter final : public QAbstractNativeEventFilter {
public:
    // requests[0] is WM_CHANGE_STATE.
    IconifyRequestFilter(std::vector<xcb_atom_t> requests, std::vector<xcb_window_t> roots)
        : m_requests(std::move(requests)), m_roots(std::move(roots)) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || !message)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE:
            return TakeRequest(*static_cast<const xcb_client_message_event_t*>(message));
        case XCB_CREATE_NOTIFY: {
            const auto* e = static_cast<const xcb_create_notify_event_t*>(message);
            return OfTheRootsSubstructure(e->parent, e->window);
        }
        case XCB_DESTROY_NOTIFY:
            return OfTheRootsSubstructure(static_cast<const xcb_destroy_notify_event_t*>(message));
        case XCB_UNMAP_NOTIFY:
            return OfTheRootsSubstructure(static_cast<const xcb_unmap_notify_event_t*>(message));
        case XCB_MAP_NOTIFY:
            return OfTheRootsSubstructure(static_cast<const xcb_map_notify_event_t*>(message));
        case XCB_REPARENT_NOTIFY:
            return OfTheRootsSubstructure(static_cast<const xcb_reparent_notify_event_t*>(message));
        case XCB_CONFIGURE_NOTIFY:
            return OfTheRootsSubstructure(static_cast<const xcb_configure_notify_event_t*>(message));
        case XCB_GRAVITY_NOTIFY:
            return OfTheRootsSubstructure(static_cast<const xcb_gravity_notify_event_t*>(message));
        case XCB_CIRCULATE_NOTIFY:
            return OfTheRootsSubstructure(static_cast<const xcb_circulate_notify_event_t*>(message));
        default:
            return false;
        }
    }

private:
    bool IsRoot(xcb_window_t window) const {
        return std::find(m_roots.begin(), m_roots.end(), window) != m_roots.end();
    }

    // News of a window below a root, reported to the root.
    bool OfTheRootsSubstructure(xcb_window_t reportedTo, xcb_window_t window) const {
        return IsRoot(reportedTo) && window != reportedTo;
    }
    template <typename Event>
    bool OfTheRootsSubstructure(const Event* e) const {
        return OfTheRootsSubstructure(e->event, e->window);
    }

    bool TakeRequest(const xcb_client_message_event_t& request) const {
        if (std::find(m_requests.begin(), m_requests.end(), request.type) == m_requests.end())
            return false;
        if (request.type == m_requests.front() && request.format == 32 && request.data.data32[0] == kIconicState)
            for (QWindow* window : QGuiApplication::allWindows())
                if (window->handle() && window->winId() == request.window) {
                    NoteMinimiseRequest(window);
                    break;
                }
        return true;
    }

    std::vector<xcb_atom_t> m_requests;
    std::vector<xcb_window_t> m_roots;
};

void ListenForIconifyRequests() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const char* name : kRequestsToTheWindowManager)
        cookies.push_back(xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    std::vector<xcb_atom_t> requests;
    for (const xcb_intern_atom_cookie_t& cookie : cookies) {
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, cookie, nullptr);
        if (atom)
            requests.push_back(atom->atom);
        std::free(atom);
    }
    if (requests.size() != cookies.size())
        return;
    // The roots whose substructure the toolkit does not listen to itself,
    // and what it does listen to there.
    std::vector<xcb_window_t> roots;
    std::vector<std::uint32_t> masks;
    for (xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it)) {
        const xcb_window_t root = it.data->root;
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr);
        if (attributes && !(attributes->your_event_mask & XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY)) {
            roots.push_back(root);
            masks.push_back(attributes->your_event_mask);
        }
        std::free(attributes);
    }
    // The filter is in place before the first event it keeps back.
    static IconifyRequestFilter filter(std::move(requests), roots);
    qGuiApp->installNativeEventFilter(&filter);
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const std::uint32_t mask = masks[i] | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, roots[i], XCB_CW_EVENT_MASK, &mask);
    }
    xcb_flush(c);
}
#endif

}  // namespace

Qt::WindowFlags ToolWindowFlags() {
    return Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint;
}

void WatchMinimiseRequests() {
    MinimiseWatch& w = Watch();
    if (w.watching || !qGuiApp)
        return;
    w.watching = true;
    w.lastFocus = QGuiApplication::focusWindow();
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp, [](QWindow* window) {
        if (window)
            Watch().lastFocus = window;
    });
#ifdef VOCOMET_HAVE_XCB
    ListenForIconifyRequests();
#endif
}

void KeepOwnerShownOnMinimise(QWidget& tool, const QEvent* event) {
    if (!event || event->type() != QEvent::WindowStateChange)
        return;
    if (!tool.isMinimized()) {
        // Back from minimised: the request that took it down is done with.
        Watch().requested = nullptr;
        return;
    }
    // Queued: the window manager reports the owner's state and the tool
    // windows' one after the other; all are known by the time this runs.
    const QPointer<QWidget> guard(&tool);
    QMetaObject::invokeMethod(
        &tool,
        [guard] {
            if (guard)
                DecideAfterMinimise(*guard);
        },
        Qt::QueuedConnection);
}

void NoteMinimiseRequest(QWindow* window) {
    MinimiseWatch& w = Watch();
    w.requested = window;
    w.requestedAt = Clock::now();
}

}  // namespace vocomet
