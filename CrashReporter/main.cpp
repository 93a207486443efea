#include "CrashReporter/CrashReporterApp.h"

#include "QuilletKit/Platform/ProductIdentity.h"
#include "QuilletKit/Platform/SingleInstanceLock.h"

#include "Concurrency/BackgroundExecutor.h"
#include "Concurrency/QtScheduler.h"
#include "XdgBaseDirectories/XdgBaseDirectories.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

namespace {

// A reporter that is quitting still holds the lock for a moment; waiting briefly for it keeps the writer of the
// main program that just started us from going unwatched.
constexpr int lockAttempts = 20;
constexpr unsigned long lockRetryMilliseconds = 50;

// One reporter per user: its lock lives in the runtime folder, beside nothing the main program keeps.
QString reporterLockPath()
{
    const QString runtime = XdgBaseDirectories::runtimeDirectory();
    if (runtime.isEmpty()) {
        return {};
    }
    return runtime + QLatin1Char('/') + QuilletKit::ProductIdentity::bundleIdentifier +
           QStringLiteral("/verrow-crash-reporter.lock");
}

QuilletKit::SingleInstanceLock::Result acquireWithRetries(QuilletKit::SingleInstanceLock &lock)
{
    auto result = lock.acquire();
    for (int attempt = 1; attempt < lockAttempts && result == QuilletKit::SingleInstanceLock::Result::heldElsewhere;
         ++attempt) {
        QThread::msleep(lockRetryMilliseconds);
        result = lock.acquire();
    }
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    // Started by verrow with its environment, or by hand with another: the same folders as verrow either way.
    XdgBaseDirectories::ignoreRelativeDirectories();
    XdgBaseDirectories::settleRuntimeDirectory();

    // Before the display is opened: a second reporter leaves without touching it. Held until the process ends.
    QuilletKit::SingleInstanceLock lock(reporterLockPath());
    switch (acquireWithRetries(lock)) {
    case QuilletKit::SingleInstanceLock::Result::acquired:
        break;
    case QuilletKit::SingleInstanceLock::Result::heldElsewhere:
        // The running reporter picks up the new writer on its next pass.
        return 0;
    case QuilletKit::SingleInstanceLock::Result::unavailable:
        // Better two reporters than crashes nobody reviews.
        qWarning().noquote() << QStringLiteral("Cannot take the crash reporter's lock %1 (%2); running without it")
                                    .arg(lock.path(), lock.errorString());
        break;
    }

    // Only the program's name reaches the toolkit: no argument may change what the program does.
    int toolkitArgc = argc > 0 ? 1 : 0;
    QApplication application(toolkitArgc, argv);
    // Closing a review window is the watcher's to judge: another writer may still run.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(QuilletKit::ProductIdentity::applicationIcon());

    Concurrency::QtScheduler scheduler;
    Concurrency::ThreadPoolBackgroundExecutor executor;
    CrashReporterApp app(scheduler, executor);
    // Launching has finished once the event loop runs; only then can the watcher's first pass quit it.
    QTimer::singleShot(0, &application, [&app] { app.applicationDidFinishLaunching(); });
    QApplication::exec();
    return 0;
}
