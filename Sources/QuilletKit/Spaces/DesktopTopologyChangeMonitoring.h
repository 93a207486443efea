#pragma once

namespace QuilletKit {

// Tells the runtime that the desktops may have changed. Starting a started monitor restarts it; stopping drops
// whatever was pending.
class DesktopTopologyChangeMonitoring
{
public:
    virtual ~DesktopTopologyChangeMonitoring() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace QuilletKit
