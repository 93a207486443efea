#pragma once

#include "QuilletKit/Overlay/Editing/QuartzEventTap.h"

#include <QList>

#include <memory>
#include <optional>

namespace QuilletKit {

// Creates, enables and posts through the pointer tap. Main thread.
class OverlayPointerQuartzAPI
{
public:
    virtual ~OverlayPointerQuartzAPI() = default;

    // An active tap at the head of the annotated session stream, which may swallow events; none when it cannot be
    // created (for one, without accessibility access).
    virtual std::unique_ptr<QuartzEventTap> createEventTap(quint64 eventsOfInterest,
                                                           QuartzEventTapCallback callback) = 0;
    virtual void enable(QuartzEventTap &tap) = 0;
    // Posts after the proxy's tap, or into the annotated session stream without one, and puts the pointer back where
    // it was, so that posting never moves the visible pointer.
    virtual void postPreservingPointer(const QuartzEvent &event, std::optional<QuartzEventTapProxy> proxy) = 0;
    // None when the copy cannot be made.
    virtual std::optional<QuartzEvent> copyEvent(const QuartzEvent &event) = 0;
};

// In memory: a tap that never delivers, posting recorded, copies made unless `copyFails`.
class StubbedOverlayPointerQuartzAPI final : public OverlayPointerQuartzAPI
{
public:
    struct Post
    {
        QuartzEvent event;
        std::optional<QuartzEventTapProxy> proxy;
    };

    std::unique_ptr<QuartzEventTap> createEventTap(quint64 eventsOfInterest, QuartzEventTapCallback callback) override;
    void enable(QuartzEventTap &tap) override;
    void postPreservingPointer(const QuartzEvent &event, std::optional<QuartzEventTapProxy> proxy) override;
    std::optional<QuartzEvent> copyEvent(const QuartzEvent &event) override;

    bool creationFails = false;
    bool copyFails = false;
    int createdTaps = 0;
    int liveTaps = 0;
    int enables = 0;
    quint64 eventsOfInterest = 0;
    QList<Post> posted;
};

} // namespace QuilletKit
