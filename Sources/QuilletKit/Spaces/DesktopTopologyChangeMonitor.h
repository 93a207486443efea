#pragma once

#include "QuilletKit/Spaces/DesktopTopologyChangeMonitoring.h"
#include "QuilletKit/Spaces/DesktopTopologyChangeSource.h"

#include "Concurrency/Scheduler.h"

#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace QuilletKit {

class ActiveSpaceNotificationAPI;
class DesktopTopologyFileChangeMonitoring;

// Turns active-Space announcements and changes in the Spaces preferences folder into what the runtime acts on.
// Every event is passed on at once as a Mission Control hint (it may mean that Mission Control just opened), and,
// once the hint's work is done, collected into a trailing debounce: one topology change is delivered a full
// debounce interval after the last event of a burst, naming the Spaces file when it was among the causes.
//
// Lives on the main thread, and so do both callbacks. Events may arrive on any thread; each is handed to the main
// thread and acted on in a later turn. Nothing raised under one start() is delivered after stop() or a restart.
class DesktopTopologyChangeMonitor final
    : public QObject
    , public DesktopTopologyChangeMonitoring
{
    Q_OBJECT

public:
    // Runs the hint's work and calls `done` on the main thread when it is finished (once; later calls are ignored).
    using MissionControlSignal = std::function<void(std::function<void()> done)>;
    using TopologyChange = std::function<void(DesktopTopologyChangeSource)>;

    // `notifications` and `scheduler` must outlive the monitor. Registers nothing until start().
    DesktopTopologyChangeMonitor(ActiveSpaceNotificationAPI &notifications,
                                 std::unique_ptr<DesktopTopologyFileChangeMonitoring> fileMonitor,
                                 Concurrency::Scheduler &scheduler, Concurrency::Duration debounceInterval,
                                 MissionControlSignal onMissionControlSignal, TopologyChange onTopologyChange,
                                 QObject *parent = nullptr);
    ~DesktopTopologyChangeMonitor() override;

    void start() override;
    void stop() override;

    bool isStarted() const { return m_relay != nullptr; }

private:
    class EventRelay;

    void handleEvent(quint64 run, DesktopTopologyChangeSource source);
    void scheduleDebouncedRefresh(DesktopTopologyChangeSource source);
    void deliverPendingChange();
    bool isCurrentRun(quint64 run) const { return isStarted() && run == m_run; }

    ActiveSpaceNotificationAPI &m_notifications;
    std::unique_ptr<DesktopTopologyFileChangeMonitoring> m_fileMonitor;
    Concurrency::Scheduler &m_scheduler;
    const Concurrency::Duration m_debounceInterval;
    const MissionControlSignal m_onMissionControlSignal;
    const TopologyChange m_onTopologyChange;

    std::shared_ptr<EventRelay> m_relay;
    quint64 m_notificationObserver = 0;
    quint64 m_run = 0;
    Concurrency::TaskHandle m_debounceTask;
    QSet<DesktopTopologyChangeSource> m_pendingSources;
};

} // namespace QuilletKit
