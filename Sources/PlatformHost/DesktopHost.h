#pragma once

#include "PlatformHost/Scenario.h"

#include <QObject>

#include <memory>
#include <vector>

namespace Concurrency {
class Scheduler;
} // namespace Concurrency

namespace PlatformHost {

class ControlStripWindow;
class HardwareInput;
class HostControlServer;
class MissionControlWindow;
class StatusBarWindow;
class SimulatedDesktop;

// The stand-in operating system of a running program, put together: the simulated desktop on the program's
// scheduler, with its scenario from the host's own configuration file ("scenario.json" in
// "$XDG_CONFIG_HOME/verrow-desktop-host/") or else the machine's screens with four desktops each and a Dock; its
// state folder; its control socket; and, when there is a display server, the drawn Mission Control, the menu bar,
// the control strip and a person's input taken into the event stream. The program reaches it only through the services
// of `desktop()`, as it would reach the operating system.
class DesktopHost : public QObject
{
    Q_OBJECT

public:
    explicit DesktopHost(Concurrency::Scheduler &scheduler, QObject *parent = nullptr);
    ~DesktopHost() override;

    SimulatedDesktop &desktop() { return *m_desktop; }
    HostControlServer &controlServer() { return *m_controlServer; }

    static QString scenarioFilePath();
    static Scenario defaultScenario();
    // Whether the windows the host draws would be seen (not the offscreen or minimal platform).
    static bool hasDisplay();

private:
    void showMissionControlWindows();

    std::unique_ptr<SimulatedDesktop> m_desktop;
    std::unique_ptr<HostControlServer> m_controlServer;
    std::unique_ptr<HardwareInput> m_hardwareInput;
    std::vector<std::unique_ptr<MissionControlWindow>> m_missionControlWindows;
    std::unique_ptr<ControlStripWindow> m_controlStrip;
    std::unique_ptr<StatusBarWindow> m_statusBar;
};

} // namespace PlatformHost
