#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

#include <sys/types.h>
#include <time.h>

namespace AtomicFile {

// Replaces whole files so that a reader, and the file after a crash, a power loss or a full disk, holds either the
// old contents or the new ones, never a part. Every write's result is looked at: a write the disk refused is
// reported, never passed off as done. Reads back a file the same careful way, keeps a file that is not to be
// replaced aside, and clears what a killed writer left. Knows nothing of what the files hold and logs nothing:
// callers say what failed, in their own words and places.

struct Options
{
    // The new file's permission bits. Without them it takes those of the regular file it replaces, or, for a new
    // file, 0666 less the umask.
    std::optional<mode_t> permissions;
    // A link at the path is followed to the file it names, and that file is replaced (the user's own links keep
    // working). Without this the link itself is replaced and nothing is ever written through it.
    bool followLinks = false;
    // Given to the new file before it takes the target's place.
    std::optional<timespec> modified;
};

// Why a replacement failed: the step, the file it was meant for and the system's error number.
struct Failure
{
    QString operation;
    QString path;
    int error = 0;

    // "Cannot write /home/ada/.local/share/…/quillet.json: No space left on device".
    QString description() const;
};

// Writes `contents` to a new temporary file beside `path` (created exclusively, never through a link, closed on
// exec), flushes it to disk, renames it over `path` and flushes the folder. On a failure before the rename the
// temporary is removed and whatever was at `path` is left byte for byte as it was; a failure to flush the folder
// after the rename is reported too, as the new contents may then not survive a power loss.
std::optional<Failure> replace(const QString &path, const QByteArray &contents, const Options &options = {});

// Writes all of `size` bytes, going on after short writes and interruptions; false, with errno set, as soon as one
// write fails.
bool writeAll(int descriptor, const char *data, qsizetype size);
inline bool writeAll(int descriptor, const QByteArray &bytes)
{
    return writeAll(descriptor, bytes.constData(), bytes.size());
}

// Whether `name`, in the folder of `path`, is one of the temporaries `replace` makes for it: the file's name, a dot
// and six ASCII letters or digits. What a writer killed half way leaves behind has such a name.
bool isTemporaryName(const QString &path, const QString &name);
// The name of the file a temporary called `name` was made for; empty when `name` is no temporary's.
QString temporaryTarget(const QString &name);

// How long a temporary goes unchanged before no running writer can still hold it: a replacement takes moments,
// so one this old was left by a writer that was killed or lost its power.
inline constexpr std::chrono::seconds staleTemporaryAge{60};

// Removes the temporaries that `replace` left for `path` beside it and that have not changed for `minimumAge`: only
// regular files of this user. The folder is opened without following a link at its own name, and its entries
// are looked at and removed through it without following any link, so nothing outside it is touched. Answers the
// names removed, sorted; a folder that cannot be opened (a link, or none) removes nothing.
QStringList removeStaleTemporaries(const QString &path, std::chrono::seconds minimumAge = staleTemporaryAge);
// The same for the temporaries of every file in `folder` whose name `isTarget` accepts.
QStringList removeStaleTemporaries(const QString &folder, const std::function<bool(const QString &name)> &isTarget,
                                   std::chrono::seconds minimumAge = staleTemporaryAge);

// Why a file was not read.
struct ReadFailure
{
    enum class Reason {
        // Nothing at the path, or a link to nothing.
        missing,
        // A folder, a FIFO, a device or a socket: never opened, or never read when it took the file's place.
        notRegularFile,
        tooLarge,
        cannotRead,
    };

    Reason reason = Reason::cannotRead;
    QString path;
    // The system's error number, for a file that is missing or cannot be read.
    int error = 0;
    // The kind of what is at the path (its S_IFMT bits), for one that is no regular file.
    mode_t type = 0;
    qint64 maximumSize = 0;

    // "/home/ada/.config/…/settings.json is a FIFO, not a regular file".
    QString description() const;
};

// The whole regular file at `path`, a link followed to it, when it holds at most `maximumSize` bytes. It is
// opened without waiting, so that a FIFO put in its place cannot hold the caller, and looked at again once
// open; a file that grows past the limit while it is read is refused too, so that nothing is read without bound.
std::variant<QByteArray, ReadFailure> readRegularFile(const QString &path, qint64 maximumSize);

// Moves whatever is at `path` (a file, a folder, a link itself, never what it points at) aside, to
// "<path>.bak-<yyyyMMdd'T'HHmmss'Z' of `when` in UTC>" beside it, or with "-2", "-3"… when that name is taken:
// nothing already there is ever replaced. Answers the new path.
std::variant<QString, Failure> moveAside(const QString &path, const QDateTime &when);
// The name `moveAside` tries at `attempt` (from 1); none past `asideAttempts`.
QString asideName(const QString &path, const QDateTime &when, int attempt);
inline constexpr int asideAttempts = 100;

} // namespace AtomicFile
