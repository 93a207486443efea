/*
 * Checks how the presenter turns laid-out overlay desktops into floating panels. Each test sets up
 * OverlayCoordinator state, then calls pass() to build layouts and hand them to syncOverlay. It
 * then compares the stubbed panels' event log, the presenter's trace lines and the telemetry lines
 * with expected values. A VirtualScheduler owns time, so focus retries and deferred work advance
 * only when a test calls advanceBy. init puts the presenter on one 1440x900 screen, and
 * makePresenter can rebuild it over other screens.
 */
#include "QuilletKit/Overlay/OverlayCoordinator.h"
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"
#include "QuilletKit/Overlay/Presentation/DebugOverlayPanelAPI.h"
#include "QuilletKit/Overlay/Presentation/DesktopEditableContent.h"
#include "QuilletKit/Overlay/Presentation/DesktopOverlayRow.h"
#include "QuilletKit/Overlay/Presentation/OverlayView.h"
#include "QuilletKit/Overlay/Presentation/StubbedOverlayPanelFactory.h"
#include "QuilletKit/Overlay/Presentation/WindowOverlayPresenter.h"
#include "QuilletKit/Platform/ScreenFrameSource.h"
#include "QuilletKit/Platform/SystemSettingsOpening.h"
#include "QuilletKit/Runtime/MissionControlOpenTelemetry.h"
#include "QuilletKit/SharedUI/DesktopColorSwatchTray.h"

#include "OverlayDesktopFixtures.h"
#include "Support/VirtualScheduler.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace QuilletKit;
using namespace OverlayDesktopFixtures;
using namespace std::chrono_literals;

namespace {

using Event = StubbedOverlayPanel::Event;

// Accepts every request and does nothing, so the coordinator can be built without opening
// anything.
class NoSettingsOpener final : public SystemSettingsOpening
{
public:
    void openSettings(const QUrl &) override {}
};

// The first screen with a 25-point menu bar on top.
const QRectF firstScreen(0, 0, 1440, 900);
// The visible frame is 25 points shorter than the full frame, and those 25 points are the raise
// the expected label frames below include.
const QRectF firstScreenVisible(0, 0, 1440, 875);

// Builds the id the presenter gives a desktop's panel: the prefix plus the fixture identity's raw
// value, which the traces show as "resolved-display:display-1:A" for hash A.
QString panelID(const QString &hash)
{
    return QStringLiteral("resolved-") + identity(hash).rawValue();
}

OverlayDesktop desktopAt(const QString &hash, int column, std::optional<QString> customName = std::nullopt)
{
    // Thumbnails sit 400 points apart by column: column 0 starts at x 100, column 1 at 500 and
    // column 3 at 1300. The expected label x values 130, 530 and 1330 are each 30 points in from
    // these, i.e. a 240-wide label centred on a 300-wide thumbnail.
    return desktop({hash, QRectF(100 + 400 * column, 500, 300, 170), column, std::move(customName)});
}

// "A frame 130,485 240x40", "A front", "A key", "A out", "A responder"; label panels by their desktop's hash.
QStringList describe(const QList<Event> &events)
{
    QStringList lines;
    for (const Event &event : events) {
        // Ids with the presenter's prefix shrink to their part after the last colon, so
        // "resolved-display:display-1:A" reads as A, while ids like "color-tray" or "native-drop"
        // stay whole.
        const QString who = event.panelID.startsWith(QStringLiteral("resolved-"))
                                ? event.panelID.section(QLatin1Char(':'), -1)
                                : event.panelID;
        switch (event.kind) {
        case Event::Kind::setFrame:
            lines.append(QStringLiteral("%1 frame %2,%3 %4x%5")
                             .arg(who)
                             .arg(event.frame.x())
                             .arg(event.frame.y())
                             .arg(event.frame.width())
                             .arg(event.frame.height()));
            break;
        case Event::Kind::makeKeyAndOrderFront:
            lines.append(who + QStringLiteral(" key"));
            break;
        case Event::Kind::orderOut:
            lines.append(who + QStringLiteral(" out"));
            break;
        case Event::Kind::orderFrontRegardless:
            lines.append(who + QStringLiteral(" front"));
            break;
        case Event::Kind::makeFirstResponder:
            lines.append(who + QStringLiteral(" responder"));
            break;
        }
    }
    return lines;
}

// Drops frame lines, because frames are set on every pass and would hide the fronting, keying and
// ordering-out lines a test cares about.
QStringList withoutFrames(const QStringList &lines)
{
    QStringList kept;
    for (const QString &line : lines) {
        if (!line.contains(QStringLiteral(" frame "))) {
            kept.append(line);
        }
    }
    return kept;
}

} // namespace

// Fixture whose members are rebuilt by init before each test slot and torn down by cleanup after
// it, so no panels, traces or pending tasks carry over between tests.
class tst_WindowOverlayPresenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstPassFrontsOneRaisedPanelPerLaidOutDesktop();
    void steadyPassCreatesAndOrdersNothing();
    void panelsFollowTheirDesktopsFromPassToPass();
    void pointerEditKeysThePanelAndFocusesTheFieldOnceItMounts();
    void toggleEditIsKeyedWithoutAFocusTask();
    void endingAnEditReleasesKeyAndFrontsThePanelAgain();
    void focusGivesUpAfterThirtyAttempts_data();
    void focusGivesUpAfterThirtyAttempts();
    void focusStopsWhenTheTokenChangesOrThePanelRefuses();
    void unavailableMessageReplacesTheLabels_data();
    void unavailableMessageReplacesTheLabels();
    void dropTargetIsMovedAndShownOnlyWhenNeeded();
    void hidingTwiceFindsNothingTheSecondTime();

private:
    void makePresenter(QList<QRectF> fullFrames, QList<QRectF> visibleFrames);
    void show(const QList<OverlayDesktop> &desktops);
    void pass();
    // One label, A, whose edit began with a captured click, presented once.
    void showCapturedEditOfA();
    // Looks up the stub panel the factory made for that desktop hash through the same id scheme
    // the presenter uses.
    std::shared_ptr<StubbedOverlayPanel> panel(const QString &hash) const { return m_factory->panel(panelID(hash)); }
    // Drains the tracker and renders what it held, so each call sees only events recorded since
    // the previous drain.
    QStringList takeEvents() { return describe(m_events->takeEvents()); }

    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<NoSettingsOpener> m_opener;
    std::unique_ptr<OverlayCoordinator> m_coordinator;
    std::unique_ptr<MissionControlOpenTelemetry> m_telemetry;
    std::unique_ptr<WindowOverlayPresenter> m_presenter;
    // Points into the factory owned by m_presenter, so it stays valid only while that presenter
    // lives and is reassigned by every makePresenter.
    StubbedOverlayPanelFactory *m_factory = nullptr;
    // Shared with the factory, so recorded events remain readable however panels come and go.
    std::shared_ptr<StubbedOverlayPanel::EventTracker> m_events;
    // Collects the presenter's log lines in the order they were written.
    QStringList m_trace;
    QStringList m_telemetryLines;
};

// The scheduler is made first because telemetry and the presenter keep a reference to it.
void tst_WindowOverlayPresenter::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_opener = std::make_unique<NoSettingsOpener>();
    m_coordinator = std::make_unique<OverlayCoordinator>(*m_opener, OverlayCoordinator::DebugLogger());
    m_telemetry = std::make_unique<MissionControlOpenTelemetry>(
        *m_scheduler, [this](const QString &line) { m_telemetryLines.append(line); });
    // The session is begun before any pass, and the unavailable-message test resets and begins it
    // again before it expects a new line.
    m_telemetry->beginSession();
    makePresenter({firstScreen}, {firstScreenVisible});
}

// The factory's raw pointer and tracker are taken before ownership moves into the presenter, since
// the unique_ptr is empty afterwards.
void tst_WindowOverlayPresenter::makePresenter(QList<QRectF> fullFrames, QList<QRectF> visibleFrames)
{
    auto factory = std::make_unique<StubbedOverlayPanelFactory>();
    m_factory = factory.get();
    m_events = m_factory->track_panelEvents();
    m_presenter = std::make_unique<WindowOverlayPresenter>(
        std::move(factory), std::make_unique<StubbedDebugOverlayPanel>(), *m_scheduler,
        std::make_shared<StubbedScreenSource>(std::move(fullFrames), std::move(visibleFrames)),
        [this](int panelCount) { m_telemetry->markVisibleOverlay(panelCount); },
        [this](const QString &line) { m_trace.append(line); });
    // Clears lines left by an earlier presenter, so a rebuilt presenter starts with empty
    // expectations.
    m_trace.clear();
    m_telemetryLines.clear();
}

// Tears down in reverse dependency order, with the presenter first and the scheduler it references
// last.
void tst_WindowOverlayPresenter::cleanup()
{
    m_presenter.reset();
    m_coordinator.reset();
    m_telemetry.reset();
    m_scheduler.reset();
    // Views retired during a test are deleted on a later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_WindowOverlayPresenter::show(const QList<OverlayDesktop> &desktops)
{
    m_coordinator->show(desktops, DesktopPalette::defaultPalette());
}

void tst_WindowOverlayPresenter::pass()
{
    // Layouts are rebuilt from the coordinator's current desktops and active edit on each call, so
    // coordinator changes reach the panels only through a pass().
    const OverlayDesktopLayoutBuilder builder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(26));
    m_presenter->syncOverlay(*m_coordinator,
                             builder.build(m_coordinator->desktops(), m_coordinator->activeEditIdentity()));
}

void tst_WindowOverlayPresenter::showCapturedEditOfA()
{
    show({desktopAt(QStringLiteral("A"), 0)});
    // Starts with an empty draft name.
    m_coordinator->beginEditing(identity(QStringLiteral("A")), QString(),
                                OverlayEditingActivationSource::pointerCapture);
    pass();
}

void tst_WindowOverlayPresenter::firstPassFrontsOneRaisedPanelPerLaidOutDesktop()
{
    // C has no thumbnail frame, so it gets no panel.
    OverlayDesktop withoutThumbnail = desktop({QStringLiteral("C"), std::nullopt, 2});
    show({desktopAt(QStringLiteral("A"), 0), desktopAt(QStringLiteral("B"), 1), withoutThumbnail});

    pass();

    // Label frames are raised by the menu bar's 25 points; the desktop without a thumbnail gets no panel.
    QCOMPARE(m_factory->madeCount(), 2);
    // Within each panel the frame comes before fronting, and panels follow desktop order.
    QCOMPARE(takeEvents(), (QStringList{QStringLiteral("A frame 130,485 240x40"), QStringLiteral("A front"),
                                        QStringLiteral("B frame 530,485 240x40"), QStringLiteral("B front")}));
    QCOMPARE(m_trace, (QStringList{
                          QStringLiteral("[panel] front-apply id=resolved-display:display-1:A reason=created"),
                          QStringLiteral("[panel] front-apply id=resolved-display:display-1:B reason=created"),
                      }));
    const std::shared_ptr<StubbedOverlayPanel> a = panel(QStringLiteral("A"));
    QVERIFY(a->isVisible());
    QVERIFY(!a->isKeyWindow());
    // While no edit is active, no label panel may become key.
    QVERIFY(!a->allowsKeyWindowParticipation());
    auto *view = qobject_cast<OverlayView *>(a->contentView());
    QVERIFY(view);
    QCOMPARE(view->body(), OverlayView::Body::row);
    // The row's layout id equals the panel id, which ties each panel to exactly one desktop
    // identity.
    QCOMPARE(static_cast<DesktopOverlayRow *>(view->bodyWidget())->desktopLayout().id(), panelID(QStringLiteral("A")));
    // Reported once for the whole pass, with the number of labels laid out.
    QCOMPARE(m_telemetryLines.size(), 1);
    // The trailing space keeps "panels=2" from also matching a count like 20.
    QVERIFY(m_telemetryLines.first().contains(QStringLiteral("stage=overlay-visible panels=2 ")));
}

void tst_WindowOverlayPresenter::steadyPassCreatesAndOrdersNothing()
{
    show({desktopAt(QStringLiteral("A"), 0), desktopAt(QStringLiteral("B"), 1)});
    pass();
    // Kept to prove the second pass reuses the content view rather than rebuilding it.
    QWidget *viewOfA = panel(QStringLiteral("A"))->contentView();
    m_events->takeEvents();
    m_trace.clear();

    pass();

    // Frames are set again, with the same values; nothing is created, fronted, keyed or hidden.
    QCOMPARE(m_factory->madeCount(), 2);
    QCOMPARE(takeEvents(),
             (QStringList{QStringLiteral("A frame 130,485 240x40"), QStringLiteral("B frame 530,485 240x40")}));
    QVERIFY(m_trace.isEmpty());
    QCOMPARE(panel(QStringLiteral("A"))->contentView(), viewOfA);
}

void tst_WindowOverlayPresenter::panelsFollowTheirDesktopsFromPassToPass()
{
    show({desktopAt(QStringLiteral("A"), 0), desktopAt(QStringLiteral("B"), 1), desktopAt(QStringLiteral("C"), 2)});
    pass();
    const std::weak_ptr<StubbedOverlayPanel> firstB = panel(QStringLiteral("B"));
    const std::weak_ptr<StubbedOverlayPanel> firstC = panel(QStringLiteral("C"));
    m_events->takeEvents();
    m_trace.clear();

    // B moves, C's thumbnail goes out of view, A is hidden behind the overlay's back.
    panel(QStringLiteral("A"))->orderOut();
    m_events->takeEvents();
    show({desktopAt(QStringLiteral("A"), 0), desktopAt(QStringLiteral("B"), 3),
          desktop({QStringLiteral("C"), std::nullopt, 2})});
    pass();

    // A is fronted because it was found hidden, B because its frame changed, and C is ordered out
    // because its thumbnail disappeared.
    QCOMPARE(withoutFrames(takeEvents()),
             (QStringList{QStringLiteral("A front"), QStringLiteral("B front"), QStringLiteral("C out")}));
    // B moved but kept the same panel object.
    QCOMPARE(panel(QStringLiteral("B")), firstB.lock());
    QCOMPARE(panel(QStringLiteral("B"))->frame(), QRectF(1330, 485, 240, 40));
    // C's panel is released, not just ordered out.
    QVERIFY(firstC.expired());
    QCOMPARE(m_trace, (QStringList{
                          QStringLiteral("[panel] front-apply id=resolved-display:display-1:A reason=was-hidden"),
                          QStringLiteral("[panel] front-apply id=resolved-display:display-1:B reason=frame-changed"),
                      }));

    // C comes back with a new panel; B leaves the strip altogether and loses its panel in the same pass.
    m_trace.clear();
    // B is missing from this list, so its panel goes away.
    show({desktopAt(QStringLiteral("A"), 0), desktopAt(QStringLiteral("C"), 2)});
    pass();
    // The new panel for C is fronted before B is ordered out.
    QCOMPARE(withoutFrames(takeEvents()), (QStringList{QStringLiteral("C front"), QStringLiteral("B out")}));
    QVERIFY(firstB.expired());
    // Counts both panels ever made for C: one in the first pass and one now.
    QCOMPARE(m_factory->madeCount(QStringLiteral("resolved-display:display-1:C")), 2);
    QCOMPARE(m_trace,
             QStringList{QStringLiteral("[panel] front-apply id=resolved-display:display-1:C reason=created")});
}

void tst_WindowOverlayPresenter::pointerEditKeysThePanelAndFocusesTheFieldOnceItMounts()
{
    show({desktopAt(QStringLiteral("A"), 0, QStringLiteral("Mail")), desktopAt(QStringLiteral("B"), 1)});
    pass();
    m_events->takeEvents();
    m_trace.clear();

    m_coordinator->beginEditing(identity(QStringLiteral("A")), QStringLiteral("Mail"),
                                OverlayEditingActivationSource::pointerCapture);
    pass();

    const std::shared_ptr<StubbedOverlayPanel> a = panel(QStringLiteral("A"));
    // Only the edited label may become key, and B stays non-participating.
    QVERIFY(a->allowsKeyWindowParticipation());
    QVERIFY(a->isKeyWindow());
    QVERIFY(!panel(QStringLiteral("B"))->allowsKeyWindowParticipation());
    // The tray hangs under the edited label, raised like it, shown but never key.
    QCOMPARE(takeEvents(),
             (QStringList{QStringLiteral("A frame 130,485 240x40"), QStringLiteral("A key"),
                          QStringLiteral("B frame 530,485 240x40"), QStringLiteral("color-tray frame 112,439 276x40"),
                          QStringLiteral("color-tray front")}));
    const std::shared_ptr<StubbedOverlayPanel> tray = m_factory->panel(QStringLiteral("color-tray"));
    QVERIFY(!tray->isKeyWindow());
    auto *swatches = qobject_cast<DesktopColorSwatchTray *>(tray->contentView());
    QVERIFY(swatches);
    // With the default palette and no colour chosen, the tray selects the black slot.
    QCOMPARE(swatches->selectedSlotID(), QStringLiteral("slot-black"));
    QCOMPARE(swatches->size(), QSize(276, 40));
    // The tray widget lets clicks pass through it.
    QVERIFY(swatches->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The panel still showed the plain label when focus was asked for.
    QCOMPARE(m_trace, (QStringList{
                          QStringLiteral("[edit] native-focus-miss id=display:display-1:A reason=textFieldMissing"),
                          QStringLiteral("[panel] make-key id=resolved-display:display-1:A token=1 "
                                         "reason=edit-mode-changed"),
                      }));
    m_trace.clear();

    // The label mounts its field 16 ms after the token; the attempt at 20 ms finds it.
    m_scheduler->advanceBy(19ms);
    QVERIFY(m_trace.isEmpty());
    m_scheduler->advanceBy(1ms);
    QCOMPARE(m_trace, QStringList{QStringLiteral("[edit] focus-recovered id=display:display-1:A")});
    auto *field = qobject_cast<QLineEdit *>(a->firstResponder());
    QVERIFY(field);
    QCOMPARE(field->text(), QStringLiteral("Mail"));
    // The cursor is placed after the last of the four characters of "Mail", and nothing is
    // selected.
    QCOMPARE(field->cursorPosition(), 4);
    QVERIFY(!field->hasSelectedText());

    // Another pass with the same token: no second focus task, and the key panel is left alone.
    m_events->takeEvents();
    m_trace.clear();
    // The token is unchanged, so no new focus task starts. Only the tray is fronted again.
    pass();
    m_scheduler->advanceBy(1s);
    QCOMPARE(withoutFrames(takeEvents()), QStringList{QStringLiteral("color-tray front")});
    QVERIFY(m_trace.isEmpty());
}

void tst_WindowOverlayPresenter::toggleEditIsKeyedWithoutAFocusTask()
{
    show({desktopAt(QStringLiteral("A"), 0)});
    pass();
    m_events->takeEvents();
    m_trace.clear();

    // An edit begun from the overlay button is keyed but starts no focus task.
    m_coordinator->beginEditing(identity(QStringLiteral("A")), QString(),
                                OverlayEditingActivationSource::overlayButton);
    pass();
    m_scheduler->advanceBy(1s);

    QVERIFY(panel(QStringLiteral("A"))->isKeyWindow());
    // The default-constructed frame in Event matches a makeFirstResponder event, which carries no
    // frame.
    QVERIFY(!m_events->events().contains(Event{panelID(QStringLiteral("A")), Event::Kind::makeFirstResponder, {}}));
    QCOMPARE(m_trace, QStringList{QStringLiteral(
                          "[panel] make-key id=resolved-display:display-1:A token=1 reason=edit-mode-changed")});
}

void tst_WindowOverlayPresenter::endingAnEditReleasesKeyAndFrontsThePanelAgain()
{
    showCapturedEditOfA();
    const std::weak_ptr<StubbedOverlayPanel> tray = m_factory->panel(QStringLiteral("color-tray"));
    m_events->takeEvents();
    m_trace.clear();

    // Commits the draft with the submit reason.
    m_coordinator->commitActiveEdit(OverlayEditCommitReason::submit);
    pass();

    const std::shared_ptr<StubbedOverlayPanel> a = panel(QStringLiteral("A"));
    // Key is released by ordering A out and fronting it again as a plain label. The tray is
    // ordered out and released.
    QCOMPARE(withoutFrames(takeEvents()),
             (QStringList{QStringLiteral("A out"), QStringLiteral("A front"), QStringLiteral("color-tray out")}));
    QVERIFY(a->isVisible());
    QVERIFY(!a->isKeyWindow());
    QVERIFY(!a->allowsKeyWindowParticipation());
    QVERIFY(tray.expired());
    QCOMPARE(m_trace,
             (QStringList{
                 QStringLiteral("[panel] release-key id=resolved-display:display-1:A reason=edit-ended"),
                 QStringLiteral("[panel] front-apply id=resolved-display:display-1:A reason=edit-mode-changed"),
             }));
    // The focus task of the ended edit is gone with its token.
    m_trace.clear();
    // A full second of virtual time shows that no focus attempt survived the ended edit.
    m_scheduler->advanceBy(1s);
    QVERIFY(m_trace.isEmpty());
    QVERIFY(!m_events->events().contains(Event{panelID(QStringLiteral("A")), Event::Kind::makeFirstResponder, {}}));
}

void tst_WindowOverlayPresenter::focusGivesUpAfterThirtyAttempts_data()
{
    QTest::addColumn<int>("fieldAppearsAtMs");
    QTest::addColumn<bool>("isFocused");

    // Attempts run at 0, 20, …, 580 ms.
    QTest::newRow("just before the last attempt") << 570 << true;
    QTest::newRow("after the last attempt") << 590 << false;
}

void tst_WindowOverlayPresenter::focusGivesUpAfterThirtyAttempts()
{
    QFETCH(int, fieldAppearsAtMs);
    QFETCH(bool, isFocused);

    showCapturedEditOfA();
    // A content that never brings a field of its own.
    const std::shared_ptr<StubbedOverlayPanel> a = panel(QStringLiteral("A"));
    // Replacing the label's content with a bare widget means no field appears until the test adds
    // one.
    auto *bare = new QWidget;
    a->setContentView(bare);
    m_trace.clear();

    m_scheduler->advanceBy(std::chrono::milliseconds(fieldAppearsAtMs));
    // Created as a child of the bare content so the focus attempts can find it inside the panel.
    auto *late = new QLineEdit(bare);
    m_scheduler->advanceBy(10s);

    QCOMPARE(a->firstResponder() == late, isFocused);
    QCOMPARE(m_trace,
             isFocused ? QStringList{QStringLiteral("[edit] focus-recovered id=display:display-1:A")} : QStringList());
    // Either way nothing stays scheduled: the task stops on success or after its last attempt.
    QCOMPARE(m_scheduler->pendingCount(), 0);
}

void tst_WindowOverlayPresenter::focusStopsWhenTheTokenChangesOrThePanelRefuses()
{
    show({desktopAt(QStringLiteral("A"), 0), desktopAt(QStringLiteral("B"), 1)});
    m_coordinator->beginEditing(identity(QStringLiteral("A")), QString(),
                                OverlayEditingActivationSource::pointerCapture);
    pass();

    // A new edit starts while the task waits for A's field: the task ends at its next attempt.
    m_scheduler->advanceBy(5ms);
    m_coordinator->beginEditing(identity(QStringLiteral("B")), QString(),
                                OverlayEditingActivationSource::pointerCapture);
    m_scheduler->advanceBy(1s);
    QVERIFY(!panel(QStringLiteral("A"))->firstResponder());

    // B's panel refuses the field: one line, no retry.
    panel(QStringLiteral("B"))->setRefusesFirstResponder(true);
    m_events->takeEvents();
    m_trace.clear();
    pass();
    m_scheduler->advanceBy(1s);
    QCOMPARE(m_trace.last(),
             QStringLiteral("[edit] native-focus-miss id=display:display-1:B reason=firstResponderRejected"));
    // The request to B is made exactly once: a rejection ends the task instead of being retried.
    QCOMPARE(std::count(m_events->events().cbegin(), m_events->events().cend(),
                        Event{panelID(QStringLiteral("B")), Event::Kind::makeFirstResponder, {}}),
             1);
}

void tst_WindowOverlayPresenter::unavailableMessageReplacesTheLabels_data()
{
    QTest::addColumn<QList<QRectF>>("fullFrames");
    QTest::addColumn<QList<QRectF>>("visibleFrames");
    QTest::addColumn<QRectF>("messageFrame");

    // Centred on the visible frame, its top 38 points below the visible top, raised by the menu bar.
    QTest::newRow("menu-bar screen") << QList<QRectF>{firstScreen, QRectF(1440, 0, 1920, 1080)}
                                     << QList<QRectF>{firstScreenVisible, QRectF(1440, 0, 1920, 1080)}
                                     << QRectF(570, 790, 300, 72);
    QTest::newRow("no screen at all") << QList<QRectF>() << QList<QRectF>() << QRectF(490, 610, 300, 72);
}

void tst_WindowOverlayPresenter::unavailableMessageReplacesTheLabels()
{
    QFETCH(QList<QRectF>, fullFrames);
    QFETCH(QList<QRectF>, visibleFrames);
    QFETCH(QRectF, messageFrame);

    // Replaces the presenter built in init with one over this row's screens.
    makePresenter(fullFrames, visibleFrames);
    showCapturedEditOfA();
    const std::weak_ptr<StubbedOverlayPanel> label = panel(QStringLiteral("A"));
    m_events->takeEvents();
    // Restarts the session so the next line reflects only the pass that shows the message.
    m_telemetry->reset();
    m_telemetry->beginSession();
    m_telemetryLines.clear();

    m_coordinator->showUnavailable(QStringLiteral("Overlay unavailable until Accessibility access is granted."),
                                   std::nullopt);
    pass();

    // The label's panel is released, and the tray is not recreated while the message is shown.
    QVERIFY(label.expired());
    QVERIFY(!m_factory->panel(QStringLiteral("color-tray")));
    const std::shared_ptr<StubbedOverlayPanel> message = m_factory->panel(QStringLiteral("unavailable"));
    QCOMPARE(message->frame(), messageFrame);
    QVERIFY(message->isVisible());
    QVERIFY(!message->isKeyWindow());
    auto *view = qobject_cast<OverlayView *>(message->contentView());
    QVERIFY(view);
    QCOMPARE(view->body(), OverlayView::Body::message);
    // The message panel is the only one counted.
    QVERIFY(m_telemetryLines.first().contains(QStringLiteral("panels=1 ")));

    // Labels come back; the message panel is ordered out and kept.
    show({desktopAt(QStringLiteral("A"), 0)});
    pass();
    // The message is ordered out but the factory keeps it, so the same object comes back on the
    // next pass.
    QVERIFY(!message->isVisible());
    QCOMPARE(m_factory->panel(QStringLiteral("unavailable")), message);
    QVERIFY(panel(QStringLiteral("A"))->isVisible());
}

void tst_WindowOverlayPresenter::dropTargetIsMovedAndShownOnlyWhenNeeded()
{
    // The tracker reports the drop panel's visible frame, or nullopt while it is hidden.
    const std::shared_ptr<const NativeDropPanelOutputTracker> output = m_presenter->track_nativeDropPanel();

    // Hiding before any drop panel exists creates nothing.
    m_presenter->showNativeDropTarget(std::nullopt);
    QCOMPARE(m_factory->madeCount(), 0);
    QCOMPARE(output->visibleFrame, std::nullopt);

    // Not raised: the drop frame is used as the window frame as it is.
    const QRectF frame(40, 300, 120, 90);
    m_presenter->showNativeDropTarget(frame);
    // A repeated call with the same frame adds no events, so one frame line and one front line are
    // expected in total.
    m_presenter->showNativeDropTarget(frame);
    QCOMPARE(takeEvents(),
             (QStringList{QStringLiteral("native-drop frame 40,300 120x90"), QStringLiteral("native-drop front")}));
    const std::shared_ptr<StubbedOverlayPanel> drop = m_factory->panel(QStringLiteral("native-drop"));
    // The drop panel lets mouse events pass through.
    QVERIFY(drop->ignoresMouseEvents());
    QCOMPARE(output->visibleFrame, frame);

    m_presenter->showNativeDropTarget(std::nullopt);
    m_presenter->showNativeDropTarget(frame);
    // Hiding then re-showing the same frame orders out and fronts again without setting the frame
    // anew.
    QCOMPARE(takeEvents(), (QStringList{QStringLiteral("native-drop out"), QStringLiteral("native-drop front")}));

    // hideAll orders the drop panel out and clears its tracked frame but keeps the panel.
    m_presenter->hideAll();
    QCOMPARE(output->visibleFrame, std::nullopt);
    QVERIFY(!drop->isVisible());
    QCOMPARE(m_factory->panel(QStringLiteral("native-drop")), drop);
}

void tst_WindowOverlayPresenter::hidingTwiceFindsNothingTheSecondTime()
{
    showCapturedEditOfA();
    const std::weak_ptr<StubbedOverlayPanel> label = panel(QStringLiteral("A"));
    m_events->takeEvents();

    // Closing Mission Control ends the edit and hides everything on the next pass.
    m_coordinator->handleMissionControlClosed();
    pass();
    // The tray goes before the label, the label's panel is released, and the pending focus task is
    // cancelled.
    QCOMPARE(takeEvents(), (QStringList{QStringLiteral("color-tray out"), QStringLiteral("A out")}));
    QVERIFY(label.expired());
    QCOMPARE(m_scheduler->pendingCount(), 0);

    m_presenter->hideAll();
    // A second hideAll has nothing left to hide and records no events.
    QVERIFY(m_events->events().isEmpty());
}

QTEST_MAIN(tst_WindowOverlayPresenter)
#include "tst_WindowOverlayPresenter.moc"
