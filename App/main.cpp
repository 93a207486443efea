#include "App/TerminationSignals.h"
#include "App/VerrowApp.h"
#include "App/VerrowDelegate.h"

#include "QuilletKit/MenuBar/MenuBarPresenter.h"
#include "QuilletKit/System/SystemStatusBarAPI.h"
#include "QuilletKit/CrashReports/CrashCapture.h"

#include "Concurrency/BackgroundExecutor.h"
#include "Concurrency/QtScheduler.h"
#include "PlatformHost/DesktopHost.h"
#include "PlatformHost/SimulatedDesktop.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    // Only the program's name reaches the toolkit: no argument may change what the program does.
    int toolkitArgc = argc > 0 ? 1 : 0;
    QApplication application(toolkitArgc, argv);
    // The program has no main window: closing the permission window or a popover must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    TerminationSignals terminationSignals;
    Concurrency::QtScheduler scheduler;
    Concurrency::ThreadPoolBackgroundExecutor executor;
    // The operating system's stand-in, with its own configuration, control socket and windows.
    PlatformHost::DesktopHost host(scheduler);

    // Crash capture lives as long as the program: once armed, it stays armed. The menu bar is the host's: the status
    // item and its popover go through the system's status bar.
    PlatformHost::SimulatedDesktop &desktop = host.desktop();
    VerrowApp app(VerrowApp::Platform{desktop, scheduler, executor, QuilletKit::CrashCapture::createSystem(),
                                      [&desktop, &scheduler] {
                                          return std::make_unique<QuilletKit::MenuBarPresenter>(
                                              std::make_shared<QuilletKit::SystemStatusBarAPI>(desktop), scheduler);
                                      }});
    VerrowDelegate delegate(app);
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &application,
                     [&delegate] { delegate.applicationWillTerminate(); });
    // Launching has finished once the event loop runs.
    QTimer::singleShot(0, &application, [&delegate] { delegate.applicationDidFinishLaunching(); });

    QApplication::exec();
    return 0;
}
