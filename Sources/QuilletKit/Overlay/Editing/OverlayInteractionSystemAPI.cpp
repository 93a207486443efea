#include "QuilletKit/Overlay/Editing/OverlayInteractionSystemAPI.h"

#include <QList>
#include <QWindow>

namespace QuilletKit {

OverlayInteractionSystemAPI::Token
StubbedOverlayInteractionSystemAPI::observe(ApplicationActivityNotification notification, std::function<void()> handler)
{
    const Token token = m_nextToken++;
    m_observers.insert(token, {notification, std::move(handler)});
    return token;
}

void StubbedOverlayInteractionSystemAPI::removeObserver(Token token)
{
    // Removing an unknown token changes nothing.
    m_observers.remove(token);
}

std::optional<OverlayInteractionSystemAPI::Token>
StubbedOverlayInteractionSystemAPI::addLocalKeyMonitor(LocalKeyHandler handler)
{
    const Token token = m_nextToken++;
    m_monitors.insert(token, std::move(handler));
    return token;
}

void StubbedOverlayInteractionSystemAPI::removeLocalMonitor(Token token)
{
    m_monitors.remove(token);
}

void StubbedOverlayInteractionSystemAPI::activateApplication()
{
    // Each call is counted, but didBecomeActive is posted only when the application was inactive.
    ++activationRequests;
    simulate_applicationActive(true);
}

void StubbedOverlayInteractionSystemAPI::simulate_applicationActive(bool active)
{
    // Setting the current state again posts nothing.
    if (applicationActive == active) {
        return;
    }
    applicationActive = active;
    post(active ? ApplicationActivityNotification::didBecomeActive : ApplicationActivityNotification::didResignActive);
}

void StubbedOverlayInteractionSystemAPI::post(ApplicationActivityNotification notification)
{
    // A handler may remove observers: run a copy.
    QList<std::function<void()>> handlers;
    for (const auto &[kind, handler] : std::as_const(m_observers)) {
        if (kind == notification) {
            handlers.append(handler);
        }
    }
    for (const std::function<void()> &handler : handlers) {
        handler();
    }
}

bool StubbedOverlayInteractionSystemAPI::simulate_localKeyDown(const OverlayLocalKeyEvent &event)
{
    // The monitors run over a copy taken in hash order, not in the order they were added. The
    // first monitor that answers false swallows the key, and later monitors do not see it.
    const QList<LocalKeyHandler> monitors = m_monitors.values();
    for (const LocalKeyHandler &monitor : monitors) {
        if (!monitor(event)) {
            return false;
        }
    }
    return true;
}

} // namespace QuilletKit
