#pragma once

#include "QuilletKit/CrashReports/CrashReportFailure.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace QuilletKit {

// One report ready to share: the SHA-256 digest of the stored file (64 lower-case hex digits) and the reviewed
// report made from it.
struct PreparedReport
{
    QString identity;
    QByteArray data;

    bool operator==(const PreparedReport &) const = default;
};

// The file side of crash-report sharing: finds the newest stored report that was not shared yet, reads it without
// following links and within fixed limits, stages the reviewed report as a private mail attachment, and keeps the
// sharing history (one empty marker file per shared report, never removed).
//
// A plain value holding only paths: the sharing model hands a copy to the background search. It logs nothing;
// every failure goes back to the caller.
class CrashReportFiles
{
public:
    static constexpr int maximumEntries = 512;
    static constexpr qint64 maximumReportBytes = 2 * 1024 * 1024;
    static constexpr qint64 maximumBytesPerSearch = 8 * 1024 * 1024;

    inline static const QString reportPrefix = QStringLiteral("Verrow-");
    inline static const QString stagingPrefix = QStringLiteral("Verrow-sharing-");
    inline static const QString stagedFileName = QStringLiteral("Verrow-crash.json");

    // `temporaryDirectory`: where attachments are staged; the user's temporary folder when empty.
    CrashReportFiles(QString reportDirectory, QString stateDirectory,
                     std::optional<QDateTime> reportsCreatedAfter = std::nullopt, QString temporaryDirectory = {});

    const QString &reportDirectory() const { return m_reportDirectory; }
    const QString &stateDirectory() const { return m_stateDirectory; }
    const QString &temporaryDirectory() const { return m_temporaryDirectory; }
    const std::optional<QDateTime> &reportsCreatedAfter() const { return m_reportsCreatedAfter; }
    void setReportsCreatedAfter(std::optional<QDateTime> date) { m_reportsCreatedAfter = std::move(date); }
    // The one report file, by name, a search may find; every report when empty.
    const QString &onlyReport() const { return m_onlyReport; }
    void setOnlyReport(QString name) { m_onlyReport = std::move(name); }

    // The newest report modified at or after `reportsCreatedAfter` that has not been shared, reviewed; nothing
    // when there is none. The first unshared report decides: when it cannot be reviewed, the search fails. A report
    // folder that is not a real folder of this user, or that others may write to, fails it as an unsafe file.
    CrashReportResult<std::optional<PreparedReport>> latestUnshared() const;
    // Writes the reviewed report into a new private folder in the temporary folder; answers the file's path.
    CrashReportResult<QString> stage(const PreparedReport &report) const;
    // Adds the history marker of `identity`; succeeds when a valid marker is already there.
    CrashReportStatus recordShared(const QString &identity) const;
    CrashReportResult<bool> hasShared(const QString &identity) const;
    // The history folder, when it exists, must be a real folder of this user.
    CrashReportStatus validateHistoryDirectory() const;
    // Reads one report file: no links, regular files of at most 2 MiB only.
    static CrashReportResult<QByteArray> readRaw(const QString &path);

    bool operator==(const CrashReportFiles &) const = default;

private:
    QString m_reportDirectory;
    QString m_stateDirectory;
    std::optional<QDateTime> m_reportsCreatedAfter;
    QString m_temporaryDirectory;
    QString m_onlyReport;
};

} // namespace QuilletKit
