#include "QuilletKit/CrashReports/SystemCrashWriterKernel.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace QuilletKit {

namespace {

constexpr Concurrency::Duration pollInterval = std::chrono::seconds(1);
// The main program's name as the kernel keeps it for its processes.
constexpr char mainProgramName[] = "verrow";

// The fields of "/proc/<pid>/stat" from the state on: "pid (name) S …", where the name may hold spaces and
// parentheses, so the state follows the last ')'. Empty when the process is gone.
QList<QByteArray> statusFields(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) {
        return {};
    }
    return line.sliced(close + 1).simplified().split(' ');
}

int openProcessDescriptor(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

struct SystemCrashWriterKernel::Watch
{
    std::function<void()> handler;
    int descriptor = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    Concurrency::TaskHandle poll;

    ~Watch()
    {
        poll.cancel();
        notifier.reset();
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
};

SystemCrashWriterKernel::SystemCrashWriterKernel(Concurrency::Scheduler &scheduler, ExitWatch exitWatch,
                                                 QObject *parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_exitWatch(exitWatch)
{}

SystemCrashWriterKernel::~SystemCrashWriterKernel() = default;

bool SystemCrashWriterKernel::processExists(pid_t pid)
{
    if (pid <= 0) {
        return false;
    }
    if (::kill(pid, 0) != 0) {
        // Another user's process answers EPERM: it exists, and it is not ours to settle.
        return errno != ESRCH;
    }
    return !isZombie(pid);
}

bool SystemCrashWriterKernel::isZombie(pid_t pid)
{
    const QList<QByteArray> fields = statusFields(pid);
    return !fields.isEmpty() && fields.front() == "Z";
}

bool SystemCrashWriterKernel::holdsReusedIdentifier(pid_t pid, const timespec &writerSince)
{
    const std::optional<timespec> started = processStart(pid);
    // A start is known to a clock tick and the boot time it is counted from to about as much: a second of slack.
    if (!started || started->tv_sec <= writerSince.tv_sec + 1) {
        return false;
    }
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    return name.open(QIODevice::ReadOnly) && name.readAll().trimmed() != mainProgramName;
}

std::optional<timespec> SystemCrashWriterKernel::processStart(pid_t pid)
{
    // The fields after the name begin with the state (field 3); the start time is field 22.
    const QList<QByteArray> fields = statusFields(pid);
    constexpr qsizetype startField = 22 - 3;
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (fields.size() <= startField || ticksPerSecond <= 0) {
        return std::nullopt;
    }
    bool valid = false;
    const qulonglong ticks = fields.at(startField).toULongLong(&valid);
    timespec now = {};
    timespec sinceBoot = {};
    if (!valid || ::clock_gettime(CLOCK_REALTIME, &now) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0) {
        return std::nullopt;
    }
    const auto nanoseconds = [](const timespec &time) { return qint64(time.tv_sec) * 1000000000 + time.tv_nsec; };
    const qint64 started = nanoseconds(now) - nanoseconds(sinceBoot) +
                           qint64(ticks / qulonglong(ticksPerSecond)) * 1000000000 +
                           qint64(ticks % qulonglong(ticksPerSecond)) * 1000000000 / ticksPerSecond;
    return timespec{time_t(started / 1000000000), long(started % 1000000000)};
}

void SystemCrashWriterKernel::observeExit(pid_t pid, std::function<void()> handler)
{
    auto watch = std::make_unique<Watch>();
    watch->handler = std::move(handler);

    if (m_exitWatch == ExitWatch::processDescriptor) {
        watch->descriptor = openProcessDescriptor(pid);
    } else {
        errno = ENOSYS;
    }
    if (watch->descriptor >= 0) {
        watch->notifier = std::make_unique<QSocketNotifier>(watch->descriptor, QSocketNotifier::Read);
        connect(watch->notifier.get(), &QSocketNotifier::activated, this, [this, pid] { fire(pid); });
    } else if (errno == ESRCH) {
        // Gone before the watch began: report the end on the next turn, never from inside this call.
        watch->poll = m_scheduler.post([this, pid] { fire(pid); });
    } else {
        // ENOSYS or EPERM (an old kernel, a sandbox): test the process instead.
        watch->poll = m_scheduler.after(pollInterval, [this, pid] { pollLater(pid); });
    }
    m_exitSources[pid] = std::move(watch);
}

void SystemCrashWriterKernel::pollLater(pid_t pid)
{
    const auto found = m_exitSources.find(pid);
    if (found == m_exitSources.end()) {
        return;
    }
    if (!processExists(pid)) {
        fire(pid);
        return;
    }
    found->second->poll = m_scheduler.after(pollInterval, [this, pid] { pollLater(pid); });
}

void SystemCrashWriterKernel::fire(pid_t pid)
{
    const auto found = m_exitSources.find(pid);
    if (found == m_exitSources.end()) {
        return;
    }
    // The watch fires once: take it out before the handler can watch the same process again.
    std::unique_ptr<Watch> watch = std::move(found->second);
    m_exitSources.erase(found);
    const std::function<void()> handler = std::move(watch->handler);
    watch.reset();
    handler();
}

} // namespace QuilletKit
