#include "QuilletKit/CrashReports/CrashReportFiles.h"

#include "QuilletKit/CrashReports/CrashReportProjection.h"
#include "QuilletKit/CrashReports/PrivateFiles.h"

#include "AtomicFile/AtomicFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QuilletKit {

namespace {

using PrivateFiles::Descriptor;

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

QString joined(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

bool isReportName(const QString &name)
{
    if (!name.startsWith(CrashReportFiles::reportPrefix)) {
        return false;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && name.sliced(dot + 1).toLower() == QLatin1String("json");
}

qint64 nanoseconds(const struct timespec &time)
{
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// A cut-off far before or after what nanoseconds since the epoch can hold (about 1677 to 2262) stands at that
// range's end: every file time lies inside it.
qint64 nanosecondsSinceEpoch(const QDateTime &time)
{
    constexpr qint64 perMillisecond = 1000000;
    const qint64 milliseconds = time.toMSecsSinceEpoch();
    if (milliseconds > std::numeric_limits<qint64>::max() / perMillisecond) {
        return std::numeric_limits<qint64>::max();
    }
    if (milliseconds < std::numeric_limits<qint64>::min() / perMillisecond) {
        return std::numeric_limits<qint64>::min();
    }
    return milliseconds * perMillisecond;
}

struct Candidate
{
    QString path;
    QString name;
    qint64 modified;
};

CrashReportError folderError(const PrivateFiles::FolderFailure &failure)
{
    return CrashReportError::system(QStringLiteral("Cannot create ") + failure.folder + QStringLiteral(": ") +
                                    QString::fromLocal8Bit(std::strerror(failure.error)));
}

// Creates `path` and its missing parents as private folders; folders already there are left as they are.
CrashReportStatus makePrivatePath(const QString &path)
{
    if (const auto failure = PrivateFiles::createFolders(path)) {
        return folderError(*failure);
    }
    return std::nullopt;
}

} // namespace

CrashReportFiles::CrashReportFiles(QString reportDirectory, QString stateDirectory,
                                   std::optional<QDateTime> reportsCreatedAfter, QString temporaryDirectory)
    : m_reportDirectory(std::move(reportDirectory))
    , m_stateDirectory(std::move(stateDirectory))
    , m_reportsCreatedAfter(std::move(reportsCreatedAfter))
    , m_temporaryDirectory(temporaryDirectory.isEmpty() ? QDir::tempPath() : std::move(temporaryDirectory))
{}

CrashReportResult<std::optional<PreparedReport>> CrashReportFiles::latestUnshared() const
{
    if (!QDir::isAbsolutePath(m_reportDirectory) || !QDir::isAbsolutePath(m_stateDirectory)) {
        return CrashReportFailure::unsafeFile;
    }
    if (const CrashReportStatus history = validateHistoryDirectory()) {
        return *history;
    }
    // Never through a link, nor from a folder another user could fill.
    if (PrivateFiles::folderState(m_reportDirectory) == PrivateFiles::FolderState::notPrivate) {
        return CrashReportFailure::unsafeFile;
    }

    const std::unique_ptr<DIR, int (*)(DIR *)> folder(::opendir(nativePath(m_reportDirectory).constData()), ::closedir);
    if (!folder) {
        return std::optional<PreparedReport>();
    }
    const qint64 cutOff =
        m_reportsCreatedAfter ? nanosecondsSinceEpoch(*m_reportsCreatedAfter) : std::numeric_limits<qint64>::min();
    std::vector<Candidate> candidates;
    int entries = 0;
    while (const dirent *entry = ::readdir(folder.get())) {
        // Hidden entries (and "." and "..") are not looked at, nor counted; nor is the temporary of a report being
        // written, or left by a write that was killed, which its folder's owner removes.
        if (entry->d_name[0] == '.') {
            continue;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (isReportName(AtomicFile::temporaryTarget(name))) {
            continue;
        }
        if (++entries > maximumEntries) {
            return CrashReportFailure::scanLimit;
        }
        if (!isReportName(name) || (!m_onlyReport.isEmpty() && name != m_onlyReport)) {
            continue;
        }
        // The entry's own time: a link named like a report stays a candidate and is refused when it is read.
        const QString path = joined(m_reportDirectory, name);
        struct stat status = {};
        if (::lstat(nativePath(path).constData(), &status) != 0) {
            return CrashReportError::fromErrno(QStringLiteral("Cannot read the date of ") + path);
        }
        const qint64 modified = nanoseconds(status.st_mtim);
        if (modified >= cutOff) {
            candidates.push_back({path, name, modified});
        }
    }

    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.modified != b.modified) {
            return a.modified > b.modified;
        }
        return a.name > b.name;
    });

    qint64 bytesRead = 0;
    for (const Candidate &candidate : candidates) {
        CrashReportResult<QByteArray> data = readRaw(candidate.path);
        if (!data.isOk()) {
            return data.error();
        }
        // Shared reports count too: they are read to learn their identity.
        bytesRead += data.value().size();
        if (bytesRead > maximumBytesPerSearch) {
            return CrashReportFailure::scanLimit;
        }
        const QString identity =
            QString::fromLatin1(QCryptographicHash::hash(data.value(), QCryptographicHash::Sha256).toHex());
        const CrashReportResult<bool> shared = hasShared(identity);
        if (!shared.isOk()) {
            return shared.error();
        }
        if (shared.value()) {
            continue;
        }
        CrashReportResult<QByteArray> reviewed = CrashReportProjection::project(data.value());
        if (!reviewed.isOk()) {
            return reviewed.error();
        }
        return std::optional<PreparedReport>(PreparedReport{identity, std::move(reviewed.value())});
    }
    return std::optional<PreparedReport>();
}

CrashReportResult<QByteArray> CrashReportFiles::readRaw(const QString &path)
{
    // Non-blocking, so that a pipe named like a report cannot stall the search before it is refused.
    Descriptor file(::open(nativePath(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file.isValid()) {
        return CrashReportFailure::unsafeFile;
    }
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return CrashReportFailure::unsafeFile;
    }
    if (status.st_size > maximumReportBytes) {
        return CrashReportFailure::oversized;
    }
    // Never reads more than one byte past the limit, whatever the file claims.
    std::optional<QByteArray> data = PrivateFiles::readAtMost(file.get(), maximumReportBytes);
    if (!data) {
        return CrashReportError::fromErrno(QStringLiteral("Cannot read ") + path);
    }
    if (data->size() > maximumReportBytes) {
        return CrashReportFailure::oversized;
    }
    return std::move(*data);
}

CrashReportResult<QString> CrashReportFiles::stage(const PreparedReport &report) const
{
    const QString folder =
        joined(m_temporaryDirectory, stagingPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // A new folder every time: one that exists is refused, so nothing is ever reused.
    if (const auto failure = PrivateFiles::createFolder(folder)) {
        return folderError(*failure);
    }

    const QString path = joined(folder, stagedFileName);
    const auto failed = [&folder](const QString &operation) {
        const CrashReportError error = CrashReportError::fromErrno(operation);
        QDir(folder).removeRecursively();
        return error;
    };
    Descriptor file(::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isValid()) {
        return failed(QStringLiteral("Cannot create ") + path);
    }
    if (::fchmod(file.get(), 0600) != 0) {
        return failed(QStringLiteral("Cannot protect ") + path);
    }
    if (!PrivateFiles::writeAll(file.get(), report.data) || !file.close()) {
        return failed(QStringLiteral("Cannot write ") + path);
    }
    return path;
}

CrashReportStatus CrashReportFiles::recordShared(const QString &identity) const
{
    if (const CrashReportStatus created = makePrivatePath(m_stateDirectory)) {
        return created;
    }
    if (const CrashReportStatus history = validateHistoryDirectory()) {
        return history;
    }
    const QByteArray marker = nativePath(joined(m_stateDirectory, identity));
    Descriptor file(::open(marker.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.isValid()) {
        ::fchmod(file.get(), 0600);
        return std::nullopt;
    }
    if (errno != EEXIST) {
        return CrashReportError::of(CrashReportFailure::history);
    }
    // Recorded before, or by a concurrent attempt: fine when what is there is a valid marker.
    const CrashReportResult<bool> shared = hasShared(identity);
    if (!shared.isOk()) {
        return shared.error();
    }
    return shared.value() ? CrashReportStatus() : CrashReportError::of(CrashReportFailure::history);
}

CrashReportResult<bool> CrashReportFiles::hasShared(const QString &identity) const
{
    struct stat status = {};
    if (::lstat(nativePath(joined(m_stateDirectory, identity)).constData(), &status) != 0) {
        if (errno == ENOENT) {
            return false;
        }
        return CrashReportFailure::history;
    }
    if (S_ISREG(status.st_mode) && status.st_size == 0 && status.st_uid == ::getuid()) {
        return true;
    }
    return CrashReportFailure::history;
}

CrashReportStatus CrashReportFiles::validateHistoryDirectory() const
{
    struct stat status = {};
    if (::lstat(nativePath(m_stateDirectory).constData(), &status) != 0) {
        // No history yet is the normal first state.
        return errno == ENOENT ? CrashReportStatus() : CrashReportError::of(CrashReportFailure::history);
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        return CrashReportError::of(CrashReportFailure::history);
    }
    return std::nullopt;
}

} // namespace QuilletKit
