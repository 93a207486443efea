/*
 * Sends each event to its receiver: key events through routeKey(), mouse events to a target found
 * in the window stack. A press resolves the target under the pointer and holds it, with its
 * window, until the release, so drags follow the press; with no button down each event resolves
 * again. press() updates activation and the key window before the event is delivered, and
 * deliverMouse() dispatches by target. A Dock item is pressed only when the release falls on the
 * same item as the press.
 */
#include "PlatformHost/InputRouter.h"

#include "PlatformHost/PopupWindows.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "PlatformHost/WindowInput.h"

namespace PlatformHost {

InputRouter::InputRouter(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

void InputRouter::route(const Event &event)
{
    if (event.isKeyEvent()) {
        routeKey(event);
        return;
    }
    if (!event.isMouseEvent()) {
        return;
    }
    Target target = m_grab;
    QWindow *window = m_grabWindow;
    if (event.type == EventType::LeftMouseDown || !m_buttonDown) {
        target = targetAt(event.location, &window);
    }
    // A press the pop-up takes still marks the button down but with no grab target, so the drag
    // and the release that follow reach nothing.
    if (event.type == EventType::LeftMouseDown && PopupWindows::takePressOutside(event, window)) {
        // Taken by our pop-up: its release goes nowhere either.
        m_buttonDown = true;
        m_grab = Target::Nothing;
        m_grabWindow.clear();
        return;
    }
    if (event.type == EventType::LeftMouseDown) {
        m_buttonDown = true;
        m_grab = target;
        m_grabWindow = window;
        // Activation comes first, so the window is already key when its mouse-down arrives.
        press(target, window);
    } else if (event.type == EventType::LeftMouseUp) {
        // The release still goes to the grab target read above, though the grab itself is cleared
        // here.
        m_buttonDown = false;
        m_grab = Target::Nothing;
        m_grabWindow.clear();
    }
    deliverMouse(target, window, event);
}

InputRouter::Target InputRouter::targetAt(const QPointF &point, QWindow **window) const
{
    *window = nullptr;
    const std::optional<WindowStack::Entry> entry = m_desktop.windowStack().entryAt(point);
    if (!entry) {
        return Target::Nothing;
    }
    switch (entry->layer) {
    case WindowStack::Layer::OurWindow:
    // Host control windows get a window too; press() leaves activation unchanged for them through
    // isHostWindow().
    case WindowStack::Layer::HostControls:
        *window = entry->window;
        return Target::Window;
    case WindowStack::Layer::Dock:
        return Target::Dock;
    case WindowStack::Layer::MissionControl:
        return Target::MissionControl;
    case WindowStack::Layer::MenuBar:
        return Target::StatusBar;
    }
    return Target::Nothing;
}

void InputRouter::press(Target target, QWindow *window)
{
    Application &application = m_desktop.application();
    if (target == Target::StatusBar || Application::isHostWindow(window)) {
        return;
    }
    if (target != Target::Window) {
        application.resignActive();
        return;
    }
    // Only level-0 windows activate; a panel takes the click with activation unchanged.
    if (application.record(window).level == 0) {
        application.makeKeyWindow(window);
        application.makeMainWindow(window);
        application.activate();
    }
}

void InputRouter::deliverMouse(Target target, QWindow *window, const Event &event)
{
    switch (target) {
    case Target::Window:
        WindowInput::deliverMouse(window, event);
        break;
    case Target::Dock: {
        const std::optional<int> item = m_desktop.dock().layout().itemAt(event.location);
        if (event.type == EventType::LeftMouseDown) {
            m_pressedDockItem = item;
        } else if (event.type == EventType::LeftMouseUp) {
            // Press on item 2 and release over item 3 triggers nothing; the item is reset either
            // way.
            if (item && item == m_pressedDockItem) {
                m_desktop.dock().press(*item, false);
            }
            m_pressedDockItem.reset();
        }
        break;
    }
    case Target::MissionControl:
        if (m_desktop.isMissionControlOpen()) {
            m_desktop.missionControlInput().handleMouse(event);
        }
        break;
    case Target::StatusBar:
        m_desktop.statusBar().handleMouse(event);
        break;
    case Target::Nothing:
        break;
    }
}

void InputRouter::routeKey(const Event &event)
{
    Application &application = m_desktop.application();
    if (application.isActive()) {
        std::optional<Event> passed = event;
        if (event.type == EventType::KeyDown) {
            // Only key-down passes the monitors, and a monitor can swallow it by answering no
            // event; key-up goes straight to the key window.
            passed = application.runLocalKeyDownMonitors(event);
        }
        if (passed) {
            WindowInput::deliverKey(application.keyWindow(), *passed);
        }
        return;
    }
    if (m_desktop.isMissionControlOpen()) {
        m_desktop.missionControlInput().handleKey(event);
    }
}

} // namespace PlatformHost
