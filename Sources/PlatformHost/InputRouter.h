#pragma once

#include "PlatformHost/Event.h"

#include <QPointer>
#include <QWindow>

#include <optional>

namespace PlatformHost {

class SimulatedDesktop;

// Takes each event that passed every tap to what is under it, as the window server would.
//
// Mouse events go to the frontmost entry of the window stack (WindowStack) that takes the pointer there: our windows
// by level (panels and pop-ups over the Dock, ordinary and floating windows under Mission Control and the menu bar),
// the Dock's strip, the stand-in Mission Control while it is open (over every display), the menu bar, and the host's
// control strip over everything. What is drawn on top takes the click. A press holds its target until the button
// goes up, so drags and the release follow it. A press on one of our ordinary windows (level 0) activates the
// application and makes that window key; a press on the menu bar or the host's controls changes nothing; a press
// anywhere else brings another application forward, so ours resigns active. Panels (any other level) take clicks
// without activating. A press outside our open pop-up goes to the pop-up first, as the toolkit's pointer grab would,
// and further only when the pop-up closed and replays it (see PopupWindows).
//
// Key events go to our application while it is active: its local key-down monitors first, then its key window,
// if it has one. Otherwise Mission Control takes them while it is open; else the front application does, and
// nothing of ours hears them.
class InputRouter
{
public:
    explicit InputRouter(SimulatedDesktop &desktop);

    void route(const Event &event);

private:
    enum class Target {
        Nothing,
        Window,
        Dock,
        MissionControl,
        StatusBar,
    };

    Target targetAt(const QPointF &point, QWindow **window) const;
    void press(Target target, QWindow *window);
    void deliverMouse(Target target, QWindow *window, const Event &event);
    void routeKey(const Event &event);

    SimulatedDesktop &m_desktop;
    bool m_buttonDown = false;
    Target m_grab = Target::Nothing;
    QPointer<QWindow> m_grabWindow;
    std::optional<int> m_pressedDockItem;
};

} // namespace PlatformHost
