#include "QuilletKit/Overlay/Presentation/OverlayPanel.h"
#include "QuilletKit/Overlay/Presentation/OverlayScreenSpace.h"
#include "QuilletKit/Overlay/Presentation/SystemOverlayPanelFactory.h"
#include "QuilletKit/System/SystemApplication.h"
#include "Support/VirtualScheduler.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPainter>
#include <QWindow>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace QuilletKit;

// Overlay panels on a real X server (the test runs on a virtual display of its own): what Qt hears from the server
// when labels are shown, shown again and moved.
class tst_OverlayPanelOnX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aLabelShownAgainKeepsItsPlaceAndAMoveStillReachesQt();
};

namespace {

class Capsule : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 184));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        ++paints;
    }
};

// Counts the server's reports of a window's place that reach Qt. Installed before any panel is shown, it hears
// only what the panels' own filter lets through.
class ConfigureReports final : public QAbstractNativeEventFilter
{
public:
    xcb_window_t window = XCB_WINDOW_NONE;
    int count = 0;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY &&
            static_cast<const xcb_configure_notify_event_t *>(message)->window == window) {
            ++count;
        }
        return false;
    }
};

// Once the server has answered a request, it has sent every report of what it did before: those are handled next.
void settle()
{
    xcb_connection_t *connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    for (int turn = 0; turn < 3; ++turn) {
        QCoreApplication::processEvents();
    }
}

} // namespace

void tst_OverlayPanelOnX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void tst_OverlayPanelOnX11::aLabelShownAgainKeepsItsPlaceAndAMoveStillReachesQt()
{
    ConfigureReports reports;
    qApp->installNativeEventFilter(&reports);
    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(), scheduler);
    SystemOverlayPanelFactory factory(std::make_shared<SystemApplication>(desktop.application()));
    const OverlayScreenSpace screens(QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875));
    const QRectF frame(100, 700, 240, 40);

    // What stands above the labels once Mission Control is open again.
    QWidget cover(nullptr, Qt::FramelessWindowHint);
    cover.setGeometry(0, 0, 1440, 900);

    std::shared_ptr<OverlayPanelAPI> panel = factory.makeDesktopPanel(QStringLiteral("resolved-a"), {});
    auto *window = dynamic_cast<OverlayPanel *>(panel.get());
    auto *capsule = new Capsule;
    panel->setContentView(capsule);
    panel->setFrame(frame, screens);
    panel->orderFrontRegardless();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(capsule->paints > 0);
    const QRect placed = window->windowHandle()->geometry();
    QCOMPARE(placed, screens.toQtWindowGeometry(frame));

    // Mission Control closes, opens again and covers where the label was; the label comes back on top of it in the
    // same window at the same place. Qt hears nothing of the raise.
    reports.window = xcb_window_t(window->winId());
    panel.reset();
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));
    panel = factory.makeDesktopPanel(QStringLiteral("resolved-a"), {});
    QCOMPARE(dynamic_cast<OverlayPanel *>(panel.get()), window);
    capsule = new Capsule;
    panel->setContentView(capsule);
    panel->setFrame(frame, screens);
    panel->orderFrontRegardless();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(capsule->paints > 0);
    settle();
    QCOMPARE(window->windowHandle()->geometry(), placed);
    QCOMPARE(reports.count, 0);

    // A move while shown is a report Qt must hear: the window's place follows.
    const QRectF moved(1600, 500, 240, 40);
    panel->setFrame(moved, screens);
    QTRY_COMPARE(reports.count, 1);
    QCOMPARE(window->windowHandle()->geometry(), screens.toQtWindowGeometry(moved));
    // Qt knows it is on the second screen now.
    QTRY_COMPARE(window->windowHandle()->screen(), QGuiApplication::screenAt(QPoint(1700, 300)));
    qApp->removeNativeEventFilter(&reports);
}

QTEST_MAIN(tst_OverlayPanelOnX11)
#include "tst_OverlayPanelOnX11.moc"
