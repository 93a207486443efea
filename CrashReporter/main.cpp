#include "CrashReporter/CrashReporterApp.h"

#include "QuilletKit/Platform/ProductIdentity.h"

#include "Concurrency/BackgroundExecutor.h"
#include "Concurrency/QtScheduler.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A reporter that is quitting still holds the lock for a moment; waiting briefly for it keeps the writer of the
// main program that just started us from going unwatched.
constexpr int lockAttempts = 20;
constexpr unsigned long lockRetryMilliseconds = 50;

enum class LockResult {
    acquired,
    heldElsewhere,
    unavailable,
};

// One reporter per user: an exclusive lock on a file in the runtime folder, held until the process ends however
// it ends. Never follows a link at the lock's path.
LockResult lockReporter()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        return LockResult::unavailable;
    }
    const QString folder = runtime + QLatin1Char('/') + QuilletKit::ProductIdentity::bundleIdentifier;
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        return LockResult::unavailable;
    }
    const int descriptor = ::open(QFile::encodeName(folder + QStringLiteral("/verrow-crash-reporter.lock")).constData(),
                                  O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return LockResult::unavailable;
    }
    int error = 0;
    for (int attempt = 0; attempt < lockAttempts; ++attempt) {
        if (attempt > 0) {
            QThread::msleep(lockRetryMilliseconds);
        }
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            // Deliberately kept open for the life of the process.
            return LockResult::acquired;
        }
        error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            break;
        }
    }
    ::close(descriptor);
    return error == EWOULDBLOCK ? LockResult::heldElsewhere : LockResult::unavailable;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the display is opened: a second reporter leaves without touching it.
    switch (lockReporter()) {
    case LockResult::acquired:
        break;
    case LockResult::heldElsewhere:
        // The running reporter picks up the new writer on its next pass.
        return 0;
    case LockResult::unavailable:
        // Better two reporters than crashes nobody reviews.
        qWarning("CrashReporter: the single-instance lock is unavailable; running without it");
        break;
    }

    // Only the program's name reaches the toolkit: no argument may change what the program does.
    int toolkitArgc = argc > 0 ? 1 : 0;
    QApplication application(toolkitArgc, argv);
    // Closing a review window is the watcher's to judge: another writer may still run.
    QApplication::setQuitOnLastWindowClosed(false);

    Concurrency::QtScheduler scheduler;
    Concurrency::ThreadPoolBackgroundExecutor executor;
    CrashReporterApp app(scheduler, executor);
    // Launching has finished once the event loop runs; only then can the watcher's first pass quit it.
    QTimer::singleShot(0, &application, [&app] { app.applicationDidFinishLaunching(); });
    QApplication::exec();
    return 0;
}
