#pragma once

#include "QuilletKit/DesktopState/DesktopStateFileManager.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace QuilletKit {

// Files and folders in memory, for tests and previews. Each kind of operation can be told to fail.
class StubbedDesktopStateFileManager final : public DesktopStateFileManager
{
public:
    struct Write
    {
        QString path;
        QByteArray contents;
    };

    explicit StubbedDesktopStateFileManager(const QHash<QString, QByteArray> &files = {});

    bool fileExists(const QString &path) const override;
    std::optional<QByteArray> contents(const QString &path, qint64 maximumSize) const override;
    bool createDirectory(const QString &path) override;
    bool writeAtomically(const QString &path, const QByteArray &contents) override;
    bool removeFile(const QString &path) override;
    std::optional<QString> moveAside(const QString &path, const QDateTime &when) override;
    // Every temporary counts as stale: files in memory have no age.
    QStringList removeStaleTemporaries(const QString &path) override;

    void simulate_readFailure(bool failing) { m_failReads = failing; }
    void simulate_writeFailure(bool failing) { m_failWrites = failing; }
    void simulate_directoryCreationFailure(bool failing) { m_failDirectoryCreation = failing; }
    void simulate_removeFailure(bool failing) { m_failRemovals = failing; }
    void simulate_moveFailure(bool failing) { m_failMoves = failing; }
    // Puts a folder at the path.
    void simulate_directory(const QString &path);

    // Every successful write from now on, in order.
    std::shared_ptr<const QList<Write>> track_writes();

    QHash<QString, QByteArray> files() const { return m_files; }

private:
    void addDirectoryWithParents(const QString &path);

    QHash<QString, QByteArray> m_files;
    QSet<QString> m_directories;
    bool m_failReads = false;
    bool m_failWrites = false;
    bool m_failDirectoryCreation = false;
    bool m_failRemovals = false;
    bool m_failMoves = false;
    std::shared_ptr<QList<Write>> m_writes;
};

} // namespace QuilletKit
