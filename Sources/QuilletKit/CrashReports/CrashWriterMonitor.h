#pragma once

#include "QuilletKit/CrashReports/CrashWriterKernel.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ctime>

namespace QuilletKit {

// Tells the capture files whether a writer process still runs and calls back on the main thread when it exits.
// While a writer's own exit handler runs, that writer counts as ended whatever the system says, so the handler
// can settle its folder at once.
class CrashWriterMonitor
{
public:
    explicit CrashWriterMonitor(std::unique_ptr<CrashWriterKernel> kernel);
    ~CrashWriterMonitor();

    // Whether the writer with `pid` runs. Given when its writer folder was last changed (`writerSince`), a process
    // of another program that started later holds a reused identifier, and the writer counts as ended.
    bool isRunning(pid_t pid, std::optional<timespec> writerSince = std::nullopt) const;
    // Registers `handler` for `pid`'s exit; a handler already pending for `pid` stays and this one is dropped.
    void whenExits(pid_t pid, std::function<void()> handler);

    bool isWatching(pid_t pid) const { return m_exitHandlers.contains(pid); }

private:
    void exited(pid_t pid);

    std::unique_ptr<CrashWriterKernel> m_kernel;
    std::map<pid_t, std::function<void()>> m_exitHandlers;
    std::optional<pid_t> m_exiting;
    // Lets a kernel callback that outlives the monitor find it gone.
    std::shared_ptr<CrashWriterMonitor *> m_alive;
};

} // namespace QuilletKit
