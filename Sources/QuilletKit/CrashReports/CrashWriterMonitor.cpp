/*
 * Tracks writer processes through a kernel interface. isRunning asks the kernel whether a pid
 * lives, and whenExits keeps one handler per pid and has the kernel call exited when that pid
 * ends. A shared pointer to the monitor is nulled in the destructor, so kernel callbacks that come
 * late find the monitor gone.
 */
#include "QuilletKit/CrashReports/CrashWriterMonitor.h"

namespace QuilletKit {

CrashWriterMonitor::CrashWriterMonitor(std::unique_ptr<CrashWriterKernel> kernel)
    : m_kernel(std::move(kernel))
    , m_alive(std::make_shared<CrashWriterMonitor *>(this))
{}

CrashWriterMonitor::~CrashWriterMonitor()
{
    *m_alive = nullptr;
}

bool CrashWriterMonitor::isRunning(pid_t pid, std::optional<timespec> writerSince) const
{
    // The pid whose exit handler is running counts as ended here, whatever the kernel answers.
    if (m_exiting == pid || !m_kernel->processExists(pid)) {
        return false;
    }
    return !writerSince || !m_kernel->holdsReusedIdentifier(pid, *writerSince);
}

void CrashWriterMonitor::whenExits(pid_t pid, std::function<void()> handler)
{
    if (m_exitHandlers.contains(pid)) {
        return;
    }
    m_exitHandlers.emplace(pid, std::move(handler));
    // Only a weak pointer is captured, so a callback that fires after the monitor is destroyed
    // cannot lock it, and one that fires during destruction sees null.
    std::weak_ptr<CrashWriterMonitor *> weak = m_alive;
    m_kernel->observeExit(pid, [weak, pid] {
        if (const auto alive = weak.lock(); alive && *alive) {
            (*alive)->exited(pid);
        }
    });
}

void CrashWriterMonitor::exited(pid_t pid)
{
    const auto found = m_exitHandlers.find(pid);
    if (found == m_exitHandlers.end()) {
        return;
    }
    // The handler is moved out and erased before it runs, so the handler may register a new one
    // for the same pid.
    const std::function<void()> handler = std::move(found->second);
    m_exitHandlers.erase(found);
    // The handler may end the monitor's owner, and with it the monitor.
    const std::shared_ptr<CrashWriterMonitor *> alive = m_alive;
    m_exiting = pid;
    handler();
    // If the handler destroyed the monitor, *alive is now null and the members are gone, so
    // m_exiting is not touched.
    if (*alive != nullptr) {
        m_exiting.reset();
    }
}

} // namespace QuilletKit
