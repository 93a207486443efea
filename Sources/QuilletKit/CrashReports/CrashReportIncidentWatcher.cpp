/*
 * Drives each settling pass of the crash reporter: it watches the writers still running, prepares
 * their finished captures, queues the new report names, opens at most one review window, and quits
 * when nothing runs and no window is open. Writer-exit and window-close callbacks hold a QPointer,
 * so a pass never runs on a destroyed watcher. Closing a window removes it from m_windows and runs
 * a pass that may open the next waiting report.
 */
#include "QuilletKit/CrashReports/CrashReportIncidentWatcher.h"

#include "QuilletKit/CrashReports/CrashReportSharing.h"
#include "QuilletKit/CrashReports/CrashReportWindowController.h"
#include "QuilletKit/CrashReports/CrashReporterApplication.h"

#include <QPointer>
#include <QTimeZone>

#include <algorithm>

namespace QuilletKit {

CrashReportIncidentWatcher::CrashReportIncidentWatcher(const CrashReportSharing &report, CrashCaptureFiles captureFiles,
                                                       CrashReporterApplication &application, QObject *parent)
    : QObject(parent)
    , m_report(report)
    , m_captureFiles(std::move(captureFiles))
    , m_application(application)
    , m_boundary(QStringLiteral("CrashReportIncidentWatcher"))
{}

CrashReportIncidentWatcher::~CrashReportIncidentWatcher() = default;

void CrashReportIncidentWatcher::start()
{
    settle();
}

std::vector<CrashReportWindowController *> CrashReportIncidentWatcher::windows() const
{
    std::vector<CrashReportWindowController *> windows;
    for (const auto &controller : m_windows) {
        windows.push_back(controller.get());
    }
    return windows;
}

void CrashReportIncidentWatcher::settle(bool afterClose)
{
    // False when no writer runs or when the writers cannot be watched; either lets this pass quit
    // once no window is open.
    const bool running = armWriterExits();
    const CrashCaptureFiles::Outcome prepared = m_captureFiles.prepareCompletedReports();
    if (!prepared.error.isEmpty()) {
        m_boundary.report(QStringLiteral("Captured crash report could not be prepared: ") + prepared.error);
    }
    // A failure elsewhere in the pass keeps no prepared report from being offered.
    for (auto report = prepared.reports.crbegin(); report != prepared.reports.crend(); ++report) {
        // Walking the prepared names backwards and prepending each keeps their order at the front
        // of the queue: prepared [a, b] before waiting [c] gives [a, b, c]. Names already shown or
        // queued are skipped.
        if (!m_shown.contains(*report) && !m_waiting.contains(*report)) {
            m_waiting.prepend(*report);
        }
    }
    // One window per pass at most, and only when this pass prepared something or a window just
    // closed; a writer exit that prepared nothing leaves the queue waiting.
    if (!m_waiting.isEmpty() && (!prepared.reports.isEmpty() || afterClose)) {
        present(m_waiting.takeFirst());
    }
    // After preparing, so that a window opened in this pass keeps the program running.
    if (!running && m_windows.empty()) {
        m_application.quit();
    }
}

bool CrashReportIncidentWatcher::armWriterExits()
{
    QPointer<CrashReportIncidentWatcher> watcher(this);
    // The watcher may be gone when a writer exits; the guard then turns the callback into nothing.
    const CrashCaptureFiles::Outcome running = m_captureFiles.whenRunningWritersExit([watcher] {
        if (watcher) {
            watcher->settle();
        }
    });
    if (!running.error.isEmpty()) {
        m_boundary.report(QStringLiteral("Crash capture writers cannot be watched: ") + running.error);
        return false;
    }
    return running.value;
}

void CrashReportIncidentWatcher::present(const QString &reportName)
{
    m_shown.insert(reportName);
    // The window shows this report unless it was shared already: the sharing history keeps a report from being
    // offered twice.
    std::unique_ptr<CrashReportSharing> incident =
        m_report.nextIncident(QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()), reportName);
    // Taken before the incident is moved into the controller, which then owns the model this
    // reference still reaches.
    CrashReportSharing &model = *incident;
    QPointer<CrashReportIncidentWatcher> watcher(this);
    m_windows.emplace_back(new CrashReportWindowController(std::move(incident), [watcher](auto &controller) {
        if (watcher) {
            watcher->windowClosed(controller);
        }
    }));
    m_application.becomeRegular();
    m_windows.back()->present();
    model.checkForReports();
}

void CrashReportIncidentWatcher::windowClosed(CrashReportWindowController &controller)
{
    // Dropping the pointer only schedules the controller's deletion; the pass that follows may
    // present the next waiting report.
    std::erase_if(m_windows, [&controller](const auto &window) { return window.get() == &controller; });
    settle(true);
}

} // namespace QuilletKit
