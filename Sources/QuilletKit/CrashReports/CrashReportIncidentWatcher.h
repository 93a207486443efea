#pragma once

#include "QuilletKit/CrashReports/CrashCaptureFiles.h"
#include "QuilletKit/Platform/Degradation.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

namespace QuilletKit {

class CrashReportSharing;
class CrashReportWindowController;
class CrashReporterApplication;

// The crash reporter's one decision point. Each pass watches the writers that still run, settles the captures of
// those that ended, opens one review window when that prepared any report, and quits the program once no writer
// runs and no window is open. Every report prepared while the program runs is shown once: a window shows one of
// them, and the pass after a window closes opens the next one not shown yet. Passes come only from start(), a
// watched writer's exit and a window closing: there is no timer. Main thread only.
class CrashReportIncidentWatcher final : public QObject
{
    Q_OBJECT

public:
    // `report` is the template every window's incident model is made from; it is never shown. `report` and
    // `application` must outlive the watcher.
    CrashReportIncidentWatcher(const CrashReportSharing &report, CrashCaptureFiles captureFiles,
                               CrashReporterApplication &application, QObject *parent = nullptr);
    ~CrashReportIncidentWatcher() override;

    void start();

    // The open review windows, oldest first.
    std::vector<CrashReportWindowController *> windows() const;

private:
    struct DeleteLater
    {
        void operator()(QObject *object) const { object->deleteLater(); }
    };

    void settle(bool afterClose = false);
    bool armWriterExits();
    void present(const QString &reportName);
    void windowClosed(CrashReportWindowController &controller);

    const CrashReportSharing &m_report;
    CrashCaptureFiles m_captureFiles;
    CrashReporterApplication &m_application;
    // The only owner of the controllers. A controller goes on a later turn: its window is closing when it is
    // removed.
    std::vector<std::unique_ptr<CrashReportWindowController, DeleteLater>> m_windows;
    // Reports prepared in this run that no window has shown yet, the newest first, and those shown, by file name.
    QStringList m_waiting;
    QSet<QString> m_shown;
    Degradation::Boundary m_boundary;
};

} // namespace QuilletKit
