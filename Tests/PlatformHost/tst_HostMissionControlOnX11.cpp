#include "PlatformHost/MissionControlWindow.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "Support/VirtualScheduler.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

#include <memory>

using namespace PlatformHost;

// The stand-in Mission Control on a real X server (the test runs on a virtual display of its own): what the
// server shows after each opening, read back from the screen.
class tst_HostMissionControlOnX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void eachOpeningShowsTheDesktopAsItIsNow();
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

QTEST_MAIN(tst_HostMissionControlOnX11)
#include "tst_HostMissionControlOnX11.moc"
