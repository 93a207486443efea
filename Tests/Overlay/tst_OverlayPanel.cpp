/*
 * Exercises OverlayPanel and SystemOverlayPanelFactory, mostly against a simulated desktop driven
 * by a virtual scheduler. The tests cover window flags and window-server registration per role,
 * permission to become key or main with its trace lines, the conversion of a design frame to Qt
 * geometry, click delivery over the desktop thumbnails, content replacement, masking, paint
 * pacing, and the factory's reuse of released windows. Released panels and replaced content are
 * hidden at once but destroyed only when deferred deletes are flushed. For that reason, tests call
 * sendPostedEvents(DeferredDelete) before checking what survives, and cleanup does the same
 * between tests.
 */
#include "QuilletKit/Overlay/Presentation/OverlayPanel.h"
#include "QuilletKit/Overlay/Presentation/OverlayScreenSpace.h"
#include "QuilletKit/Overlay/Presentation/SystemOverlayPanelFactory.h"
#include "QuilletKit/System/SystemApplication.h"
#include "Support/VirtualScheduler.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace QuilletKit;

class tst_OverlayPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();

    void factoryRegistersEachRoleWithTheWindowServer_data();
    void factoryRegistersEachRoleWithTheWindowServer();
    void onlyAnAllowedPanelBecomesKey();
    void designFrameBecomesQtGeometry();
    void aClickOnAPanelOverMissionControlReachesItsControl_data();
    void aClickOnAPanelOverMissionControlReachesItsControl();
    void contentFillsThePanelAndOldContentGoesLater();
    void releasedPanelIsHiddenAtOnce();
    void aReleasedLabelWindowComesBackAsANewPanel();
    void openingsKeepNoMoreWindowsThanLabelsWereOut();
    void aLabelGetsBackTheWindowThatLastShowedIt();
    void panelsShownTogetherPaintInTurnsOnce();
    void withoutTranslucencyThePanelIsShapedToWhatItPaints_data();
    void withoutTranslucencyThePanelIsShapedToWhatItPaints();
};

namespace {

// A capsule across the top of the widget, `height` tall, as the labels and the colour tray paint themselves.
class Capsule : public QWidget
{
public:
    // The default is 20 pixels. The mask test raises it to 50 and uses 10 for a thinner capsule,
    // and every paint reads the current value.
    int height = 20;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 184));
        // A corner radius of half the height makes both ends fully round, so corner pixels such as
        // (0, 0) stay unpainted.
        painter.drawRoundedRect(QRectF(0, 0, width(), height), height / 2.0, height / 2.0);
        ++paints;
    }

public:
    int paints = 0;
};

} // namespace

void tst_OverlayPanel::cleanup()
{
    // Flushes deletions scheduled with deleteLater, so that panels and content released by one
    // test are gone before the next test counts windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_OverlayPanel::factoryRegistersEachRoleWithTheWindowServer_data()
{
    QTest::addColumn<bool>("isMessagePanel");
    QTest::addColumn<QString>("debugID");
    QTest::addColumn<quint64>("collectionBehavior");

    // The rows differ only in role, debug ID and the expected collection-behaviour value; these
    // numbers are compared exactly as given.
    QTest::newRow("label panel") << false << QStringLiteral("resolved-display:d:A") << quint64(337);
    QTest::newRow("message panel") << true << QStringLiteral("unknown") << quint64(321);
}

void tst_OverlayPanel::factoryRegistersEachRoleWithTheWindowServer()
{
    QFETCH(bool, isMessagePanel);
    QFETCH(QString, debugID);
    QFETCH(quint64, collectionBehavior);

    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(), scheduler);
    // The factory reaches the window server through a SystemApplication built on the simulated
    // desktop's application object, which records every window it registers.
    SystemOverlayPanelFactory factory(std::make_shared<SystemApplication>(desktop.application()));
    const std::shared_ptr<OverlayPanelAPI> made =
        isMessagePanel ? factory.makeUnavailablePanel() : factory.makeDesktopPanel(debugID, {});
    auto *panel = dynamic_cast<OverlayPanel *>(made.get());
    QVERIFY(panel);

    QCOMPARE(panel->debugID(), debugID);
    // Known to the window server from the start, before it is ever shown.
    QVERIFY(panel->windowHandle());
    // The whole record is compared; only the collection-behaviour field differs between the two
    // rows.
    QCOMPARE(desktop.application().record(panel->windowHandle()),
             (PlatformHost::WindowRecord{101, collectionBehavior, false}));
    const Qt::WindowFlags flags = panel->windowFlags();
    QVERIFY(flags.testFlag(Qt::Tool));
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(panel->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    // A fresh panel receives mouse input until a caller opts out with setIgnoresMouseEvents.
    QVERIFY(!panel->ignoresMouseEvents());
}

void tst_OverlayPanel::onlyAnAllowedPanelBecomesKey()
{
    QStringList trace;
    OverlayPanel panel;
    panel.setDebugID(QStringLiteral("label"));
    // Every debug line the panel emits is captured, so later checks can compare the exact sequence
    // of key and main transitions.
    panel.setDebugLogger([&trace](const QString &line) { trace.append(line); });
    panel.resize(240, 40);
    // By default a panel may become neither key nor main window.
    QVERIFY(!panel.canBecomeKeyWindow());
    QVERIFY(!panel.canBecomeMainWindow());

    // The window server is told not to give it the keyboard (whether the offscreen platform listens is its own
    // business).
    panel.orderFrontRegardless();
    QVERIFY(panel.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));

    // Allowed while shown: the window accepts the keyboard without being hidden and shown again.
    panel.setAllowsKeyWindowParticipation(true);
    QVERIFY(panel.canBecomeKeyWindow());
    QVERIFY(panel.canBecomeMainWindow());
    QVERIFY(panel.isVisible());
    // Both the native window's flags and the widget's flags must drop WindowDoesNotAcceptFocus, so
    // that the two layers cannot disagree.
    QVERIFY(!panel.windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(!panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));

    QWidget other;
    other.show();
    other.activateWindow();
    // Another window is activated first, so that makeKeyAndOrderFront must take activation rather
    // than find the panel already active.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!panel.isKeyWindow());
    // Clearing the trace here drops any lines from the activation change above, leaving only those
    // caused by makeKeyAndOrderFront.
    trace.clear();

    panel.makeKeyAndOrderFront();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
    QVERIFY(panel.isKeyWindow());
    QVERIFY(panel.isMainWindow());
    // Becoming key is logged before becoming main, and each line carries the debug ID set above.
    QCOMPARE(trace, (QStringList{QStringLiteral("[panel] became-key id=label"),
                                 QStringLiteral("[panel] became-main id=label")}));

    trace.clear();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!panel.isKeyWindow());
    // Resigning follows the same order as becoming: key first, then main.
    QCOMPARE(trace, (QStringList{QStringLiteral("[panel] resigned-key id=label"),
                                 QStringLiteral("[panel] resigned-main id=label")}));

    panel.orderOut();
    QVERIFY(!panel.isVisible());
}

void tst_OverlayPanel::designFrameBecomesQtGeometry()
{
    OverlayPanel panel;
    // The expected y matches a flip against the 900-tall first rectangle: 900 − 700 − 40 = 160.
    // The x, width and height carry over unchanged.
    const OverlayScreenSpace screens(QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875));
    const QRectF frame(100, 700, 240, 40);

    // frameRect(frame) is passed in rather than the frame itself, yet frame() must afterwards
    // return the original design rectangle.
    panel.setFrame(panel.frameRect(frame), screens);

    QCOMPARE(panel.frame(), frame);
    QCOMPARE(panel.geometry(), QRect(100, 160, 240, 40));
}

void tst_OverlayPanel::aClickOnAPanelOverMissionControlReachesItsControl_data()
{
    QTest::addColumn<int>("version");

    // Each row runs the same click test under a different simulated operating-system major
    // version.
    QTest::newRow("version 26") << 26;
    QTest::newRow("version 27") << 27;
}

void tst_OverlayPanel::aClickOnAPanelOverMissionControlReachesItsControl()
{
    QFETCH(int, version);
    PlatformHost::GeneratorOptions options;
    options.operatingSystemMajorVersion = version;
    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(options), scheduler);
    desktop.openMissionControl();
    // Thumbnail index 1 is asserted not to be the current space, so a click that leaked through to
    // it would switch spaces and be caught below.
    const PlatformHost::MissionControlThumbnail second = desktop.missionControlThumbnails().at(1);
    const int currentSpace = desktop.scenario().displays.first().currentSpace;
    QVERIFY(currentSpace != second.spaceIndex);

    // A panel over the second thumbnail, as a label lies over its bottom edge; its window is not active.
    SystemOverlayPanelFactory factory(std::make_shared<SystemApplication>(desktop.application()));
    const std::shared_ptr<OverlayPanelAPI> panel = factory.makeDesktopPanel(QStringLiteral("label"), {});
    auto *button = new QPushButton(QStringLiteral("Rename"));
    panel->setContentView(button);
    // toAlignedRect rounds the thumbnail's accessibility frame outward to whole pixels before the
    // panel is laid over the thumbnail's bottom 40 pixels.
    const QRect frame = second.accessibilityFrame.toAlignedRect();
    // setGeometry places the panel directly in Qt coordinates, bypassing the frame conversion that
    // setFrame performs.
    dynamic_cast<OverlayPanel *>(panel.get())->setGeometry(frame.left(), frame.bottom() - 40, 240, 40);
    panel->orderFrontRegardless();
    QVERIFY(!panel->isKeyWindow());
    QSignalSpy clicked(button, &QPushButton::clicked);

    // The click lands at the middle of the 240-wide panel (120 in) and halfway up its 40-pixel
    // height (20 above the bottom).
    desktop.events().simulate_click(QPointF(frame.left() + 120, frame.bottom() - 20));
    // The simulated click is delivered only when the virtual scheduler runs its pending work.
    scheduler.runPending();

    // The button must fire exactly once, the overview must stay open and the current space must
    // not change; together this shows the panel, not the thumbnail, took the click.
    QCOMPARE(clicked.size(), 1);
    QVERIFY(desktop.isMissionControlOpen());
    QCOMPARE(desktop.scenario().displays.first().currentSpace, currentSpace);
}

void tst_OverlayPanel::contentFillsThePanelAndOldContentGoesLater()
{
    OverlayPanel panel;
    panel.resize(240, 40);
    panel.orderFrontRegardless();
    // A QPointer nulls itself when the widget is destroyed, so the test can tell when deletion
    // actually happens.
    QPointer<QWidget> first = new QWidget;
    panel.setContentView(first);
    // Content is fitted to the panel's whole rect and follows any later resize.
    QCOMPARE(first->geometry(), QRect(0, 0, 240, 40));
    panel.resize(300, 50);
    QCOMPARE(first->geometry(), QRect(0, 0, 300, 50));

    auto *second = new QWidget;
    panel.setContentView(second);
    QCOMPARE(panel.contentView(), second);
    // Still there for whatever signal of it led to the change.
    QVERIFY(first);
    // Replaced content is hidden at once but only scheduled for deletion, so it stays alive until
    // deferred deletes are flushed.
    QVERIFY(first->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
}

void tst_OverlayPanel::releasedPanelIsHiddenAtOnce()
{
    auto *raw = new OverlayPanel;
    QPointer<OverlayPanel> watched = raw;
    // share wraps the raw panel in a shared_ptr; releasing it hides the window, while the QPointer
    // tracks when the widget itself goes.
    std::shared_ptr<OverlayPanel> panel = SystemOverlayPanelFactory::share(raw);
    panel->setIgnoresMouseEvents(true);
    // Ignoring mouse events is expressed through WindowTransparentForInput on the widget's flags.
    QVERIFY(panel->windowFlags().testFlag(Qt::WindowTransparentForInput));
    panel->orderFrontRegardless();

    // Dropping the only owner releases the panel.
    panel.reset();

    // After release the widget still exists but is hidden; only flushing deferred deletes destroys
    // it.
    QVERIFY(watched);
    QVERIFY(!watched->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!watched);
}

void tst_OverlayPanel::aReleasedLabelWindowComesBackAsANewPanel()
{
    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(), scheduler);
    SystemOverlayPanelFactory factory(std::make_shared<SystemApplication>(desktop.application()));
    QStringList trace;
    std::shared_ptr<OverlayPanelAPI> first = factory.makeDesktopPanel(
        QStringLiteral("resolved-display:d:A"), [&trace](const QString &line) { trace.append(line); });
    QPointer<OverlayPanel> window = dynamic_cast<OverlayPanel *>(first.get());
    // The native window ID is recorded so the test can show that the same native window is reused,
    // not merely the same QWidget.
    const WId native = window->winId();
    QPointer<QWidget> field = new QLineEdit;
    first->setContentView(field);
    // Each setting changed here is checked after reuse to be back at its default.
    first->setAllowsKeyWindowParticipation(true);
    first->setIgnoresMouseEvents(true);
    first->setFrame(QRectF(100, 700, 240, 40), OverlayScreenSpace(QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875)));
    first->orderFrontRegardless();

    first.reset();
    // Flushing deferred deletes destroys the content widget but not the window, which the factory
    // keeps for reuse.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Hidden and kept; what it showed has gone.
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QVERIFY(!field);
    // keptWindowCount counts released windows the factory holds for reuse; one is held after this
    // release.
    QCOMPARE(factory.keptWindowCount(), 1);

    const std::shared_ptr<OverlayPanelAPI> second =
        factory.makeDesktopPanel(QStringLiteral("resolved-display:d:B"), {});
    // The next desktop panel, even for another debug ID, takes the kept window, and the kept count
    // drops back to zero.
    QCOMPARE(dynamic_cast<OverlayPanel *>(second.get()), window.data());
    QCOMPARE(window->winId(), native);
    QCOMPARE(factory.keptWindowCount(), 0);
    // Nothing of the first panel is left.
    QCOMPARE(window->debugID(), QStringLiteral("resolved-display:d:B"));
    QVERIFY(!second->contentView());
    QVERIFY(!second->isVisible());
    QCOMPARE(second->frame(), QRectF());
    QVERIFY(!second->allowsKeyWindowParticipation());
    QVERIFY(!second->ignoresMouseEvents());
    // The native window gets WindowDoesNotAcceptFocus back and loses WindowTransparentForInput.
    // The widget-level mouse-transparency attribute is cleared as well.
    QVERIFY(window->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(!window->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    QVERIFY(!window->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The record matches what the label-panel row of the registration test expects for a freshly
    // made panel.
    QCOMPARE(desktop.application().record(window->windowHandle()), (PlatformHost::WindowRecord{101, 337, false}));
    // The first panel's logger hears nothing of the second.
    trace.clear();
    // A synthetic WindowActivate is sent straight to the widget; if the first panel's logger were
    // still attached, it would add a line.
    QEvent activated(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window, &activated);
    QVERIFY(trace.isEmpty());
}

void tst_OverlayPanel::openingsKeepNoMoreWindowsThanLabelsWereOut()
{
    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(), scheduler);
    SystemOverlayPanelFactory factory(std::make_shared<SystemApplication>(desktop.application()));
    // Collects the native IDs of every OverlayPanel top-level, including hidden ones the factory
    // keeps.
    const auto panelWindows = [] {
        QSet<WId> windows;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<OverlayPanel *>(widget)) {
                windows.insert(widget->winId());
            }
        }
        return windows;
    };
    // Makes, shows and releases `labels` panels, then flushes deferred deletes, like one opening
    // and closing of the overlay.
    const auto open = [&factory](int labels) {
        std::vector<std::shared_ptr<OverlayPanelAPI>> panels;
        for (int i = 0; i < labels; ++i) {
            panels.push_back(factory.makeDesktopPanel(QStringLiteral("resolved-%1").arg(i), {}));
            panels.back()->setContentView(new QWidget);
            panels.back()->orderFrontRegardless();
        }
        // Closing releases them all.
        panels.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // The first opening creates four windows; every later opening of at most four labels must draw
    // only from those four.
    open(4);
    const QSet<WId> windows = panelWindows();
    QCOMPARE(windows.size(), 4);
    // With counts 4, 2, 4 and 3 the set of windows neither grows nor shrinks. Even after the
    // two-label opening all four are kept: two were reused and returned, and two were never taken.
    for (int labels : {4, 2, 4, 3}) {
        open(labels);
        QCOMPARE(panelWindows(), windows);
        QCOMPARE(factory.keptWindowCount(), 4);
    }
}

void tst_OverlayPanel::aLabelGetsBackTheWindowThatLastShowedIt()
{
    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(), scheduler);
    SystemOverlayPanelFactory factory(std::make_shared<SystemApplication>(desktop.application()));
    const auto windowOf = [](const std::shared_ptr<OverlayPanelAPI> &panel) {
        // The cast assumes the factory returned an OverlayPanel; the native ID identifies the
        // window across releases.
        return dynamic_cast<OverlayPanel *>(panel.get())->winId();
    };
    const QStringList labels{QStringLiteral("resolved-a"), QStringLiteral("resolved-b"), QStringLiteral("resolved-c")};
    QHash<QString, WId> shownBy;
    {
        std::vector<std::shared_ptr<OverlayPanelAPI>> panels;
        for (const QString &label : labels) {
            panels.push_back(factory.makeDesktopPanel(label, {}));
            // The native window each label was first shown in is recorded, for comparison after
            // the round of releases.
            shownBy.insert(label, windowOf(panels.back()));
        }
        // Released a, b, c: c's window is the most recent.
        panels.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A label never shown before takes the most recently released window; the others get their own back, in
    // whatever order they are asked for.
    const std::shared_ptr<OverlayPanelAPI> newcomer = factory.makeDesktopPanel(QStringLiteral("resolved-d"), {});
    const std::shared_ptr<OverlayPanelAPI> a = factory.makeDesktopPanel(QStringLiteral("resolved-a"), {});
    // a is requested before b, yet b is checked first; each matches its own earlier window
    // regardless of order, and none remain kept.
    const std::shared_ptr<OverlayPanelAPI> b = factory.makeDesktopPanel(QStringLiteral("resolved-b"), {});
    QCOMPARE(windowOf(newcomer), shownBy.value(QStringLiteral("resolved-c")));
    QCOMPARE(windowOf(b), shownBy.value(QStringLiteral("resolved-b")));
    QCOMPARE(windowOf(a), shownBy.value(QStringLiteral("resolved-a")));
    QCOMPARE(factory.keptWindowCount(), 0);
}

void tst_OverlayPanel::panelsShownTogetherPaintInTurnsOnce()
{
    // Turns of the event loop, counted by a timer that comes round once per turn.
    int turn = 0;
    // A zero-interval timer fires once per event-loop pass, so `turn` counts passes.
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&turn] { ++turn; });
    turns.start();

    // Each label takes longer to paint than a turn may spend on them.
    class SlowLabel : public QWidget
    {
    public:
        // Holds a reference to the test's counter, so each paint records the pass it happened in.
        explicit SlowLabel(const int &turn)
            : m_turn(turn)
        {}
        QList<int> paintedInTurns;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QElapsedTimer clock;
            clock.start();
            // Busy-waits 6 ms so that each paint is slow. The test then expects the three panels'
            // paints to be spread over separate passes rather than done together.
            while (clock.elapsed() < 6) {
            }
            paintedInTurns.append(m_turn);
        }

    private:
        const int &m_turn;
    };

    std::vector<std::unique_ptr<OverlayPanel>> panels;
    QList<SlowLabel *> labels;
    for (int i = 0; i < 3; ++i) {
        panels.push_back(std::make_unique<OverlayPanel>());
        panels.back()->resize(200, 40);
        labels.append(new SlowLabel(turn));
        panels.back()->setContentView(labels.back());
    }
    for (const auto &panel : panels) {
        panel->orderFrontRegardless();
    }
    const auto allPainted = [&labels] {
        return std::all_of(labels.cbegin(), labels.cend(),
                           [](const SlowLabel *label) { return !label->paintedInTurns.isEmpty(); });
    };
    // QTRY_VERIFY spins the event loop until every label has painted at least once.
    QTRY_VERIFY(allPainted());
    // Ten further passes give any duplicate or late repaint a chance to show up before the counts
    // are taken.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
    // Each painted once, in a turn of its own.
    QSet<int> turnsUsed;
    for (const SlowLabel *label : std::as_const(labels)) {
        // A second entry for any label would mean it was repainted.
        QCOMPARE(label->paintedInTurns.size(), 1);
        turnsUsed.insert(label->paintedInTurns.first());
    }
    // Three distinct pass numbers mean no two labels painted in the same pass.
    QCOMPARE(turnsUsed.size(), 3);
}

void tst_OverlayPanel::withoutTranslucencyThePanelIsShapedToWhatItPaints_data()
{
    QTest::addColumn<bool>("shaped");
    // One row shapes the panel by a mask; the other keeps the translucent background and must end
    // up with no mask.
    QTest::newRow("without a compositor") << true;
    QTest::newRow("with a compositor: nothing changes") << false;
}

void tst_OverlayPanel::withoutTranslucencyThePanelIsShapedToWhatItPaints()
{
    QFETCH(bool, shaped);
    OverlayPanel panel;
    // setShapedByMask chooses between a mask cut from the painted pixels and a translucent
    // background; the attribute check below shows the two never hold together.
    panel.setShapedByMask(shaped);
    panel.resize(200, 60);
    auto *capsule = new Capsule;
    panel.setContentView(capsule);
    panel.orderFrontRegardless();
    // The mask comes from what the panel paints, so it is read only after the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    const QRegion mask = panel.mask();
    QCOMPARE(mask.isEmpty(), !shaped);
    QCOMPARE(panel.testAttribute(Qt::WA_TranslucentBackground), !shaped);
    if (!shaped) {
        return;
    }
    // (100, 10) lies mid-capsule, and (10, 10) is the centre of the rounded left end, whose radius
    // is 10.
    QVERIFY(mask.contains(QPoint(100, 10)));
    QVERIFY(mask.contains(QPoint(10, 10)));
    // The rounded corners and what lies below the capsule are cut away.
    QVERIFY(!mask.contains(QPoint(0, 0)));
    // (199, 19) falls outside the rounded right corner of the 200×20 capsule, and (100, 40) lies
    // below its 20-pixel height.
    QVERIFY(!mask.contains(QPoint(199, 19)));
    QVERIFY(!mask.contains(QPoint(100, 40)));

    // Content that grows after a repaint widens the shape again.
    capsule->height = 50;
    capsule->update();
    // With the height now 50, row 40 is painted. QTRY waits because the mask is taken again only
    // after the repaint.
    QTRY_VERIFY(panel.mask().contains(QPoint(100, 40)));

    // New content on a shown panel, and a panel made narrower, take the outline of what they now paint.
    auto *thin = new Capsule;
    thin->height = 10;
    panel.setContentView(thin);
    // The 10-tall capsule paints row 5 but not row 15.
    QTRY_VERIFY(!panel.mask().contains(QPoint(100, 15)));
    QVERIFY(panel.mask().contains(QPoint(100, 5)));
    panel.resize(100, 60);
    // After narrowing to 100, x = 150 lies beyond the panel, while x = 50 stays inside the shape.
    QTRY_VERIFY(!panel.mask().contains(QPoint(150, 5)));
    QVERIFY(panel.mask().contains(QPoint(50, 5)));

    panel.setShapedByMask(false);
    // Turning shaping off clears the mask at once, without waiting for a repaint.
    QVERIFY(panel.mask().isEmpty());
}

QTEST_MAIN(tst_OverlayPanel)
#include "tst_OverlayPanel.moc"
