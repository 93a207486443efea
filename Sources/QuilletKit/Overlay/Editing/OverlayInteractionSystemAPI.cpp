#include "QuilletKit/Overlay/Editing/OverlayInteractionSystemAPI.h"

#include "QuilletKit/Overlay/Editing/SystemQuartzEvents.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QList>
#include <QWindow>

namespace QuilletKit {

namespace {

std::optional<QString> className(const QWindow *window)
{
    if (!window) {
        return std::nullopt;
    }
    return QString::fromLatin1(window->metaObject()->className());
}

} // namespace

SystemOverlayInteractionSystemAPI::SystemOverlayInteractionSystemAPI(PlatformHost::SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

OverlayInteractionSystemAPI::Token
SystemOverlayInteractionSystemAPI::observe(ApplicationActivityNotification notification, std::function<void()> handler)
{
    const QString name = notification == ApplicationActivityNotification::didBecomeActive
                             ? PlatformHost::Application::didBecomeActiveNotification()
                             : PlatformHost::Application::didResignActiveNotification();
    // Delivered on the main thread, where the application changes its state.
    return m_desktop.application().notificationCenter().addObserver(
        name, [handler = std::move(handler)](const PlatformHost::Notification &) { handler(); });
}

void SystemOverlayInteractionSystemAPI::removeObserver(Token token)
{
    m_desktop.application().notificationCenter().removeObserver(token);
}

std::optional<OverlayInteractionSystemAPI::Token>
SystemOverlayInteractionSystemAPI::addLocalKeyMonitor(LocalKeyHandler handler)
{
    return m_desktop.application().addLocalKeyDownMonitor(
        [handler = std::move(handler)](const PlatformHost::Event &event) -> std::optional<PlatformHost::Event> {
            const QuartzEvent key = SystemQuartzEvents::fromPlatform(event);
            // The desktop's key text never carries what Command, Control or Option would make of the key.
            const OverlayLocalKeyEvent local{key.unicodeString.isEmpty() ? std::nullopt
                                                                         : std::optional<QString>(key.unicodeString),
                                             quint16(key.keyCode), key.flags};
            if (!handler(local)) {
                return std::nullopt;
            }
            return event;
        });
}

void SystemOverlayInteractionSystemAPI::removeLocalMonitor(Token token)
{
    m_desktop.application().removeLocalMonitor(token);
}

bool SystemOverlayInteractionSystemAPI::isApplicationActive() const
{
    return m_desktop.application().isActive();
}

void SystemOverlayInteractionSystemAPI::activateApplication()
{
    m_desktop.application().activate(true);
}

std::optional<QString> SystemOverlayInteractionSystemAPI::keyWindowClassName() const
{
    return className(m_desktop.application().keyWindow());
}

std::optional<QString> SystemOverlayInteractionSystemAPI::mainWindowClassName() const
{
    return className(m_desktop.application().mainWindow());
}

OverlayInteractionSystemAPI::Token
StubbedOverlayInteractionSystemAPI::observe(ApplicationActivityNotification notification, std::function<void()> handler)
{
    const Token token = m_nextToken++;
    m_observers.insert(token, {notification, std::move(handler)});
    return token;
}

void StubbedOverlayInteractionSystemAPI::removeObserver(Token token)
{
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
    ++activationRequests;
    simulate_applicationActive(true);
}

void StubbedOverlayInteractionSystemAPI::simulate_applicationActive(bool active)
{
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
    const QList<LocalKeyHandler> monitors = m_monitors.values();
    for (const LocalKeyHandler &monitor : monitors) {
        if (!monitor(event)) {
            return false;
        }
    }
    return true;
}

} // namespace QuilletKit
