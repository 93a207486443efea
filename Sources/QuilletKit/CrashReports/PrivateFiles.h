#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

#include <sys/stat.h>

namespace QuilletKit::PrivateFiles {

// The file-system steps the crash files share: their folders are the user's alone, their files are read without
// following links and never past a limit, and written whole.

// Closes a descriptor on every way out; a failing close changes nothing for a reader.
class Descriptor
{
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor)
    {}
    ~Descriptor();
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_descriptor; }
    bool isValid() const { return m_descriptor >= 0; }
    // Closes now and tells whether the close succeeded (what was written may only fail here).
    bool close();

private:
    int m_descriptor;
};

// The folder that could not be created or made private, and the system's error number.
struct FolderFailure
{
    QString folder;
    int error = 0;
    // The folder was created but could not be given exactly 0700.
    bool protecting = false;
};

// Creates one new folder with exactly 0700 whatever the umask. One that exists fails as EEXIST, something other
// than a folder in the way as ENOTDIR; a folder that cannot be given 0700 is removed again.
std::optional<FolderFailure> createFolder(const QString &folder);

// Creates `path` and whatever folders above it are missing, each with exactly 0700 whatever the umask; folders that
// exist already are left as they are. Something other than a folder in the way fails as ENOTDIR.
std::optional<FolderFailure> createFolders(const QString &path);

enum class FolderState {
    missing,
    // A real folder (not a link) owned by this user that no one else may write to.
    isPrivate,
    // Anything else at the path: a link, a file, another user's folder, a folder others may write to.
    notPrivate,
};

// What is at `path`, looked at without following a link; a failing look counts as not private.
FolderState folderState(const QString &path);
// Whether `status` is that of a private folder.
bool isPrivateFolder(const struct stat &status);

// Reads until the end of the file, but never more than `limit` + 1 bytes, so a caller sees that a file is too large
// without holding more of it. Nothing, with errno set, when a read fails.
std::optional<QByteArray> readAtMost(int descriptor, qint64 limit);

// Writes all of `bytes`, going on after interruptions; false, with errno set, when a write fails.
bool writeAll(int descriptor, const QByteArray &bytes);

} // namespace QuilletKit::PrivateFiles
