#pragma once

#include "QuilletKit/Spaces/DesktopTopologyChangeSource.h"

#include <functional>

namespace QuilletKit {

// A watch on the files that record the Spaces configuration. Started and stopped on the main thread; `onChange`
// may be called on any thread and must only hand the event on.
class DesktopTopologyFileChangeMonitoring
{
public:
    virtual ~DesktopTopologyFileChangeMonitoring() = default;

    // Restarts the watch with `onChange`; a watch that cannot be set up stays idle without a word.
    virtual void start(std::function<void(DesktopTopologyChangeSource)> onChange) = 0;
    virtual void stop() = 0;
};

} // namespace QuilletKit
