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

    void watch(QWindow *window)
    {
        const auto id = xcb_window_t(window->winId());
        if (m_watched.contains(id)) {
            return;
        }
        m_watched.insert(id, std::nullopt);
        QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(),
                         [this, id] { m_watched.remove(id); });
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
            if (watched.value() == geometry) {
                return true;
            }
            watched.value() = geometry;
            return false;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto *property = static_cast<const xcb_property_notify_event_t *>(message);
            return property->atom == windowStateAtom() && m_watched.contains(property->window);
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

    static xcb_atom_t windowStateAtom()
    {
        static const xcb_atom_t atom = [] {
            const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            return x11 && x11->display() ? xcb_atom_t(XInternAtom(x11->display(), "_NET_WM_STATE", False))
                                         : xcb_atom_t(XCB_ATOM_NONE);
        }();
        return atom;
    }

    // The overlay windows, each with the position and size last reported to Qt.
    QHash<xcb_window_t, std::optional<Geometry>> m_watched;
};

} // namespace

void dropRedundantReports(QWindow *window)
{
    if (window && QGuiApplication::platformName() == QLatin1String("xcb")) {
        RedundantReportFilter::instance()->watch(window);
    }
}

#else

void dropRedundantReports(QWindow *)
{
}

#endif

} // namespace QuilletKit::OverlayWindowEvents
