#pragma once

namespace QuilletKit {

// Arms crash capture for this process and starts the crash reporter beside it. The first successful start wins;
// later calls do nothing. A failure is reported through the capture's own boundary and the caller carries on, so
// start-up never depends on it.
class CrashCapturing
{
public:
    virtual ~CrashCapturing() = default;

    virtual void start() = 0;
};

// Captures nothing and starts nothing: what the program runs with until it records its own crashes.
class NoOpCrashCapture final : public CrashCapturing
{
public:
    void start() override {}
};

} // namespace QuilletKit
