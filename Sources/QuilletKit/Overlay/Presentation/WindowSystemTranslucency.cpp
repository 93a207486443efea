/*
 * Decides whether the window system can show translucent windows and, on X11, clips native windows
 * to a region. On the xcb platform, availability means some client owns the compositing-manager
 * selection. applyShape scales the region by the window's device pixel ratio and sets it as the
 * window's X bounding shape, and clearShape removes that shape. Without X11 shape support in the
 * build, xcb reports no translucency and both shape calls do nothing; any other platform reports
 * translucency as available.
 */
#include "QuilletKit/Overlay/Presentation/WindowSystemTranslucency.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWindow>

#include <vector>

#ifdef VERROW_HAVE_X11_SHAPE
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#endif

namespace QuilletKit::WindowSystemTranslucency {

namespace {

#ifdef VERROW_HAVE_X11_SHAPE
Display *x11Display()
{
    // Any platform other than xcb yields no display, so every X11 path returns early.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return nullptr;
    }
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}
#endif

} // namespace

bool isAvailable()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return true;
    }
#ifdef VERROW_HAVE_X11_SHAPE
    Display *display = x11Display();
    if (!display) {
        return false;
    }
    // An atom lives as long as the display server: once it exists, it need not be asked for again.
    static Atom selection = None;
    if (selection == None) {
        selection = XInternAtom(display, "_NET_WM_CM_S0", True);
    }
    // The owner is checked on every call, since a compositor can start or stop while the program
    // runs.
    return selection != None && XGetSelectionOwner(display, selection) != None;
#else
    return false;
#endif
}

bool applyShape(QWindow *window, const QRegion &region)
{
#ifdef VERROW_HAVE_X11_SHAPE
    Display *display = x11Display();
    // An empty region is refused with false and leaves the window's shape as it was.
    if (!display || !window || region.isEmpty()) {
        return false;
    }
    const qreal scale = window->devicePixelRatio();
    std::vector<XRectangle> rectangles;
    rectangles.reserve(size_t(region.rectCount()));
    for (const QRect &rect : region) {
        // The exclusive right and bottom edges are scaled, so neighbouring rectangles meet without
        // gaps. At scale 1.5, x 0 with width 10 gives right edge (9 + 1) × 1.5 - 1 = 14, a width
        // of 15.
        const QRect native(QPoint(qRound(rect.x() * scale), qRound(rect.y() * scale)),
                           QPoint(qRound((rect.right() + 1) * scale) - 1, qRound((rect.bottom() + 1) * scale) - 1));
        rectangles.push_back(
            XRectangle{short(native.x()), short(native.y()), ushort(native.width()), ushort(native.height())});
    }
    // ShapeSet replaces any earlier bounding shape; Unsorted makes no promise about rectangle
    // order to the server.
    XShapeCombineRectangles(display, Window(window->winId()), ShapeBounding, 0, 0, rectangles.data(),
                            int(rectangles.size()), ShapeSet, Unsorted);
    // Sends the request now instead of waiting for the next flush of the X connection.
    XFlush(display);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(region);
    return false;
#endif
}

void clearShape(QWindow *window)
{
#ifdef VERROW_HAVE_X11_SHAPE
    Display *display = x11Display();
    if (!display || !window) {
        return;
    }
    // A None mask with ShapeSet removes the bounding shape altogether.
    XShapeCombineMask(display, Window(window->winId()), ShapeBounding, 0, 0, None, ShapeSet);
    XFlush(display);
#else
    Q_UNUSED(window);
#endif
}

} // namespace QuilletKit::WindowSystemTranslucency
