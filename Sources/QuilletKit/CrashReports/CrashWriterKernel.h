#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <optional>
#include <set>

namespace QuilletKit {

// What the writer monitor needs of the operating system: whether a process runs, when it started, and a
// main-thread call when it exits.
class CrashWriterKernel
{
public:
    virtual ~CrashWriterKernel() = default;

    virtual bool processExists(pid_t pid) = 0;
    // When the process now holding `pid` started, on the wall clock; nothing when that cannot be told.
    virtual std::optional<timespec> processStart(pid_t) { return std::nullopt; }
    // Calls `handler` once, on the main thread, when `pid` has exited.
    virtual void observeExit(pid_t pid, std::function<void()> handler) = 0;
};

// Answers from a fixed set of running processes; no exit is ever reported.
class _StubbedCrashWriterKernel final : public CrashWriterKernel
{
public:
    explicit _StubbedCrashWriterKernel(std::set<pid_t> running)
        : m_running(std::move(running))
    {}

    bool processExists(pid_t pid) override { return m_running.contains(pid); }
    void observeExit(pid_t, std::function<void()>) override {}

private:
    std::set<pid_t> m_running;
};

} // namespace QuilletKit
