#include "QuilletKit/DesktopState/DesktopStateFileManager.h"

#include "QuilletKit/DesktopState/StubbedDesktopStateFileManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace QuilletKit {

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

std::optional<QByteArray> SystemDesktopStateFileManager::contents(const QString &path) const
{
    if (QFileInfo(path).isDir()) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

bool SystemDesktopStateFileManager::createDirectory(const QString &path)
{
    return QDir().mkpath(path);
}

bool SystemDesktopStateFileManager::writeAtomically(const QString &path, const QByteArray &contents)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(contents) != contents.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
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

} // namespace QuilletKit
