#pragma once

#include <memory>
#include <vector>

namespace QuilletKit {

// One quit request of the crash reporter, as a tracker records it.
struct CrashReporterQuit
{
    bool operator==(const CrashReporterQuit &) const = default;
};

struct CrashReporterQuitTracker
{
    std::vector<CrashReporterQuit> quits;
};

// The crash reporter's interface to its own process: it becomes a regular program when it shows a window, and it
// quits. It decides neither; the incident watcher does.
class CrashReporterApplication
{
public:
    enum class ActivationPolicy {
        regular,
        accessory,
    };

    // What the process offers; the program's own object in the product, an inert one in tests.
    class HelperProcess
    {
    public:
        virtual ~HelperProcess() = default;
        virtual bool setActivationPolicy(ActivationPolicy policy) = 0;
        virtual void terminate() = 0;
    };

    explicit CrashReporterApplication(std::unique_ptr<HelperProcess> process);

    // Over the running program: quitting ends its event loop.
    static CrashReporterApplication createSystem();
    // Over a process that does nothing.
    static CrashReporterApplication create_null();

    // Records every later quit request in the tracker returned.
    std::shared_ptr<CrashReporterQuitTracker> trackQuits();

    void becomeRegular();
    void quit();

private:
    std::unique_ptr<HelperProcess> m_application;
    std::vector<std::shared_ptr<CrashReporterQuitTracker>> m_trackers;
};

class _StubbedHelperProcess final : public CrashReporterApplication::HelperProcess
{
public:
    bool setActivationPolicy(CrashReporterApplication::ActivationPolicy) override { return true; }
    void terminate() override {}
};

} // namespace QuilletKit
