/*
 * Fakes that stand in for the edit session's collaborators. Runtime stores names and colour
 * choices and calls the coordinator. Owner reports presentations, reorders and outcomes and
 * rebuilds layout snapshots from the coordinator. InteractionSession and PointerInterception keep
 * the delegate they were given, so a test can call back into the session. Every completion
 * callback except refreshNativeDrop is posted to the scheduler rather than run inline, so a test
 * must drain the scheduler before it sees work that continues after those callbacks.
 */
#pragma once

#include "QuilletKit/Overlay/Editing/OverlayEditSessionControlling.h"
#include "QuilletKit/Overlay/Editing/OverlayInteractionSessionControlling.h"
#include "QuilletKit/Overlay/Editing/OverlayPointerInterceptionControlling.h"
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"
#include "QuilletKit/Palette/DesktopPalette.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"

#include "Concurrency/Scheduler.h"

#include <QStringList>

// Stand-ins for the edit session's collaborators. Each writes what it was asked into one shared journal, so that a
// test sees the order in which the collaborators were called.
namespace EditingFakes {

using namespace QuilletKit;

// Each coordinate is cut to an int before printing, so (12.7, -3.2) prints as "12,-3".
inline QString describe(const QPointF &point)
{
    return QString::number(int(point.x())) + QLatin1Char(',') + QString::number(int(point.y()));
}

class NoSettings final : public SystemSettingsOpening
{
public:
    void openSettings(const QUrl &) override {}
};

// The runtime's part: stores names and colours and shows the stored name, one turn later.
class Runtime final
    : public QObject
    , public OverlayEditCommitHandling
{
public:
    // Registers itself with the coordinator at construction. The coordinator, scheduler and
    // journal are held by reference and must outlive this object.
    Runtime(OverlayCoordinator &coordinator, Concurrency::Scheduler &scheduler, QStringList &journal)
        : m_coordinator(coordinator)
        , m_scheduler(scheduler)
        , m_journal(journal)
    {
        coordinator.setEditCommitHandler(this);
    }

    void commitEdit(const DesktopIdentity &identity, const QString &draftName, OverlayEditCommitReason reason,
                    std::function<void()> done) override
    {
        m_journal.append(QStringLiteral("store ") + identity.rawValue() + QStringLiteral(" '") + draftName +
                         QStringLiteral("' ") + toRaw(reason));
        // The coordinator gets the new name before done is posted, so code that runs after done
        // already sees it.
        m_coordinator.updateVisibleName(draftName, identity);
        m_scheduler.post(std::move(done));
    }

    void selectOverlayColor(const QString &slotID, const DesktopIdentity &identity,
                            std::function<void(std::optional<DesktopOverlayColorSelection>)> done) override
    {
        m_journal.append(QStringLiteral("colour ") + identity.rawValue() + QLatin1Char(' ') + slotID);
        const DesktopPalette palette = DesktopPalette::defaultPalette();
        std::optional<DesktopOverlayColorSelection> selection;
        // A slot not in the default palette yields nullopt, which is still delivered through done.
        if (palette.contains(slotID)) {
            selection = DesktopOverlayColorSelection::fromSlot(palette.slot(slotID));
        }
        // The selection is copied into the posted callback, so it outlives this call.
        m_scheduler.post([done = std::move(done), selection] { done(selection); });
    }

private:
    OverlayCoordinator &m_coordinator;
    Concurrency::Scheduler &m_scheduler;
    QStringList &m_journal;
};

// The runtime's session owner: re-presents from the coordinator with freshly built layouts.
class Owner final : public OverlayEditSessionOwning
{
public:
    Owner(OverlayCoordinator &coordinator, Concurrency::Scheduler &scheduler, QStringList &journal)
        : m_coordinator(coordinator)
        , m_scheduler(scheduler)
        , m_journal(journal)
    {}

    void syncOverlayVisuals(const QList<OverlayDesktopLayout> &layouts, std::function<void()> done) override
    {
        // Reports the display name of the last layout marked as editing, or "none" when no layout
        // is.
        QString editing = QStringLiteral("none");
        for (const OverlayDesktopLayout &layout : layouts) {
            if (layout.isEditing) {
                editing = layout.desktop.displayName();
            }
        }
        m_journal.append(QStringLiteral("present editing=") + editing);
        m_scheduler.post(std::move(done));
    }

    OverlayEditSessionSnapshot currentOverlaySnapshot() override
    {
        // Built fresh on each call from the coordinator's current desktops and active edit, using
        // the same metrics as the presenter tests.
        return {m_coordinator.desktops(),
                m_builder.build(m_coordinator.desktops(), m_coordinator.activeEditIdentity())};
    }

    void commitVisibleSessionReorder(const DesktopIdentity &draggedIdentity, const QPointF &dropLocation) override
    {
        m_journal.append(QStringLiteral("reorder ") + draggedIdentity.rawValue() + QLatin1Char(' ') +
                         describe(dropLocation));
    }

    void handleEditSessionOutcome(const OverlayEditSessionOutcome &outcome, std::function<void()> done) override
    {
        // Names are chosen by the integer value of outcome.kind, so the order of this table has to
        // match Kind's values.
        static const char *const names[] = {"beganEditing",         "submitted", "outsideStripInteraction", "focusLost",
                                            "missionControlHidden", "ended"};
        QString line = QStringLiteral("outcome ") + QLatin1String(names[int(outcome.kind)]);
        if (outcome.identity) {
            line += QLatin1Char(' ') + outcome.identity->rawValue();
        }
        if (outcome.kind == OverlayEditSessionOutcome::Kind::submitted) {
            // Only submitted outcomes print their draft.
            line += QStringLiteral(" '") + outcome.draft + QLatin1Char('\'');
        }
        m_journal.append(line);
        // Kept whole so tests can inspect fields the journal line leaves out.
        outcomes.append(outcome);
        m_scheduler.post(std::move(done));
    }

    // Log lines go to their own list rather than the journal, so they never disturb the call order
    // a test checks.
    void logOverlayEditSession(const QString &line) override { traces.append(line); }

    QList<OverlayEditSessionOutcome> outcomes;
    QStringList traces;

private:
    OverlayCoordinator &m_coordinator;
    Concurrency::Scheduler &m_scheduler;
    QStringList &m_journal;
    OverlayDesktopLayoutBuilder m_builder{OverlayLayoutMetrics::forOperatingSystemMajorVersion(26)};
};

class InteractionSession final : public OverlayInteractionSessionControlling
{
public:
    explicit InteractionSession(QStringList &journal)
        : m_journal(journal)
    {}

    void beginOverlayInteractionSession(WeakInterface<OverlayInteractionSessionDelegate> delegate) override
    {
        m_journal.append(QStringLiteral("session begin"));
        // Keeps the delegate so a test can drive the session, and endOverlayInteractionSession
        // clears it again.
        this->delegate = delegate;
    }
    void focusOverlayTextInput() override { m_journal.append(QStringLiteral("session focus")); }
    void restoreMissionControlInteraction() override { m_journal.append(QStringLiteral("session restore")); }
    void repairMissionControlClick(const MissionControlClickRepair &repair) override
    {
        m_journal.append(QStringLiteral("session repair ") + describe(repair.sourceRawLocation));
    }
    void endOverlayInteractionSession() override
    {
        m_journal.append(QStringLiteral("session end"));
        delegate = {};
    }

    WeakInterface<OverlayInteractionSessionDelegate> delegate;

private:
    QStringList &m_journal;
};

class PointerInterception final : public OverlayPointerInterceptionControlling
{
public:
    explicit PointerInterception(QStringList &journal)
        : m_journal(journal)
    {}

    void arm(const QList<OverlayInteractionRegion> &regions, const QList<OverlayDesktopRegion> &desktopRegions,
             WeakInterface<OverlayPointerInterceptionDelegate> delegate, DebugLog onDebugLog) override
    {
        QStringList words;
        for (const OverlayInteractionRegion &region : regions) {
            // A kind's word is added only when the previous word does not end with it, so kinds X,
            // X, Y journal as "X+Y" and X, Y, X as "X+Y+X".
            if (words.isEmpty() || !words.last().endsWith(traceWord(region.kind))) {
                words.append(traceWord(region.kind));
            }
        }
        m_journal.append(QStringLiteral("arm ") + words.join(QLatin1Char('+')));
        // Remembers everything it was armed with so that region() and deliver() can act on it
        // later.
        armedRegions = regions;
        armedDesktopRegions = desktopRegions;
        this->delegate = delegate;
        log = std::move(onDebugLog);
        armed = true;
    }
    void configureWorkarounds(const QSet<MissionControlWorkaround> &) override {}
    // Completes synchronously, unlike the posted callbacks in the other fakes.
    void refreshNativeDrop(std::function<void()> done) override { done(); }
    void disarm() override
    {
        m_journal.append(QStringLiteral("disarm"));
        armedRegions.clear();
        armedDesktopRegions.clear();
        delegate = {};
        armed = false;
    }

    // The armed region of that desktop and kind, as a click on it would report it.
    std::optional<OverlayInteractionRegion> region(const DesktopIdentity &identity, int kindIndex,
                                                   const QString &slotID = {}) const
    {
        // Matches on identity and on the variant's index. For colour-selection regions the slot id
        // must also match, while other kinds ignore slotID.
        for (const OverlayInteractionRegion &region : armedRegions) {
            if (region.identity != identity || int(region.kind.index()) != kindIndex) {
                continue;
            }
            const auto *color = std::get_if<OverlayInteractionRegion::SelectOverlayColor>(&region.kind);
            if (!color || color->slotID == slotID) {
                return region;
            }
        }
        return std::nullopt;
    }

    void deliver(const OverlayPointerEvent &event)
    {
        // Does nothing once disarmed or once the delegate is gone.
        if (OverlayPointerInterceptionDelegate *target = delegate.get()) {
            target->overlayPointerInterceptionDidReceive(event);
        }
    }

    QList<OverlayInteractionRegion> armedRegions;
    QList<OverlayDesktopRegion> armedDesktopRegions;
    WeakInterface<OverlayPointerInterceptionDelegate> delegate;
    DebugLog log;
    bool armed = false;

private:
    QStringList &m_journal;
};

} // namespace EditingFakes
