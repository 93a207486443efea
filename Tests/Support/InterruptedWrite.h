#pragma once

#include "AtomicFile/AtomicFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

// Replaces `path` through the atomic writer in a child process that is killed half way: the child may write
// `bytesBeforeKill` bytes, and its next write past them ends it with SIGXFSZ, as a kill or a crash would, so its
// temporary stays beside `path`. True when the child ended that way.
inline bool replaceAndBeKilled(const QString &path, qsizetype bytesBeforeKill)
{
    const QByteArray contents(bytesBeforeKill * 2 + 4096, 'x');
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{rlim_t(bytesBeforeKill), rlim_t(bytesBeforeKill)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(2);
        }
        AtomicFile::replace(path, contents);
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// Sets the modification time of what is at `path` (a link itself, not what it points at) `age` into the past.
inline bool makeOlder(const QString &path, std::chrono::seconds age)
{
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec - time_t(age.count()), now.tv_nsec}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace TestSupport
