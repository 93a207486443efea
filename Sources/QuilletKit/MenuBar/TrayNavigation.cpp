/*
 * Keeps the popover's route: setRoute stores a new route and emits routeChanged only when it
 * differs from the current one, so repeating a route stays silent.
 */
#include "QuilletKit/MenuBar/TrayNavigation.h"

namespace QuilletKit {

TrayNavigation::TrayNavigation(Corvane::BrowserLauncher &browser, QObject *parent)
    : QObject(parent)
    , m_browser(browser)
{}

TrayNavigation::~TrayNavigation() = default;

void TrayNavigation::setRoute(Route route)
{
    if (m_route == route) {
        return;
    }
    m_route = route;
    Q_EMIT routeChanged();
}

} // namespace QuilletKit
