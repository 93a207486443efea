#include "QuilletKit/Platform/SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace QuilletKit {

SingleInstanceLock::SingleInstanceLock(const QString &path)
    : m_path(path)
{}

SingleInstanceLock::~SingleInstanceLock()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

SingleInstanceLock::Result SingleInstanceLock::acquire()
{
    if (isHeld()) {
        return Result::acquired;
    }
    // A relative path would lock whatever folder the process happens to run in.
    if (!QDir::isAbsolutePath(m_path)) {
        m_errorString = QStringLiteral("no usable folder for the lock file");
        return Result::unavailable;
    }
    if (!QDir().mkpath(QFileInfo(m_path).path())) {
        m_errorString = QStringLiteral("cannot create the folder of the lock file");
        return Result::unavailable;
    }
    // Close-on-exec: a program started from here must not inherit the lock and keep it after this one ends. No
    // link is followed, so the lock cannot be pointed at some other file.
    const int descriptor =
        ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (descriptor < 0) {
        m_errorString = QString::fromLocal8Bit(std::strerror(errno));
        return Result::unavailable;
    }
    int result = 0;
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK) {
            return Result::heldElsewhere;
        }
        m_errorString = QString::fromLocal8Bit(std::strerror(error));
        return Result::unavailable;
    }
    m_descriptor = descriptor;
    m_errorString.clear();
    return Result::acquired;
}

} // namespace QuilletKit
