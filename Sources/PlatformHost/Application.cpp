/*
 * Implements our simulated application's activation, window stacking and local key-down monitors
 * on top of the desktop's scheduler. An activation posts a task, so becoming active and its
 * notification happen on a later turn; resigning is immediate or delayed, and each new request
 * cancels the pending one. Per-window records (level, collection behaviour, click-through) are
 * keyed by the window object and dropped when it is destroyed. Stacking combines those levels with
 * the order windows came to the front. Every change to activity or to the recorded key or main
 * window goes through updateKeyAndMain, which signals only when the effective window really
 * changes.
 */
#include "PlatformHost/Application.h"

#include "PlatformHost/SimulatedDesktop.h"
#include "PlatformHost/WindowLevels.h"

#include <QGuiApplication>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

namespace PlatformHost {

namespace {

Q_LOGGING_CATEGORY(lcApplication, "PlatformHost.Application", QtWarningMsg)

const char hostWindowProperty[] = "verrowDesktopHostWindow";

// Only a QGuiApplication has top-level windows; under a plain QCoreApplication this answers none,
// so windowsFrontToBack is empty.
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
    // Both pending tasks capture `this`; cancelling them keeps either from running on a destroyed
    // application.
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
    // Cancelling the pending resign keeps a delayed resign from undoing this activation;
    // cancelling the earlier activation keeps at most one posted.
    m_pendingResign.cancel();
    m_pendingActivation.cancel();
    // If the application is already active when this runs, setActive returns early and no second
    // notification is posted.
    m_pendingActivation = m_desktop.scheduler().post([this] { setActive(true); });
}

bool Application::setActivationPolicy(ActivationPolicy policy)
{
    m_policy = policy;
    if (policy == ActivationPolicy::Prohibited) {
        m_pendingActivation.cancel();
        // resignActive also cancels a pending delayed resign, so nothing is left scheduled under
        // the prohibited policy.
        resignActive();
    }
    return true;
}

void Application::setLevel(QWindow *window, int level)
{
    if (!window) {
        return;
    }
    // UniqueConnection keeps repeated calls from connecting forget more than once; forgetting on
    // destruction keeps a new window at the same address from inheriting this record.
    connect(window, &QObject::destroyed, this, &Application::forget, Qt::UniqueConnection);
    // The old level is compared with the new one; a first call with level 0 compares against the
    // record's default 0 and emits nothing.
    if (std::exchange(m_records[window].level, level) != level) {
        Q_EMIT orderChanged();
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

int Application::levelOf(const QWindow *window) const
{
    // A level of 0 counts as unplaced: an unplaced Qt::Popup stands at the pop-up menu level and a
    // Qt::ToolTip at the help tag level. An explicit 0 cannot be told from no call.
    const int level = m_records.value(window).level;
    if (level != 0 || !window) {
        return level;
    }
    switch (window->type()) {
    case Qt::Popup:
        return WindowLevel::popUpMenu;
    case Qt::ToolTip:
        return WindowLevel::helpTag;
    default:
        return level;
    }
}

void Application::orderFront(QWindow *window)
{
    if (!window) {
        return;
    }
    // Already in front: nothing moves, so no signal.
    if (!m_order.isEmpty() && m_order.first() == window) {
        return;
    }
    // Removing before prepending keeps each window in the list once.
    m_order.removeAll(window);
    m_order.prepend(window);
    Q_EMIT orderChanged();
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
    // With the pointer cleared, updateKeyAndMain reports the window leaving key or main if it was
    // the effective one.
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
    // The recorded key window is kept while inactive or hidden but reported only when the
    // application is active and it is visible.
    return m_active && m_keyWindow && m_keyWindow->isVisible() ? m_keyWindow.data() : nullptr;
}

QWindow *Application::mainWindow() const
{
    return m_active && m_mainWindow && m_mainWindow->isVisible() ? m_mainWindow.data() : nullptr;
}

QList<QWindow *> Application::windowsFrontToBack() const
{
    const QList<QWindow *> all = topLevelWindows();
    QList<std::tuple<QWindow *, int, qsizetype>> ranked;
    for (qsizetype i = 0; i < all.size(); ++i) {
        QWindow *window = all.at(i);
        if (!window->isVisible() || !isOurs(window)) {
            continue;
        }
        const qsizetype ordered = m_order.indexOf(window);
        // Windows never brought to the front rank behind every ordered one, later entries of the
        // toolkit's list nearer the front: with 2 ordered windows and 5 top-level ones, index 4
        // ranks 2 + 1 = 3 and index 0 ranks 2 + 5 = 7.
        ranked.append({window, levelOf(window), ordered >= 0 ? ordered : m_order.size() + (all.size() - i)});
    }
    // Higher level first; within a level, lower rank first.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        const auto &[windowA, levelA, rankA] = a;
        const auto &[windowB, levelB, rankB] = b;
        return levelA != levelB ? levelA > levelB : rankA < rankB;
    });
    QList<QWindow *> windows;
    for (const auto &[window, level, rank] : std::as_const(ranked)) {
        windows.append(window);
    }
    return windows;
}

bool Application::takesPointerAt(const QWindow *window, const QPointF &position) const
{
    // Help tags never take the pointer; neither does a window that lets clicks through.
    if (!window || window->type() == Qt::ToolTip || window->flags().testFlag(Qt::WindowTransparentForInput) ||
        m_records.value(window).ignoresMouseEvents) {
        return false;
    }
    // Flooring turns a point at x = 99.5 into pixel 99, so a point just inside a window's left or
    // top edge counts as inside.
    const QPoint point(int(std::floor(position.x())), int(std::floor(position.y())));
    return window->geometry().contains(point);
}

Application::MonitorToken Application::addLocalKeyDownMonitor(LocalMonitor monitor)
{
    // Tokens start at 1 and only grow, so a removed monitor's token is not handed out again.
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
        // A monitor removed by an earlier handler of this run is skipped; one added during the run
        // is not in the copy and sees only later events.
        const bool stillThere = std::any_of(m_monitors.cbegin(), m_monitors.cend(),
                                            [token = token](const auto &entry) { return entry.first == token; });
        if (!stillThere) {
            continue;
        }
        // Each handler gets the event as the previous one returned it.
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
    // A new delayed resign replaces any earlier one; activate cancels it.
    m_pendingResign = m_desktop.scheduler().after(delay, [this] { setActive(false); });
}

void Application::markHostWindow(QWindow *window, HostWindowLayer layer)
{
    if (window) {
        // The layer is kept as an int dynamic property; a window without the property is one of
        // ours.
        window->setProperty(hostWindowProperty, int(layer));
    }
}

bool Application::isHostWindow(const QWindow *window)
{
    return hostWindowLayer(window).has_value();
}

std::optional<HostWindowLayer> Application::hostWindowLayer(const QWindow *window)
{
    const QVariant layer = window ? window->property(hostWindowProperty) : QVariant();
    if (!layer.isValid()) {
        return std::nullopt;
    }
    return HostWindowLayer(layer.toInt());
}

void Application::setActive(bool active)
{
    // No change: no key update, signal or notification, so repeated activations notify once.
    if (m_active == active) {
        return;
    }
    m_active = active;
    updateKeyAndMain();
    Q_EMIT activeChanged();
    // Observers of the notification run after activeChanged has been emitted.
    m_notifications.post(Notification{active ? didBecomeActiveNotification() : didResignActiveNotification(), {}});
}

void Application::updateKeyAndMain()
{
    QWindow *key = keyWindow();
    // Compared with the last reported key window, so keyWindowChanged fires only on a real change;
    // the new key window is also asked for focus.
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
    // Keyed by the QObject pointer that destroyed delivers, since by then the window is no longer
    // a QWindow.
    m_records.remove(window);
}

bool Application::isOurs(const QWindow *window) const
{
    return !isHostWindow(window);
}

} // namespace PlatformHost
