/*
 * Wires up the crash reporter. It holds a system application handle and report sharing over the
 * main program's report and state folders with a support mail composer. An incident watcher reads
 * capture files whose writers are monitored through the system kernel interface. The constructor
 * only assembles these; watching begins when applicationDidFinishLaunching calls start.
 */
#include "CrashReporter/CrashReporterApp.h"

#include "QuilletKit/CrashReports/CrashCaptureFiles.h"
#include "QuilletKit/CrashReports/SupportMailComposer.h"
#include "QuilletKit/CrashReports/SystemCrashWriterKernel.h"
#include "QuilletKit/Platform/ProductIdentity.h"

using namespace QuilletKit;

CrashReporterApp::CrashReporterApp(Concurrency::Scheduler &scheduler, Concurrency::BackgroundExecutor &executor)
    : m_application(CrashReporterApplication::createSystem())
    , m_report(std::make_unique<CrashReportSharing>(
          // The main program's folders, named after its bundle identifier, never the reporter's own.
          CrashReportFiles(CrashReportSharing::defaultReportDirectory(), CrashReportSharing::defaultStateDirectory()),
          SupportMailComposer::create(scheduler), executor))
{
    // The monitor is shared-owned and moved into the capture files handed to the watcher.
    auto writers = std::make_shared<CrashWriterMonitor>(std::make_unique<SystemCrashWriterKernel>(scheduler));
    // Built in the body, after m_report is set, because the watcher is given the report sharing
    // object.
    m_watcher = std::make_unique<CrashReportIncidentWatcher>(
        *m_report,
        CrashCaptureFiles(ProductIdentity::defaultCrashCaptureDirectoryPath(), std::move(writers),
                          CrashCaptureFiles::standardProjection()),
        m_application);
}

// Defaulted in this file, where the included headers make the owned types complete for their
// unique pointers.
CrashReporterApp::~CrashReporterApp() = default;

void CrashReporterApp::applicationDidFinishLaunching()
{
    m_watcher->start();
}
