#pragma once

#include "QuilletKit/MissionControl/MissionControlSignalMonitoring.h"
#include "QuilletKit/MissionControl/WorkspaceLaunchNotificationAPI.h"

#include "Concurrency/Scheduler.h"

#include <memory>

namespace QuilletKit {

// Turns each launch of Mission Control's launcher process into the signal "workspace-launch-mission-control".
// Every launch gives its own signal, delivered on the main thread on a later scheduler turn; signals are neither
// coalesced nor held back by a handler that is still busy. Malformed launch notifications are ignored silently.
//
// Created, started and stopped on the main thread; the notifications may arrive on any thread.
class WorkspaceMissionControlSignalMonitor final : public MissionControlSignalMonitoring
{
public:
    WorkspaceMissionControlSignalMonitor(std::shared_ptr<WorkspaceLaunchNotificationAPI> workspace,
                                         Concurrency::Scheduler &scheduler);
    ~WorkspaceMissionControlSignalMonitor() override;

    // Over an in-memory workspace whose launches simulate_launch() plays.
    static std::unique_ptr<WorkspaceMissionControlSignalMonitor> create_null(Concurrency::Scheduler &scheduler);

    static QString launcherBundleIdentifier();
    static QString launchSignalSource();

    void start(SignalHandler onSignal) override;
    void stop() override;

    bool isStarted() const { return m_workspaceLaunchObserver != 0; }
    // Posts a launch notification when the monitor runs over the in-memory workspace; otherwise does nothing.
    void simulate_launch(const std::optional<WorkspaceLaunchedApplication> &application);

private:
    // Owned by the monitor alone: notifications and scheduled deliveries hold it weakly, so nothing is delivered once
    // the monitor is gone. Touched on the main thread only.
    struct Channel
    {
        Concurrency::Scheduler *scheduler = nullptr;
        SignalHandler onSignal;
    };

    void installWorkspaceObserver();
    static void deliverOnMainThread(const std::weak_ptr<Channel> &channel);

    std::shared_ptr<WorkspaceLaunchNotificationAPI> m_workspace;
    std::shared_ptr<Channel> m_channel;
    WorkspaceLaunchNotificationAPI::Token m_workspaceLaunchObserver = 0;
};

} // namespace QuilletKit
