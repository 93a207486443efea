#pragma once

#include "QuilletKit/CrashReports/CrashWriterKernel.h"

#include "Concurrency/Scheduler.h"

#include <QObject>

#include <map>
#include <memory>

class QSocketNotifier;

namespace QuilletKit {

// Watches writer processes of this user with a process file descriptor (pidfd): it becomes readable once the
// process has ended, zombie or reaped. Where the kernel refuses pidfds, the watch falls back to testing the
// process once a second on the given scheduler. The mail service watches its own children through it too.
class SystemCrashWriterKernel final
    : public QObject
    , public CrashWriterKernel
{
    Q_OBJECT

public:
    enum class ExitWatch {
        processDescriptor,
        // What a kernel without pidfds gets; tests choose it to reach that path.
        polling,
    };

    explicit SystemCrashWriterKernel(Concurrency::Scheduler &scheduler,
                                     ExitWatch exitWatch = ExitWatch::processDescriptor, QObject *parent = nullptr);
    ~SystemCrashWriterKernel() override;

    bool processExists(pid_t pid) override;
    // A process that started after the writer last changed its folder (the writer makes its folder once it runs),
    // and that runs another program than the main program, holds a reused identifier. Both are asked, so that a
    // wall clock set forward while the main program runs never makes it look ended.
    bool holdsReusedIdentifier(pid_t pid, const timespec &writerSince) override;

    // When the process started, on the wall clock: its start in clock ticks after boot (/proc/<pid>/stat) set
    // against the boot clock now; nothing when that cannot be read.
    static std::optional<timespec> processStart(pid_t pid);
    void observeExit(pid_t pid, std::function<void()> handler) override;

    // Whether `pid` has ended but has not been reaped yet.
    static bool isZombie(pid_t pid);

private:
    struct Watch;

    void fire(pid_t pid);
    void pollLater(pid_t pid);

    Concurrency::Scheduler &m_scheduler;
    ExitWatch m_exitWatch;
    std::map<pid_t, std::unique_ptr<Watch>> m_exitSources;
};

} // namespace QuilletKit
