/*
 * Wraps POSIX calls for crash files. Folders are created with mode 0700 one level at a time, and
 * folders are checked with lstat so that links and folders others may write count as not private.
 * Reads are bounded and stop one byte past a limit, and whole writes are passed on to AtomicFile.
 * Descriptor owns a file descriptor and closes it at scope exit unless close already ran.
 */
#include "QuilletKit/CrashReports/PrivateFiles.h"

#include "AtomicFile/AtomicFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace QuilletKit::PrivateFiles {

namespace {

constexpr qint64 readChunkBytes = 64 * 1024;

} // namespace

Descriptor::~Descriptor()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

bool Descriptor::close()
{
    // The exchange leaves -1 behind, so the destructor does not close the same number a second
    // time.
    return ::close(std::exchange(m_descriptor, -1)) == 0;
}

std::optional<FolderFailure> createFolder(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) == 0) {
        // chmod runs after mkdir because mkdir's mode is narrowed by the umask. If chmod fails,
        // the new folder is removed and the failure is marked as protecting.
        if (::chmod(native.constData(), 0700) != 0) {
            const int error = errno;
            ::rmdir(native.constData());
            return FolderFailure{folder, error, true};
        }
        return std::nullopt;
    }
    int error = errno;
    struct stat status = {};
    // EEXIST alone does not tell a folder from a file, so stat is used to turn a non-folder in the
    // way into ENOTDIR.
    if (error == EEXIST && ::stat(native.constData(), &status) == 0 && !S_ISDIR(status.st_mode)) {
        error = ENOTDIR;
    }
    return FolderFailure{folder, error, false};
}

std::optional<FolderFailure> createFolders(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    // For "/a/b" the loop creates "/a" and then "/a/b". Starting past a leading slash avoids
    // trying to create the empty prefix.
    qsizetype next = clean.startsWith(QLatin1Char('/')) ? 1 : 0;
    while (next <= clean.size()) {
        qsizetype slash = clean.indexOf(QLatin1Char('/'), next);
        if (slash < 0) {
            slash = clean.size();
        }
        next = slash + 1;
        const std::optional<FolderFailure> failure = createFolder(clean.first(slash));
        // EEXIST is accepted at every level, including the last, so an existing path succeeds.
        if (failure && failure->error != EEXIST) {
            return failure;
        }
    }
    return std::nullopt;
}

bool isPrivateFolder(const struct stat &status)
{
    // Group-writable or world-writable bits make a folder not private even when this user owns it.
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

FolderState folderState(const QString &path)
{
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) {
        // Only ENOENT counts as missing. Every other failure, such as a permission error, is
        // reported as notPrivate.
        return errno == ENOENT ? FolderState::missing : FolderState::notPrivate;
    }
    return isPrivateFolder(status) ? FolderState::isPrivate : FolderState::notPrivate;
}

std::optional<QByteArray> readAtMost(int descriptor, qint64 limit)
{
    QByteArray data;
    while (data.size() <= limit) {
        const qsizetype start = data.size();
        // Each read asks for at most one chunk and never goes past limit + 1 bytes in total. For
        // limit 100 the first read asks for 101 bytes, and once 101 bytes are in, the loop
        // condition stops it.
        const qsizetype wanted = std::min<qint64>(readChunkBytes, limit + 1 - start);
        data.resize(start + wanted);
        const ssize_t count = ::read(descriptor, data.data() + start, size_t(wanted));
        if (count < 0) {
            // The unread tail of the resized buffer is dropped before retrying or giving up, so
            // data only ever holds bytes that were actually read.
            data.resize(start);
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        data.resize(start + count);
        if (count == 0) {
            break;
        }
    }
    return data;
}

bool writeAll(int descriptor, const QByteArray &bytes)
{
    return AtomicFile::writeAll(descriptor, bytes);
}

} // namespace QuilletKit::PrivateFiles
