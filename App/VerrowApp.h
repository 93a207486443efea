#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Corvane {
class BrowserLauncher;
} // namespace Corvane

namespace Concurrency {
class BackgroundExecutor;
class Scheduler;
} // namespace Concurrency

namespace PlatformHost {
class SimulatedDesktop;
} // namespace PlatformHost

namespace QuilletKit {
class CrashCapturing;
class MenuBarPresenting;
class QuilletMenuBarView;
class TrayNavigation;
class QuilletSession;
class SystemWorkspaceAPI;
} // namespace QuilletKit

// The program's composition root: the one place that builds the services which talk to the operating system,
// wires them into a session and starts it. Reads no command line and no environment of its own; where its files
// live is the platform's answer (the data folder, the host's Spaces preferences file).
class VerrowApp
{
public:
    // The operating system the program runs on. All of it must outlive the sessions made here.
    struct Platform
    {
        PlatformHost::SimulatedDesktop &desktop;
        Concurrency::Scheduler &scheduler;
        Concurrency::BackgroundExecutor &executor;
        std::shared_ptr<QuilletKit::CrashCapturing> crashCapture;
        std::function<std::unique_ptr<QuilletKit::MenuBarPresenting>()> makeMenuBarPresenter;
    };

    // Crash capture and the menu bar are left inert where the platform names none.
    explicit VerrowApp(Platform platform);
    ~VerrowApp();

    // Builds every service in its fixed order and starts the session; the menu bar is not up yet.
    std::unique_ptr<QuilletKit::QuilletSession> makeSession();
    // Puts the menu-bar item up over the session that makeSession() made last; the caller takes it down.
    std::unique_ptr<QuilletKit::MenuBarPresenting> startMenuBar(QuilletKit::QuilletSession &session);

    // The steps makeSession() takes, by the name of what each builds or calls, from the moment this is asked.
    std::shared_ptr<const QStringList> track_construction();

private:
    void record(const QString &step);

    Platform m_platform;
    std::unique_ptr<QuilletKit::QuilletMenuBarView> makeMenuBarView(QuilletKit::QuilletSession &session);

    // Made with the session: the desktop's workspace, which every page's links go through, and the menu bar's one
    // browser launcher and the popover's page router over it.
    std::shared_ptr<QuilletKit::SystemWorkspaceAPI> m_workspace;
    std::unique_ptr<Corvane::BrowserLauncher> m_browser;
    std::unique_ptr<QuilletKit::TrayNavigation> m_navigation;
    std::shared_ptr<QStringList> m_construction;
};
