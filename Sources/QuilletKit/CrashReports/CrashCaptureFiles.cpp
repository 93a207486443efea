/*
 * Finds the writer folders in the shared capture directory, watches the ones whose process still
 * runs and, for each ended writer, projects its capture files into capture JSON written under
 * "Reviewed" as "Verrow-<writer>.json", then removes the writer folder. writerEntries lists the
 * names that writerProcess parses as "<pid>-…", with each entry's modification time.
 * whenRunningWritersExit and prepareCompletedReports both start from that list and ask the
 * CrashWriterMonitor whether each pid still runs. prepareCompletedReports calls project for each
 * ended writer and ends with removeOldReports, which trims "Reviewed" to keptReports files.
 * Failures come back as text, and the first one met is the one kept.
 */
#include "QuilletKit/CrashReports/CrashCaptureFiles.h"

#include "QuilletKit/CrashReports/CrashCaptureProjection.h"
#include "QuilletKit/CrashReports/PrivateFiles.h"

#include "AtomicFile/AtomicFile.h"
#include "CrashCapture/ReportLimits.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace QuilletKit {

namespace {

using PrivateFiles::Descriptor;

// Forms "<what>: <system message>", decoding strerror's text with the local 8-bit codec; callers
// pass errno straight after the failing call, before another call can change it.
QString systemError(const QString &what, int error)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

// The path in the file-system encoding that the POSIX calls need; each `encoded(x).constData()`
// below is used within one full expression, so the temporary array outlives the pointer.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// What a capture the safe read refuses says, the same as what the projection says of one it refuses.
const QString invalidReport = CrashCaptureProjection::description(CrashCaptureProjection::Failure::invalidReport);

// Returned when the capture folder exists but folderState does not report it as private.
const QString unsafeCaptureFolder = QStringLiteral("The crash capture folder is not a private folder of this user");
const QString unsafeReviewedFolder =
    QStringLiteral("The reviewed reports folder is not a private folder of this user");

// Reads one capture whole: never through a link, only a regular file of ours within the size limit, and only when
// what was read is what the file held when it was looked at.
std::optional<QByteArray> readCapture(const QString &path, QString *error)
{
    // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps a FIFO from blocking
    // it; every open failure is reported as invalidReport rather than as a system error.
    Descriptor file(::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isValid()) {
        *error = invalidReport;
        return std::nullopt;
    }
    // The checks run on the open descriptor, not the path, so a file swapped in after the open
    // cannot pass them: it must be regular, owned by the real user and no larger than
    // maximumCaptureSize.
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid() ||
        status.st_size > CrashCaptureFiles::maximumCaptureSize) {
        *error = invalidReport;
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = PrivateFiles::readAtMost(file.get(), CrashCaptureFiles::maximumCaptureSize);
    if (!bytes) {
        *error = systemError(QStringLiteral("The crash capture could not be read"), errno);
        return std::nullopt;
    }
    // A file that is empty, or whose size changed between fstat and the read, is refused; for
    // example, st_size 1000 with 800 bytes read fails.
    if (bytes->isEmpty() || bytes->size() != status.st_size) {
        *error = invalidReport;
        return std::nullopt;
    }
    return bytes;
}

// Creates the folder and its parents, then confirms it is private; the failure's `protecting` flag
// picks which of the two messages is used. It is called before every report write, so a folder
// removed during a pass is made again.
bool makePrivateDirectory(const QString &path, QString *error)
{
    if (const auto failure = PrivateFiles::createFolders(path)) {
        *error =
            systemError(failure->protecting ? QStringLiteral("The reviewed reports folder could not be made private")
                                            : QStringLiteral("The reviewed reports folder could not be created"),
                        failure->error);
        return false;
    }
    if (PrivateFiles::folderState(path) != PrivateFiles::FolderState::isPrivate) {
        *error = unsafeReviewedFolder;
        return false;
    }
    return true;
}

// A reviewed report of this program: the prefix, a writer folder's name, the suffix.
const QString reportPrefix = QStringLiteral("Verrow-");
const QString reportSuffix = QStringLiteral(".json");

// Accepts a name only when the text between prefix and suffix parses as a writer;
// "Verrow-123-AB.json" gives "123-AB", so pid 123, while "Verrow-.json" leaves a writer length of
// 0 and is refused. Removing stale temporaries and trimming old reports both use this test, so
// other files in "Reviewed" are left alone.
bool isReportName(const QString &name)
{
    const qsizetype writer = name.size() - reportPrefix.size() - reportSuffix.size();
    return writer > 0 && name.startsWith(reportPrefix) && name.endsWith(reportSuffix) &&
           CrashCaptureFiles::writerProcess(name.sliced(reportPrefix.size(), writer));
}

// Seconds decide first, then nanoseconds; equal times are not newer, so stable_sort keeps ties in
// the order they were written.
bool isNewer(const timespec &a, const timespec &b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Replaces `output` whole with a private file, so a reader never sees half a report; the file carries the
// capture's modification time.
bool writeReport(const QString &output, const QByteArray &bytes, const timespec &modified, QString *error)
{
    // Carrying the capture's mtime onto the report lets removeOldReports rank reports by capture
    // time rather than by write time.
    AtomicFile::Options options;
    options.permissions = 0600;
    options.modified = modified;
    if (const auto failure = AtomicFile::replace(output, bytes, options)) {
        *error = QStringLiteral("The capture JSON file could not be written: ") + failure->description();
        return false;
    }
    return true;
}

// Dot-prefixed entries; project skips them and does not descend into hidden folders.
bool isHidden(const std::filesystem::path &path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name.front() == '.';
}

} // namespace

CrashCaptureFiles::CrashCaptureFiles(QString directory, std::shared_ptr<CrashWriterMonitor> writers,
                                     Projection projection)
    : m_directory(std::move(directory))
    , m_writers(std::move(writers))
    , m_projection(std::move(projection))
{}

// Wraps CrashCaptureProjection::project in the Projection shape, turning its Failure into
// description text; only files with the library's report extension are offered to it.
CrashCaptureFiles::Projection CrashCaptureFiles::standardProjection()
{
    return Projection{QString::fromLatin1(::CrashCapture::reportExtension),
                      [](const QByteArray &capture, QString *error) -> std::optional<QByteArray> {
                          auto projected = CrashCaptureProjection::project(capture);
                          if (const auto *failure = std::get_if<CrashCaptureProjection::Failure>(&projected)) {
                              *error = CrashCaptureProjection::description(*failure);
                              return std::nullopt;
                          }
                          return std::get<QByteArray>(std::move(projected));
                      }};
}

QString CrashCaptureFiles::reviewedDirectory() const
{
    return m_directory + QStringLiteral("/Reviewed");
}

// Parses the digits before the first hyphen, dropping one leading '+'. It refuses a name with no
// hyphen or a hyphen at the start, any non-digit, zero, or a value above qint32's maximum; the
// check after every digit keeps `value` from overflowing. For example, "4821-AB" gives 4821 and
// "+7-x" gives 7, while "0-x" and "99999999999-x" give nothing.
std::optional<pid_t> CrashCaptureFiles::writerProcess(const QString &name)
{
    const qsizetype hyphen = name.indexOf(QLatin1Char('-'));
    if (hyphen <= 0) {
        return std::nullopt;
    }
    QStringView digits = QStringView(name).first(hyphen);
    if (digits.startsWith(QLatin1Char('+'))) {
        digits = digits.sliced(1);
    }
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const QChar character : digits) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9')) {
            return std::nullopt;
        }
        value = value * 10 + (character.unicode() - '0');
        if (value > std::numeric_limits<qint32>::max()) {
            return std::nullopt;
        }
    }
    if (value <= 0) {
        return std::nullopt;
    }
    return pid_t(value);
}

// A missing capture folder means there are no writers, not an error; a folder that is not private
// stops the listing before anything is read from it.
std::optional<std::vector<CrashCaptureFiles::Entry>> CrashCaptureFiles::writerEntries(QString *error) const
{
    std::vector<Entry> entries;
    switch (PrivateFiles::folderState(m_directory)) {
    case PrivateFiles::FolderState::missing:
        return entries;
    case PrivateFiles::FolderState::notPrivate:
        // Another user could have planted writer folders, or the folder leads somewhere else.
        *error = unsafeCaptureFolder;
        return std::nullopt;
    case PrivateFiles::FolderState::isPrivate:
        break;
    }
    const QByteArray path = encoded(m_directory);
    DIR *listing = ::opendir(path.constData());
    if (listing == nullptr) {
        *error = systemError(QStringLiteral("The crash capture folder could not be listed"), errno);
        return std::nullopt;
    }
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(QLatin1Char('.'))) {
            continue;
        }
        if (const auto pid = writerProcess(name)) {
            struct stat status = {};
            // fstatat against the open listing's descriptor looks the name up in the folder
            // already being listed; when it fails, the entry carries no time, so the monitor gets
            // none to compare.
            const bool known = ::fstatat(::dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0;
            entries.push_back({name, *pid, known ? std::optional(status.st_mtim) : std::nullopt});
        }
    }
    ::closedir(listing);
    return entries;
}

// A listing failure returns value false with the error set; otherwise each writer the monitor
// reports running gets `handler` registered, and value turns true at the first one.
CrashCaptureFiles::Outcome CrashCaptureFiles::whenRunningWritersExit(const std::function<void()> &handler) const
{
    Outcome outcome;
    const auto entries = writerEntries(&outcome.error);
    if (!entries) {
        return outcome;
    }
    for (const Entry &entry : *entries) {
        if (m_writers->isRunning(entry.pid, entry.modified)) {
            m_writers->whenExits(entry.pid, handler);
            outcome.value = true;
        }
    }
    return outcome;
}

CrashCaptureFiles::Outcome CrashCaptureFiles::prepareCompletedReports() const
{
    Outcome outcome;
    const auto entries = writerEntries(&outcome.error);
    if (!entries) {
        return outcome;
    }
    // A missing "Reviewed" is accepted here, since makePrivateDirectory creates it on the first
    // write.
    if (PrivateFiles::folderState(reviewedDirectory()) == PrivateFiles::FolderState::notPrivate) {
        // Nothing is written or removed through it: the writer folders wait until it is a folder of ours again.
        outcome.error = unsafeReviewedFolder;
        return outcome;
    }
    // What a reporter killed while writing a report left: never counted by the search, removed once stale.
    AtomicFile::removeStaleTemporaries(reviewedDirectory(), isReportName);
    // Keeps only the first failure, so the pass can go on and settle the remaining writers.
    const auto remember = [&outcome](const QString &error) {
        if (outcome.error.isEmpty()) {
            outcome.error = error;
        }
    };
    // The names and capture times of the reports written in this pass; they are sorted newest
    // first after the loop.
    std::vector<std::pair<QString, timespec>> written;
    for (const Entry &entry : *entries) {
        // A running writer is still filling its folder; it is settled by a later pass once it has
        // exited.
        if (m_writers->isRunning(entry.pid, entry.modified)) {
            continue;
        }
        const QString writer = m_directory + QLatin1Char('/') + entry.name;
        struct stat status = {};
        // lstat examines the writer entry itself, so a link is caught by the test below instead of
        // being followed.
        if (::lstat(encoded(writer).constData(), &status) != 0) {
            remember(systemError(QStringLiteral("A crash capture writer could not be examined"), errno));
            continue;
        }
        if (S_ISLNK(status.st_mode)) {
            // Never followed and never removed: whatever it points at is not ours to settle.
            continue;
        }
        const QString name = reportPrefix + entry.name + reportSuffix;
        const QString output = reviewedDirectory() + QLatin1Char('/') + name;
        struct stat existing = {};
        // An output that already exists was written by an earlier pass that did not remove the
        // folder, so the capture is not projected again and only the removal is retried.
        if (::lstat(encoded(output).constData(), &existing) != 0) {
            QString error;
            const std::optional<timespec> captured = project(writer, output, &error);
            if (!error.isEmpty()) {
                // This writer stays for a later pass; the ones after it settle now.
                remember(error);
                continue;
            }
            // No error and no time means the folder held no matching capture, so it is removed
            // with nothing written.
            if (captured) {
                written.emplace_back(name, *captured);
            }
        }
        std::error_code removal;
        // remove_all removes symbolic links below the folder, never what they point at.
        std::filesystem::remove_all(std::filesystem::path(encoded(writer).toStdString()), removal);
        if (removal) {
            remember(QStringLiteral("A crash capture writer folder could not be removed: ") +
                     QString::fromStdString(removal.message()));
        }
    }
    // Newest first: a report captured at 12 s comes before one captured at 10 s.
    std::stable_sort(written.begin(), written.end(),
                     [](const auto &a, const auto &b) { return isNewer(a.second, b.second); });
    for (const auto &report : written) {
        outcome.reports.append(report.first);
    }
    outcome.value = !outcome.reports.isEmpty();
    // The trim runs after every pass, even when nothing was written; its failure is recorded only
    // when no earlier failure was.
    if (const std::optional<QString> error = removeOldReports()) {
        remember(*error);
    }
    return outcome;
}

// Walks the writer folder recursively, skipping entries it may not read, and writes every matching
// capture to the same `output`, so each later capture replaces the one before and the time of the
// last one written is returned. A failure stops the walk and returns whatever time was reached so
// far, with `error` set.
std::optional<timespec> CrashCaptureFiles::project(const QString &writer, const QString &output, QString *error) const
{
    namespace fs = std::filesystem;
    std::error_code failure;
    fs::recursive_directory_iterator items(fs::path(encoded(writer).toStdString()),
                                           fs::directory_options::skip_permission_denied, failure);
    // A writer folder that cannot be opened gives no time and no error, so the caller removes it
    // as one holding nothing.
    if (failure) {
        return std::nullopt;
    }
    // The extension with its dot, because path::extension() includes the dot; the comparison is
    // exact, so case matters.
    const std::string extension = QStringLiteral(".%1").arg(m_projection.reportExtension).toStdString();
    std::optional<timespec> wrote;
    // A failed increment ends the walk without setting `error`, leaving the caller to treat what
    // was written as the result.
    for (; items != fs::recursive_directory_iterator(); items.increment(failure)) {
        if (failure) {
            break;
        }
        const fs::directory_entry &item = *items;
        if (isHidden(item.path())) {
            // Without this, the iterator would descend into a hidden directory.
            items.disable_recursion_pending();
            continue;
        }
        struct stat status = {};
        // Examined again without following links; this rejects symbolic links and supplies the
        // st_mtim that becomes the report's time.
        if (::lstat(item.path().c_str(), &status) != 0) {
            *error = systemError(QStringLiteral("A crash capture could not be examined"), errno);
            return wrote;
        }
        // This size test only screens files out; readCapture checks the size again on the open
        // descriptor.
        if (S_ISLNK(status.st_mode) || !S_ISREG(status.st_mode) || item.path().extension() != extension ||
            status.st_size < 1 || status.st_size > maximumCaptureSize) {
            continue;
        }
        const auto capture = readCapture(QFile::decodeName(item.path().c_str()), error);
        if (!capture) {
            return wrote;
        }
        const auto json = m_projection.project(*capture, error);
        if (!json) {
            // A projection that fails without giving a reason still reports invalidReport, so the
            // caller sees an error and keeps the writer folder.
            if (error->isEmpty()) {
                *error = invalidReport;
            }
            return wrote;
        }
        if (!makePrivateDirectory(reviewedDirectory(), error) || !writeReport(output, *json, status.st_mtim, error)) {
            return wrote;
        }
        wrote = status.st_mtim;
    }
    return wrote;
}

std::optional<QString> CrashCaptureFiles::removeOldReports() const
{
    const QByteArray path = encoded(reviewedDirectory());
    // Opened without following a link and looked at through the open folder, so what is listed and removed is
    // what was checked.
    Descriptor folder(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid()) {
        // A missing "Reviewed" means there is nothing to trim; any other open failure, including a
        // symbolic link refused by O_NOFOLLOW, is reported as unsafe.
        return errno == ENOENT ? std::nullopt : std::optional(unsafeReviewedFolder);
    }
    struct stat status = {};
    if (::fstat(folder.get(), &status) != 0 || !PrivateFiles::isPrivateFolder(status)) {
        return unsafeReviewedFolder;
    }
    // The listing runs on a duplicate because closedir closes the descriptor that fdopendir took,
    // while `folder` must stay open for fstatat and unlinkat.
    const int listed = ::dup(folder.get());
    DIR *listing = listed < 0 ? nullptr : ::fdopendir(listed);
    if (listing == nullptr) {
        if (listed >= 0) {
            ::close(listed);
        }
        return systemError(QStringLiteral("The reviewed reports folder could not be listed"), errno);
    }
    std::vector<std::pair<QByteArray, timespec>> reports;
    while (const dirent *entry = ::readdir(listing)) {
        // Only this program's report names are counted, so other files in the folder never push a
        // report out.
        if (entry->d_name[0] == '.' || !isReportName(QFile::decodeName(entry->d_name))) {
            continue;
        }
        struct stat report = {};
        if (::fstatat(folder.get(), entry->d_name, &report, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(report.st_mode) &&
            report.st_uid == ::getuid()) {
            reports.emplace_back(QByteArray(entry->d_name), report.st_mtim);
        }
    }
    ::closedir(listing);
    // With at most keptReports files, nothing is removed.
    if (reports.size() <= std::size_t(keptReports)) {
        return std::nullopt;
    }
    // The order the search offers them in: the newest first, and for one time the name that sorts later.
    std::sort(reports.begin(), reports.end(), [](const auto &a, const auto &b) {
        if (a.second.tv_sec != b.second.tv_sec || a.second.tv_nsec != b.second.tv_nsec) {
            return isNewer(a.second, b.second);
        }
        return a.first > b.first;
    });
    std::optional<QString> failure;
    // Everything from index keptReports on is removed, so 70 reports keep the newest 64 and remove
    // 6; a file already gone counts as removed, and only the first other failure is returned.
    for (auto old = reports.begin() + keptReports; old != reports.end(); ++old) {
        if (::unlinkat(folder.get(), old->first.constData(), 0) != 0 && errno != ENOENT && !failure) {
            failure = systemError(QStringLiteral("An old reviewed report could not be removed"), errno);
        }
    }
    return failure;
}

} // namespace QuilletKit
