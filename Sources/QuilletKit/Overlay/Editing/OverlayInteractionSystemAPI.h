#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace QuilletKit {

// The application's own activity notifications.
enum class ApplicationActivityNotification {
    didBecomeActive,
    didResignActive,
};

// A key-down the application itself receives, as its local key monitor sees it.
struct OverlayLocalKeyEvent
{
    // None when the key has no characters.
    std::optional<QString> charactersIgnoringModifiers;
    quint16 keyCode = 0;
    // Modifier bits as the event system's flags carry them.
    quint64 modifierFlags = 0;
};

// What the interaction session needs of the application object: its activity notifications, a local key monitor,
// its active state and windows, and activating it. Main thread.
class OverlayInteractionSystemAPI
{
public:
    using Token = quint64;
    // Answers whether the key goes on to the application; false swallows it.
    using LocalKeyHandler = std::function<bool(const OverlayLocalKeyEvent &event)>;

    virtual ~OverlayInteractionSystemAPI() = default;

    virtual Token observe(ApplicationActivityNotification notification, std::function<void()> handler) = 0;
    virtual void removeObserver(Token token) = 0;
    virtual std::optional<Token> addLocalKeyMonitor(LocalKeyHandler handler) = 0;
    virtual void removeLocalMonitor(Token token) = 0;

    virtual bool isApplicationActive() const = 0;
    // Activates the application, ignoring other applications.
    virtual void activateApplication() = 0;
    // The class names of the key and main windows; none without such a window.
    virtual std::optional<QString> keyWindowClassName() const = 0;
    virtual std::optional<QString> mainWindowClassName() const = 0;
};

// In memory: hands out a fresh token for every observer and monitor and keeps the handlers, so that a test can post
// the notifications and deliver keys. The application is inactive until activated.
class StubbedOverlayInteractionSystemAPI final : public OverlayInteractionSystemAPI
{
public:
    Token observe(ApplicationActivityNotification notification, std::function<void()> handler) override;
    void removeObserver(Token token) override;
    std::optional<Token> addLocalKeyMonitor(LocalKeyHandler handler) override;
    void removeLocalMonitor(Token token) override;

    bool isApplicationActive() const override { return applicationActive; }
    void activateApplication() override;
    std::optional<QString> keyWindowClassName() const override { return std::nullopt; }
    std::optional<QString> mainWindowClassName() const override { return std::nullopt; }

    // Changes the active state and posts the matching notification when it changed.
    void simulate_applicationActive(bool active);
    // Runs the installed local monitors; answers whether the key went on to the application.
    bool simulate_localKeyDown(const OverlayLocalKeyEvent &event);

    int observerCount() const { return int(m_observers.size()); }
    int localMonitorCount() const { return int(m_monitors.size()); }

    bool applicationActive = false;
    int activationRequests = 0;

private:
    void post(ApplicationActivityNotification notification);

    Token m_nextToken = 1;
    QHash<Token, std::pair<ApplicationActivityNotification, std::function<void()>>> m_observers;
    QHash<Token, LocalKeyHandler> m_monitors;
};

} // namespace QuilletKit
