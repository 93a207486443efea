#include "CrashCapture/CrashHandler.h"

#include "CrashCapture/ProcessImages.h"
#include "CrashCapture/ReportLimits.h"
#include "CrashCapture/SignalSafe.h"

#include "CaptureReport.pb-c.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>

#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/ucontext.h>
#include <sys/utsname.h>

namespace CrashCapture::CrashHandler {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

#if defined(__x86_64__)
constexpr std::uint64_t processorType = 0x1000007;
constexpr const char *registerNames[] = {"rax", "rbx", "rcx", "rdx", "rdi", "rsi", "rbp",    "rsp", "r8", "r9", "r10",
                                         "r11", "r12", "r13", "r14", "r15", "rip", "rflags", "cs",  "fs", "gs"};
#elif defined(__aarch64__)
constexpr std::uint64_t processorType = 0x100000C;
constexpr const char *registerNames[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",  "x8",
                                         "x9",  "x10", "x11", "x12", "x13", "x14", "x15", "x16", "x17",
                                         "x18", "x19", "x20", "x21", "x22", "x23", "x24", "x25", "x26",
                                         "x27", "x28", "fp",  "lr",  "sp",  "pc",  "cpsr"};
#else
#error "Crash capture reads registers and frames of x86-64 and arm64 only"
#endif
constexpr std::size_t registerCount = sizeof registerNames / sizeof registerNames[0];
static_assert(registerCount <= ReportLimits::maximumRegistersPerThread);

constexpr std::size_t textCapacity = ReportLimits::maximumTextLength + 1;
// "<seconds>-<thread>.<extension>" and the partial file's name: two 20-digit numbers and a little text.
constexpr std::size_t nameCapacity = 128;
// Every image with the longest path and build-id, every frame and register, and the texts, packed: well below this.
constexpr std::size_t outputCapacity = 1024 * 1024;
static_assert(outputCapacity <= ReportLimits::maximumFileSize);
constexpr std::size_t alternateStackSize = 64 * 1024;

// Everything the handler touches, made before any crash. Allocated once and never released: capture stays armed
// for the life of the process.
struct HandlerState
{
    // The writer folder, opened once when capture is enabled: the handler names its files relative to it, so a
    // folder swapped for a link later never redirects a report.
    int baseDirectory = -1;
    std::uint32_t symbolication = 0;
    char applicationIdentifier[textCapacity] = {};
    char applicationVersion[textCapacity] = {};
    char applicationMarketingVersion[textCapacity] = {};
    bool hasMarketingVersion = false;
    char operatingSystemVersion[textCapacity] = {};
    char operatingSystemBuild[textCapacity] = {};

    MappedImage images[ReportLimits::maximumImages];
    char mapsBuffer[16 * 1024] = {};
    std::uint64_t frames[ReportLimits::maximumFramesPerThread] = {};
    std::uint64_t registers[registerCount] = {};
    char signalCode[32] = {};

    Crashcapture__CaptureReport report;
    Crashcapture__ApplicationInfo application;
    Crashcapture__SystemInfo system;
    Crashcapture__SignalInfo signal;
    Crashcapture__Thread thread;
    Crashcapture__Thread *threadPointers[1] = {};
    Crashcapture__Frame frameMessages[ReportLimits::maximumFramesPerThread];
    Crashcapture__Frame *framePointers[ReportLimits::maximumFramesPerThread] = {};
    Crashcapture__Register registerMessages[registerCount];
    Crashcapture__Register *registerPointers[registerCount] = {};
    Crashcapture__Image imageMessages[ReportLimits::maximumImages];
    Crashcapture__Image *imagePointers[ReportLimits::maximumImages] = {};

    std::uint8_t output[outputCapacity] = {};
    char partialName[nameCapacity] = {};
    char finalName[nameCapacity] = {};
};

std::atomic<HandlerState *> installedState{nullptr};
std::atomic<long> handlingThread{0};
std::mutex installMutex;

long currentThreadId()
{
    return ::syscall(SYS_gettid);
}

const char *signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    case SIGSYS:
        return "SIGSYS";
    default:
        return "SIGNAL";
    }
}

const char *knownSignalCode(int signalNumber, int code)
{
    switch (code) {
    case SI_USER:
        return "SI_USER";
    case SI_TKILL:
        return "SI_TKILL";
    case SI_QUEUE:
        return "SI_QUEUE";
    case SI_KERNEL:
        return "SI_KERNEL";
    default:
        break;
    }
    switch (signalNumber) {
    case SIGSEGV:
        return code == SEGV_MAPERR ? "SEGV_MAPERR" : code == SEGV_ACCERR ? "SEGV_ACCERR" : nullptr;
    case SIGBUS:
        return code == BUS_ADRALN   ? "BUS_ADRALN"
               : code == BUS_ADRERR ? "BUS_ADRERR"
               : code == BUS_OBJERR ? "BUS_OBJERR"
                                    : nullptr;
    case SIGILL:
        return code == ILL_ILLOPC   ? "ILL_ILLOPC"
               : code == ILL_ILLOPN ? "ILL_ILLOPN"
               : code == ILL_ILLADR ? "ILL_ILLADR"
               : code == ILL_ILLTRP ? "ILL_ILLTRP"
               : code == ILL_PRVOPC ? "ILL_PRVOPC"
               : code == ILL_PRVREG ? "ILL_PRVREG"
               : code == ILL_COPROC ? "ILL_COPROC"
               : code == ILL_BADSTK ? "ILL_BADSTK"
                                    : nullptr;
    case SIGFPE:
        return code == FPE_INTDIV   ? "FPE_INTDIV"
               : code == FPE_INTOVF ? "FPE_INTOVF"
               : code == FPE_FLTDIV ? "FPE_FLTDIV"
               : code == FPE_FLTOVF ? "FPE_FLTOVF"
               : code == FPE_FLTUND ? "FPE_FLTUND"
               : code == FPE_FLTRES ? "FPE_FLTRES"
               : code == FPE_FLTINV ? "FPE_FLTINV"
               : code == FPE_FLTSUB ? "FPE_FLTSUB"
                                    : nullptr;
    case SIGTRAP:
        return code == TRAP_BRKPT ? "TRAP_BRKPT" : code == TRAP_TRACE ? "TRAP_TRACE" : nullptr;
    default:
        return nullptr;
    }
}

struct MachineState
{
    std::uint64_t instructionPointer = 0;
    std::uint64_t stackPointer = 0;
    std::uint64_t framePointer = 0;
};

MachineState readRegisters(const ucontext_t *context, std::uint64_t *values)
{
    const auto &machine = context->uc_mcontext;
#if defined(__x86_64__)
    constexpr int order[] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RDI, REG_RSI, REG_RBP, REG_RSP, REG_R8,
                             REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP, REG_EFL};
    std::size_t at = 0;
    for (const int index : order) {
        values[at++] = static_cast<std::uint64_t>(machine.gregs[index]);
    }
    const auto segments = static_cast<std::uint64_t>(machine.gregs[REG_CSGSFS]);
    values[at++] = segments & 0xFFFF;         // cs
    values[at++] = (segments >> 32) & 0xFFFF; // fs
    values[at++] = (segments >> 16) & 0xFFFF; // gs
    return {static_cast<std::uint64_t>(machine.gregs[REG_RIP]), static_cast<std::uint64_t>(machine.gregs[REG_RSP]),
            static_cast<std::uint64_t>(machine.gregs[REG_RBP])};
#elif defined(__aarch64__)
    for (std::size_t i = 0; i < 31; ++i) {
        values[i] = machine.regs[i];
    }
    values[31] = machine.sp;
    values[32] = machine.pc;
    values[33] = machine.pstate;
    return {machine.pc, machine.sp, machine.regs[29]};
#endif
}

bool insideCode(const MappedImage *images, std::size_t count, std::uint64_t address)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (address >= images[i].codeStart && address < images[i].codeEnd) {
            return true;
        }
    }
    return false;
}

// Frame pointers, walked from the signal context: each frame record holds the caller's frame pointer and the return
// address. Every record must lie inside the crashed thread's stack mapping and sit above the one before, so a
// corrupt chain ends the walk instead of the handler. Debian's libunwind was the alternative: it reads unwind tables
// and so also passes code built without frame pointers, but it exports its own _Unwind_* entry points, which can
// take over the C++ runtime's exception unwinding in every program that links it. Our code is built with frame
// pointers, which is what the crash reports are for.
std::size_t walkFrames(const MachineState &machine, const AddressRange &stack, const MemoryReader &memory,
                       const MappedImage *images, std::size_t imageCount, std::uint64_t *frames)
{
    const auto isRecord = [&stack](std::uint64_t address) {
        return address % sizeof(std::uint64_t) == 0 && stack.contains(address) &&
               stack.contains(address + 2 * sizeof(std::uint64_t) - 1);
    };
    std::size_t count = 0;
    frames[count++] = machine.instructionPointer;
    std::uint64_t framePointer = machine.framePointer;
    if (!isRecord(framePointer)) {
        // The crash happened in code that uses the frame pointer register for other things (the C library): the
        // nearest record above the stack pointer that links further up and returns into an image's code resumes
        // the walk.
        framePointer = 0;
        const std::uint64_t scanEnd = machine.stackPointer + 64 * 1024;
        for (std::uint64_t slot = machine.stackPointer & ~std::uint64_t(7); slot < scanEnd && isRecord(slot);
             slot += sizeof(std::uint64_t)) {
            std::uint64_t record[2];
            if (memory.read(slot, record, sizeof record) && record[0] > slot && isRecord(record[0]) &&
                insideCode(images, imageCount, record[1])) {
                framePointer = slot;
                break;
            }
        }
    }
    while (count < ReportLimits::maximumFramesPerThread && isRecord(framePointer)) {
        std::uint64_t record[2];
        // A return address outside every image's code means the chain went through code that keeps no frame
        // pointer (most system libraries), and what follows would be noise.
        if (!memory.read(framePointer, record, sizeof record) || !insideCode(images, imageCount, record[1])) {
            break;
        }
        frames[count++] = record[1];
        if (record[0] <= framePointer) {
            break;
        }
        framePointer = record[0];
    }
    return count;
}

void fillReport(HandlerState &state, int signalNumber, const siginfo_t *info, const ucontext_t *context)
{
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);

    const MachineState machine = readRegisters(context, state.registers);
    MemoryReader memory;
    ProcessMapsScan scan;
    scan.images = state.images;
    scan.imageCapacity = ReportLimits::maximumImages;
    scan.lineBuffer = state.mapsBuffer;
    scan.lineBufferSize = sizeof state.mapsBuffer;
    scan.stackPointer = machine.stackPointer;
    scan.framePointer = machine.framePointer;
    scan.memory = &memory;
    scan.run();
    const std::size_t frameCount = walkFrames(machine, scan.stack, memory, state.images, scan.imageCount, state.frames);

    state.system.has_timestamp_seconds = true;
    state.system.timestamp_seconds = now.tv_sec;
    state.system.has_timestamp_nanoseconds = true;
    state.system.timestamp_nanoseconds = static_cast<std::uint32_t>(now.tv_nsec);

    state.signal.name = const_cast<char *>(signalName(signalNumber));
    if (const char *code = knownSignalCode(signalNumber, info->si_code)) {
        state.signal.code = const_cast<char *>(code);
    } else {
        const std::size_t at =
            SignalSafe::append(state.signalCode, 0, sizeof state.signalCode, info->si_code < 0 ? "-" : "");
        const long number = info->si_code < 0 ? -long(info->si_code) : long(info->si_code);
        SignalSafe::appendDecimal(state.signalCode, at, sizeof state.signalCode, static_cast<std::uint64_t>(number));
        state.signal.code = state.signalCode;
    }
    // Only a fault raised by the processor has an address; a signal sent by a process has none.
    const bool fault = info->si_code > 0 && signalNumber != SIGABRT && signalNumber != SIGSYS;
    state.signal.has_address = true;
    state.signal.address = fault ? reinterpret_cast<std::uint64_t>(info->si_addr) : 0;

    for (std::size_t i = 0; i < frameCount; ++i) {
        state.frameMessages[i].has_instruction_pointer = true;
        state.frameMessages[i].instruction_pointer = state.frames[i];
    }
    state.thread.n_frames = frameCount;
    for (std::size_t i = 0; i < registerCount; ++i) {
        state.registerMessages[i].has_value = true;
        state.registerMessages[i].value = state.registers[i];
    }
    for (std::size_t i = 0; i < scan.imageCount; ++i) {
        const MappedImage &image = state.images[i];
        Crashcapture__Image &message = state.imageMessages[i];
        message.has_base_address = true;
        message.base_address = image.base;
        message.has_size = true;
        message.size = image.end - image.base;
        message.path = const_cast<char *>(image.path);
        message.has_build_id = image.buildIdLength > 0;
        message.build_id.len = image.buildIdLength;
        message.build_id.data = const_cast<std::uint8_t *>(image.buildId);
    }
    state.report.n_images = scan.imageCount;
}

bool writeFile(HandlerState &state, const std::uint8_t *bytes, std::size_t size)
{
    const int fd = SignalSafe::openFileAt(state.baseDirectory, state.partialName,
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // The creation mode passes through the umask; the file must end up 0600 whatever the umask was.
    ::syscall(SYS_fchmod, fd, 0600);
    const bool written = SignalSafe::writeAll(fd, bytes, size) && ::syscall(SYS_fsync, fd) == 0;
    SignalSafe::closeFile(fd);
    if (!written ||
        ::syscall(SYS_renameat, state.baseDirectory, state.partialName, state.baseDirectory, state.finalName) != 0) {
        ::syscall(SYS_unlinkat, state.baseDirectory, state.partialName, 0);
        return false;
    }
    ::syscall(SYS_fsync, state.baseDirectory);
    return true;
}

void writeReport(HandlerState &state, int signalNumber, const siginfo_t *info, const ucontext_t *context)
{
    fillReport(state, signalNumber, info, context);
    // protobuf-c's sizing and packing only walk the messages prepared at enable time and write into the buffer
    // given to them: no allocation, no lock, no library state, so they are as safe here as a memcpy.
    const std::size_t size = crashcapture__capture_report__get_packed_size(&state.report);
    if (size > outputCapacity) {
        return;
    }
    crashcapture__capture_report__pack(&state.report, state.output);

    // ".<seconds>-<thread>.partial", renamed to "<seconds>-<thread>.crashcapture" once complete.
    const std::uint64_t seconds = static_cast<std::uint64_t>(state.system.timestamp_seconds);
    const auto thread = static_cast<std::uint64_t>(currentThreadId());
    std::size_t at = SignalSafe::append(state.partialName, 0, nameCapacity, ".");
    at = SignalSafe::appendDecimal(state.partialName, at, nameCapacity, seconds);
    at = SignalSafe::append(state.partialName, at, nameCapacity, "-");
    at = SignalSafe::appendDecimal(state.partialName, at, nameCapacity, thread);
    SignalSafe::append(state.partialName, at, nameCapacity, ".partial");
    at = SignalSafe::appendDecimal(state.finalName, 0, nameCapacity, seconds);
    at = SignalSafe::append(state.finalName, at, nameCapacity, "-");
    at = SignalSafe::appendDecimal(state.finalName, at, nameCapacity, thread);
    at = SignalSafe::append(state.finalName, at, nameCapacity, ".");
    SignalSafe::append(state.finalName, at, nameCapacity, reportExtension);

    writeFile(state, state.output, size);
}

// Ends the process with the signal that reached the handler, also when another process sent it: with the default
// action restored, the signal is raised again for this thread and unblocked, so it is delivered at once.
[[noreturn]] void dieWith(int signalNumber)
{
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signalNumber, &defaultAction, nullptr);
    ::syscall(SYS_tgkill, ::getpid(), currentThreadId(), signalNumber);
    sigset_t unblocked;
    sigemptyset(&unblocked);
    sigaddset(&unblocked, signalNumber);
    ::sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
    ::_exit(128 + signalNumber);
}

void handleSignal(int signalNumber, siginfo_t *info, void *context)
{
    const long self = currentThreadId();
    long expected = 0;
    if (!handlingThread.compare_exchange_strong(expected, self)) {
        if (expected != self) {
            // Another thread is writing the report and will end the process; give it time, but not for ever.
            for (int i = 0; i < 100; ++i) {
                const timespec pause = {0, 100 * 1000 * 1000};
                ::nanosleep(&pause, nullptr);
            }
        }
        // A fault inside the handler itself: no second report.
        dieWith(signalNumber);
    }
    if (HandlerState *state = installedState.load()) {
        writeReport(*state, signalNumber, info, static_cast<const ucontext_t *>(context));
    }
    dieWith(signalNumber);
}

void copyText(char *target, const std::string &text)
{
    SignalSafe::append(target, 0, textCapacity, text.c_str());
}

void prepareMessages(HandlerState &state)
{
    crashcapture__capture_report__init(&state.report);
    crashcapture__application_info__init(&state.application);
    crashcapture__system_info__init(&state.system);
    crashcapture__signal_info__init(&state.signal);
    crashcapture__thread__init(&state.thread);

    state.report.has_format_version = true;
    state.report.format_version = 1;
    state.report.has_symbolication = true;
    state.report.symbolication = state.symbolication;

    state.application.identifier = state.applicationIdentifier;
    state.application.version = state.applicationVersion;
    state.application.marketing_version = state.hasMarketingVersion ? state.applicationMarketingVersion : nullptr;
    state.report.application = &state.application;

    state.system.os_version = state.operatingSystemVersion;
    state.system.os_build = state.operatingSystemBuild[0] != '\0' ? state.operatingSystemBuild : nullptr;
    state.system.has_cpu_type = true;
    state.system.cpu_type = processorType;
    state.report.system = &state.system;
    state.report.signal = &state.signal;

    for (std::size_t i = 0; i < ReportLimits::maximumFramesPerThread; ++i) {
        crashcapture__frame__init(&state.frameMessages[i]);
        state.framePointers[i] = &state.frameMessages[i];
    }
    for (std::size_t i = 0; i < registerCount; ++i) {
        crashcapture__register__init(&state.registerMessages[i]);
        state.registerMessages[i].name = const_cast<char *>(registerNames[i]);
        state.registerPointers[i] = &state.registerMessages[i];
    }
    for (std::size_t i = 0; i < ReportLimits::maximumImages; ++i) {
        crashcapture__image__init(&state.imageMessages[i]);
        state.imagePointers[i] = &state.imageMessages[i];
    }
    state.thread.has_crashed = true;
    state.thread.crashed = true;
    state.thread.frames = state.framePointers;
    state.thread.has_registers_recorded = true;
    state.thread.registers_recorded = true;
    state.thread.n_registers = registerCount;
    state.thread.registers = state.registerPointers;
    // Only the thread that received the signal is recorded: the others cannot be read safely from here.
    state.threadPointers[0] = &state.thread;
    state.report.n_threads = 1;
    state.report.threads = state.threadPointers;
    state.report.images = state.imagePointers;

    // The programs bind their own calls at load; packing once now binds the calls the encoder makes inside its own
    // library, so no lazy symbol lookup runs during a crash.
    crashcapture__capture_report__pack(&state.report, state.output);
}

} // namespace

std::optional<std::string> install(const Configuration &configuration)
{
    std::lock_guard lock(installMutex);
    if (installedState.load() != nullptr) {
        return std::string("crash capture is already enabled in this process");
    }
    // Opened once, never through a link: every later write goes relative to this folder.
    const int baseDirectory =
        ::open(configuration.basePath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (baseDirectory < 0) {
        return errno == ENOTDIR || errno == ELOOP
                   ? std::string("the base path is not a folder")
                   : "the base path cannot be used: " + std::string(std::strerror(errno));
    }

    auto *state = new (std::nothrow) HandlerState;
    if (state == nullptr) {
        ::close(baseDirectory);
        return std::string("the crash handler's buffers cannot be allocated");
    }
    state->baseDirectory = baseDirectory;
    state->symbolication = configuration.symbolicationStrategy == SymbolicationStrategy::symbolTable ? 1 : 0;
    copyText(state->applicationIdentifier, configuration.applicationIdentifier);
    copyText(state->applicationVersion, configuration.applicationVersion);
    state->hasMarketingVersion = configuration.applicationMarketingVersion.has_value();
    copyText(state->applicationMarketingVersion, configuration.applicationMarketingVersion.value_or(std::string()));
    utsname system = {};
    if (::uname(&system) == 0) {
        copyText(state->operatingSystemVersion, std::string(system.sysname) + ' ' + system.release);
        copyText(state->operatingSystemBuild, system.version);
    } else {
        copyText(state->operatingSystemVersion, "Linux");
    }
    prepareMessages(*state);

    // The handler must run also when the stack itself overflowed. This stack serves the calling thread only: a
    // thread of its own cannot be given one from here, so a stack overflow on another thread ends the process
    // without a report, while its other faults are captured on that thread's own stack.
    void *alternateStack =
        ::mmap(nullptr, alternateStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (alternateStack == MAP_FAILED) {
        ::close(baseDirectory);
        delete state;
        return "the alternate signal stack cannot be allocated: " + std::string(std::strerror(errno));
    }
    stack_t signalStack = {};
    signalStack.ss_sp = alternateStack;
    signalStack.ss_size = alternateStackSize;
    if (::sigaltstack(&signalStack, nullptr) != 0) {
        const std::string reason = std::strerror(errno);
        ::munmap(alternateStack, alternateStackSize);
        ::close(baseDirectory);
        delete state;
        return "the alternate signal stack cannot be installed: " + reason;
    }

    installedState.store(state);
    struct sigaction action = {};
    action.sa_sigaction = &handleSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // While one fatal signal is handled, the others wait: the handler ends the process before they matter.
    for (const int signalNumber : fatalSignals) {
        sigaddset(&action.sa_mask, signalNumber);
    }
    for (const int signalNumber : fatalSignals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            return "the handler for " + std::string(signalName(signalNumber)) +
                   " cannot be installed: " + std::strerror(errno);
        }
    }
    return std::nullopt;
}

} // namespace CrashCapture::CrashHandler
