#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace QuilletKit {

class StubbedDesktopStateFileManager;

// The file operations of the desktop state store. The system implementation works on the real file system; the
// stubbed one keeps files in memory and can be told to fail, so that every failure path of the store is reachable.
class DesktopStateFileManager
{
public:
    virtual ~DesktopStateFileManager() = default;

    // Whether anything, file or folder, is at the path.
    virtual bool fileExists(const QString &path) const = 0;
    // The whole file; nothing when it cannot be read, when it is larger than `maximumSize`, or when what is at the
    // path (after following links) is not a regular file: a folder, a FIFO, a device or a socket is refused
    // without being waited on or read.
    virtual std::optional<QByteArray> contents(const QString &path, qint64 maximumSize) const = 0;
    // With intermediate folders; an existing folder is fine.
    virtual bool createDirectory(const QString &path) = 0;
    // Replaces the file in one step: a reader sees the old file or the new one, never a part. False when any step
    // fails, a write the disk refused included; the file is then left as it was.
    virtual bool writeAtomically(const QString &path, const QByteArray &contents) = 0;
    // Removes a file; never a folder.
    virtual bool removeFile(const QString &path) = 0;
    // Moves whatever is at the path, in one step, to "<path>.bak-<UTC time of `when`>" beside it (with a counter
    // when that is taken); never replaces anything. Answers the new path, nothing when it could not be moved.
    virtual std::optional<QString> moveAside(const QString &path, const QDateTime &when) = 0;
    // Removes what a process that died while replacing `path` left beside it: the regular files of this user
    // named "<file name>.XXXXXX" of the atomic write's pattern (never a link, a folder or any other name) that
    // have not changed for long enough that no running writer still holds them. Answers the names removed.
    virtual QStringList removeStaleTemporaries(const QString &path) = 0;

    // Whether a file called `name` beside `path` has the name of one of the atomic write's temporaries.
    static bool isTemporaryName(const QString &path, const QString &name);

    static std::shared_ptr<DesktopStateFileManager> createSystem();
    // In memory, over the given files (path to contents); their folders exist.
    static std::shared_ptr<StubbedDesktopStateFileManager> create_null(const QHash<QString, QByteArray> &files = {});
};

class SystemDesktopStateFileManager final : public DesktopStateFileManager
{
public:
    bool fileExists(const QString &path) const override;
    std::optional<QByteArray> contents(const QString &path, qint64 maximumSize) const override;
    bool createDirectory(const QString &path) override;
    bool writeAtomically(const QString &path, const QByteArray &contents) override;
    bool removeFile(const QString &path) override;
    std::optional<QString> moveAside(const QString &path, const QDateTime &when) override;
    QStringList removeStaleTemporaries(const QString &path) override;
};

} // namespace QuilletKit
