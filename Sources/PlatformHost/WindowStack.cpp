/*
 * Builds one front-to-back order from Application's own windows and the host's layers, sorted by
 * level. Hit tests walk that order, and restacking raises native windows to match it. An
 * application-wide event filter notices shows and raises, moves our windows forward in Application
 * and marks them moved. It then schedules a single queued restack per event-loop turn, which
 * raises only the windows that no longer stand where the previous restack left them. m_stacked,
 * m_moved and m_restackPending carry that state from one pass to the next.
 */
#include "PlatformHost/WindowStack.h"

#include "PlatformHost/SimulatedDesktop.h"
#include "PlatformHost/WindowLevels.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

namespace PlatformHost {

namespace {

// Returns nothing without a GUI application; otherwise it lists the visible top-level windows that
// carry this host layer, so windows without a host layer never match.
QList<QWindow *> visibleHostWindows(HostWindowLayer layer)
{
    QList<QWindow *> windows;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return windows;
    }
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && Application::hostWindowLayer(window) == layer) {
            windows.append(window);
        }
    }
    return windows;
}

} // namespace

WindowStack::WindowStack(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{
    // A filter on the application sees events for every object, which is how shows and raises of
    // any window are heard.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
    // A change in Application's own order also needs the native windows restacked.
    connect(&desktop.application(), &Application::orderChanged, this, &WindowStack::restackSoon);
}

WindowStack::~WindowStack()
{
    // Guarded because the application may already be destroyed.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

QList<WindowStack::Entry> WindowStack::frontToBack() const
{
    Application &application = m_desktop.application();
    // Entries are collected first and then stably sorted by descending level, so equal levels keep
    // the order they were appended in. For example, host controls (1000) come before the Dock
    // (20), then Mission Control (19), the menu bar (18), a floating window (3) and a normal one
    // (0).
    QList<Entry> entries;
    for (QWindow *window : application.windowsFrontToBack()) {
        entries.append({Layer::OurWindow, levelOf(window), window, {}});
    }
    for (QWindow *window : visibleHostWindows(HostWindowLayer::Controls)) {
        entries.append({Layer::HostControls, levelOf(window), window, {}});
    }
    // The Dock counts only when it has a non-empty strip; it has no window, only an area.
    if (const QRectF strip = m_desktop.dock().layout().strip; !strip.isEmpty()) {
        entries.append({Layer::Dock, WindowLevel::dock, nullptr, strip});
    }
    // Mission Control has no area, because it covers every display.
    if (m_desktop.isMissionControlOpen()) {
        entries.append({Layer::MissionControl, WindowLevel::missionControl, nullptr, {}});
    }
    if (const QRectF bar = m_desktop.statusBar().frame(); !bar.isEmpty()) {
        entries.append({Layer::MenuBar, WindowLevel::menuBar, nullptr, bar});
    }
    // Our windows come in their order already; the host's levels are its own.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.level > b.level; });
    return entries;
}

int WindowStack::levelOf(const QWindow *window) const
{
    const std::optional<HostWindowLayer> layer = Application::hostWindowLayer(window);
    // A window without a host layer is ours, so its level comes from Application.
    if (!layer) {
        return m_desktop.application().levelOf(window);
    }
    switch (*layer) {
    case HostWindowLayer::MenuBar:
        return WindowLevel::menuBar;
    case HostWindowLayer::MissionControl:
        return WindowLevel::missionControl;
    case HostWindowLayer::Controls:
        return WindowLevel::hostControls;
    }
    // Reached only for a layer value outside the listed cases.
    return WindowLevel::normal;
}

std::optional<WindowStack::Entry> WindowStack::entryAt(const QPointF &point) const
{
    Application &application = m_desktop.application();
    // The first matching entry from the front wins.
    for (const Entry &entry : frontToBack()) {
        switch (entry.layer) {
        case Layer::OurWindow:
        case Layer::HostControls:
            // Windows ask Application whether they take the pointer here, so a window may let the
            // pointer through in some parts.
            if (application.takesPointerAt(entry.window, point)) {
                return entry;
            }
            break;
        case Layer::Dock:
        case Layer::MenuBar:
            if (entry.area.contains(point)) {
                return entry;
            }
            break;
        case Layer::MissionControl:
            // Over every display.
            return entry;
        }
    }
    return std::nullopt;
}

bool WindowStack::eventFilter(QObject *watched, QEvent *event)
{
    // Only top-level windows come forward when shown; child windows are ignored.
    if (event->type() == QEvent::Show && watched->isWindowType()) {
        auto *window = static_cast<QWindow *>(watched);
        if (window->isTopLevel()) {
            cameForward(window);
        }
    } else if (event->type() == QEvent::ZOrderChange && watched->isWidgetType()) {
        // A widget raised by its own code; the window server hears of it as the window coming forward.
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->isWindow() && widget->windowHandle()) {
            cameForward(widget->windowHandle());
        }
    }
    // Never consumes the event, so every object still receives it.
    return false;
}

void WindowStack::cameForward(QWindow *window)
{
    // Marking the window moved makes the next restack treat it as out of place and raise it.
    m_moved.insert(window);
    // Host windows are not in Application's order; their place comes from their layer's level
    // alone.
    if (!Application::isHostWindow(window)) {
        m_desktop.application().orderFront(window);
    }
    restackSoon();
}

void WindowStack::restackSoon()
{
    // The pending flag gathers every request from this event-loop turn into one pass, and nothing
    // is scheduled without a GUI application.
    if (m_restackPending || !qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return;
    }
    m_restackPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before restacking, so a request made during the pass schedules a further
            // pass.
            m_restackPending = false;
            restack();
        },
        Qt::QueuedConnection);
}

void WindowStack::restack()
{
    const QList<QWindow *> wanted = windowsBackToFront();
    // What still stands where the last restacking left it, in that order.
    QList<QWindow *> kept;
    // QPointer turns destroyed windows into nulls, so they drop out here together with hidden and
    // moved windows.
    for (const QPointer<QWindow> &window : std::as_const(m_stacked)) {
        if (window && window->isVisible() && !m_moved.contains(window.data())) {
            kept.append(window);
        }
    }
    m_moved.clear();
    qsizetype inPlace = 0;
    // Counts the leading windows that already match. With a previous order of [A, B, C] and a
    // wanted order of [A, C, B], one window is in place, so C and then B are raised.
    while (inPlace < wanted.size() && inPlace < kept.size() && wanted.at(inPlace) == kept.at(inPlace)) {
        ++inPlace;
    }
    // Raising the rest from the back puts each above the ones before it, and all of them above those in place.
    for (qsizetype i = inPlace; i < wanted.size(); ++i) {
        wanted.at(i)->raise();
    }
    // The wanted order becomes the reference that the next pass compares against.
    m_stacked.clear();
    for (QWindow *window : wanted) {
        m_stacked.append(window);
    }
}

QList<QWindow *> WindowStack::windowsBackToFront() const
{
    QList<QWindow *> windows;
    const QList<Entry> entries = frontToBack();
    // Iterates the front-to-back list in reverse. Mission Control and the menu bar each expand to
    // every visible host window of their layer.
    for (auto entry = entries.crbegin(); entry != entries.crend(); ++entry) {
        switch (entry->layer) {
        case Layer::OurWindow:
        case Layer::HostControls:
            windows.append(entry->window);
            break;
        case Layer::MissionControl:
            windows.append(visibleHostWindows(HostWindowLayer::MissionControl));
            break;
        case Layer::MenuBar:
            windows.append(visibleHostWindows(HostWindowLayer::MenuBar));
            break;
        case Layer::Dock:
            // Drawn by Mission Control's window on its display.
            break;
        }
    }
    return windows;
}

} // namespace PlatformHost
