/*
 * Turns launch notifications from a workspace notification source into a handler call on the main
 * thread, one per launch of the launcher bundle. `start()` stores the handler in a shared
 * `Channel` and registers an observer that holds that channel only weakly. Each matching
 * notification moves to the main thread if it needs to, then is posted as a separate scheduler
 * turn. That turn re-reads the handler, so `stop()` or destroying the monitor drops deliveries
 * that are still pending.
 */
#include "QuilletKit/MissionControl/WorkspaceMissionControlSignalMonitor.h"

#include <QCoreApplication>
#include <QThread>

namespace QuilletKit {

WorkspaceMissionControlSignalMonitor::WorkspaceMissionControlSignalMonitor(
    std::shared_ptr<WorkspaceLaunchNotificationAPI> workspace, Concurrency::Scheduler &scheduler)
    : m_workspace(std::move(workspace))
    , m_channel(std::make_shared<Channel>())
{
    // The workspace must be non-null: `stop()` and the observer setup dereference it without
    // checking.
    Q_ASSERT(m_workspace);
    // The scheduler is kept by address, so it must outlive the monitor.
    m_channel->scheduler = &scheduler;
}

WorkspaceMissionControlSignalMonitor::~WorkspaceMissionControlSignalMonitor()
{
    // Removes the observer and clears the handler before the channel is released, so nothing
    // already queued can reach a dead handler.
    stop();
}

std::unique_ptr<WorkspaceMissionControlSignalMonitor>
WorkspaceMissionControlSignalMonitor::create_null(Concurrency::Scheduler &scheduler)
{
    return std::make_unique<WorkspaceMissionControlSignalMonitor>(
        std::make_shared<StubbedWorkspaceLaunchNotificationAPI>(), scheduler);
}

QString WorkspaceMissionControlSignalMonitor::launcherBundleIdentifier()
{
    return QStringLiteral("com.apple.exposelauncher");
}

QString WorkspaceMissionControlSignalMonitor::launchSignalSource()
{
    return QStringLiteral("workspace-launch-mission-control");
}

void WorkspaceMissionControlSignalMonitor::start(SignalHandler onSignal)
{
    // Stopping first means a second `start()` replaces the observer and handler instead of
    // registering a second observer.
    stop();
    m_channel->onSignal = std::move(onSignal);
    installWorkspaceObserver();
}

void WorkspaceMissionControlSignalMonitor::stop()
{
    // A token of 0 means no observer is installed, which is also what `isStarted()` reads.
    if (m_workspaceLaunchObserver != 0) {
        m_workspace->removeObserver(m_workspaceLaunchObserver);
    }
    m_workspaceLaunchObserver = 0;
    // A cleared handler makes scheduled deliveries return early even while the channel is still
    // alive.
    m_channel->onSignal = nullptr;
}

void WorkspaceMissionControlSignalMonitor::simulate_launch(
    const std::optional<WorkspaceLaunchedApplication> &application)
{
    // Only the in-memory workspace can replay launches, so a real workspace makes this a no-op.
    if (auto *stubbed = dynamic_cast<StubbedWorkspaceLaunchNotificationAPI *>(m_workspace.get())) {
        stubbed->simulate_launch(application);
    }
}

void WorkspaceMissionControlSignalMonitor::installWorkspaceObserver()
{
    m_workspaceLaunchObserver = m_workspace->addDidLaunchApplicationObserver(
        [channel = std::weak_ptr<Channel>(m_channel)](const std::optional<WorkspaceLaunchedApplication> &application) {
            // A notification with no application, or with any other bundle identifier, ends here
            // without a signal.
            if (!application || application->bundleIdentifier != launcherBundleIdentifier()) {
                return;
            }
            QCoreApplication *app = QCoreApplication::instance();
            // With no application instance there is no main thread to target, so delivery goes
            // ahead on the calling thread.
            if (app && QThread::currentThread() != app->thread()) {
                // The channel is only ever touched on the main thread; hop there first.
                QMetaObject::invokeMethod(
                    app, [channel] { deliverOnMainThread(channel); }, Qt::QueuedConnection);
                return;
            }
            deliverOnMainThread(channel);
        });
}

void WorkspaceMissionControlSignalMonitor::deliverOnMainThread(const std::weak_ptr<Channel> &channel)
{
    const std::shared_ptr<Channel> alive = channel.lock();
    // The monitor has been destroyed since the notification arrived.
    if (!alive) {
        return;
    }
    // A turn of its own, so that the handler never runs inside whoever posted the notification; it re-checks the
    // handler then, so a stop() in between wins.
    alive->scheduler->post([channel] {
        const std::shared_ptr<Channel> stillAlive = channel.lock();
        // Both checks run on the later turn, after any `stop()` or destruction that happened in
        // between.
        if (!stillAlive || !stillAlive->onSignal) {
            return;
        }
        // A copy: the handler may stop or restart the monitor.
        const SignalHandler onSignal = stillAlive->onSignal;
        onSignal(launchSignalSource());
    });
}

} // namespace QuilletKit
