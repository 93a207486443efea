#include "QuilletKit/DesktopState/DesktopStateFileManager.h"

#include "QuilletKit/DesktopState/StubbedDesktopStateFileManager.h"

#include "AtomicFile/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QuilletKit {

bool DesktopStateFileManager::isTemporaryName(const QString &path, const QString &name)
{
    return AtomicFile::isTemporaryName(path, name);
}

std::shared_ptr<DesktopStateFileManager> DesktopStateFileManager::createSystem()
{
    return std::make_shared<SystemDesktopStateFileManager>();
}

std::shared_ptr<StubbedDesktopStateFileManager>
DesktopStateFileManager::create_null(const QHash<QString, QByteArray> &files)
{
    return std::make_shared<StubbedDesktopStateFileManager>(files);
}

bool SystemDesktopStateFileManager::fileExists(const QString &path) const
{
    return QFileInfo::exists(path);
}

std::optional<QByteArray> SystemDesktopStateFileManager::contents(const QString &path, qint64 maximumSize) const
{
    const QByteArray encodedPath = QFile::encodeName(path);
    // What is not a regular file is never opened: opening a device can have effects of its own.
    struct stat status = {};
    if (::stat(encodedPath.constData(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    // Non-blocking, so that a FIFO put there since the check cannot hold the open; the open file is checked
    // again, as it is what will be read.
    const int descriptor = ::open(encodedPath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return std::nullopt;
    }
    const auto closeDescriptor = qScopeGuard([descriptor] { ::close(descriptor); });
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maximumSize) {
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    // The file may grow while it is read: the limit holds for what is read, not only for what fstat said.
    char buffer[64 * 1024];
    while (true) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 || bytes.size() + count > maximumSize) {
            return std::nullopt;
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(buffer, qsizetype(count));
    }
}

bool SystemDesktopStateFileManager::createDirectory(const QString &path)
{
    return QDir().mkpath(path);
}

bool SystemDesktopStateFileManager::writeAtomically(const QString &path, const QByteArray &contents)
{
    // A link the user put at the state file keeps pointing at the file that holds the names.
    AtomicFile::Options options;
    options.followLinks = true;
    return !AtomicFile::replace(path, contents, options);
}

bool SystemDesktopStateFileManager::removeFile(const QString &path)
{
    if (QFileInfo(path).isDir()) {
        return false;
    }
    return QFile::remove(path);
}

bool SystemDesktopStateFileManager::moveExclusively(const QString &from, const QString &to)
{
    // QDir::rename never replaces an existing destination (on Linux it renames with RENAME_NOREPLACE).
    if (QFileInfo::exists(to)) {
        return false;
    }
    return QDir().rename(from, to);
}

QStringList SystemDesktopStateFileManager::removeLeftoverTemporaries(const QString &path)
{
    const QFileInfo file(path);
    const QDir folder = file.dir();
    QStringList removed;
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (!isTemporaryName(path, name)) {
            continue;
        }
        const QByteArray candidate = QFile::encodeName(folder.filePath(name));
        // Checked without following a link; unlink never follows one either, whatever the entry became since.
        struct stat status = {};
        if (::lstat(candidate.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::unlink(candidate.constData()) == 0) {
            removed.append(name);
        }
    }
    return removed;
}

} // namespace QuilletKit
