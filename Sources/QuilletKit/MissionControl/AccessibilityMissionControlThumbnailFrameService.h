#pragma once

#include "QuilletKit/MissionControl/MissionControlAccessibilitySnapshotReading.h"
#include "QuilletKit/MissionControl/MissionControlStripServices.h"
#include "QuilletKit/MissionControl/MissionControlThumbnailDiagnostics.h"
#include "QuilletKit/MissionControl/MissionControlVisibility.h"
#include "QuilletKit/Spaces/ActiveDesktopReader.h"

#include "Concurrency/BackgroundExecutor.h"

#include <memory>

namespace QuilletKit {

class MissionControlStripIdentityDiagnosticsTracker;

// The one way the rest of the system reads Mission Control's desktop strip. Every operation makes one fresh
// accessibility reading off the main thread, inspects it and hands a value back on the main thread on a later
// turn; nothing is cached between calls. Its main product is the strip snapshot: one slot per desktop thumbnail in
// strip order with its identity key, frame and full visibility, the keys of the whole strip and the identity
// tracker's hint about an added or removed desktop. A strip whose identities cannot be trusted yields no snapshot,
// so that the stored names and colours stay as they are.
//
// A reader that also offers raw readings gives identity keys; over a plain reader the slots carry none.
// Completions are dropped once the service is gone.
class AccessibilityMissionControlThumbnailFrameService final
    : public MissionControlThumbnailFrameService
    , public AppRuntimeStripService
    , public MissionControlVisibilityProbe
    , public MissionControlLiveDesktopCountProviding
    , public MissionControlLiveDesktopStripProviding
    , public MissionControlLiveDesktopStripFramesProviding
    , public MissionControlLiveDesktopStripDiagnosticsProviding
{
public:
    // `executor` must outlive the service.
    AccessibilityMissionControlThumbnailFrameService(
        std::shared_ptr<const MissionControlAccessibilitySnapshotReading> snapshotReader,
        ActiveDesktopReader spaceReader, int operatingSystemMajorVersion, Concurrency::BackgroundExecutor &executor);
    ~AccessibilityMissionControlThumbnailFrameService() override;

    const MissionControlThumbnailDiagnostics &thumbnailDiagnostics() const;

    // None when the strip could not be read or its identities cannot be trusted.
    void currentStripSnapshot(std::function<void(std::optional<MissionControlStripSnapshot>)> completion) override;
    void currentFrames(int expectedDesktopCount,
                       std::function<void(MissionControlThumbnailFrameResult)> completion) override;
    void currentLiveDesktopCount(std::function<void(std::optional<int>)> completion) override;
    void
    currentLiveDesktopStrip(std::function<void(std::optional<QList<MissionControlStripSlot>>)> completion) override;
    void currentLiveDesktopStripFrames(std::function<void(std::optional<QList<QRectF>>)> completion) override;
    void currentLiveDesktopStripMetadata(std::function<void(QStringList)> completion) override;
    // Visible when a plain reading shows at least one thumbnail.
    void currentStripVisibility(std::function<void(MissionControlStripVisibility)> completion) override;
    // Visible when a plain reading shows Mission Control at all, readable strip or not.
    void currentVisibility(std::function<void(MissionControlVisibility)> completion) override;
    // Always null: the service keeps no debug snapshot.
    void currentDebugSnapshot(
        std::function<void(std::shared_ptr<const MissionControlDebugOverlaySnapshot>)> completion) override;

    void diagnosticsSummary(int expectedDesktopCount, std::function<void(QStringList)> completion) override;
    void currentLiveDesktopStripTreeDiagnostics(std::function<void(QStringList)> completion) override;
    void currentLiveDesktopStripAttributeDiagnostics(std::function<void(QStringList)> completion) override;
    // The identity tracker's latest lines.
    void currentLiveDesktopStripIdentityDiagnostics(std::function<void(QStringList)> completion) override;

private:
    class Readings;
    // Room for a debug overlay's snapshot, shared by copies of the service like the identity tracker. Nothing
    // writes or reads it in the program: currentDebugSnapshot() answers none without a reading.
    struct DebugSnapshotTracker
    {
        std::shared_ptr<const MissionControlDebugOverlaySnapshot> snapshot;
    };

    template<typename Work, typename Completion>
    void runInBackground(Work work, Completion completion);

    std::shared_ptr<const Readings> m_readings;
    Concurrency::BackgroundExecutor &m_executor;
    std::shared_ptr<DebugSnapshotTracker> m_debugSnapshotTracker = std::make_shared<DebugSnapshotTracker>();
    // Completions are delivered while this lives; background work never holds it.
    std::shared_ptr<char> m_lifetime = std::make_shared<char>();
};

} // namespace QuilletKit
