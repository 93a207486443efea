#pragma once

#include <QString>

#include <functional>

namespace QuilletKit {

// Early signs that Mission Control is about to open, so that the runtime can start polling its visibility quickly.
class MissionControlSignalMonitoring
{
public:
    // Receives the signal's source; always called on the main thread, on a turn of its own.
    using SignalHandler = std::function<void(const QString &source)>;

    virtual ~MissionControlSignalMonitoring() = default;

    // Replaces any earlier watching and handler.
    virtual void start(SignalHandler onSignal) = 0;
    // Ends the watching and drops the handler; a signal already on its way is not delivered.
    virtual void stop() = 0;
};

} // namespace QuilletKit
