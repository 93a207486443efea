#pragma once

#include "QuilletKit/MissionControl/MissionControlStripSlot.h"
#include "QuilletKit/MissionControl/MissionControlStripSnapshot.h"
#include "QuilletKit/MissionControl/MissionControlStripVisibility.h"
#include "QuilletKit/MissionControl/MissionControlThumbnailFrameResult.h"

#include <QList>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The services through which the runtime, the overlay editing layer and the Mission Control readers reach the
// thumbnail strip. Every requirement here is asynchronous: the implementation does its accessibility work off the
// main thread and calls the completion on the main thread on a later turn, never inline.

namespace QuilletKit {

// The debug overlay's snapshot belongs to the overlay editing layer; the strip services only hand it along.
struct MissionControlDebugOverlaySnapshot;

class MissionControlThumbnailFrameService
{
public:
    virtual ~MissionControlThumbnailFrameService() = default;

    // The thumbnail frames in strip order when they match the expected desktop count, else why not.
    virtual void currentFrames(int expectedDesktopCount,
                               std::function<void(MissionControlThumbnailFrameResult)> completion) = 0;
};

class MissionControlStripSnapshotReading
{
public:
    virtual ~MissionControlStripSnapshotReading() = default;

    // None when the strip could not be read or its identities cannot be trusted.
    virtual void currentStripSnapshot(std::function<void(std::optional<MissionControlStripSnapshot>)> completion) = 0;
};

class MissionControlStripVisibilityReading
{
public:
    virtual ~MissionControlStripVisibilityReading() = default;

    virtual void currentStripVisibility(std::function<void(MissionControlStripVisibility)> completion) = 0;
};

class MissionControlThumbnailFrameDiagnosticsProviding
{
public:
    virtual ~MissionControlThumbnailFrameDiagnosticsProviding() = default;

    virtual void diagnosticsSummary(int expectedDesktopCount, std::function<void(QStringList)> completion) = 0;
};

class MissionControlLiveDesktopCountProviding
{
public:
    virtual ~MissionControlLiveDesktopCountProviding() = default;

    virtual void currentLiveDesktopCount(std::function<void(std::optional<int>)> completion) = 0;
};

class MissionControlLiveDesktopStripDiagnosticsProviding
{
public:
    virtual ~MissionControlLiveDesktopStripDiagnosticsProviding() = default;

    // One line per thumbnail of a plain reading.
    virtual void currentLiveDesktopStripMetadata(std::function<void(QStringList)> completion) = 0;
};

class MissionControlLiveDesktopStripFramesProviding
{
public:
    virtual ~MissionControlLiveDesktopStripFramesProviding() = default;

    virtual void currentLiveDesktopStripFrames(std::function<void(std::optional<QList<QRectF>>)> completion) = 0;
};

class MissionControlLiveDesktopStripProviding
{
public:
    virtual ~MissionControlLiveDesktopStripProviding() = default;

    virtual void
    currentLiveDesktopStrip(std::function<void(std::optional<QList<MissionControlStripSlot>>)> completion) = 0;
};

class MissionControlDebugSnapshotReading
{
public:
    virtual ~MissionControlDebugSnapshotReading() = default;

    // Null when there is no debug snapshot.
    virtual void
    currentDebugSnapshot(std::function<void(std::shared_ptr<const MissionControlDebugOverlaySnapshot>)> completion) = 0;
};

class MissionControlLiveDesktopStripTreeDiagnosticsProviding
{
public:
    virtual ~MissionControlLiveDesktopStripTreeDiagnosticsProviding() = default;

    virtual void currentLiveDesktopStripTreeDiagnostics(std::function<void(QStringList)> completion) = 0;
};

class MissionControlLiveDesktopStripAttributeDiagnosticsProviding
{
public:
    virtual ~MissionControlLiveDesktopStripAttributeDiagnosticsProviding() = default;

    virtual void currentLiveDesktopStripAttributeDiagnostics(std::function<void(QStringList)> completion) = 0;
};

class MissionControlLiveDesktopStripIdentityDiagnosticsProviding
{
public:
    virtual ~MissionControlLiveDesktopStripIdentityDiagnosticsProviding() = default;

    virtual void currentLiveDesktopStripIdentityDiagnostics(std::function<void(QStringList)> completion) = 0;
};

// Everything the runtime's refresh and overlay-visual coordinators ask of the strip.
class AppRuntimeStripService
    : public MissionControlDebugSnapshotReading
    , public MissionControlLiveDesktopStripAttributeDiagnosticsProviding
    , public MissionControlLiveDesktopStripIdentityDiagnosticsProviding
    , public MissionControlLiveDesktopStripTreeDiagnosticsProviding
    , public MissionControlStripSnapshotReading
    , public MissionControlStripVisibilityReading
    , public MissionControlThumbnailFrameDiagnosticsProviding
{
public:
    ~AppRuntimeStripService() override = default;
};

} // namespace QuilletKit
