#pragma once

#include "PlatformHost/Event.h"
#include "PlatformHost/NotificationCenter.h"

#include "Concurrency/Scheduler.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <optional>

namespace PlatformHost {

class SimulatedDesktop;

// Windows the host draws itself: what they stand for in the window server's order, beside our windows.
enum class HostWindowLayer {
    MenuBar,
    MissionControl,
    // The host's own controls for a person (the control strip): above everything, taking clicks directly.
    Controls,
};

enum class ActivationPolicy {
    Regular,
    Accessory,
    // Never becomes active.
    Prohibited,
};

// Where the window server keeps one of our windows, as the window asked for it.
struct WindowRecord
{
    int level = 0;
    quint64 collectionBehavior = 0;
    bool ignoresMouseEvents = false;

    friend bool operator==(const WindowRecord &, const WindowRecord &) = default;
};

// Our own application as the operating system sees it: whether it is active, its activation policy, its key and
// main window, the stacking of its windows, its local key monitors and its did-become-active / did-resign-active
// notifications. Lives on the main thread.
//
// Activation is asked for and happens on a later turn of the host's scheduler, with its notification; the host
// makes the application resign when another application takes the front (a click on Mission Control or the Dock,
// an activation of the Dock). The key and main windows stay recorded while the application is inactive, but only an
// active application has them.
//
// Our windows are the process's visible top-level windows that are not the host's own (see `markHostWindow`).
// The host orders them by level, then by the order they came to the front (ordered front, shown or raised); it
// never shows or hides them. `WindowStack` puts them in one order with what the host draws itself.
class Application : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY activeChanged)

public:
    using LocalMonitor = std::function<std::optional<Event>(const Event &)>;
    using MonitorToken = quint64;

    explicit Application(SimulatedDesktop &desktop);
    ~Application() override;

    static QString didBecomeActiveNotification();
    static QString didResignActiveNotification();

    bool isActive() const { return m_active; }
    // Also asked while already active (then nothing changes); other applications are always ignored. Refused under
    // the prohibited policy.
    void activate(bool ignoringOtherApps = true);
    ActivationPolicy activationPolicy() const { return m_policy; }
    bool setActivationPolicy(ActivationPolicy policy);
    // Observers run on the main thread, synchronously, when the state changes.
    NotificationCenter &notificationCenter() { return m_notifications; }

    void setLevel(QWindow *window, int level);
    void setCollectionBehavior(QWindow *window, quint64 behavior);
    void setIgnoresMouseEvents(QWindow *window, bool ignores);
    WindowRecord record(const QWindow *window) const;
    // The level the window stands at: the one it asked for, or its kind's (a pop-up menu or help tag nobody placed).
    int levelOf(const QWindow *window) const;
    // Stacks the window above the others of its level.
    void orderFront(QWindow *window);
    // Forgets the window's place; it is no longer key or main.
    void orderOut(QWindow *window);
    void makeKeyWindow(QWindow *window);
    void makeMainWindow(QWindow *window);
    // None while inactive.
    QWindow *keyWindow() const;
    QWindow *mainWindow() const;

    // Our visible windows, front to back.
    QList<QWindow *> windowsFrontToBack() const;
    // Whether the window takes the pointer at `position` (global coordinates): it is there and does not let clicks
    // through.
    bool takesPointerAt(const QWindow *window, const QPointF &position) const;

    // Handlers see every key-down our application receives, in the order they were added, before its window does;
    // a handler answering none swallows the key.
    MonitorToken addLocalKeyDownMonitor(LocalMonitor monitor);
    void removeLocalMonitor(MonitorToken token);
    // None when a monitor swallowed it.
    std::optional<Event> runLocalKeyDownMonitors(const Event &event);

    // The host's side: another application took the front, now or after `delay` (cancelled by our next
    // activation).
    void resignActive();
    void resignActiveAfter(Concurrency::Duration delay);

    // Windows the host draws for itself (Mission Control's stand-in, the menu bar, the control strip) are not ours.
    static void markHostWindow(QWindow *window, HostWindowLayer layer);
    static bool isHostWindow(const QWindow *window);
    static std::optional<HostWindowLayer> hostWindowLayer(const QWindow *window);

Q_SIGNALS:
    void activeChanged();
    // A window's level or place in its level changed.
    void orderChanged();
    void keyWindowChanged(QWindow *previous, QWindow *current);
    void mainWindowChanged(QWindow *previous, QWindow *current);

private:
    void setActive(bool active);
    void updateKeyAndMain();
    void forget(QObject *window);
    bool isOurs(const QWindow *window) const;

    SimulatedDesktop &m_desktop;
    bool m_active = false;
    ActivationPolicy m_policy = ActivationPolicy::Accessory;
    NotificationCenter m_notifications;
    QHash<const QObject *, WindowRecord> m_records;
    // Front first; windows never brought to the front stand behind these, newest first.
    QList<QPointer<QWindow>> m_order;
    QPointer<QWindow> m_keyWindow;
    QPointer<QWindow> m_mainWindow;
    QPointer<QWindow> m_effectiveKey;
    QPointer<QWindow> m_effectiveMain;
    QList<std::pair<MonitorToken, LocalMonitor>> m_monitors;
    MonitorToken m_lastMonitor = 0;
    Concurrency::TaskHandle m_pendingActivation;
    Concurrency::TaskHandle m_pendingResign;
};

} // namespace PlatformHost
