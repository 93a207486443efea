#include "QuilletKit/Overlay/Presentation/OverlayPanel.h"
#include "QuilletKit/Overlay/Presentation/OverlayScreenSpace.h"
#include "QuilletKit/Overlay/Presentation/SystemOverlayPanelFactory.h"
#include "QuilletKit/System/SystemApplication.h"
#include "Support/VirtualScheduler.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace QuilletKit;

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

// A label as the overlay draws one: a translucent dark capsule with the name in white on it.
class NamedCapsule : public Capsule
{
public:
    explicit NamedCapsule(const QString &name)
        : m_name(new QLabel(name, this))
    {
        m_name->setTextFormat(Qt::PlainText);
        QPalette palette = m_name->palette();
        palette.setColor(QPalette::WindowText, Qt::white);
        m_name->setPalette(palette);
        m_name->move(12, 6);
        m_name->resize(m_name->sizeHint().width(), 28);
    }

    void setName(const QString &name)
    {
        m_name->setText(name);
        m_name->resize(m_name->sizeHint().width(), 28);
    }

private:
    QLabel *m_name;
};

// Counts the server's reports of a window's state that reach Qt.
class StateReports final : public QAbstractNativeEventFilter
{
public:
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t state = XCB_ATOM_NONE;
    int count = 0;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *property = static_cast<const xcb_property_notify_event_t *>(message);
            count += property->window == window && property->atom == state ? 1 : 0;
        }
        return false;
    }
};

// The shape the X server holds for a window, in the window's own coordinates.
QRegion boundingShape(const QWindow *window)
{
    Display *display = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    int count = 0;
    int ordering = 0;
    XRectangle *rectangles = XShapeGetRectangles(display, Window(window->winId()), ShapeBounding, &count, &ordering);
    QRegion shape;
    for (int i = 0; i < count; ++i) {
        shape += QRect(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    }
    XFree(rectangles);
    return shape;
}

// Whether the X server clips the window to a shape of its own.
bool isShaped(const QWindow *window)
{
    Display *display = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    Bool boundingShaped = False;
    Bool clipShaped = False;
    int x = 0, y = 0, xClip = 0, yClip = 0;
    unsigned width = 0, height = 0, widthClip = 0, heightClip = 0;
    XShapeQueryExtents(display, Window(window->winId()), &boundingShaped, &x, &y, &width, &height, &clipShaped, &xClip,
                       &yClip, &widthClip, &heightClip);
    return boundingShaped;
}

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

// Overlay panels on a real X server (the test runs on a virtual display of its own): what Qt hears from the server
// when labels are shown, shown again and moved.
class tst_OverlayPanelOnX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aLabelShownAgainKeepsItsPlaceAndAMoveStillReachesQt();
    void onlyQtsOwnStateReportIsDropped();
    void aReusedPanelDrawsWhatAFreshOneDraws_data();
    void aReusedPanelDrawsWhatAFreshOneDraws();

private:
    // Installed before any panel is shown, they hear only what the panels' own filter lets through (the most
    // recently installed filter hears a report first).
    ConfigureReports m_configureReports;
    StateReports m_stateReports;
};

void tst_OverlayPanelOnX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    qApp->installNativeEventFilter(&m_configureReports);
    qApp->installNativeEventFilter(&m_stateReports);
}

void tst_OverlayPanelOnX11::aLabelShownAgainKeepsItsPlaceAndAMoveStillReachesQt()
{
    ConfigureReports &reports = m_configureReports;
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
    reports.window = XCB_WINDOW_NONE;
}

void tst_OverlayPanelOnX11::onlyQtsOwnStateReportIsDropped()
{
    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(), scheduler);
    SystemOverlayPanelFactory factory(std::make_shared<SystemApplication>(desktop.application()));
    const OverlayScreenSpace screens(QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875));

    std::shared_ptr<OverlayPanelAPI> panel = factory.makeDesktopPanel(QStringLiteral("resolved-a"), {});
    auto *window = dynamic_cast<OverlayPanel *>(panel.get());
    // Qt has written the state of the new window before it is shown; from here on it is the showings' and the
    // window manager's.
    settle();
    StateReports &reports = m_stateReports;
    reports.window = xcb_window_t(window->winId());
    xcb_connection_t *connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_intern_atom_reply_t *interned =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 13, "_NET_WM_STATE"), nullptr);
    QVERIFY(interned);
    reports.state = interned->atom;
    free(interned);
    panel->setContentView(new Capsule);
    panel->setFrame(QRectF(100, 700, 240, 40), screens);

    // Qt writes the state itself when it shows the window, and hears nothing of it back, each time.
    for (int showing = 0; showing < 2; ++showing) {
        panel->orderFrontRegardless();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        settle();
        QCOMPARE(reports.count, 0);
        panel->orderOut();
        settle();
    }
    panel->orderFrontRegardless();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    settle();

    // A window manager, another client, changes the state of the shown window: Qt hears of it.
    xcb_connection_t *manager = xcb_connect(qgetenv("DISPLAY").constData(), nullptr);
    QVERIFY(!xcb_connection_has_error(manager));
    const xcb_atom_t above = [manager] {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(manager, xcb_intern_atom(manager, 0, 19, "_NET_WM_STATE_ABOVE"), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }();
    xcb_change_property(manager, XCB_PROP_MODE_REPLACE, reports.window, reports.state, XCB_ATOM_ATOM, 32, 1, &above);
    free(xcb_get_input_focus_reply(manager, xcb_get_input_focus(manager), nullptr));
    xcb_disconnect(manager);
    QTRY_COMPARE(reports.count, 1);
    reports.window = XCB_WINDOW_NONE;
}

void tst_OverlayPanelOnX11::aReusedPanelDrawsWhatAFreshOneDraws_data()
{
    QTest::addColumn<QString>("firstLabel");
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QRectF>("firstFrame");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRectF>("frame");
    QTest::addColumn<bool>("renamedWhileShown");

    const QRectF frame(100, 700, 240, 40);
    QTest::newRow("the same label, renamed shorter while hidden")
        << "resolved-a" << "Longer Name Here" << frame << "resolved-a" << "Ab" << frame << false;
    QTest::newRow("the same label, its name cleared back to the default while hidden")
        << "resolved-a" << "ABCDEFGHIJKLMNOPQRST" << frame << "resolved-a" << "Desktop 3" << frame << false;
    QTest::newRow("the same label, renamed shorter while shown")
        << "resolved-a" << "Longer Name Here" << frame << "resolved-a" << "Ab" << frame << true;
    QTest::newRow("the same label, narrower (a desktop was added)")
        << "resolved-a" << "Desktop 1" << frame << "resolved-a" << "Desktop 1" << QRectF(100, 700, 134, 40) << false;
    QTest::newRow("another label, narrower, where the first stood")
        << "resolved-a" << "Longer Name Here" << frame << "resolved-b" << "Ab" << QRectF(100, 700, 134, 40) << false;
    QTest::newRow("another label, the same size, elsewhere")
        << "resolved-a" << "Desktop 1" << frame << "resolved-b" << "Mail" << QRectF(500, 600, 240, 40) << false;
    QTest::newRow("another label, wider, elsewhere") << "resolved-a" << "Desktop 1" << QRectF(100, 700, 134, 40)
                                                     << "resolved-b" << "Mail" << QRectF(500, 600, 240, 40) << false;
}

void tst_OverlayPanelOnX11::aReusedPanelDrawsWhatAFreshOneDraws()
{
    QFETCH(QString, firstLabel);
    QFETCH(QString, firstName);
    QFETCH(QRectF, firstFrame);
    QFETCH(QString, label);
    QFETCH(QString, name);
    QFETCH(QRectF, frame);
    QFETCH(bool, renamedWhileShown);

    TestSupport::VirtualScheduler scheduler;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(), scheduler);
    const OverlayScreenSpace screens(QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875));
    const QRect placed = screens.toQtWindowGeometry(frame);

    // What stands beneath the labels, in a colour of its own, so that the outline of each shows.
    QWidget cover(nullptr, Qt::FramelessWindowHint);
    QPalette backdrop = cover.palette();
    backdrop.setColor(QPalette::Window, QColor(0x2a, 0x60, 0x8c));
    cover.setPalette(backdrop);
    cover.setAutoFillBackground(true);
    cover.setGeometry(0, 0, 1440, 900);
    cover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&cover));

    // The server's own pixels where the label stands, once they stop changing: painting and outlining take a few
    // turns of the event loop.
    const auto shown = [&placed] {
        QImage last;
        for (int attempt = 0; attempt < 100; ++attempt) {
            settle();
            QImage now = QGuiApplication::primaryScreen()
                             ->grabWindow(0, placed.x(), placed.y(), placed.width(), placed.height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
            if (!last.isNull() && now == last) {
                return now;
            }
            last = std::move(now);
            QTest::qWait(20);
        }
        return last;
    };

    QImage fresh;
    {
        SystemOverlayPanelFactory factory(std::make_shared<SystemApplication>(desktop.application()));
        std::shared_ptr<OverlayPanelAPI> panel = factory.makeDesktopPanel(label, {});
        auto *capsule = new NamedCapsule(name);
        panel->setContentView(capsule);
        panel->setFrame(frame, screens);
        panel->orderFrontRegardless();
        QVERIFY(QTest::qWaitForWindowExposed(dynamic_cast<OverlayPanel *>(panel.get())));
        QTRY_VERIFY(capsule->paints > 0);
        fresh = shown();
        panel->orderOut();
    }
    settle();

    SystemOverlayPanelFactory factory(std::make_shared<SystemApplication>(desktop.application()));
    std::shared_ptr<OverlayPanelAPI> panel = factory.makeDesktopPanel(firstLabel, {});
    auto *window = dynamic_cast<OverlayPanel *>(panel.get());
    auto *capsule = new NamedCapsule(firstName);
    panel->setContentView(capsule);
    panel->setFrame(firstFrame, screens);
    panel->orderFrontRegardless();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY(capsule->paints > 0);
    shown();

    if (renamedWhileShown) {
        capsule->setName(name);
    } else {
        // Mission Control closes, the name changes meanwhile, and the label comes back in the window that showed
        // the first one.
        panel.reset();
        settle();
        const QRegion outline = window->mask();
        QVERIFY(!outline.isEmpty());
        panel = factory.makeDesktopPanel(label, {});
        QCOMPARE(dynamic_cast<OverlayPanel *>(panel.get()), window);
        capsule = new NamedCapsule(name);
        panel->setContentView(capsule);
        panel->setFrame(frame, screens);
        // The label it showed last keeps its outline at the same size; another label, or another size, starts
        // from none, as in a new window, until its own is taken from its first paint.
        if (label == firstLabel && frame.size() == firstFrame.size()) {
            QCOMPARE(window->mask(), outline);
            QCOMPARE(boundingShape(window->windowHandle()), outline);
        } else {
            QVERIFY(window->mask().isEmpty());
            QVERIFY(!isShaped(window->windowHandle()));
        }
        panel->orderFrontRegardless();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    QCOMPARE(shown(), fresh);
}

QTEST_MAIN(tst_OverlayPanelOnX11)
#include "tst_OverlayPanelOnX11.moc"
