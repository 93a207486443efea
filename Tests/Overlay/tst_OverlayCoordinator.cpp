/*
 * Tests OverlayCoordinator, which holds the overlay's desktops, palette, unavailable message and a
 * single active name edit, and forwards commits, commit requests and colour choices to handler
 * objects. init() builds a fresh coordinator for each test, with a recording settings opener, a
 * trace sink that collects lines into m_trace, and two fake handlers. FakeCommitHandler holds its
 * completions until releaseAll(), so a test can look at the coordinator while a store is pending
 * and change it meanwhile. Trace lines are compared word for word, so their format is part of what
 * these tests check.
 */
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"

#include "OverlayDesktopFixtures.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace QuilletKit;
using namespace OverlayDesktopFixtures;

namespace {

// Records each URL instead of opening it, so tests can see whether and what the coordinator asked
// to open.
class RecordingSettingsOpener final : public SystemSettingsOpening
{
public:
    void openSettings(const QUrl &url) override { opened.append(url); }
    QList<QUrl> opened;
};

// Stands in for the runtime. Completions are held until the test releases them, so that the state while a
// handler works stays observable.
class FakeCommitHandler final
    : public QObject
    , public OverlayEditCommitHandling
{
public:
    // One recorded call to commitEdit().
    struct Commit
    {
        DesktopIdentity identity;
        QString draftName;
        OverlayEditCommitReason reason;
        // What the coordinator reported as the active edit at the moment commitEdit() was called;
        // tests use it to show that the edit had ended before the handler was asked to store.
        std::optional<DesktopIdentity> activeEditWhileStoring;
    };

    explicit FakeCommitHandler(OverlayCoordinator &coordinator)
        : m_coordinator(coordinator)
    {}

    void commitEdit(const DesktopIdentity &identity, const QString &draftName, OverlayEditCommitReason reason,
                    std::function<void()> done) override
    {
        commits.append({identity, draftName, reason, m_coordinator.activeEditIdentity()});
        pending.append(std::move(done));
    }

    // The answer is worked out now but delivered only on releaseAll(); a slot missing from the
    // default palette is answered with nullopt.
    void selectOverlayColor(const QString &slotID, const DesktopIdentity &identity,
                            std::function<void(std::optional<DesktopOverlayColorSelection>)> done) override
    {
        colorRequests.append({slotID, identity});
        const std::optional<DesktopOverlayColorSelection> answer =
            DesktopPalette::defaultPalette().contains(slotID)
                ? std::optional(DesktopOverlayColorSelection::fromSlot(DesktopPalette::defaultPalette().slot(slotID)))
                : std::nullopt;
        pending.append([done = std::move(done), answer] { done(answer); });
    }

    void releaseAll()
    {
        // The pending list is emptied before any completion runs, so work a completion queues
        // lands in a new list and is not run in this pass.
        const QList<std::function<void()>> completions = std::exchange(pending, {});
        for (const auto &completion : completions) {
            completion();
        }
    }

    QList<Commit> commits;
    QList<std::pair<QString, DesktopIdentity>> colorRequests;
    QList<std::function<void()>> pending;

private:
    OverlayCoordinator &m_coordinator;
};

// Answers each request at once, recording the desktop and the reason.
class FakeRequestHandler final
    : public QObject
    , public OverlayEditRequestHandling
{
public:
    void requestEditCommit(const DesktopIdentity &identity, OverlayEditCommitReason reason,
                           std::function<void()> done) override
    {
        requests.append({identity, reason});
        done();
    }

    QList<std::pair<DesktopIdentity, OverlayEditCommitReason>> requests;
};

// These match the fixture desktops with hashes "A" and "B", which lie on the same display.
const DesktopIdentity deskA = identity(QStringLiteral("A"));
const DesktopIdentity deskB = identity(QStringLiteral("B"));

// The same emoji family as one user-perceived character: 5 code points, 8 UTF-16 units.
const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");

} // namespace

class tst_OverlayCoordinator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void newEditsGetIncreasingTokensAndRefocusKeepsThem();
    void beginningAnotherEditCommitsTheFirstDraft();
    void pointerCaptureBeginsOnlyWhenIdle();
    void draftKeepsTwentyWholeCharacters_data();
    void draftKeepsTwentyWholeCharacters();
    void draftWritesAndTracesOnlyOnChange();
    void commitEndsTheEditBeforeTheHandlerStores();
    void commitWithoutAnEditOrAHandler();
    void requestsReachTheHandlerOnlyForTheEditedDesktop();
    void colourChoiceReachesTheHandlerOnlyForShownResolvedDesktops();
    void colourChoiceAppliesToTheDesktopStillShownAfterTheWait();
    void visibleNameShowsTheNameOrTheDefaultLabel_data();
    void visibleNameShowsTheNameOrTheDefaultLabel();
    void overlayStateNotifiesOnlyOnChange();
    void closingMissionControlKeepsTheEdit();
    void settingsOpenOnlyWithALink();
    void debugOverlayStaysOffInTheShippedProduct();

private:
    // Desktop A at order 0 with the custom name "Mail", and desktop B at order 1 showing its
    // default label "Desktop 2".
    QList<OverlayDesktop> twoDesktops() const;

    std::unique_ptr<RecordingSettingsOpener> m_opener;
    std::unique_ptr<OverlayCoordinator> m_coordinator;
    std::unique_ptr<FakeCommitHandler> m_commitHandler;
    std::unique_ptr<FakeRequestHandler> m_requestHandler;
    QStringList m_trace;
};

void tst_OverlayCoordinator::init()
{
    m_trace.clear();
    m_opener = std::make_unique<RecordingSettingsOpener>();
    // The trace sink captures this, so every line the coordinator traces lands in m_trace.
    m_coordinator =
        std::make_unique<OverlayCoordinator>(*m_opener, [this](const QString &line) { m_trace.append(line); });
    // The commit handler needs the coordinator at construction, so the handlers are created and
    // set only after it.
    m_commitHandler = std::make_unique<FakeCommitHandler>(*m_coordinator);
    m_requestHandler = std::make_unique<FakeRequestHandler>();
    m_coordinator->setEditCommitHandler(m_commitHandler.get());
    m_coordinator->setEditRequestHandler(m_requestHandler.get());
}

void tst_OverlayCoordinator::cleanup()
{
    // The coordinator is destroyed first, while the handlers and the opener it refers to still
    // exist.
    m_coordinator.reset();
    m_commitHandler.reset();
    m_requestHandler.reset();
    m_opener.reset();
}

QList<OverlayDesktop> tst_OverlayCoordinator::twoDesktops() const
{
    return {desktop({QStringLiteral("A"), QRectF(0, 0, 300, 170), 0, QStringLiteral("Mail")}),
            desktop({QStringLiteral("B"), QRectF(400, 0, 300, 170), 1})};
}

void tst_OverlayCoordinator::newEditsGetIncreasingTokensAndRefocusKeepsThem()
{
    QSignalSpy tokenSpy(m_coordinator.get(), &OverlayCoordinator::activeEditActivationTokenChanged);

    // The first edit gets token 1 and takes the seed as its draft.
    m_coordinator->beginEditing(deskA, QStringLiteral("Mail"), OverlayEditingActivationSource::pointerCapture);
    QCOMPARE(m_coordinator->activeEditActivationToken(), 1);
    m_coordinator->updateDraftName(QStringLiteral("Mailbox"));

    // Beginning again on the desktop already being edited is a refocus: the token is kept and the
    // source is updated, while the seed is ignored so the typed draft survives.
    m_coordinator->beginEditing(deskA, QStringLiteral("ignored"), OverlayEditingActivationSource::overlayButton);
    QCOMPARE(m_coordinator->activeEditActivationToken(), 1);
    QCOMPARE(m_coordinator->activeEditActivationSource(), OverlayEditingActivationSource::overlayButton);
    QCOMPARE(m_coordinator->draftName(), QStringLiteral("Mailbox"));

    m_coordinator->commitActiveEdit(OverlayEditCommitReason::submit);
    // After the commit there is no token; the next edit gets token 2, so tokens keep rising rather
    // than being reused.
    m_coordinator->beginEditing(deskA, QString(), OverlayEditingActivationSource::overlayButton);
    QCOMPARE(m_coordinator->activeEditActivationToken(), 2);
    // A refocus does not emit; the three changes are the first begin, the commit clearing the
    // token, and the second begin.
    QCOMPARE(tokenSpy.size(), 3); // 1, none, 2

    QCOMPARE(m_trace.mid(0, 3),
             (QStringList{
                 QStringLiteral("[edit] begin id=display:display-1:A token=1 source=pointerCapture seed='Mail'"),
                 QStringLiteral("[edit] draft id=display:display-1:A value='Mailbox'"),
                 QStringLiteral("[edit] refocus id=display:display-1:A token=1 source=overlayButton draft='Mailbox'"),
             }));
    QCOMPARE(m_trace.at(3),
             QStringLiteral("[edit] commit id=display:display-1:A token=1 reason=submit value='Mailbox'"));
    QCOMPARE(m_trace.at(4), QStringLiteral("[edit] begin id=display:display-1:A token=2 source=overlayButton seed=''"));
}

void tst_OverlayCoordinator::beginningAnotherEditCommitsTheFirstDraft()
{
    m_coordinator->beginEditing(deskA, QStringLiteral("Mail"), OverlayEditingActivationSource::pointerCapture);
    m_coordinator->updateDraftName(QStringLiteral("Half typed"));
    m_trace.clear();

    // Beginning on another desktop while A is being edited commits A directly, with reason
    // focusLoss.
    m_coordinator->beginEditing(deskB, QStringLiteral("Code"), OverlayEditingActivationSource::overlayButton);

    // A's draft is stored as if its field had lost focus, and A's edit is over before B's begins.
    QCOMPARE(m_commitHandler->commits.size(), 1);
    const FakeCommitHandler::Commit &commit = m_commitHandler->commits.first();
    QCOMPARE(commit.identity, deskA);
    QCOMPARE(commit.draftName, QStringLiteral("Half typed"));
    QCOMPARE(commit.reason, OverlayEditCommitReason::focusLoss);
    // nullopt shows that A's edit was over before the handler was asked to store.
    QCOMPARE(commit.activeEditWhileStoring, std::nullopt);
    // Committed directly: the edit session is not asked to end anything.
    QVERIFY(m_requestHandler->requests.isEmpty());

    QCOMPARE(m_coordinator->activeEditIdentity(), deskB);
    // The token counter carries on from A's edit: B gets 2.
    QCOMPARE(m_coordinator->activeEditActivationToken(), 2);
    QCOMPARE(m_coordinator->activeEditActivationSource(), OverlayEditingActivationSource::overlayButton);
    QCOMPARE(m_coordinator->draftName(), QStringLiteral("Code"));
    QCOMPARE(m_trace,
             (QStringList{
                 QStringLiteral("[edit] commit id=display:display-1:A token=1 reason=focusLoss value='Half typed'"),
                 QStringLiteral("[edit] begin id=display:display-1:B token=2 source=overlayButton seed='Code'"),
             }));
}

void tst_OverlayCoordinator::pointerCaptureBeginsOnlyWhenIdle()
{
    // Returns true and begins an edit only when no edit is active.
    QVERIFY(m_coordinator->beginPointerCaptureEditingIfIdle(deskA, QStringLiteral("Mail")));
    QCOMPARE(m_coordinator->activeEditActivationSource(), OverlayEditingActivationSource::pointerCapture);

    QSignalSpy identitySpy(m_coordinator.get(), &OverlayCoordinator::activeEditIdentityChanged);
    QSignalSpy draftSpy(m_coordinator.get(), &OverlayCoordinator::draftNameChanged);
    const qsizetype traced = m_trace.size();

    // Refused for another desktop and for the one already being edited alike; a refused call emits
    // nothing and traces nothing.
    QVERIFY(!m_coordinator->beginPointerCaptureEditingIfIdle(deskB, QStringLiteral("Code")));
    QVERIFY(!m_coordinator->beginPointerCaptureEditingIfIdle(deskA, QStringLiteral("Mail")));

    QCOMPARE(m_coordinator->activeEditIdentity(), deskA);
    QVERIFY(identitySpy.isEmpty());
    QVERIFY(draftSpy.isEmpty());
    QCOMPARE(m_trace.size(), traced);
}

void tst_OverlayCoordinator::draftKeepsTwentyWholeCharacters_data()
{
    // The limit counts user-perceived characters, not UTF-16 units: twenty copies of the family
    // string are 160 units, and all of them are kept.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    QTest::newRow("25 letters keep the first 20")
        << QStringLiteral("abcdefghijklmnopqrstuvwxy") << QStringLiteral("abcdefghijklmnopqrst");
    QTest::newRow("20 letters stay") << QStringLiteral("abcdefghijklmnopqrst")
                                     << QStringLiteral("abcdefghijklmnopqrst");
    QTest::newRow("a multi-code-point emoji counts as one")
        << (QStringLiteral("Team ") + family) << (QStringLiteral("Team ") + family);
    QTest::newRow("21 emoji keep 20 whole") << family.repeated(21) << family.repeated(20);
    // 19 letters plus the family string make 20 characters, so only the trailing z is dropped.
    QTest::newRow("19 letters and an emoji, cut after the emoji")
        << (QStringLiteral("abcdefghijklmnopqrs") + family + QStringLiteral("z"))
        << (QStringLiteral("abcdefghijklmnopqrs") + family);
    // The draft is not trimmed, unlike the visible name set through updateVisibleName().
    QTest::newRow("spaces are not trimmed") << QStringLiteral("  Mail  ") << QStringLiteral("  Mail  ");
}

void tst_OverlayCoordinator::draftKeepsTwentyWholeCharacters()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);

    m_coordinator->beginEditing(deskA, QString(), OverlayEditingActivationSource::pointerCapture);
    m_coordinator->updateDraftName(typed);

    QCOMPARE(m_coordinator->draftName(), kept);
    // A cut through a surrogate pair would leave a lone high surrogate at the end.
    QVERIFY(kept.isEmpty() || !m_coordinator->draftName().back().isHighSurrogate());
}

void tst_OverlayCoordinator::draftWritesAndTracesOnlyOnChange()
{
    QSignalSpy spy(m_coordinator.get(), &OverlayCoordinator::draftNameChanged);

    // Outside an edit the draft is stored without a trace line.
    m_coordinator->updateDraftName(QStringLiteral("Loose"));
    // The draft still changes and emits outside an edit.
    QCOMPARE(spy.size(), 1);
    QVERIFY(m_trace.isEmpty());

    m_coordinator->beginEditing(deskA, QStringLiteral("Mail"), OverlayEditingActivationSource::pointerCapture);
    spy.clear();
    m_trace.clear();
    m_coordinator->updateDraftName(QStringLiteral("Mails"));
    // Setting the same draft again neither emits nor traces.
    m_coordinator->updateDraftName(QStringLiteral("Mails"));
    // Differs only beyond the limit: the kept text is the same.
    m_coordinator->updateDraftName(QStringLiteral("abcdefghijklmnopqrstu"));
    m_coordinator->updateDraftName(QStringLiteral("abcdefghijklmnopqrstv"));

    // The two changes are "Mails" and the first 21-letter string; the trace shows the value after
    // cutting to 20 characters.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(m_trace,
             (QStringList{QStringLiteral("[edit] draft id=display:display-1:A value='Mails'"),
                          QStringLiteral("[edit] draft id=display:display-1:A value='abcdefghijklmnopqrst'")}));
}

void tst_OverlayCoordinator::commitEndsTheEditBeforeTheHandlerStores()
{
    m_coordinator->beginEditing(deskA, QStringLiteral("Mail"), OverlayEditingActivationSource::pointerCapture);
    m_coordinator->updateDraftName(QString());
    bool finished = false;

    // The completion runs only when the handler finishes storing, which here waits for
    // releaseAll().
    m_coordinator->commitActiveEdit(OverlayEditCommitReason::focusLoss, [&finished] { finished = true; });

    QCOMPARE(m_commitHandler->commits.size(), 1);
    const FakeCommitHandler::Commit &commit = m_commitHandler->commits.first();
    QCOMPARE(commit.identity, deskA);
    QCOMPARE(commit.draftName, QString()); // an empty draft is handed on as it was
    QCOMPARE(commit.reason, OverlayEditCommitReason::focusLoss);
    QCOMPARE(commit.activeEditWhileStoring, std::nullopt);
    // Source and token are cleared at once, before the handler has finished storing.
    QCOMPARE(m_coordinator->activeEditActivationSource(), std::nullopt);
    QCOMPARE(m_coordinator->activeEditActivationToken(), std::nullopt);

    // A new edit may begin while the name is being stored.
    QVERIFY(!finished);
    // A new edit begins while A's name is still being stored; releasing A's completion afterwards
    // leaves B's edit in place.
    m_coordinator->beginEditing(deskB, QString(), OverlayEditingActivationSource::overlayButton);
    m_commitHandler->releaseAll();
    QVERIFY(finished);
    QCOMPARE(m_coordinator->activeEditIdentity(), deskB);
}

void tst_OverlayCoordinator::commitWithoutAnEditOrAHandler()
{
    bool finished = false;
    // With no active edit, the completion runs at once and the handler is not called.
    m_coordinator->commitActiveEdit(OverlayEditCommitReason::submit, [&finished] { finished = true; });
    QVERIFY(finished);
    QVERIFY(m_trace.isEmpty());
    QVERIFY(m_commitHandler->commits.isEmpty());

    // The coordinator holds its handler weakly: once it is gone the edit still ends, and the draft is lost.
    m_coordinator->beginEditing(deskA, QStringLiteral("Mail"), OverlayEditingActivationSource::pointerCapture);
    // The handler is destroyed while the coordinator still has it set.
    m_commitHandler.reset();
    finished = false;
    m_coordinator->commitActiveEdit(OverlayEditCommitReason::submit, [&finished] { finished = true; });
    QVERIFY(finished);
    QVERIFY(!m_coordinator->isEditing());
    // The draft is cleared along with the edit.
    QCOMPARE(m_coordinator->draftName(), QString());
}

void tst_OverlayCoordinator::requestsReachTheHandlerOnlyForTheEditedDesktop()
{
    // No edit is active, so nothing is forwarded.
    m_coordinator->requestEditCommit(deskA, OverlayEditCommitReason::submit);
    m_coordinator->beginEditing(deskA, QStringLiteral("Mail"), OverlayEditingActivationSource::overlayButton);
    // An edit is active, but on another desktop, so nothing is forwarded.
    m_coordinator->requestEditCommit(deskB, OverlayEditCommitReason::submit);
    QVERIFY(m_requestHandler->requests.isEmpty());

    // Only a request for the desktop being edited reaches the handler, carrying its reason.
    m_coordinator->requestEditCommit(deskA, OverlayEditCommitReason::focusLoss);
    QCOMPARE(m_requestHandler->requests.size(), 1);
    QCOMPARE(m_requestHandler->requests.first().second, OverlayEditCommitReason::focusLoss);
    // The handler decides; the coordinator changes nothing itself.
    QCOMPARE(m_coordinator->activeEditIdentity(), deskA);

    // With the request handler gone, the request is not forwarded, yet its completion still runs.
    m_requestHandler.reset();
    bool finished = false;
    m_coordinator->requestEditCommit(deskA, OverlayEditCommitReason::submit, [&finished] { finished = true; });
    QVERIFY(finished);
}

void tst_OverlayCoordinator::colourChoiceReachesTheHandlerOnlyForShownResolvedDesktops()
{
    // A has a hash and is resolved; the second desktop has an empty hash and so is unresolved.
    m_coordinator->show({desktop({QStringLiteral("A")}), desktop({QString(), QRectF(400, 0, 300, 170), 1})},
                        DesktopPalette::defaultPalette());
    QSignalSpy spy(m_coordinator.get(), &OverlayCoordinator::desktopsChanged);

    // B is not among the shown desktops, so the choice never reaches the handler.
    m_coordinator->selectOverlayColor(QStringLiteral("slot-teal"), deskB); // not shown
    // The unresolved desktop cannot be named by any identity; one made of its label does not match it.
    m_coordinator->selectOverlayColor(QStringLiteral("slot-teal"), DesktopIdentity(QStringLiteral("slot-1-Desktop 2")));
    QVERIFY(m_commitHandler->colorRequests.isEmpty());

    // The handler answers nothing for a slot the palette lacks: no change, no trace.
    m_coordinator->selectOverlayColor(QStringLiteral("slot-gold"), deskA);
    m_commitHandler->releaseAll();
    // Only the gold request reached the handler; both teal requests were stopped by the
    // coordinator.
    QCOMPARE(m_commitHandler->colorRequests.size(), 1);
    QVERIFY(spy.isEmpty());
    QVERIFY(m_trace.isEmpty());
}

void tst_OverlayCoordinator::colourChoiceAppliesToTheDesktopStillShownAfterTheWait()
{
    m_coordinator->show(twoDesktops(), DesktopPalette::defaultPalette());
    // The handler holds its answer until releaseAll(), so the desktop list can be replaced in
    // between.
    m_coordinator->selectOverlayColor(QStringLiteral("slot-teal"), deskB);

    // The strip changed while the handler stored the choice: B moved to the front.
    const OverlayDesktop movedB = desktop({QStringLiteral("B"), QRectF(0, 0, 300, 170), 0});
    m_coordinator->show({movedB}, DesktopPalette::defaultPalette());
    QSignalSpy spy(m_coordinator.get(), &OverlayCoordinator::desktopsChanged);
    // On the answer, the coordinator finds B by identity in the current list and changes only its
    // colour; the frame and position come from the newer list.
    m_commitHandler->releaseAll();

    QCOMPARE(spy.size(), 1);
    const OverlayDesktop &shown = m_coordinator->desktops().first();
    QCOMPARE(shown.colorSelection().slotID, QStringLiteral("slot-teal"));
    QCOMPARE(shown.colorSelection().color, DesktopPaletteColors::teal);
    QCOMPARE(shown.id(), movedB.id());
    QCOMPARE(shown.thumbnailFrame(), movedB.thumbnailFrame());
    QCOMPARE(shown.displayPosition(), movedB.displayPosition());
    // token=nil because no edit is active when the choice is made.
    QCOMPARE(m_trace.last(), QStringLiteral("[edit] color-select id=display:display-1:B token=nil value=slot-teal"));

    // Gone by the time the handler answers: nothing to update, and no active edit is needed either way.
    m_coordinator->beginEditing(deskA, QString(), OverlayEditingActivationSource::pointerCapture);
    m_coordinator->selectOverlayColor(QStringLiteral("slot-red"), deskB);
    // Closing empties the desktop list, so B is gone when the answer arrives: nothing is updated
    // and nothing emits, but the choice is still traced.
    m_coordinator->handleMissionControlClosed();
    spy.clear();
    m_commitHandler->releaseAll();
    QVERIFY(spy.isEmpty());
    QCOMPARE(m_trace.last(), QStringLiteral("[edit] color-select id=display:display-1:B token=1 value=slot-red"));
}

void tst_OverlayCoordinator::visibleNameShowsTheNameOrTheDefaultLabel_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("isCustom");

    // Surrounding whitespace, newlines included, is trimmed from a visible name.
    QTest::newRow("valid name is trimmed") << QStringLiteral("  Code \n") << QStringLiteral("Code") << true;
    QTest::newRow("blank name shows the default label")
        << QStringLiteral(" \t ") << QStringLiteral("Desktop 2") << false;
    QTest::newRow("empty name shows the default label") << QString() << QStringLiteral("Desktop 2") << false;
    // An over-long visible name is refused as a whole, not cut like the draft, so the default
    // label is shown.
    QTest::newRow("21 characters are refused")
        << QStringLiteral("abcdefghijklmnopqrstu") << QStringLiteral("Desktop 2") << false;
    // Counted as 20 user-perceived characters, so the name is accepted despite its 160 UTF-16
    // units.
    QTest::newRow("20 emoji are a valid name") << family.repeated(20) << family.repeated(20) << true;
}

void tst_OverlayCoordinator::visibleNameShowsTheNameOrTheDefaultLabel()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(bool, isCustom);

    m_coordinator->show(twoDesktops(), DesktopPalette::defaultPalette());
    // Index 1 is B.
    const OverlayDesktop before = m_coordinator->desktops().at(1);

    m_coordinator->updateVisibleName(name, deskB);

    const OverlayDesktop after = m_coordinator->desktops().at(1);
    QCOMPARE(after.displayName(), shown);
    QCOMPARE(after.displaySource(),
             isCustom ? OverlayDesktop::DisplaySource::custom : OverlayDesktop::DisplaySource::default_);
    // Only the two name fields change.
    const OverlayDesktop rebuilt(before.defaultLabel(), shown, before.order(), before.thumbnailFrame(),
                                 before.displayPosition(), after.displaySource(), before.attentionState(),
                                 before.renderMode(), before.identity(), before.colorSelection());
    QCOMPARE(after, rebuilt);
    QCOMPARE(after.id(), before.id());
    // Desktop A is left as it was.
    QCOMPARE(m_coordinator->desktops().first(), twoDesktops().first());
}

void tst_OverlayCoordinator::overlayStateNotifiesOnlyOnChange()
{
    QSignalSpy desktopsSpy(m_coordinator.get(), &OverlayCoordinator::desktopsChanged);
    QSignalSpy visibleSpy(m_coordinator.get(), &OverlayCoordinator::visibleChanged);
    QSignalSpy paletteSpy(m_coordinator.get(), &OverlayCoordinator::paletteChanged);
    QSignalSpy messageSpy(m_coordinator.get(), &OverlayCoordinator::unavailableMessageChanged);

    m_coordinator->show(twoDesktops(), DesktopPalette::defaultPalette());
    // Showing the same desktops and palette again emits nothing.
    m_coordinator->show(twoDesktops(), DesktopPalette::defaultPalette());
    QCOMPARE(desktopsSpy.size(), 1);
    QCOMPARE(visibleSpy.size(), 1);
    QCOMPARE(paletteSpy.size(), 0); // the default palette was there from the start
    QCOMPARE(messageSpy.size(), 0);

    // Showing a sentence instead, and then desktops again, removes the sentence and its link.
    const QUrl link(QStringLiteral("x-settings:privacy-accessibility"));
    // Showing the unavailable message empties the desktop list and keeps the link for
    // openSettings().
    m_coordinator->showUnavailable(QStringLiteral("Overlay unavailable"), link);
    QCOMPARE(m_coordinator->desktops(), QList<OverlayDesktop>());
    QCOMPARE(m_coordinator->settingsUrl(), link);
    m_coordinator->show(twoDesktops(), DesktopPalette::defaultPalette());
    QCOMPARE(m_coordinator->unavailableMessage(), std::nullopt);
    QCOMPARE(m_coordinator->settingsUrl(), std::nullopt);
    // The message was set once and cleared once.
    QCOMPARE(messageSpy.size(), 2);
    // Desktops were filled by the first show, emptied by showUnavailable() and filled again; the
    // overlay stayed visible throughout, so visibleChanged fired only once.
    QCOMPARE(desktopsSpy.size(), 3);
    QCOMPARE(visibleSpy.size(), 1);

    // The same name twice replaces the desktop once.
    desktopsSpy.clear();
    m_coordinator->updateVisibleName(QStringLiteral("Code"), deskB);
    m_coordinator->updateVisibleName(QStringLiteral("Code"), deskB);
    QCOMPARE(desktopsSpy.size(), 1);

    // Handler writes always notify.
    QSignalSpy handlerSpy(m_coordinator.get(), &OverlayCoordinator::editCommitHandlerChanged);
    m_coordinator->setEditCommitHandler(m_commitHandler.get());
    m_coordinator->setEditCommitHandler(m_commitHandler.get());
    QCOMPARE(handlerSpy.size(), 2);
}

void tst_OverlayCoordinator::closingMissionControlKeepsTheEdit()
{
    m_coordinator->show(twoDesktops(), DesktopPalette::defaultPalette());
    m_coordinator->beginEditing(deskA, QStringLiteral("Mail"), OverlayEditingActivationSource::pointerCapture);
    m_coordinator->updateDraftName(QStringLiteral("Mail 2"));

    // Closing hides the overlay and drops its desktops, but keeps the edit, its token and its
    // draft, and commits nothing.
    m_coordinator->handleMissionControlClosed();

    QVERIFY(!m_coordinator->isVisible());
    QVERIFY(m_coordinator->desktops().isEmpty());
    QCOMPARE(m_coordinator->activeEditIdentity(), deskA);
    QCOMPARE(m_coordinator->activeEditActivationToken(), 1);
    QCOMPARE(m_coordinator->draftName(), QStringLiteral("Mail 2"));
    QVERIFY(m_commitHandler->commits.isEmpty());
}

void tst_OverlayCoordinator::settingsOpenOnlyWithALink()
{
    // No unavailable state yet, so there is no link to open.
    m_coordinator->openSettings();
    // A message without a link leaves openSettings() with nothing to do, and nothing is traced.
    m_coordinator->showUnavailable(QStringLiteral("Overlay unavailable"), std::nullopt);
    m_coordinator->openSettings();
    QVERIFY(m_opener->opened.isEmpty());
    QVERIFY(m_trace.isEmpty());

    const QUrl link(QStringLiteral("x-settings:privacy-accessibility"));
    m_coordinator->showUnavailable(QStringLiteral("Overlay unavailable"), link);
    m_coordinator->openSettings();
    QCOMPARE(m_opener->opened, QList<QUrl>{link});
    // Opening is traced with a fixed line that does not include the URL.
    QCOMPARE(m_trace, QStringList{QStringLiteral("[settings] open accessibility settings")});
}

void tst_OverlayCoordinator::debugOverlayStaysOffInTheShippedProduct()
{
    const MissionControlDebugOverlaySnapshot snapshot{{}, {QRectF(0, 0, 800, 200)}, {}};
    m_coordinator->setMissionControlDebugSnapshot(snapshot);
    QSignalSpy enabledSpy(m_coordinator.get(), &OverlayCoordinator::missionControlDebugOverlayEnabledChanged);

    // Enabling is ignored: the flag stays off and no change is emitted.
    m_coordinator->setMissionControlDebugOverlayEnabled(true);
    QVERIFY(!m_coordinator->isMissionControlDebugOverlayEnabled());
    QVERIFY(enabledSpy.isEmpty());
    // The snapshot set earlier is not exposed while the overlay is off.
    QCOMPARE(m_coordinator->missionControlDebugSnapshot(), std::nullopt);

    // Later updates are not stored either.
    m_coordinator->updateMissionControlDebugSnapshot(snapshot);
    QCOMPARE(m_coordinator->missionControlDebugSnapshot(), std::nullopt);
}

QTEST_GUILESS_MAIN(tst_OverlayCoordinator)
#include "tst_OverlayCoordinator.moc"
