#include "AtomicFile/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>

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
    const QString fileName = QFileInfo(path).fileName();
    if (name.size() != fileName.size() + 1 + temporarySuffixLength || !name.startsWith(fileName) ||
        name.at(fileName.size()) != u'.') {
        return false;
    }
    const QStringView suffix = QStringView(name).mid(fileName.size() + 1);
    return std::all_of(suffix.begin(), suffix.end(), isTemporaryCharacter);
}

} // namespace AtomicFile
