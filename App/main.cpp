#include "App/TerminationSignals.h"
#include "App/VerrowApp.h"
#include "App/VerrowDelegate.h"

#include "QuilletKit/MenuBar/MenuBarPresenter.h"
#include "QuilletKit/System/SystemStatusBarAPI.h"
#include "QuilletKit/CrashReports/CrashCapture.h"
#include "QuilletKit/Platform/SingleInstanceLock.h"
#include "QuilletKit/Platform/ProductIdentity.h"

#include "Concurrency/BackgroundExecutor.h"
#include "Concurrency/QtScheduler.h"
#include "PlatformHost/DesktopHost.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "XdgBaseDirectories/XdgBaseDirectories.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>

namespace {

Q_LOGGING_CATEGORY(lcVerrow, "Verrow", QtInfoMsg)

} // namespace

int main(int argc, char *argv[])
{
    // Before any path is read: a relative XDG folder would put the lock, the names and crash capture wherever the
    // program happens to be started, or nowhere. The runtime folder is decided once, for the host's control socket
    // and for the crash reporter started from here, which finds its lock in the same folder.
    XdgBaseDirectories::ignoreRelativeDirectories();
    XdgBaseDirectories::settleRuntimeDirectory();

    // Then: a second copy would rewrite the state file from its own memory and erase the first one's
    // names, so it ends before it touches the state file, the host's socket or the autostart entry. Held until
    // the process ends.
    QuilletKit::SingleInstanceLock instanceLock(QuilletKit::ProductIdentity::defaultInstanceLockPath());
    switch (instanceLock.acquire()) {
    case QuilletKit::SingleInstanceLock::Result::acquired:
        break;
    case QuilletKit::SingleInstanceLock::Result::heldElsewhere:
        qCInfo(lcVerrow, "Verrow is already running");
        return 0;
    case QuilletKit::SingleInstanceLock::Result::unavailable:
        // Nothing shows another copy runs: better to run than to leave the user without the program.
        qCWarning(lcVerrow).noquote() << QStringLiteral("Cannot take the lock %1 against a second copy (%2); running "
                                                        "without it")
                                             .arg(instanceLock.path(), instanceLock.errorString());
        break;
    }

    // Only the program's name reaches the toolkit: no argument may change what the program does.
    int toolkitArgc = argc > 0 ? 1 : 0;
    QApplication application(toolkitArgc, argv);
    // The program has no main window: closing the permission window or a popover must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QuilletKit::ProductIdentity::applicationIcon());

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
