#pragma once

#include "QuilletKit/CrashReports/CrashReportIncidentWatcher.h"
#include "QuilletKit/CrashReports/CrashReportSharing.h"
#include "QuilletKit/CrashReports/CrashReporterApplication.h"

#include <memory>

namespace Concurrency {
class BackgroundExecutor;
class Scheduler;
} // namespace Concurrency

// The crash reporter's delegate: builds the sharing model with the support mail composer and the incident watcher
// over the main program's capture directory, and starts the watcher once launching has finished. When the program
// ends is the watcher's decision.
class CrashReporterApp
{
public:
    CrashReporterApp(Concurrency::Scheduler &scheduler, Concurrency::BackgroundExecutor &executor);
    ~CrashReporterApp();

    void applicationDidFinishLaunching();

private:
    QuilletKit::CrashReporterApplication m_application;
    std::unique_ptr<QuilletKit::CrashReportSharing> m_report;
    std::unique_ptr<QuilletKit::CrashReportIncidentWatcher> m_watcher;
};
