/*
 * Runs xdg-email directly with an argument list built from the subject, body, attachment and
 * recipients. A shared exit watcher tells when it ends, and the child is then reaped for its
 * status. The result reaches the delegate only through a queued call, guarded so that nothing is
 * delivered to a destroyed service. Sessions share the watcher, so a child started by one service
 * is still reaped after that service is gone.
 */
#include "QuilletKit/CrashReports/SystemMailSharingService.h"

#include "QuilletKit/CrashReports/SystemCrashWriterKernel.h"

#include <QFile>
#include <QPointer>
#include <QStandardPaths>

#include <cstring>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QuilletKit {

namespace {

// Starts `path` with `arguments` (no shell), reading nothing and writing only its errors, with the signal
// dispositions and mask of a fresh program. 0 with the process in `pid`, or an error number.
int spawn(const QString &path, const QStringList &arguments, pid_t &pid)
{
    // argv[0] is the path in the file system's encoding; every other argument is UTF-8, matching
    // the --utf8 flag that perform() passes.
    std::vector<QByteArray> encoded{QFile::encodeName(path)};
    for (const QString &argument : arguments) {
        encoded.push_back(argument.toUtf8());
    }
    // argv points into the buffers of `encoded`, which must stay alive and unchanged until
    // posix_spawn returns.
    std::vector<char *> argv;
    for (QByteArray &argument : encoded) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawnattr_init(&attributes);
    // An empty mask and default handling for every signal keep the child from inheriting signals
    // this process blocks or ignores.
    sigset_t signals;
    ::sigemptyset(&signals);
    ::posix_spawnattr_setsigmask(&attributes, &signals);
    ::sigfillset(&signals);
    ::posix_spawnattr_setsigdefault(&attributes, &signals);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // posix_spawn returns an error number instead of setting errno; pid is meaningful only when
    // the result is 0.
    const int error = ::posix_spawn(&pid, argv.front(), &actions, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    return error;
}

// Collects the ended child `pid`: whether it exited with status 0.
bool reapSucceeded(pid_t pid)
{
    // info starts zeroed because waitid with WNOHANG leaves si_pid at 0 when no child is ready,
    // and the si_pid check tells that case apart. A signal death or a nonzero exit code counts as
    // failure.
    siginfo_t info = {};
    return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG) == 0 && info.si_pid == pid &&
           info.si_code == CLD_EXITED && info.si_status == 0;
}

} // namespace

SystemMailSharingService::SystemMailSharingService(Concurrency::Scheduler &scheduler, QObject *parent)
    : QObject(parent)
    , m_exits(std::make_shared<SystemCrashWriterKernel>(scheduler))
    , m_boundary(QStringLiteral("SystemMailSharingService"))
{}

// Shares the given exit watcher, so children started by any service holding it stay watched while
// any of those services lives.
SystemMailSharingService::SystemMailSharingService(std::shared_ptr<SystemCrashWriterKernel> exits)
    : m_exits(std::move(exits))
    , m_boundary(QStringLiteral("SystemMailSharingService"))
{}

bool SystemMailSharingService::canPerform(const MailSharingItems &) const
{
    // Availability depends only on xdg-email being found on the PATH; the items are not looked at.
    return !QStandardPaths::findExecutable(program).isEmpty();
}

void SystemMailSharingService::perform(const MailSharingItems &items)
{
    QStringList arguments{QStringLiteral("--utf8")};
    if (subject()) {
        arguments << QStringLiteral("--subject") << *subject();
    }
    arguments << QStringLiteral("--body") << items.body << QStringLiteral("--attach") << items.attachmentPath;
    // Recipients go last, as plain arguments after all options; with none set, nothing is
    // appended.
    arguments << recipients().value_or(QStringList());

    const QString path = QStandardPaths::findExecutable(program);
    pid_t pid = 0;
    const int error = spawn(path, arguments, pid);
    // Queued, so that the delegate never runs inside perform() or an exit watch (it may drop this service).
    const auto finishLater = [service = QPointer<SystemMailSharingService>(this)](bool shared) {
        // The QPointer is checked both here and in the queued call, so a service destroyed before
        // the child ends simply drops the result.
        if (service) {
            QMetaObject::invokeMethod(
                service, [service, shared] { service->finish(shared); }, Qt::QueuedConnection);
        }
    };
    if (error != 0) {
        // A start failure is reported and still finishes through the queued path, so the delegate
        // never runs inside perform().
        m_boundary.report(
            QStringLiteral("Cannot start %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
        finishLater(false);
        return;
    }
    // Reaped whenever it ends, also once this service is gone.
    m_exits->observeExit(pid, [finishLater, pid] { finishLater(reapSucceeded(pid)); });
}

void SystemMailSharingService::finish(bool shared)
{
    // Without a delegate, for example after the composer finished or was destroyed, the result is
    // dropped; the child has still been reaped.
    if (MailSharingDelegate *listener = delegate()) {
        if (shared) {
            listener->sharingServiceDidShareItems(*this);
        } else {
            listener->sharingServiceDidFailToShareItems(*this);
        }
    }
}

std::shared_ptr<MailSharingService> SystemMailSharingService::makeSessionService()
{
    // This uses new because the constructor that takes the shared watcher is private, and
    // make_shared could not reach it.
    return std::shared_ptr<SystemMailSharingService>(new SystemMailSharingService(m_exits));
}

} // namespace QuilletKit
