#pragma once

#include "QuilletKit/MissionControl/MissionControlStripServices.h"
#include "QuilletKit/Overlay/Editing/OverlayEditSessionControlling.h"
#include "QuilletKit/Overlay/MissionControlDebugOverlaySnapshot.h"
#include "QuilletKit/Overlay/Presentation/OverlayPresenting.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"

#include "Concurrency/Scheduler.h"

#include <QStringList>

// A strip service and an edit session for driving the refresh pipeline by hand.
namespace RefreshFakes {

using namespace QuilletKit;

// Answers on a later scheduler turn, as the real service does, with whatever the test set.
class FakeStripService final : public AppRuntimeStripService
{
public:
    // The scheduler is held by reference, so it must outlive both the fake and any work the fake
    // has posted to it.
    explicit FakeStripService(Concurrency::Scheduler &scheduler)
        : m_scheduler(scheduler)
    {}

    // One slot per key, 200 points wide, on display "D1"; a null key gives a slot without one.
    static MissionControlStripSnapshot snapshot(const QList<std::optional<QString>> &keys)
    {
        // Slot i sits at x = 100 + 220·i, leaving 20 points between 200-point slots: three keys
        // give slots at x 100, 320 and 540, all at y 800, titled Desktop 1 to Desktop 3.
        QList<MissionControlStripSlot> slots;
        QMap<QString, QString> displays;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            slots.append(
                {QStringLiteral("Desktop %1").arg(i + 1), keys.at(i), QRectF(100 + 220 * i, 800, 200, 120), true});
            // Only present keys are mapped to the display, so a null key leaves a slot with no
            // display entry.
            if (keys.at(i)) {
                displays.insert(*keys.at(i), QStringLiteral("D1"));
            }
        }
        // The count passed is the number of slots and the flag after it is false only for an empty
        // list; the keys go in unchanged, nulls included, and the single display is named in the
        // last map.
        return MissionControlStripSnapshot(slots, int(slots.size()), !slots.isEmpty(), {}, {}, keys, displays,
                                           {{QStringLiteral("D1"), QStringLiteral("Display")}});
    }
    // Each key is display:D1: then the prefix, then 0000 and the index without padding: count 2
    // gives display:D1:A00000 and display:D1:A00001, while index 12 gives display:D1:A000012, so
    // keys from ten on are one character longer.
    static QList<std::optional<QString>> keys(int count, const QString &prefix = QStringLiteral("A"))
    {
        QList<std::optional<QString>> keys;
        for (int i = 0; i < count; ++i) {
            keys.append(QStringLiteral("display:D1:") + prefix + QStringLiteral("0000%1").arg(i));
        }
        return keys;
    }

    // Every answer below is posted rather than given at once; lambdas that capture this read the
    // public field only when the scheduler runs them, so a test may change a field between the
    // request and that turn, and the fake must outlive all posted work.
    void currentDebugSnapshot(
        std::function<void(std::shared_ptr<const MissionControlDebugOverlaySnapshot>)> completion) override
    {
        later([this, completion] { completion(debugSnapshot); });
    }
    void currentLiveDesktopStripAttributeDiagnostics(std::function<void(QStringList)> completion) override
    {
        later([this, completion] { completion(attributeDiagnostics); });
    }
    void currentLiveDesktopStripIdentityDiagnostics(std::function<void(QStringList)> completion) override
    {
        // Counted at request time, before the answer is queued, so the count rises even if the
        // scheduler never runs.
        ++identityDiagnosticsReads;
        later([this, completion] { completion(identityDiagnostics); });
    }
    void currentLiveDesktopStripTreeDiagnostics(std::function<void(QStringList)> completion) override
    {
        // Always answers an empty list.
        later([completion] { completion({}); });
    }
    void currentStripSnapshot(std::function<void(std::optional<MissionControlStripSnapshot>)> completion) override
    {
        ++snapshotReads;
        later([this, completion] { completion(stripSnapshot); });
    }
    void currentStripVisibility(std::function<void(MissionControlStripVisibility)> completion) override
    {
        // Always hidden, whatever stripSnapshot holds.
        later([completion] { completion(MissionControlStripVisibility::hidden); });
    }
    void diagnosticsSummary(int expectedDesktopCount, std::function<void(QStringList)> completion) override
    {
        // Records the count the caller asked about; the answer is always the single line summary.
        expectedCounts.append(expectedDesktopCount);
        later([completion] { completion({QStringLiteral("summary")}); });
    }

    std::optional<MissionControlStripSnapshot> stripSnapshot;
    QStringList identityDiagnostics{QStringLiteral("identity line")};
    QStringList attributeDiagnostics;
    std::shared_ptr<const MissionControlDebugOverlaySnapshot> debugSnapshot;
    QList<int> expectedCounts;
    int snapshotReads = 0;
    int identityDiagnosticsReads = 0;

private:
    void later(std::function<void()> work) { m_scheduler.post(std::move(work)); }

    Concurrency::Scheduler &m_scheduler;
};

// Records what the pipeline told the edit session, in a journal shared with the presenter's.
class RecordingEditSession final : public OverlayEditSessionControlling
{
public:
    explicit RecordingEditSession(QStringList &journal)
        : m_journal(journal)
    {}

    void beginSession() override { m_journal.append(QStringLiteral("begin")); }
    void syncPresentedOverlay(const QList<OverlayDesktop> &desktops, const QList<OverlayDesktopLayout> &layouts,
                              bool allowsPointerInterception) override
    {
        // Four desktops, four layouts and interception allowed give edit-session 4 4 armed; only
        // the sizes are kept, not the list contents.
        m_journal.append(QStringLiteral("edit-session %1 %2 %3")
                             .arg(desktops.size())
                             .arg(layouts.size())
                             .arg(allowsPointerInterception ? QStringLiteral("armed") : QStringLiteral("disarmed")));
    }
    // done runs at once, inside this call and after end is written; a null done is skipped.
    void endSession(OverlayEditSessionEndReason, std::function<void()> done) override
    {
        m_journal.append(QStringLiteral("end"));
        if (done) {
            done();
        }
    }

private:
    // Borrowed, so the journal list must outlive the session.
    QStringList &m_journal;
};

// A settings opener that opens nothing, and a presenter that writes what it was asked into a shared journal.
class NoSettings final : public SystemSettingsOpening
{
public:
    void openSettings(const QUrl &) override {}
};

class JournalPresenter final : public OverlayPresenting
{
public:
    explicit JournalPresenter(QStringList &journal)
        : m_journal(journal)
    {}
    // Drop-target requests leave no trace in the journal.
    void showNativeDropTarget(const std::optional<QRectF> &) override {}
    void hideAll() override { m_journal.append(QStringLiteral("hide")); }
    void syncOverlay(OverlayCoordinator &, const QList<OverlayDesktopLayout> &layouts) override
    {
        // Keeps only the layout count, e.g. present 3; the coordinator is ignored.
        m_journal.append(QStringLiteral("present %1").arg(layouts.size()));
    }

private:
    // Borrowed, so the journal list must outlive the presenter.
    QStringList &m_journal;
};

} // namespace RefreshFakes
