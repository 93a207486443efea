#pragma once

#include <QString>

namespace QuilletKit {

// Keeps a second copy of a program from running for the same user: an exclusive `flock` on a lock file, held
// while this object lives. The kernel lets go of it when the process ends, however it ends, so the lock of a
// crashed or killed copy never blocks the next start. It never waits for the lock, and it does not decide what
// a program does when the lock is taken: that is its caller's.
class SingleInstanceLock
{
public:
    enum class Result {
        acquired,
        // Another process (or another lock object over the same file) holds it.
        heldElsewhere,
        // The lock file cannot be made or opened (no usable folder, a link at the path, no rights): see
        // errorString().
        unavailable,
    };

    explicit SingleInstanceLock(const QString &path);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock &) = delete;
    SingleInstanceLock &operator=(const SingleInstanceLock &) = delete;

    // Makes the lock file's folder and the file when missing. Asking again while held answers `acquired`.
    Result acquire();
    bool isHeld() const { return m_descriptor >= 0; }
    const QString &path() const { return m_path; }
    QString errorString() const { return m_errorString; }

private:
    QString m_path;
    int m_descriptor = -1;
    QString m_errorString;
};

} // namespace QuilletKit
