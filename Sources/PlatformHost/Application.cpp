#include "PlatformHost/Application.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>

namespace PlatformHost {

namespace {

Q_LOGGING_CATEGORY(lcApplication, "PlatformHost.Application", QtWarningMsg)

const char hostWindowProperty[] = "verrowDesktopHostWindow";

QList<QWindow *> topLevelWindows()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        return {};
    }
    return QGuiApplication::topLevelWindows();
}

} // namespace

Application::Application(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

Application::~Application()
{
    m_pendingActivation.cancel();
    m_pendingResign.cancel();
}

QString Application::didBecomeActiveNotification()
{
    return QStringLiteral("NSApplicationDidBecomeActiveNotification");
}

QString Application::didResignActiveNotification()
{
    return QStringLiteral("NSApplicationDidResignActiveNotification");
}

void Application::activate(bool ignoringOtherApps)
{
    Q_UNUSED(ignoringOtherApps);
    if (m_policy == ActivationPolicy::Prohibited) {
        qCInfo(lcApplication) << "An application with the prohibited policy does not become active";
        return;
    }
    m_pendingResign.cancel();
    m_pendingActivation.cancel();
    m_pendingActivation = m_desktop.scheduler().post([this] { setActive(true); });
}

bool Application::setActivationPolicy(ActivationPolicy policy)
{
    m_policy = policy;
    if (policy == ActivationPolicy::Prohibited) {
        m_pendingActivation.cancel();
        resignActive();
    }
    return true;
}

void Application::setLevel(QWindow *window, int level)
{
    if (window) {
        m_records[window].level = level;
        connect(window, &QObject::destroyed, this, &Application::forget, Qt::UniqueConnection);
    }
}

void Application::setCollectionBehavior(QWindow *window, quint64 behavior)
{
    if (window) {
        m_records[window].collectionBehavior = behavior;
        connect(window, &QObject::destroyed, this, &Application::forget, Qt::UniqueConnection);
    }
}

void Application::setIgnoresMouseEvents(QWindow *window, bool ignores)
{
    if (window) {
        m_records[window].ignoresMouseEvents = ignores;
        connect(window, &QObject::destroyed, this, &Application::forget, Qt::UniqueConnection);
    }
}

WindowRecord Application::record(const QWindow *window) const
{
    return m_records.value(window);
}

void Application::orderFront(QWindow *window)
{
    if (!window) {
        return;
    }
    m_order.removeAll(window);
    m_order.prepend(window);
    window->raise();
}

void Application::orderOut(QWindow *window)
{
    if (!window) {
        return;
    }
    m_order.removeAll(window);
    if (m_keyWindow == window) {
        m_keyWindow.clear();
    }
    if (m_mainWindow == window) {
        m_mainWindow.clear();
    }
    updateKeyAndMain();
}

void Application::makeKeyWindow(QWindow *window)
{
    m_keyWindow = window;
    updateKeyAndMain();
}

void Application::makeMainWindow(QWindow *window)
{
    m_mainWindow = window;
    updateKeyAndMain();
}

QWindow *Application::keyWindow() const
{
    return m_active && m_keyWindow && m_keyWindow->isVisible() ? m_keyWindow.data() : nullptr;
}

QWindow *Application::mainWindow() const
{
    return m_active && m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.data() : nullptr;
}

QList<QWindow *> Application::windowsFrontToBack() const
{
    const QList<QWindow *> all = topLevelWindows();
    QList<std::pair<QWindow *, qsizetype>> ranked;
    for (qsizetype i = 0; i < all.size(); ++i) {
        QWindow *window = all.at(i);
        if (!window->isVisible() || !isOurs(window)) {
            continue;
        }
        const qsizetype ordered = m_order.indexOf(window);
        ranked.append({window, ordered >= 0 ? ordered : m_order.size() + (all.size() - i)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [this](const auto &a, const auto &b) {
        const int levelA = m_records.value(a.first).level;
        const int levelB = m_records.value(b.first).level;
        return levelA != levelB ? levelA > levelB : a.second < b.second;
    });
    QList<QWindow *> windows;
    for (const auto &[window, rank] : std::as_const(ranked)) {
        windows.append(window);
    }
    return windows;
}

QWindow *Application::windowAt(const QPointF &position, std::optional<int> minimumLevel) const
{
    const QPoint point(int(std::floor(position.x())), int(std::floor(position.y())));
    for (QWindow *window : windowsFrontToBack()) {
        const WindowRecord record = m_records.value(window);
        if (minimumLevel && record.level < *minimumLevel) {
            continue;
        }
        if (record.ignoresMouseEvents || window->flags().testFlag(Qt::WindowTransparentForInput)) {
            continue;
        }
        if (window->geometry().contains(point)) {
            return window;
        }
    }
    return nullptr;
}

Application::MonitorToken Application::addLocalKeyDownMonitor(LocalMonitor monitor)
{
    const MonitorToken token = ++m_lastMonitor;
    m_monitors.append({token, std::move(monitor)});
    return token;
}

void Application::removeLocalMonitor(MonitorToken token)
{
    m_monitors.removeIf([token](const auto &monitor) { return monitor.first == token; });
}

std::optional<Event> Application::runLocalKeyDownMonitors(const Event &event)
{
    std::optional<Event> passed = event;
    // A copy: a handler may add or remove monitors.
    const auto monitors = m_monitors;
    for (const auto &[token, monitor] : monitors) {
        const bool stillThere = std::any_of(m_monitors.cbegin(), m_monitors.cend(),
                                            [token = token](const auto &entry) { return entry.first == token; });
        if (!stillThere) {
            continue;
        }
        passed = monitor(*passed);
        if (!passed) {
            return std::nullopt;
        }
    }
    return passed;
}

void Application::resignActive()
{
    m_pendingResign.cancel();
    setActive(false);
}

void Application::resignActiveAfter(Concurrency::Duration delay)
{
    m_pendingResign.cancel();
    m_pendingResign = m_desktop.scheduler().after(delay, [this] { setActive(false); });
}

void Application::markHostWindow(QWindow *window)
{
    if (window) {
        window->setProperty(hostWindowProperty, true);
    }
}

bool Application::isHostWindow(const QWindow *window)
{
    return window && window->property(hostWindowProperty).toBool();
}

void Application::setActive(bool active)
{
    if (m_active == active) {
        return;
    }
    m_active = active;
    updateKeyAndMain();
    Q_EMIT activeChanged();
    m_notifications.post(Notification{active ? didBecomeActiveNotification() : didResignActiveNotification(), {}});
}

void Application::updateKeyAndMain()
{
    QWindow *key = keyWindow();
    if (m_effectiveKey != key) {
        QWindow *previous = m_effectiveKey;
        m_effectiveKey = key;
        if (key) {
            key->requestActivate();
        }
        Q_EMIT keyWindowChanged(previous, key);
    }
    QWindow *main = mainWindow();
    if (m_effectiveMain != main) {
        QWindow *previous = m_effectiveMain;
        m_effectiveMain = main;
        Q_EMIT mainWindowChanged(previous, main);
    }
}

void Application::forget(QObject *window)
{
    m_records.remove(window);
}

bool Application::isOurs(const QWindow *window) const
{
    return !isHostWindow(window);
}

} // namespace PlatformHost
