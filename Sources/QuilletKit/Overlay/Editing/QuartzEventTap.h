#pragma once

#include "QuilletKit/Overlay/Editing/QuartzEvent.h"

#include <functional>
#include <optional>

namespace QuilletKit {

// Where in the event stream a tap sits: where the hardware's events enter, where they enter the login session, or
// after the session's own annotations (the window under the pointer is known there).
enum class QuartzEventTapLocation {
    hid,
    session,
    annotatedSession,
};

// An active tap may swallow or change events; a listen-only tap only watches and never delays them.
enum class QuartzEventTapOptions {
    active,
    listenOnly,
};

// The tap an event is passing through, for posting an event that continues from there. Opaque.
struct QuartzEventTapProxy
{
    quint64 handle = 0;

    friend bool operator==(const QuartzEventTapProxy &, const QuartzEventTapProxy &) = default;
};

// Called on the main thread for every event of the tap's mask: answers the event to let through (possibly changed)
// or none to swallow it. A listen-only tap's answer is ignored.
using QuartzEventTapCallback = std::function<std::optional<QuartzEvent>(QuartzEventTapProxy proxy, QuartzEventType type,
                                                                        const QuartzEvent &event)>;

// An installed event tap, delivering on the main run loop. Destroying it invalidates the tap and takes it off the
// run loop.
class QuartzEventTap
{
public:
    virtual ~QuartzEventTap() = default;
};

} // namespace QuilletKit
