#pragma once

#include "QuilletKit/CrashReports/CrashWriterKernel.h"

#include <QList>

#include <functional>
#include <map>
#include <set>
#include <vector>

// Records the exit handlers so a test decides when a writer process ends.
class ScriptedKernel final : public QuilletKit::CrashWriterKernel
{
public:
    std::set<pid_t> running;
    std::map<pid_t, std::vector<std::function<void()>>> handlers;
    QList<pid_t> asked;

    bool processExists(pid_t pid) override
    {
        asked.append(pid);
        return running.contains(pid);
    }
    void observeExit(pid_t pid, std::function<void()> handler) override { handlers[pid].push_back(std::move(handler)); }

    void exit(pid_t pid)
    {
        running.erase(pid);
        // A copy: a handler may watch again.
        const auto pending = handlers[pid];
        for (const auto &handler : pending) {
            handler();
        }
    }
};
