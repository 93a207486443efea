/*
 * Drives OverlayEditSessionController through the EditingFakes collaborators and a virtual
 * scheduler, and checks what it asks them to do. Every fake appends to one shared journal, so a
 * test reads the order of calls as a list of lines. effects() drops the arming, disarming and
 * presenting lines that most rows ignore. Tests are written as short scripts that run() splits
 * into steps: session calls, pointer events delivered through the fake interception, keys typed
 * from the key tap, the local monitor or both, and scheduler turns. scripts() checks a table of
 * such scripts against the expected effects, the draft left in the coordinator and the count of
 * swallowed local keys, while the named tests look at one stage in detail.
 */
#include "QuilletKit/DesktopIdentity/UserPerceivedText.h"
#include "QuilletKit/Overlay/Editing/OverlayEditSessionController.h"

#include "../Overlay/OverlayDesktopFixtures.h"
#include "EditingFakes.h"
#include "Support/VirtualScheduler.h"

#include <QtTest>

using namespace QuilletKit;
using namespace EditingFakes;

namespace {

// present() shows desktops built from the same raw strings, so "A" and "B" in a script find the
// regions armed for them.
const DesktopIdentity deskA = OverlayDesktopFixtures::identity(QStringLiteral("00A001"));
const DesktopIdentity deskB = OverlayDesktopFixtures::identity(QStringLiteral("00B002"));

// One key event as type() hands it on: the text it carries, its key code and its modifiers.
// Characters split out of typed text get code 0.
struct Key
{
    QString chars;
    quint16 code = 0;
    OverlayKeyModifiers modifiers;
};

// Named keys as both key sources describe them; any other text is typed one letter key per character.
std::optional<Key> namedKey(const QString &name)
{
    // Built once, on the first call. type() acts on code 36 (commit) and code 51 (drop the last
    // character). Any other key reaches the field only as text, where a single printable character
    // is the only thing applied. So <nil>, <soh> and <tab> change no draft locally, and the
    // command and control keys are dropped for their modifiers.
    static const QHash<QString, Key> keys{
        {QStringLiteral("<return>"), {QStringLiteral("\\r"), 36, {}}},
        {QStringLiteral("<delete>"), {QStringLiteral("\u007F"), 51, {}}},
        {QStringLiteral("<tab>"), {QStringLiteral("\\t"), 48, {}}},
        {QStringLiteral("<nil>"), {QStringLiteral("nil"), 122, {}}},
        {QStringLiteral("<soh>"), {QStringLiteral("\u0001"), 0, {}}},
        {QStringLiteral("<cmd-v>"), {QStringLiteral("v"), 9, OverlayKeyModifier::command}},
        {QStringLiteral("<ctrl-k>"), {QStringLiteral("k"), 40, OverlayKeyModifier::control}},
    };
    const auto found = keys.constFind(name);
    // An unknown name gives nullopt, so keysOf types it letter by letter: "<esc>" would become
    // five character keys.
    return found == keys.constEnd() ? std::nullopt : std::optional<Key>(*found);
}

// Turns a script's text into keys. A whole named key such as "<return>" becomes one key. Anything
// else becomes one key per QChar, so "Work" gives W, o, r and k, each with code 0 and no
// modifiers.
QList<Key> keysOf(const QString &text)
{
    if (const std::optional<Key> key = namedKey(text)) {
        return {*key};
    }
    QList<Key> keys;
    for (const QChar character : text) {
        keys.append({QString(character), 0, {}});
    }
    return keys;
}

} // namespace

// Each test gets fresh collaborators from init(). The controller holds references to all of them
// and owns the Owner.
class tst_OverlayEditSessionController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void scripts_data();
    void scripts();
    void aSubmitDisarmsStoresReportsPresentsRestoresAndRearms();
    void thePointerRegionsFollowTheEdit();
    void aPointerBegunEditTracesEachStage();
    void aCommitThatLostItsEditStillReportsTheDraftReadAtTheStart();
    void pointerTraceLinesReachTheOwnerOnALaterTurn();
    void withoutPointerInterceptionTheTapIsDisarmedInEveryPhase();

private:
    void run(const QString &script);
    void present();
    void type(OverlayInputEventSource source, const Key &key);
    QStringList effects() const;

    // Work the controller schedules runs only on a script's "run" step or a direct runPending or
    // runUntilIdle call. That is how tests observe state between stages.
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    // Shared log written by the runtime, interaction session, pointer interception and owner fakes
    // in call order. scripts() compares it through effects().
    QStringList m_journal;
    std::unique_ptr<NoSettings> m_settings;
    std::unique_ptr<OverlayCoordinator> m_coordinator;
    // Never called by the tests, but built on the same coordinator, scheduler and journal and kept
    // alive for the whole test.
    std::unique_ptr<Runtime> m_runtime;
    std::unique_ptr<InteractionSession> m_interaction;
    std::unique_ptr<PointerInterception> m_pointer;
    // Non-owning. The controller takes ownership in init(), so this pointer is valid only until
    // m_controller is reset in cleanup().
    Owner *m_owner = nullptr;
    std::unique_ptr<OverlayEditSessionController> m_controller;
    // Counts the local keys the delegate reported as handled. Only type() counts them, and only
    // for the local source.
    int m_swallowed = 0;
};

// Runs before every test function and every data row, so the journal, the swallow count and the
// scheduler start empty each time.
void tst_OverlayEditSessionController::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_journal.clear();
    m_swallowed = 0;
    m_settings = std::make_unique<NoSettings>();
    m_coordinator = std::make_unique<OverlayCoordinator>(*m_settings, OverlayCoordinator::DebugLogger());
    m_runtime = std::make_unique<Runtime>(*m_coordinator, *m_scheduler, m_journal);
    m_interaction = std::make_unique<InteractionSession>(m_journal);
    m_pointer = std::make_unique<PointerInterception>(m_journal);
    // Made here so its address can be kept before ownership moves into the controller.
    auto owner = std::make_unique<Owner>(*m_coordinator, *m_scheduler, m_journal);
    m_owner = owner.get();
    // Everything passed by reference must outlive the controller, which is why cleanup() resets it
    // first.
    m_controller = std::make_unique<OverlayEditSessionController>(*m_coordinator, std::move(owner), *m_interaction,
                                                                  *m_pointer, *m_scheduler);
}

void tst_OverlayEditSessionController::cleanup()
{
    // Teardown runs in reverse of construction. The controller goes first because it refers to the
    // pointer, interaction session, coordinator and scheduler, and it destroys the Owner with it.
    // The scheduler goes last since the runtime and the fakes were built on it.
    m_controller.reset();
    m_pointer.reset();
    m_interaction.reset();
    m_runtime.reset();
    m_coordinator.reset();
    m_settings.reset();
    m_scheduler.reset();
}

// Desktop A has its default name, desktop B the custom name "Mail"; both get labels and the tap may capture.
void tst_OverlayEditSessionController::present()
{
    using namespace OverlayDesktopFixtures;
    // The frames sit side by side at the same height, A at x 100 and B at x 420.
    // thePointerRegionsFollowTheEdit checks A's armed desktop region against this exact rectangle.
    m_coordinator->show({desktop({QStringLiteral("00A001"), QRectF(100, 500, 300, 170), 0}),
                         desktop({QStringLiteral("00B002"), QRectF(420, 500, 300, 170), 1, QStringLiteral("Mail")})},
                        DesktopPalette::defaultPalette());
    // The controller is synced from the owner's snapshot rather than from the list above, so it
    // gets the coordinator's layouts. Passing true lets interception arm, whereas false only
    // disarms, as withoutPointerInterceptionTheTapIsDisarmedInEveryPhase shows.
    const OverlayEditSessionSnapshot snapshot = m_owner->currentOverlaySnapshot();
    m_controller->syncPresentedOverlay(snapshot.desktops, snapshot.layouts, true);
}

// A key reaches the edit session from one source. A local key that is not swallowed goes on to the overlay's text
// field, which edits the draft and submits on Return like the real one.
void tst_OverlayEditSessionController::type(OverlayInputEventSource source, const Key &key)
{
    // Before beginSession no delegate may be installed. Then nothing is swallowed and a local key
    // goes straight to the field logic below.
    OverlayInteractionSessionDelegate *delegate = m_interaction->delegate.get();
    const bool swallowed =
        delegate && delegate->overlayInteractionSessionDidReceiveInput(source, key.chars, key.code, key.modifiers);
    // Key-tap events stop here whatever the delegate returns. A q key changes the draft only
    // through what the controller does with it.
    if (source == OverlayInputEventSource::quartz) {
        return;
    }
    // Counting swallowed local keys lets rows pin how many never reached the field. The "ql" rows
    // for Work and Return expect 1 in all, the "lq" rows 0.
    if (swallowed) {
        ++m_swallowed;
        return;
    }
    // With no edit open, or with any modifier held, the field does nothing. That is why a local
    // <cmd-v> is neither typed nor swallowed.
    const std::optional<DesktopIdentity> editing = m_coordinator->activeEditIdentity();
    if (!editing || key.modifiers) {
        return;
    }
    // Code 36 asks for a submit commit, the same request the "request A submit" step makes
    // directly.
    if (key.code == 36) {
        m_coordinator->requestEditCommit(*editing, OverlayEditCommitReason::submit);
    } else if (key.code == 51) {
        // droppingLast removes the last user-perceived character, so a local <delete> after "Wok"
        // leaves "Wo".
        m_coordinator->updateDraftName(UserPerceivedText::droppingLast(m_coordinator->draftName()));
    } else if (key.chars.size() == 1 && key.chars.at(0).isPrint()) {
        m_coordinator->updateDraftName(m_coordinator->draftName() + key.chars);
    }
}

// Steps separated by ";": begin, show, toggle X, swatch X SLOT, outside, drop X, repair, lose-focus,
// request X REASON, hide, reset, run, and typing as SOURCES:TEXT where SOURCES is q (key tap), l (local monitor),
// ql or lq (both, in that order, for every key).
void tst_OverlayEditSessionController::run(const QString &script)
{
    // Any name other than "A", not only "B", maps to desktop B.
    const auto identityOf = [](const QString &name) { return name == QLatin1String("A") ? deskA : deskB; };
    // Empty pieces from a doubled ";" are skipped by the split, and blank pieces such as the " "
    // after a trailing "; " are skipped below. So every script may end with "; ", as the open
    // prefix does.
    for (const QString &rawStep : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (rawStep.trimmed().isEmpty()) {
            continue;
        }
        // words.at(1) and words.at(2) are the desktop name and the slot or reason.
        const QStringList words = rawStep.trimmed().split(QLatin1Char(' '));
        const QString &verb = words.first();
        if (verb == QLatin1String("begin")) {
            m_controller->beginSession();
        } else if (verb == QLatin1String("show")) {
            present();
        } else if (verb == QLatin1String("toggle")) {
            const DesktopIdentity identity = identityOf(words.at(1));
            // Tries region kind 0 first and falls back to kind 2 for the same desktop. So "toggle
            // A" finds A's armed toggle both before an edit opens and while A is being edited,
            // when a second click commits.
            std::optional<OverlayInteractionRegion> region = m_pointer->region(identity, 0);
            if (!region) {
                region = m_pointer->region(identity, 2);
            }
            // On a missing region the step's text becomes the failure message, and the rest of the
            // script is not run.
            QVERIFY2(region, qPrintable(rawStep));
            m_pointer->deliver(OverlayPointerEvents::InteractionHit{*region});
        } else if (verb == QLatin1String("swatch")) {
            // Swatch regions are kind 1 and are told apart by slot id, so "swatch A slot-teal"
            // hits A's swatch whose id is slot-teal.
            const std::optional<OverlayInteractionRegion> region =
                m_pointer->region(identityOf(words.at(1)), 1, words.at(2));
            QVERIFY2(region, qPrintable(rawStep));
            m_pointer->deliver(OverlayPointerEvents::InteractionHit{*region});
        } else if (verb == QLatin1String("outside")) {
            // (5, 5) lies outside both presented desktop frames, which start at y 500.
            m_pointer->deliver(OverlayPointerEvents::OutsideStripMouseDown{QPointF(5, 5)});
        } else if (verb == QLatin1String("drop")) {
            // Every drop uses the same point, and rows expect it echoed as "700,585" in the
            // reorder line.
            m_pointer->deliver(OverlayPointerEvents::DesktopDragDrop{identityOf(words.at(1)), QPointF(700, 585)});
        } else if (verb == QLatin1String("repair")) {
            // Only the first point shows in the expected line, "session repair 40,60".
            m_pointer->deliver(OverlayPointerEvents::RepairMissionControlClick{MissionControlClickRepair{
                QPointF(40, 60), QPointF(250, 95), MissionControlClickRepair::Activation::none}});
        } else if (verb == QLatin1String("lose-focus")) {
            // Focus loss goes to whatever delegate the controller installed; with none installed
            // the step does nothing.
            if (OverlayInteractionSessionDelegate *delegate = m_interaction->delegate.get()) {
                delegate->overlayInteractionSessionDidLoseFocus();
            }
        } else if (verb == QLatin1String("request")) {
            // The third word must be a name overlayEditCommitReasonFromRaw accepts, such as
            // submit, focusLoss or missionControlHidden.
            m_coordinator->requestEditCommit(identityOf(words.at(1)), *overlayEditCommitReasonFromRaw(words.at(2)));
        } else if (verb == QLatin1String("hide")) {
            // hide and reset differ only in the end reason. The rows show that hide commits an
            // open edit while reset leaves the draft unstored.
            m_controller->endSession(OverlayEditSessionEndReason::missionControlHidden, {});
        } else if (verb == QLatin1String("reset")) {
            m_controller->endSession(OverlayEditSessionEndReason::sessionEnded, {});
        } else if (verb == QLatin1String("run")) {
            m_scheduler->runUntilIdle();
        } else {
            // Anything else must be SOURCES:TEXT. colon > 0 rejects both a missing colon (-1) and
            // an empty source list (0).
            const qsizetype colon = verb.indexOf(QLatin1Char(':'));
            QVERIFY2(colon > 0, qPrintable(rawStep));
            const QString sources = verb.left(colon);
            // The text is cut from the whole trimmed step, not from words, so it may contain
            // spaces. Each key goes through every source before the next key, so "ql:Wo" gives W
            // by the tap, W locally, o by the tap, then o locally.
            for (const Key &key : keysOf(rawStep.trimmed().mid(colon + 1))) {
                for (const QChar source : sources) {
                    type(source == QLatin1Char('q') ? OverlayInputEventSource::quartz : OverlayInputEventSource::local,
                         key);
                }
            }
        }
    }
}

// What the collaborators were asked to do, without the arming and presenting in between.
QStringList tst_OverlayEditSessionController::effects() const
{
    // The prefix match drops every "arm …" and "present …" line, but "disarm" only as an exact
    // match. What remains are the store, outcome, session, colour and reorder lines, without the
    // rearming around them.
    QStringList lines;
    for (const QString &line : m_journal) {
        if (!line.startsWith(QLatin1String("arm")) && line != QLatin1String("disarm") &&
            !line.startsWith(QLatin1String("present"))) {
            lines.append(line);
        }
    }
    return lines;
}

void tst_OverlayEditSessionController::scripts_data()
{
    // Each row holds the script, the expected effects in order, the draft left in the coordinator
    // afterwards and the number of swallowed local keys.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("effects");
    QTest::addColumn<QString>("draft");
    QTest::addColumn<int>("swallowed");

    const QString a = deskA.rawValue();
    const QString b = deskB.rawValue();
    // Every row built on this prefix opens an edit on A and runs the scheduler, so it produces the
    // three lines in began first.
    const QString open = QStringLiteral("begin; show; toggle A; run; ");
    const QStringList began{QStringLiteral("session begin"), QStringLiteral("outcome beganEditing ") + a,
                            QStringLiteral("session focus")};
    // The three lines of a submitted commit of A: stored with reason submit, reported as
    // submitted, then the keyboard handed back with "session restore".
    const auto submitted = [a](const QString &draft) {
        return QStringList{QStringLiteral("store ") + a + QStringLiteral(" '") + draft + QStringLiteral("' submit"),
                           QStringLiteral("outcome submitted ") + a + QStringLiteral(" '") + draft + QLatin1Char('\''),
                           QStringLiteral("session restore")};
    };

    QTest::newRow("a toggle click begins an edit and asks for the keyboard") << open << began << QString() << 0;
    QTest::newRow("typed from the key tap alone, Return commits")
        << open + QStringLiteral("q:Work; q:<return>; run") << began + submitted(QStringLiteral("Work")) << QString()
        << 0;
    QTest::newRow("both key paths, local monitor first: typed once")
        << open + QStringLiteral("lq:Work; lq:<return>; run") << began + submitted(QStringLiteral("Work")) << QString()
        << 0;
    // With the tap first, one local key in the whole script is swallowed, not one per key.
    QTest::newRow("both key paths, key tap first: the local twin is swallowed once")
        << open + QStringLiteral("ql:Work; ql:<return>; run") << began + submitted(QStringLiteral("Work")) << QString()
        << 1;
    QTest::newRow("a second toggle click commits") << open + QStringLiteral("q:Work; toggle A; run")
                                                   << began + submitted(QStringLiteral("Work")) << QString() << 0;
    QTest::newRow("the text field's submit commits") << open + QStringLiteral("q:Work; request A submit; run")
                                                     << began + submitted(QStringLiteral("Work")) << QString() << 0;
    // B's draft starts from its custom name, so typing "!" stores "Mail!".
    QTest::newRow("an existing custom name seeds the draft")
        << QStringLiteral("begin; show; toggle B; run; q:!; q:<return>; run")
        << QStringList{QStringLiteral("session begin"),
                       QStringLiteral("outcome beganEditing ") + b,
                       QStringLiteral("session focus"),
                       QStringLiteral("store ") + b + QStringLiteral(" 'Mail!' submit"),
                       QStringLiteral("outcome submitted ") + b + QStringLiteral(" 'Mail!'"),
                       QStringLiteral("session restore")}
        << QString() << 0;
    // Hiding ends the session after the commit, so there is no "session restore"; "session end"
    // and "outcome ended" follow instead.
    QTest::newRow("Mission Control hiding commits the open edit")
        << open + QStringLiteral("q:Work; hide; run")
        << began + QStringList{QStringLiteral("store ") + a + QStringLiteral(" 'Work' missionControlHidden"),
                               QStringLiteral("outcome missionControlHidden"), QStringLiteral("session end"),
                               QStringLiteral("outcome ended")}
        << QString() << 0;
    QTest::newRow("the text field's request after Mission Control hid commits like hiding")
        << open + QStringLiteral("q:Wo; request A missionControlHidden; run")
        << began + QStringList{QStringLiteral("store ") + a + QStringLiteral(" 'Wo' missionControlHidden"),
                               QStringLiteral("outcome missionControlHidden"), QStringLiteral("session end"),
                               QStringLiteral("outcome ended")}
        << QString() << 0;
    QTest::newRow("hiding with no edit open only ends the session")
        << QStringLiteral("begin; show; hide; run")
        << QStringList{QStringLiteral("session begin"), QStringLiteral("session end"), QStringLiteral("outcome ended")}
        << QString() << 0;
    // No store happens, so the draft stays "Work" as typed.
    QTest::newRow("a reset ends without committing")
        << open + QStringLiteral("q:Work; reset; run")
        << began + QStringList{QStringLiteral("session end"), QStringLiteral("outcome ended")} << QStringLiteral("Work")
        << 0;
    // The second begin and the hides after the first add no lines.
    QTest::newRow("beginning twice begins once, ending an ended session does nothing")
        << QStringLiteral("begin; begin; show; hide; hide; run; hide; run")
        << QStringList{QStringLiteral("session begin"), QStringLiteral("session end"), QStringLiteral("outcome ended")}
        << QString() << 0;
    QTest::newRow("a swatch click keeps the edit open")
        << open + QStringLiteral("q:Wo; swatch A slot-teal; run; q:rk; q:<return>; run")
        << began + QStringList{QStringLiteral("colour ") + a + QStringLiteral(" slot-teal")} +
               submitted(QStringLiteral("Work"))
        << QString() << 0;
    // B's toggle stays armed during A's edit, yet clicking it opens nothing and A's draft keeps
    // collecting: X then Y gives "XY".
    QTest::newRow("another label's toggle while editing begins nothing")
        << open + QStringLiteral("q:X; toggle B; run; q:Y") << began << QStringLiteral("XY") << 0;
    // Outside clicks and lose-focus store with focusLoss and hand nothing back. Only the text
    // field's own focusLoss request below adds "session restore".
    QTest::newRow("an outside click commits as focus loss without handing back")
        << open + QStringLiteral("q:Wo; outside; run")
        << began + QStringList{QStringLiteral("store ") + a + QStringLiteral(" 'Wo' focusLoss"),
                               QStringLiteral("outcome outsideStripInteraction")}
        << QString() << 0;
    QTest::newRow("an outside click with no edit open does nothing")
        << QStringLiteral("begin; show; outside; run") << QStringList{QStringLiteral("session begin")} << QString()
        << 0;
    QTest::newRow("losing the focus commits without handing back")
        << open + QStringLiteral("q:Wo; lose-focus; run")
        << began + QStringList{QStringLiteral("store ") + a + QStringLiteral(" 'Wo' focusLoss"),
                               QStringLiteral("outcome focusLost")}
        << QString() << 0;
    QTest::newRow("the text field losing focus commits and hands back")
        << open + QStringLiteral("q:Wo; request A focusLoss; run")
        << began + QStringList{QStringLiteral("store ") + a + QStringLiteral(" 'Wo' focusLoss"),
                               QStringLiteral("outcome focusLost"), QStringLiteral("session restore")}
        << QString() << 0;
    // The request names B while A is being edited, so nothing is stored and the draft "Wo" stays.
    QTest::newRow("a request for another desktop does nothing")
        << open + QStringLiteral("q:Wo; request B submit; run") << began << QStringLiteral("Wo") << 0;
    // Modified keys from the tap type nothing, while W and o around them still build "Wo".
    QTest::newRow("shortcuts from the key tap type nothing")
        << open + QStringLiteral("q:W; q:<cmd-v>; q:<ctrl-k>; q:o") << began << QStringLiteral("Wo") << 0;
    QTest::newRow("a shortcut's local copy is not swallowed")
        << open + QStringLiteral("ql:<cmd-v>") << began << QString() << 0;
    QTest::newRow("Delete on an empty draft still swallows its local twin")
        << open + QStringLiteral("ql:<delete>") << began << QString() << 1;
    QTest::newRow("Delete removes the last character")
        << open + QStringLiteral("q:Wok; q:<delete>; q:rk") << began << QStringLiteral("Work") << 0;
    QTest::newRow("keys without printable text change and record nothing")
        << open + QStringLiteral("ql:<nil>; ql:<soh>; ql:<tab>") << began << QString() << 0;
    // Twenty-six letters are typed and the first twenty kept.
    QTest::newRow("a draft keeps at most twenty characters") << open + QStringLiteral("q:abcdefghijklmnopqrstuvwxyz")
                                                             << began << QStringLiteral("abcdefghijklmnopqrst") << 0;
    // Without an open edit, local keys reach neither the draft nor the swallow count.
    QTest::newRow("keys while no edit is open are neither applied nor swallowed")
        << QStringLiteral("begin; show; ql:Work") << QStringList{QStringLiteral("session begin")} << QString() << 0;
    QTest::newRow("after a commit the key tap types nothing")
        << open + QStringLiteral("q:Wo; q:<return>; run; q:rk") << began + submitted(QStringLiteral("Wo")) << QString()
        << 0;
    // Drops and repairs pass through before and during an edit: "drop B" arrives while A is being
    // edited.
    QTest::newRow("thumbnail drags and repairs are passed on in any phase")
        << QStringLiteral("begin; show; drop A; repair; toggle A; run; drop B")
        << QStringList{QStringLiteral("session begin"),
                       QStringLiteral("reorder ") + a + QStringLiteral(" 700,585"),
                       QStringLiteral("session repair 40,60"),
                       QStringLiteral("outcome beganEditing ") + a,
                       QStringLiteral("session focus"),
                       QStringLiteral("reorder ") + b + QStringLiteral(" 700,585")}
        << QString() << 0;
}

void tst_OverlayEditSessionController::scripts()
{
    QFETCH(QString, script);
    QFETCH(QStringList, effects);
    QFETCH(QString, draft);
    QFETCH(int, swallowed);

    // The draft is read from the coordinator afterwards, so rows that end in a commit expect it
    // empty.
    run(script);
    QCOMPARE(this->effects(), effects);
    QCOMPARE(m_coordinator->draftName(), draft);
    QCOMPARE(m_swallowed, swallowed);
}

void tst_OverlayEditSessionController::aSubmitDisarmsStoresReportsPresentsRestoresAndRearms()
{
    // The journal is cleared after typing, so only the submit's own lines are compared, arming and
    // presenting included.
    run(QStringLiteral("begin; show; toggle A; run; q:Work"));
    m_journal.clear();
    run(QStringLiteral("q:<return>; run"));

    const QString a = deskA.rawValue();
    // Interception is disarmed before the store. It is rearmed last, after the overlay is
    // presented with no edit and the keyboard is restored.
    QCOMPARE(m_journal,
             (QStringList{QStringLiteral("disarm"), QStringLiteral("store ") + a + QStringLiteral(" 'Work' submit"),
                          QStringLiteral("outcome submitted ") + a + QStringLiteral(" 'Work'"),
                          QStringLiteral("present editing=none"), QStringLiteral("session restore"),
                          QStringLiteral("arm rename")}));
    // The stored name is shown, and the next click on A starts from it.
    QCOMPARE(m_coordinator->desktops().first().displayName(), QStringLiteral("Work"));
    QCOMPARE(m_pointer->region(deskA, 0)->kind,
             OverlayInteractionRegion::Kind(OverlayInteractionRegion::BeginEditing{QStringLiteral("Work")}));
}

void tst_OverlayEditSessionController::thePointerRegionsFollowTheEdit()
{
    run(QStringLiteral("begin; show"));
    QCOMPARE(m_journal.last(), QStringLiteral("arm rename"));
    // Before any edit there is one toggle region and one desktop region per presented desktop.
    QCOMPARE(m_pointer->armedRegions.size(), 2);
    QCOMPARE(m_pointer->armedDesktopRegions.size(), 2);
    QCOMPARE(m_pointer->armedDesktopRegions.first().frame, QRectF(100, 500, 300, 170));

    run(QStringLiteral("toggle A; run"));
    // The commit toggle and nine swatches of A, then B's toggle.
    QCOMPARE(m_pointer->armedRegions.size(), 1 + 9 + 1);
    // A's toggle now commits instead of beginning, and the arm line lists the commit,
    // colour-choice and rename kinds.
    QCOMPARE(m_pointer->armedRegions.first().kind,
             OverlayInteractionRegion::Kind(OverlayInteractionRegion::CommitEdit{}));
    QCOMPARE(m_journal.last(), QStringLiteral("arm commit+color-choice+rename"));
}

void tst_OverlayEditSessionController::aPointerBegunEditTracesEachStage()
{
    // Every trace of this one pointer-begun edit names A and token 1. Only the text after "stage="
    // is collected and compared in order.
    run(QStringLiteral("begin; show; toggle A; run; q:Work; q:<return>; run"));
    QStringList stages;
    for (const QString &line : std::as_const(m_owner->traces)) {
        QVERIFY2(
            line.startsWith(QStringLiteral("[edit-flow] id=") + deskA.rawValue() + QStringLiteral(" token=1 stage=")),
            qPrintable(line));
        stages.append(line.section(QStringLiteral("stage="), 1));
    }
    QCOMPARE(stages,
             (QStringList{QStringLiteral("activation-request"), QStringLiteral("overlay-presented"),
                          QStringLiteral("focus-requested"), QStringLiteral("pointer-rearm"),
                          QStringLiteral("submit-commit-start"), QStringLiteral("submit-commit-finished"),
                          QStringLiteral("submit-outcome-start"), QStringLiteral("submit-outcome-finished"),
                          QStringLiteral("submit-refresh-start"), QStringLiteral("submit-refresh-finished"),
                          QStringLiteral("submit-restore-request"), QStringLiteral("submit-restore-finished")}));
}

void tst_OverlayEditSessionController::aCommitThatLostItsEditStillReportsTheDraftReadAtTheStart()
{
    run(QStringLiteral("begin; show; toggle A; run; q:Work; request A submit"));
    // Before the submit's commit step runs, the edit is committed on another road.
    m_coordinator->commitActiveEdit(OverlayEditCommitReason::focusLoss);
    run(QStringLiteral("run"));

    const QString a = deskA.rawValue();
    // mid(3) skips the three began lines. The store carries the other road's reason, focusLoss,
    // while the outcome still reports a submit with "Work", the draft read when the submit was
    // requested.
    QCOMPARE(effects().mid(3), (QStringList{QStringLiteral("store ") + a + QStringLiteral(" 'Work' focusLoss"),
                                            QStringLiteral("outcome submitted ") + a + QStringLiteral(" 'Work'"),
                                            QStringLiteral("session restore")}));
}

void tst_OverlayEditSessionController::pointerTraceLinesReachTheOwnerOnALaterTurn()
{
    run(QStringLiteral("begin; show"));
    // The controller gives the pointer fake a log callback. A line passed to it reaches the
    // owner's traces only after a scheduler turn, never during the call.
    QVERIFY(m_pointer->log);
    m_owner->traces.clear();
    m_pointer->log(QStringLiteral("[pointer] disarmed"));
    QVERIFY(m_owner->traces.isEmpty());
    m_scheduler->runPending();
    QCOMPARE(m_owner->traces, QStringList{QStringLiteral("[pointer] disarmed")});
}

void tst_OverlayEditSessionController::withoutPointerInterceptionTheTapIsDisarmedInEveryPhase()
{
    // Syncing with interception off disarms even before a session begins or an overlay is shown,
    // and again while A is being edited.
    m_controller->syncPresentedOverlay({}, {}, false);
    QCOMPARE(m_journal, QStringList{QStringLiteral("disarm")});
    run(QStringLiteral("begin; show; toggle A; run"));
    QVERIFY(m_coordinator->isEditing());
    m_journal.clear();
    m_controller->syncPresentedOverlay({}, {}, false);
    QCOMPARE(m_journal, QStringList{QStringLiteral("disarm")});
    QVERIFY(!m_pointer->armed);
}

// No widget is used, so no GUI application object is needed.
QTEST_GUILESS_MAIN(tst_OverlayEditSessionController)
#include "tst_OverlayEditSessionController.moc"
