#include "PlatformHost/HardwareInput.h"
#include "PlatformHost/MissionControlWindow.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "Support/VirtualScheduler.h"
#include "Support/XServerInput.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QtTest>

#include <memory>

using namespace PlatformHost;

namespace {

// A window of one colour that counts the presses reaching it.
class Swatch : public QWidget
{
public:
    Swatch(const QColor &colour, const QRect &geometry)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
        , colour(colour)
    {
        setGeometry(geometry);
    }

    QColor colour;
    int presses = 0;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), colour); }
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// The colours the X server shows at `points` once they stop changing: a window raised over another is painted on a
// later turn of its owner's loop.
QList<QColor> settledAt(const QList<QPoint> &points)
{
    const auto shown = [&points] {
        QList<QColor> colours;
        for (const QPoint &point : points) {
            colours.append(
                QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixelColor(0, 0));
        }
        return colours;
    };
    QList<QColor> last = shown();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QTest::qWait(100);
        QList<QColor> now = shown();
        if (now == last) {
            return now;
        }
        last = std::move(now);
    }
    return last;
}

} // namespace

// The stand-in Mission Control on a real X server (the test runs on a virtual display of its own): what the
// server shows after each opening, read back from the screen.
class tst_HostMissionControlOnX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void eachOpeningShowsTheDesktopAsItIsNow();
    void whatIsDrawnOnTopTakesTheClick();
};

void tst_HostMissionControlOnX11::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
}

void tst_HostMissionControlOnX11::eachOpeningShowsTheDesktopAsItIsNow()
{
    GeneratorOptions options;
    options.displays = 2;
    options.desktopsPerDisplay = 3;
    options.windowsPerDesktop = 2;
    options.displaySize = QSizeF(1440, 900);
    TestSupport::VirtualScheduler scheduler;
    SimulatedDesktop desktop(Scenario::generate(options), scheduler);
    MissionControlWindow window(desktop, 0);

    // The screen under the window, once the server has shown what the window last painted, against what a window
    // made afresh draws.
    const auto shown = [&window] {
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.screen()->grabWindow(0, 0, 0, 1440, 900).toImage().convertToFormat(QImage::Format_RGB32),
                     window.grab().toImage().convertToFormat(QImage::Format_RGB32));
    };
    const auto expected = [&desktop] {
        MissionControlWindow fresh(desktop, 0);
        return fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const auto screen = [&window] {
        return window.screen()->grabWindow(0, 0, 0, 1440, 900).toImage().convertToFormat(QImage::Format_RGB32);
    };

    desktop.openMissionControl();
    shown();
    const QImage first = screen();
    QCOMPARE(first, expected());

    // Opened again with nothing changed: the same picture.
    desktop.closeMissionControl();
    desktop.openMissionControl();
    shown();
    QCOMPARE(screen(), first);

    // A desktop switched while Mission Control was closed shows at the next opening.
    desktop.closeMissionControl();
    desktop.switchToSpace(0, 2);
    desktop.openMissionControl();
    shown();
    const QImage switched = screen();
    QVERIFY(switched != first);
    QCOMPARE(switched, expected());

    // A desktop added while it is open shows at once.
    QVERIFY(desktop.addDesktop(0).has_value());
    QTRY_COMPARE(screen(), expected());
    QVERIFY(screen() != switched);
}

void tst_HostMissionControlOnX11::whatIsDrawnOnTopTakesTheClick()
{
    GeneratorOptions options;
    options.displays = 2;
    options.displaySize = QSizeF(1440, 900);
    TestSupport::VirtualScheduler scheduler;
    SimulatedDesktop desktop(Scenario::generate(options), scheduler);
    Application &application = desktop.application();
    MissionControlWindow missionControl(desktop, 0);
    HardwareInput input(desktop);

    // A floating window shown before Mission Control opens, and raised by its own code while it is open; a panel
    // and the host's controls shown over Mission Control, the controls partly over the panel.
    Swatch floating(Qt::red, QRect(100, 400, 200, 100));
    floating.winId();
    application.setLevel(floating.windowHandle(), 3);
    floating.show();
    QVERIFY(QTest::qWaitForWindowExposed(&floating));
    desktop.openMissionControl();
    QVERIFY(QTest::qWaitForWindowExposed(&missionControl));
    Swatch panel(Qt::green, QRect(400, 400, 200, 100));
    panel.winId();
    application.setLevel(panel.windowHandle(), 101);
    panel.show();
    Swatch controls(Qt::blue, QRect(500, 450, 200, 100));
    controls.winId();
    Application::markHostWindow(controls.windowHandle(), HostWindowLayer::Controls);
    controls.show();
    QVERIFY(QTest::qWaitForWindowExposed(&controls));
    floating.raise();

    const QPoint onFloating(200, 450);
    const QPoint onPanel(450, 420);
    const QPoint onControls(550, 480);
    const QColor backdrop(0x1c, 0x1d, 0x21);
    QCOMPARE(settledAt({onFloating, onPanel, onControls}), (QList<QColor>{backdrop, Qt::green, Qt::blue}));

    QVERIFY(TestSupport::clickThroughTheXServer(onPanel));
    QTRY_COMPARE((scheduler.runPending(), panel.presses), 1);
    QVERIFY(TestSupport::clickThroughTheXServer(onControls));
    QTRY_COMPARE((scheduler.runPending(), controls.presses), 1);
    QCOMPARE(panel.presses, 1);
    QVERIFY(desktop.isMissionControlOpen());
    // Mission Control's backdrop takes the click where it covers the floating window: it closes.
    QVERIFY(TestSupport::clickThroughTheXServer(onFloating));
    QTRY_VERIFY((scheduler.runPending(), !desktop.isMissionControlOpen()));
    QCOMPARE(floating.presses, 0);
    QCOMPARE(settledAt({onFloating}), QList<QColor>{Qt::red});
}

QTEST_MAIN(tst_HostMissionControlOnX11)
#include "tst_HostMissionControlOnX11.moc"
