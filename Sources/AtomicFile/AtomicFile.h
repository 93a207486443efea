#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/types.h>
#include <time.h>

namespace AtomicFile {

// Replaces whole files so that a reader, and the file after a crash, a power loss or a full disk, holds either the
// old contents or the new ones, never a part. Every write's result is looked at: a write the disk refused is
// reported, never passed off as done. Knows nothing of what the files hold and logs nothing: callers say what
// failed, in their own words and places.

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

} // namespace AtomicFile
