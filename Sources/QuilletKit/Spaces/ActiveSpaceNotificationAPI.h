#pragma once

#include <QtGlobal>

#include <functional>

namespace QuilletKit {

// The workspace's announcement that the active Space changed, on any display. An observer's block runs
// synchronously on whichever thread posts the announcement, so it must only hand the event on.
class ActiveSpaceNotificationAPI
{
public:
    // Zero is never handed out.
    using Token = quint64;

    virtual ~ActiveSpaceNotificationAPI() = default;

    virtual Token addActiveSpaceObserver(std::function<void()> block) = 0;
    // A block removed while an announcement is being posted elsewhere may still run once.
    virtual void removeObserver(Token token) = 0;
};

} // namespace QuilletKit
