#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <set>

namespace QuilletKit {

// What the writer monitor needs of the operating system: whether a process runs and is the writer, and a
// main-thread call when it exits.
class CrashWriterKernel
{
public:
    virtual ~CrashWriterKernel() = default;

    virtual bool processExists(pid_t pid) = 0;
    // Whether the process now holding `pid` is certainly not the writer that last changed its folder at
    // `writerSince`, but another program given the identifier later. False when that cannot be told.
    virtual bool holdsReusedIdentifier(pid_t, const timespec &) { return false; }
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
