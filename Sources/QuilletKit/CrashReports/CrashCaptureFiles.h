#pragma once

#include "QuilletKit/CrashReports/CrashWriterMonitor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace QuilletKit {

// The capture directory both programs share. The main program writes one writer folder per launch through the
// crash-capture library ("<pid>-<UUID>"); the crash reporter watches the writers that still run and turns the
// captures of ended writers into capture JSON files under "Reviewed", then removes their folders.
//
// Nothing here logs: every failure comes back as a description for the one caller to report. A writer folder
// whose capture cannot be settled stays for a later pass, and the writer folders after it are settled anyway.
class CrashCaptureFiles
{
public:
    // Turns a capture file's bytes into capture JSON, or says why it cannot.
    struct Projection
    {
        // The crash-capture library's report extension, without the dot; compared case-sensitively.
        QString reportExtension;
        std::function<std::optional<QByteArray>(const QByteArray &capture, QString *error)> project;
    };

    // The outcome of a pass: its answer, and the first failure met (empty when none).
    struct Outcome
    {
        bool value = false;
        QString error;
        // The names of the capture JSON files the pass wrote, the newest capture first.
        QStringList reports;
    };

    static constexpr qint64 maximumCaptureSize = 2 * 1024 * 1024;
    // The reviewed reports kept once the captures settle; older ones of this program are removed.
    static constexpr int keptReports = 64;

    CrashCaptureFiles(QString directory, std::shared_ptr<CrashWriterMonitor> writers, Projection projection);

    // Our crash-capture library's report files, projected into capture JSON.
    static Projection standardProjection();

    const QString &directory() const { return m_directory; }
    QString reviewedDirectory() const;

    // Watches every running writer's exit with `handler` (a writer already watched keeps its handler); true when
    // at least one writer runs.
    Outcome whenRunningWritersExit(const std::function<void()> &handler) const;
    // Settles every writer that no longer runs, then keeps only the newest reviewed reports; true when at least one
    // capture JSON file was written. Each pass also removes the stale temporaries that a write of a reviewed
    // report, killed half way, left behind. The capture folder and "Reviewed" are used only while each is a real
    // folder of this user that no one else may write to.
    Outcome prepareCompletedReports() const;

    // The process identifier of a writer entry's name, or nothing when the name is not a writer's.
    static std::optional<pid_t> writerProcess(const QString &name);

private:
    struct Entry
    {
        QString name;
        pid_t pid = 0;
        // When the entry was last changed, when that could be looked at.
        std::optional<timespec> modified;
    };

    std::optional<std::vector<Entry>> writerEntries(QString *error) const;
    // The capture time of the output file written, or nothing when none was; reports a failure through `error`.
    std::optional<timespec> project(const QString &writer, const QString &output, QString *error) const;
    // Removes this program's reviewed reports beyond the newest `keptReports`; only regular files of this user,
    // never through a link. The first failure, or nothing.
    std::optional<QString> removeOldReports() const;

    QString m_directory;
    std::shared_ptr<CrashWriterMonitor> m_writers;
    Projection m_projection;
};

} // namespace QuilletKit
