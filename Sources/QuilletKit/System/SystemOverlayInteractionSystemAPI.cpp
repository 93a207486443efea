/*
 * Serves the kit's questions about this application from the simulated desktop's application
 * object. Activity notifications become notification-center observers, and key-down presses reach
 * the kit's handler through a local monitor. The tokens these calls return must go back to
 * removeObserver and removeLocalMonitor respectively. Activation state, activation itself and the
 * class names of the key and main windows are read or done directly.
 */
#include "QuilletKit/System/SystemOverlayInteractionSystemAPI.h"

#include "QuilletKit/System/SystemQuartzEvents.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QList>
#include <QWindow>

namespace QuilletKit {

namespace {

// Returns none for a null window. Otherwise it returns, as Latin-1, the name of the window's most
// derived class that carries Qt meta-object data.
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
    // Any value other than didBecomeActive selects the resign notification.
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
    // The handler decides the event's fate. False hands none back to the desktop; true hands back
    // the original platform event, not one rebuilt from the converted fields.
    return m_desktop.application().addLocalKeyDownMonitor(
        [handler = std::move(handler)](const PlatformHost::Event &event) -> std::optional<PlatformHost::Event> {
            // Empty text reaches the handler as none, and the key code is cut to 16 bits.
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
    // Passes true, where SystemStatusBarAPI::activateApplication passes false.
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

} // namespace QuilletKit
