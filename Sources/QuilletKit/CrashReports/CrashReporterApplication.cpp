#include "QuilletKit/CrashReports/CrashReporterApplication.h"

#include <QCoreApplication>

namespace QuilletKit {

namespace {

class RunningProgram final : public CrashReporterApplication::HelperProcess
{
public:
    // This desktop has no dock and gives no program a menu bar of its own: a window is all a regular program
    // shows, so there is nothing to switch.
    bool setActivationPolicy(CrashReporterApplication::ActivationPolicy) override { return true; }
    void terminate() override { QCoreApplication::quit(); }
};

} // namespace

CrashReporterApplication::CrashReporterApplication(std::unique_ptr<HelperProcess> process)
    : m_application(std::move(process))
{}

CrashReporterApplication CrashReporterApplication::createSystem()
{
    return CrashReporterApplication(std::make_unique<RunningProgram>());
}

CrashReporterApplication CrashReporterApplication::create_null()
{
    return CrashReporterApplication(std::make_unique<_StubbedHelperProcess>());
}

std::shared_ptr<CrashReporterQuitTracker> CrashReporterApplication::trackQuits()
{
    auto tracker = std::make_shared<CrashReporterQuitTracker>();
    m_trackers.push_back(tracker);
    return tracker;
}

void CrashReporterApplication::becomeRegular()
{
    m_application->setActivationPolicy(ActivationPolicy::regular);
}

void CrashReporterApplication::quit()
{
    for (const auto &tracker : m_trackers) {
        tracker->quits.push_back(CrashReporterQuit());
    }
    m_application->terminate();
}

} // namespace QuilletKit
