/*
 * Implements the file manager's factories and the real-disk variant, whose operations hand off to
 * Qt file classes or to the AtomicFile helpers. createSystem answers the disk-backed manager, and
 * create_null answers the in-memory stubbed one built over the given files. Where an AtomicFile
 * helper answers a variant, it is reduced to an optional: the bytes or the new path when that
 * alternative is held, nothing for any other.
 */
#include "QuilletKit/DesktopState/DesktopStateFileManager.h"

#include "QuilletKit/DesktopState/StubbedDesktopStateFileManager.h"

#include "AtomicFile/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    // Any result of readRegularFile other than bytes becomes nothing, whatever the reason was.
    auto contents = AtomicFile::readRegularFile(path, maximumSize);
    if (auto *bytes = std::get_if<QByteArray>(&contents)) {
        return std::move(*bytes);
    }
    return std::nullopt;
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
    // AtomicFile::replace answers something that tests true on failure, so it is negated to give
    // true on success.
    return !AtomicFile::replace(path, contents, options);
}

bool SystemDesktopStateFileManager::removeFile(const QString &path)
{
    // A folder is refused before QFile::remove is tried, which keeps this to files only.
    if (QFileInfo(path).isDir()) {
        return false;
    }
    return QFile::remove(path);
}

std::optional<QString> SystemDesktopStateFileManager::moveAside(const QString &path, const QDateTime &when)
{
    auto moved = AtomicFile::moveAside(path, when);
    if (auto *aside = std::get_if<QString>(&moved)) {
        return std::move(*aside);
    }
    return std::nullopt;
}

QStringList SystemDesktopStateFileManager::removeStaleTemporaries(const QString &path)
{
    return AtomicFile::removeStaleTemporaries(path);
}

} // namespace QuilletKit
