#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/DesktopState/OverlayDesktop.h"
#include "QuilletKit/Overlay/OverlayDesktopLayout.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

namespace QuilletKit {

// What one edit session reports to its owner.
struct OverlayEditSessionOutcome
{
    enum class Kind {
        beganEditing,
        submitted,
        outsideStripInteraction,
        focusLost,
        missionControlHidden,
        ended,
    };

    Kind kind = Kind::ended;
    // The desktop of `beganEditing` and `submitted`.
    std::optional<DesktopIdentity> identity;
    // The draft of `submitted`, as it stood when the submit began.
    QString draft;

    static OverlayEditSessionOutcome beganEditing(const DesktopIdentity &identity)
    {
        return {Kind::beganEditing, identity, {}};
    }
    static OverlayEditSessionOutcome submitted(const DesktopIdentity &identity, const QString &draft)
    {
        return {Kind::submitted, identity, draft};
    }
    static OverlayEditSessionOutcome of(Kind kind) { return {kind, std::nullopt, {}}; }

    friend bool operator==(const OverlayEditSessionOutcome &, const OverlayEditSessionOutcome &) = default;
};

// Why a session ends: Mission Control hid (an open edit is committed first), or the overlay or application state
// was reset (nothing is committed).
enum class OverlayEditSessionEndReason {
    missionControlHidden,
    sessionEnded,
};

// The overlay desktops as they stand now, with layouts freshly built for them.
struct OverlayEditSessionSnapshot
{
    QList<OverlayDesktop> desktops;
    QList<OverlayDesktopLayout> layouts;
};

// What the edit session needs of the application runtime: re-presenting the overlay, reorders, outcomes and
// trace lines.
class OverlayEditSessionOwning
{
public:
    virtual ~OverlayEditSessionOwning() = default;

    // Re-presents the overlay with these layouts; `done` runs once the panels show them.
    virtual void syncOverlayVisuals(const QList<OverlayDesktopLayout> &layouts, std::function<void()> done) = 0;
    // Must reflect the coordinator's active edit in the layouts' editing flags.
    virtual OverlayEditSessionSnapshot currentOverlaySnapshot() = 0;
    virtual void commitVisibleSessionReorder(const DesktopIdentity &draggedIdentity, const QPointF &dropLocation) = 0;
    virtual void handleEditSessionOutcome(const OverlayEditSessionOutcome &outcome, std::function<void()> done) = 0;
    virtual void logOverlayEditSession(const QString &line) = 0;
};

// The in-place rename while Mission Control is open, as the runtime drives it. Main thread.
class OverlayEditSessionControlling
{
public:
    virtual ~OverlayEditSessionControlling() = default;

    virtual void beginSession() = 0;
    virtual void syncPresentedOverlay(const QList<OverlayDesktop> &desktops, const QList<OverlayDesktopLayout> &layouts,
                                      bool allowsPointerInterception) = 0;
    // `done` runs once the session has ended (at once when none ran).
    virtual void endSession(OverlayEditSessionEndReason reason, std::function<void()> done) = 0;
};

// The runtime's placeholder until the real controller is built.
class NoOpOverlayEditSessionController final : public OverlayEditSessionControlling
{
public:
    void beginSession() override {}
    void syncPresentedOverlay(const QList<OverlayDesktop> &, const QList<OverlayDesktopLayout> &, bool) override {}
    void endSession(OverlayEditSessionEndReason, std::function<void()> done) override
    {
        if (done) {
            done();
        }
    }
};

} // namespace QuilletKit
