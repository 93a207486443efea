#include "QuilletKit/Spaces/DesktopTopologyChangeMonitor.h"

#include "QuilletKit/Spaces/ActiveSpaceNotificationAPI.h"
#include "QuilletKit/Spaces/DesktopTopologyFileChangeMonitoring.h"

#include <QMutex>
#include <QPointer>
#include <QThread>

namespace QuilletKit {

// Carries events from whichever thread raises them to the monitor's thread. The observer block and the file
// callback hold the relay rather than the monitor, so an event that comes after stop() or during destruction finds
// the relay detached instead of a monitor that is gone.
class DesktopTopologyChangeMonitor::EventRelay
{
public:
    EventRelay(DesktopTopologyChangeMonitor *monitor, quint64 run)
        : m_monitor(monitor)
        , m_run(run)
    {}

    void raise(DesktopTopologyChangeSource source)
    {
        // Held while posting, so that the monitor cannot be destroyed in between (its destructor detaches first).
        QMutexLocker locker(&m_mutex);
        DesktopTopologyChangeMonitor *monitor = m_monitor;
        if (!monitor) {
            return;
        }
        const quint64 run = m_run;
        if (QThread::currentThread() == monitor->thread()) {
            monitor->m_scheduler.post([guard = QPointer(monitor), run, source] {
                if (guard) {
                    guard->handleEvent(run, source);
                }
            });
        } else {
            // Qt drops the queued call if the monitor is destroyed before it runs.
            QMetaObject::invokeMethod(
                monitor, [monitor, run, source] { monitor->handleEvent(run, source); }, Qt::QueuedConnection);
        }
    }

    void detach()
    {
        QMutexLocker locker(&m_mutex);
        m_monitor = nullptr;
    }

private:
    QMutex m_mutex;
    DesktopTopologyChangeMonitor *m_monitor;
    const quint64 m_run;
};

DesktopTopologyChangeMonitor::DesktopTopologyChangeMonitor(
    ActiveSpaceNotificationAPI &notifications, std::unique_ptr<DesktopTopologyFileChangeMonitoring> fileMonitor,
    Concurrency::Scheduler &scheduler, Concurrency::Duration debounceInterval,
    MissionControlSignal onMissionControlSignal, TopologyChange onTopologyChange, QObject *parent)
    : QObject(parent)
    , m_notifications(notifications)
    , m_fileMonitor(std::move(fileMonitor))
    , m_scheduler(scheduler)
    , m_debounceInterval(debounceInterval)
    , m_onMissionControlSignal(std::move(onMissionControlSignal))
    , m_onTopologyChange(std::move(onTopologyChange))
{
    Q_ASSERT(m_fileMonitor);
}

DesktopTopologyChangeMonitor::~DesktopTopologyChangeMonitor()
{
    stop();
}

void DesktopTopologyChangeMonitor::start()
{
    Q_ASSERT(QThread::currentThread() == thread());
    stop();
    ++m_run;
    m_relay = std::make_shared<EventRelay>(this, m_run);
    m_notificationObserver = m_notifications.addActiveSpaceObserver(
        [relay = m_relay] { relay->raise(DesktopTopologyChangeSource::activeSpace); });
    m_fileMonitor->start([relay = m_relay](DesktopTopologyChangeSource source) { relay->raise(source); });
}

void DesktopTopologyChangeMonitor::stop()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_relay) {
        m_relay->detach();
        m_relay.reset();
    }
    if (m_notificationObserver != 0) {
        m_notifications.removeObserver(m_notificationObserver);
        m_notificationObserver = 0;
    }
    m_debounceTask.cancel();
    m_debounceTask = {};
    m_pendingSources.clear();
    m_fileMonitor->stop();
}

void DesktopTopologyChangeMonitor::handleEvent(quint64 run, DesktopTopologyChangeSource source)
{
    // An event raised before stop() but handed over after it belongs to a run that is over.
    if (!isCurrentRun(run)) {
        return;
    }
    if (!m_onMissionControlSignal) {
        scheduleDebouncedRefresh(source);
        return;
    }
    auto finished = std::make_shared<bool>(false);
    m_onMissionControlSignal([guard = QPointer(this), run, source, finished] {
        if (std::exchange(*finished, true)) {
            return;
        }
        if (guard && guard->isCurrentRun(run)) {
            guard->scheduleDebouncedRefresh(source);
        }
    });
}

void DesktopTopologyChangeMonitor::scheduleDebouncedRefresh(DesktopTopologyChangeSource source)
{
    m_pendingSources.insert(source);
    m_debounceTask.cancel();
    // Cancelled by stop(), which the destructor calls, so `this` is alive whenever the callback runs.
    m_debounceTask = m_scheduler.after(m_debounceInterval, [this] { deliverPendingChange(); });
}

void DesktopTopologyChangeMonitor::deliverPendingChange()
{
    m_debounceTask = {};
    const QSet<DesktopTopologyChangeSource> sources = std::exchange(m_pendingSources, {});
    if (sources.isEmpty() || !m_onTopologyChange) {
        return;
    }
    // A change of the Spaces file says more than a switch of the active Space: it wins.
    m_onTopologyChange(sources.contains(DesktopTopologyChangeSource::spacesFile)
                           ? DesktopTopologyChangeSource::spacesFile
                           : DesktopTopologyChangeSource::activeSpace);
}

} // namespace QuilletKit
