#pragma once

#include "CrashCapture/Configuration.h"

#include <memory>
#include <optional>
#include <string>

namespace CrashCapture {

struct EnableError
{
    std::string description;
};

// Arms the process-wide crash handler. Once enabled, a fatal signal writes one report below the configured base
// path and the process then dies of that same signal. Capture stays armed for the rest of the process, also after
// this object is gone: the handler's prepared buffers are never released. Only one reporter per process can be
// enabled.
class Reporter
{
public:
    // Nothing when the configuration cannot work (a relative or over-long base path, no application identifier,
    // texts over the report's limits).
    static std::unique_ptr<Reporter> create(const Configuration &configuration);

    // Installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP and SIGSYS, and an alternate
    // signal stack for the calling thread. Call it on the main thread.
    std::optional<EnableError> enable();

private:
    explicit Reporter(Configuration configuration);

    Configuration m_configuration;
    bool m_enabled = false;
};

} // namespace CrashCapture
