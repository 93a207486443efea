#pragma once

#include "QuilletKit/MissionControl/MissionControlWorkaround.h"
#include "QuilletKit/Overlay/Editing/WeakInterface.h"
#include "QuilletKit/Overlay/OverlayDesktopRegion.h"
#include "QuilletKit/Overlay/OverlayInteractionRegion.h"
#include "QuilletKit/Overlay/OverlayPointerEvent.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace QuilletKit {

// Receives what the pointer tap made of the clicks it saw (the edit session). Held weakly; called synchronously
// from inside the tap, before the tap returns its decision.
class OverlayPointerInterceptionDelegate
{
public:
    virtual ~OverlayPointerInterceptionDelegate() = default;

    virtual void overlayPointerInterceptionDidReceive(const OverlayPointerEvent &event) = 0;
};

// The pointer event tap over Mission Control. Main thread.
class OverlayPointerInterceptionControlling
{
public:
    using DebugLog = std::function<void(const QString &line)>;

    virtual ~OverlayPointerInterceptionControlling() = default;

    // Starts or updates capturing with these regions.
    virtual void arm(const QList<OverlayInteractionRegion> &regions, const QList<OverlayDesktopRegion> &desktopRegions,
                     WeakInterface<OverlayPointerInterceptionDelegate> delegate, DebugLog onDebugLog) = 0;
    virtual void configureWorkarounds(const QSet<MissionControlWorkaround> &workarounds) = 0;
    // Re-reads the rows the window-drop assist works with; `done` runs once the reading was applied or dropped.
    virtual void refreshNativeDrop(std::function<void()> done) = 0;
    // Stops capturing and forgets every region and pending state.
    virtual void disarm() = 0;
};

class NoOpOverlayPointerInterceptionController final : public OverlayPointerInterceptionControlling
{
public:
    void arm(const QList<OverlayInteractionRegion> &, const QList<OverlayDesktopRegion> &,
             WeakInterface<OverlayPointerInterceptionDelegate>, DebugLog) override
    {}
    void configureWorkarounds(const QSet<MissionControlWorkaround> &) override {}
    void refreshNativeDrop(std::function<void()> done) override
    {
        if (done) {
            done();
        }
    }
    void disarm() override {}
};

} // namespace QuilletKit
