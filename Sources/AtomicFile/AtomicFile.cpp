#include "AtomicFile/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

constexpr int maximumLinkDepth = 40;
// Six characters of 62 each: a name that is taken so many times in a row means something else is wrong.
constexpr int temporaryNameAttempts = 64;
constexpr qsizetype temporarySuffixLength = 6;
constexpr char temporaryCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// The file a chain of links at `path` ends in, which need not exist yet; the path itself when it is no link, or
// when the chain is too long to be one a person made.
QString linkTarget(const QString &path)
{
    QString current = path;
    for (int depth = 0; depth < maximumLinkDepth; ++depth) {
        const QFileInfo info(current);
        if (!info.isSymLink()) {
            return current;
        }
        current = info.symLinkTarget();
    }
    return path;
}

QString temporaryNameFor(const QString &target)
{
    constexpr int characterCount = int(sizeof temporaryCharacters - 1);
    QString name = target + QLatin1Char('.');
    for (qsizetype i = 0; i < temporarySuffixLength; ++i) {
        name += QLatin1Char(temporaryCharacters[QRandomGenerator::global()->bounded(characterCount)]);
    }
    return name;
}

// A new file beside `target` that nothing else has opened; -1 with errno set when none can be made.
int createTemporary(const QString &target, mode_t mode, QByteArray *name)
{
    for (int attempt = 0; attempt < temporaryNameAttempts; ++attempt) {
        *name = native(temporaryNameFor(target));
        const int descriptor =
            ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    errno = EEXIST;
    return -1;
}

bool isTemporaryCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

QString kindOfFile(mode_t type)
{
    switch (type & S_IFMT) {
    case S_IFDIR:
        return QStringLiteral("a folder");
    case S_IFIFO:
        return QStringLiteral("a FIFO");
    case S_IFCHR:
        return QStringLiteral("a character device");
    case S_IFBLK:
        return QStringLiteral("a block device");
    case S_IFSOCK:
        return QStringLiteral("a socket");
    default:
        return QStringLiteral("not a regular file");
    }
}

std::chrono::nanoseconds sinceEpoch(const timespec &time)
{
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Renames without ever replacing what is at `to`: false with errno EEXIST when something is.
bool renameExclusively(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // A file system that cannot rename exclusively can still link exclusively (not a folder, though).
    if (::link(from.constData(), to.constData()) != 0) {
        return false;
    }
    if (::unlink(from.constData()) != 0) {
        const int error = errno;
        ::unlink(to.constData());
        errno = error;
        return false;
    }
    return true;
}

} // namespace

QString Failure::description() const
{
    return operation + QLatin1Char(' ') + path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

std::optional<Failure> replace(const QString &path, const QByteArray &contents, const Options &options)
{
    const QString target = options.followLinks ? linkTarget(path) : path;
    const QByteArray nativeTarget = native(target);

    std::optional<mode_t> permissions = options.permissions;
    struct stat existing = {};
    if (!permissions && ::lstat(nativeTarget.constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        permissions = existing.st_mode & 07777;
    }

    QByteArray temporary;
    // A new file's mode goes through the umask as any file the user creates; a given one is set exactly below.
    int descriptor = createTemporary(target, permissions ? 0600 : 0666, &temporary);
    if (descriptor < 0) {
        return Failure{QStringLiteral("Cannot create a temporary file for"), target, errno};
    }
    const auto fail = [&](const QString &operation) {
        const int error = errno;
        if (descriptor >= 0) {
            ::close(descriptor);
        }
        ::unlink(temporary.constData());
        return Failure{operation, target, error};
    };

    if (permissions && ::fchmod(descriptor, *permissions) != 0) {
        return fail(QStringLiteral("Cannot set the permissions of"));
    }
    if (!writeAll(descriptor, contents)) {
        return fail(QStringLiteral("Cannot write"));
    }
    if (options.modified) {
        const timespec times[2] = {{0, UTIME_OMIT}, *options.modified};
        if (::futimens(descriptor, times) != 0) {
            return fail(QStringLiteral("Cannot set the modification time of"));
        }
    }
    if (::fsync(descriptor) != 0) {
        return fail(QStringLiteral("Cannot flush"));
    }
    // Some file systems only report a failed write when the file is closed.
    const int closed = ::close(std::exchange(descriptor, -1));
    if (closed != 0) {
        return fail(QStringLiteral("Cannot write"));
    }
    if (::rename(temporary.constData(), nativeTarget.constData()) != 0) {
        return fail(QStringLiteral("Cannot replace"));
    }

    // The rename is only lasting once the folder that holds the new name is on disk too.
    const QByteArray folder = native(QFileInfo(target).absolutePath());
    const int folderDescriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor < 0) {
        return Failure{QStringLiteral("Cannot flush the folder of"), target, errno};
    }
    // EINVAL: the file system has no way of flushing a folder, and nothing more can be done.
    const bool flushed = ::fsync(folderDescriptor) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(folderDescriptor);
    if (!flushed) {
        return Failure{QStringLiteral("Cannot flush the folder of"), target, error};
    }
    return std::nullopt;
}

bool writeAll(int descriptor, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            // Not for a regular file; a writer that takes nothing and reports nothing would never end.
            errno = EIO;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

bool isTemporaryName(const QString &path, const QString &name)
{
    const QString target = temporaryTarget(name);
    return !target.isEmpty() && target == QFileInfo(path).fileName();
}

QString temporaryTarget(const QString &name)
{
    const qsizetype targetLength = name.size() - 1 - temporarySuffixLength;
    if (targetLength < 1 || name.at(targetLength) != u'.') {
        return QString();
    }
    const QStringView suffix = QStringView(name).sliced(targetLength + 1);
    return std::all_of(suffix.begin(), suffix.end(), isTemporaryCharacter) ? name.first(targetLength) : QString();
}

QStringList removeStaleTemporaries(const QString &path, std::chrono::seconds minimumAge)
{
    const QFileInfo file(path);
    const QString fileName = file.fileName();
    return removeStaleTemporaries(
        file.absolutePath(), [&fileName](const QString &name) { return name == fileName; }, minimumAge);
}

QStringList removeStaleTemporaries(const QString &folder, const std::function<bool(const QString &name)> &isTarget,
                                   std::chrono::seconds minimumAge)
{
    const int descriptor = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return {};
    }
    DIR *listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        ::close(descriptor);
        return {};
    }
    const auto closeListing = qScopeGuard([listing] { ::closedir(listing); });
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::chrono::nanoseconds changedBy = sinceEpoch(now) - minimumAge;

    std::vector<QByteArray> stale;
    while (const dirent *entry = ::readdir(listing)) {
        const QString target = temporaryTarget(QFile::decodeName(entry->d_name));
        if (target.isEmpty() || !isTarget(target)) {
            continue;
        }
        struct stat status = {};
        if (::fstatat(descriptor, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == ::geteuid() && sinceEpoch(status.st_mtim) <= changedBy) {
            stale.emplace_back(entry->d_name);
        }
    }
    QStringList removed;
    for (const QByteArray &name : stale) {
        // Removes the entry itself, whatever it has become since: never what a link there points at.
        if (::unlinkat(descriptor, name.constData(), 0) == 0) {
            removed.append(QFile::decodeName(name));
        }
    }
    removed.sort();
    return removed;
}

QString ReadFailure::description() const
{
    switch (reason) {
    case Reason::missing:
    case Reason::cannotRead:
        return QStringLiteral("Cannot read ") + path + QStringLiteral(": ") +
               QString::fromLocal8Bit(std::strerror(error));
    case Reason::notRegularFile:
        return path + QStringLiteral(" is ") + kindOfFile(type) + QStringLiteral(", not a regular file");
    case Reason::tooLarge:
        return path + QStringLiteral(" is larger than %1 bytes").arg(maximumSize);
    }
    return path;
}

std::variant<QByteArray, ReadFailure> readRegularFile(const QString &path, qint64 maximumSize)
{
    const QByteArray nativePath = native(path);
    const auto failed = [&](ReadFailure::Reason reason, int error = 0, mode_t type = 0) {
        return ReadFailure{reason, path, error, type, maximumSize};
    };
    // What is no regular file is never opened: opening a device can have effects of its own.
    struct stat status = {};
    if (::stat(nativePath.constData(), &status) != 0) {
        return failed(errno == ENOENT ? ReadFailure::Reason::missing : ReadFailure::Reason::cannotRead, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return failed(ReadFailure::Reason::notRegularFile, 0, status.st_mode & S_IFMT);
    }
    // Without waiting, so that a FIFO put there since the look cannot hold the open; the open file is looked at
    // again, as it is what will be read.
    const int descriptor = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        return failed(errno == ENOENT ? ReadFailure::Reason::missing : ReadFailure::Reason::cannotRead, errno);
    }
    const auto closeDescriptor = qScopeGuard([descriptor] { ::close(descriptor); });
    if (::fstat(descriptor, &status) != 0) {
        return failed(ReadFailure::Reason::cannotRead, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return failed(ReadFailure::Reason::notRegularFile, 0, status.st_mode & S_IFMT);
    }
    if (status.st_size > maximumSize) {
        return failed(ReadFailure::Reason::tooLarge);
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size));
    char buffer[64 * 1024];
    while (true) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return failed(ReadFailure::Reason::cannotRead, errno);
        }
        if (count == 0) {
            return bytes;
        }
        // The file may grow while it is read: the limit holds for what is read, not only for what fstat said.
        if (bytes.size() + count > maximumSize) {
            return failed(ReadFailure::Reason::tooLarge);
        }
        bytes.append(buffer, qsizetype(count));
    }
}

QString asideName(const QString &path, const QDateTime &when, int attempt)
{
    const QString base = path + QStringLiteral(".bak-") + when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    return attempt <= 1 ? base : base + QLatin1Char('-') + QString::number(attempt);
}

std::variant<QString, Failure> moveAside(const QString &path, const QDateTime &when)
{
    const QByteArray from = native(path);
    for (int attempt = 1; attempt <= asideAttempts; ++attempt) {
        const QString candidate = asideName(path, when, attempt);
        if (renameExclusively(from, native(candidate))) {
            return candidate;
        }
        if (errno != EEXIST) {
            return Failure{QStringLiteral("Cannot move aside"), path, errno};
        }
    }
    return Failure{QStringLiteral("Cannot move aside"), path, EEXIST};
}

} // namespace AtomicFile
