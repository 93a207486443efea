/*
 * Keeps an in-memory file tree: a hash from file path to contents plus a set of folder paths,
 * where each file's parent folders are registered on construction and each created folder brings
 * its parents. Writes need an existing parent folder and never replace a folder, and moving aside
 * renames a file or a folder to the first free name AtomicFile offers. Each failure flag makes its
 * operation fail before it changes anything.
 */
#include "QuilletKit/DesktopState/StubbedDesktopStateFileManager.h"

#include "AtomicFile/AtomicFile.h"

#include <QFileInfo>

namespace QuilletKit {

namespace {

// QFileInfo::path gives the folder part, "." for a bare name.
QString parentOf(const QString &path)
{
    return QFileInfo(path).path();
}

} // namespace

StubbedDesktopStateFileManager::StubbedDesktopStateFileManager(const QHash<QString, QByteArray> &files)
    : m_files(files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        addDirectoryWithParents(parentOf(it.key()));
    }
}

bool StubbedDesktopStateFileManager::fileExists(const QString &path) const
{
    return m_files.contains(path) || m_directories.contains(path);
}

std::optional<QByteArray> StubbedDesktopStateFileManager::contents(const QString &path, qint64 maximumSize) const
{
    const auto found = m_files.constFind(path);
    // A file larger than maximumSize reads as a failure, as does a path that is only a folder.
    if (m_failReads || found == m_files.cend() || found->size() > maximumSize) {
        return std::nullopt;
    }
    return *found;
}

bool StubbedDesktopStateFileManager::createDirectory(const QString &path)
{
    // A path held by a file cannot become a folder; creating an existing folder succeeds again.
    if (m_failDirectoryCreation || m_files.contains(path)) {
        return false;
    }
    addDirectoryWithParents(path);
    return true;
}

bool StubbedDesktopStateFileManager::writeAtomically(const QString &path, const QByteArray &contents)
{
    // Writing "/a/b.json" needs "/a" in m_directories.
    if (m_failWrites || m_directories.contains(path) || !m_directories.contains(parentOf(path))) {
        return false;
    }
    m_files.insert(path, contents);
    if (m_writes) {
        m_writes->append({path, contents});
    }
    return true;
}

bool StubbedDesktopStateFileManager::removeFile(const QString &path)
{
    if (m_failRemovals) {
        return false;
    }
    // True only when a file was there; folders are never removed here.
    return m_files.remove(path);
}

std::optional<QString> StubbedDesktopStateFileManager::moveAside(const QString &path, const QDateTime &when)
{
    if (m_failMoves || !fileExists(path)) {
        return std::nullopt;
    }
    for (int attempt = 1; attempt <= AtomicFile::asideAttempts; ++attempt) {
        const QString candidate = AtomicFile::asideName(path, when, attempt);
        // Names held by a file or folder are skipped; once asideAttempts names are taken, nothing
        // moves.
        if (fileExists(candidate)) {
            continue;
        }
        if (m_files.contains(path)) {
            m_files.insert(candidate, m_files.take(path));
        } else {
            m_directories.remove(path);
            m_directories.insert(candidate);
        }
        return candidate;
    }
    return std::nullopt;
}

void StubbedDesktopStateFileManager::simulate_directory(const QString &path)
{
    m_files.remove(path);
    addDirectoryWithParents(path);
}

std::shared_ptr<const QList<StubbedDesktopStateFileManager::Write>> StubbedDesktopStateFileManager::track_writes()
{
    // Created once, so later calls share the same list.
    if (!m_writes) {
        m_writes = std::make_shared<QList<Write>>();
    }
    return m_writes;
}

void StubbedDesktopStateFileManager::addDirectoryWithParents(const QString &path)
{
    QString current = path;
    // Stops at the first known folder, whose parents were added with it.
    while (!current.isEmpty() && !m_directories.contains(current)) {
        m_directories.insert(current);
        const QString parent = parentOf(current);
        // At the root, or at "." for a relative name, the parent is the path itself.
        if (parent == current) {
            break;
        }
        current = parent;
    }
}

QStringList StubbedDesktopStateFileManager::removeStaleTemporaries(const QString &path)
{
    QStringList removed;
    const QString folder = parentOf(path);
    for (auto it = m_files.begin(); it != m_files.end();) {
        const QString name = QFileInfo(it.key()).fileName();
        // While removals fail, nothing is removed and the list stays empty.
        if (!m_failRemovals && parentOf(it.key()) == folder && isTemporaryName(path, name)) {
            removed.append(name);
            it = m_files.erase(it);
        } else {
            ++it;
        }
    }
    // Sorted, so the result does not follow hash order.
    removed.sort();
    return removed;
}

} // namespace QuilletKit
