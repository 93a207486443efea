#include "QuilletKit/Overlay/Presentation/OverlayWindowEvents.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QObject>
#include <QWindow>

#include <optional>

#ifdef VERROW_HAVE_XCB
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#endif

namespace QuilletKit::OverlayWindowEvents {

#ifdef VERROW_HAVE_XCB

namespace {

class RedundantReportFilter final : public QAbstractNativeEventFilter
{
public:
    static RedundantReportFilter *instance()
    {
        static RedundantReportFilter *filter = [] {
            auto *made = new RedundantReportFilter;
            QCoreApplication::instance()->installNativeEventFilter(made);
            // The application deletes nothing it was given here: the filter goes with it.
            QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [made] { delete made; });
            return made;
        }();
        return filter;
    }

    void aboutToShow(QWindow *window, xcb_connection_t *connection)
    {
        const auto id = xcb_window_t(window->winId());
        auto watched = m_watched.find(id);
        if (watched == m_watched.end()) {
            watched = m_watched.insert(id, Watched());
            QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(),
                             [this, id] { m_watched.remove(id); });
        }
        // Every report the server makes while carrying out a request of ours carries that request's number: the
        // showing's own reports come after this one. Qt writes the state of an unmapped window itself, once,
        // before it maps it; once the window is mapped, a change of state is the window manager's.
        watched->showingStart = xcb_no_operation(connection).sequence;
        watched->expectsOwnState = true;
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t") {
            return false;
        }
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // A report another client sent (a window manager's, say) always goes through.
        if (event->response_type & 0x80) {
            return false;
        }
        switch (event->response_type) {
        case XCB_CONFIGURE_NOTIFY: {
            const auto *configure = static_cast<const xcb_configure_notify_event_t *>(message);
            const auto watched = m_watched.find(configure->window);
            if (configure->event != configure->window || watched == m_watched.end()) {
                return false;
            }
            const Geometry geometry{configure->x, configure->y, configure->width, configure->height,
                                    configure->border_width};
            // Only the stacking changed since the last report Qt was given: nothing for Qt to learn.
            if (watched->geometry == geometry) {
                return true;
            }
            watched->geometry = geometry;
            return false;
        }
        case XCB_MAP_NOTIFY: {
            const auto *map = static_cast<const xcb_map_notify_event_t *>(message);
            if (const auto watched = m_watched.find(map->window); watched != m_watched.end()) {
                // Qt's own report of the state came before this one, if the showing had one.
                watched->expectsOwnState = false;
            }
            return false;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *property = static_cast<const xcb_property_notify_event_t *>(message);
            const auto watched = m_watched.find(property->window);
            if (property->atom != windowStateAtom() || watched == m_watched.end() || !watched->expectsOwnState ||
                qint16(quint16(property->sequence - watched->showingStart)) <= 0) {
                return false;
            }
            watched->expectsOwnState = false;
            return true;
        }
        default:
            return false;
        }
    }

private:
    struct Geometry
    {
        int x;
        int y;
        int width;
        int height;
        int border;
        bool operator==(const Geometry &) const = default;
    };

    struct Watched
    {
        // As last reported to Qt.
        std::optional<Geometry> geometry;
        // The number of the request sent just before the latest showing, and whether the report of the state Qt
        // wrote for it is still to come.
        quint16 showingStart = 0;
        bool expectsOwnState = false;
    };

    static xcb_atom_t windowStateAtom()
    {
        static const xcb_atom_t atom = [] {
            const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            return x11 && x11->display() ? xcb_atom_t(XInternAtom(x11->display(), "_NET_WM_STATE", False))
                                         : xcb_atom_t(XCB_ATOM_NONE);
        }();
        return atom;
    }

    QHash<xcb_window_t, Watched> m_watched;
};

} // namespace

void aboutToShow(QWindow *window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    if (const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection()) {
        RedundantReportFilter::instance()->aboutToShow(window, x11->connection());
    }
}

#else

void aboutToShow(QWindow *)
{
}

#endif

} // namespace QuilletKit::OverlayWindowEvents
