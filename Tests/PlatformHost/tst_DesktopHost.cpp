#include "PlatformHost/Application.h"
#include "PlatformHost/DesktopHost.h"
#include "PlatformHost/HostControlServer.h"
#include "PlatformHost/SimulatedDesktop.h"

#include "Concurrency/QtScheduler.h"
#include "Support/UnreadableFile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

using namespace PlatformHost;

// The host a running program builds: its scenario, state and control socket all come from the host's own folders,
// which this test points into a temporary folder.
class tst_DesktopHost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void takesItsScenarioFromItsConfigurationFile();
    void aBrokenScenarioFallsBackToTheMachinesScreens_data();
    void aBrokenScenarioFallsBackToTheMachinesScreens();
    void aWindowTheProgramActivatesTakesTheKeys();

private:
    void writeScenario(const QByteArray &json);

    QTemporaryDir m_home;
    Concurrency::QtScheduler m_scheduler;
};

void tst_DesktopHost::init()
{
    QVERIFY(m_home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(u"config"_qs)));
    qputenv("XDG_STATE_HOME", QFile::encodeName(m_home.filePath(u"state"_qs)));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.path()));
    QFile::remove(DesktopHost::scenarioFilePath());
}

void tst_DesktopHost::writeScenario(const QByteArray &json)
{
    const QString path = DesktopHost::scenarioFilePath();
    QVERIFY(path.startsWith(m_home.path()));
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
}

void tst_DesktopHost::takesItsScenarioFromItsConfigurationFile()
{
    writeScenario(R"({"generate": {"displays": 2, "desktopsPerDisplay": 5}, "dock": {"height": 50}})");
    DesktopHost host(m_scheduler);

    const Scenario scenario = host.desktop().scenario();
    QCOMPARE(scenario.displays.size(), 2);
    QCOMPARE(scenario.displays.at(1).spaces.size(), 5);
    QCOMPARE(scenario.dock.height, 50);
    QCOMPARE(scenario.dock.items, HostDock::standardItems());
    QCOMPARE(host.controlServer().socketPath(), m_home.filePath(u"verrow-desktop-host"_qs));
    QVERIFY(host.desktop().spacesPreferencesFilePath().startsWith(m_home.filePath(u"state/verrow-desktop-host"_qs)));
    QVERIFY(QFileInfo::exists(host.desktop().spacesPreferencesFilePath()));
}

void tst_DesktopHost::aBrokenScenarioFallsBackToTheMachinesScreens_data()
{
    // What is put at the path, or else the file's contents.
    QTest::addColumn<std::optional<TestSupport::Unreadable>>("unreadable");
    QTest::addColumn<QByteArray>("contents");
    // What the one warning says after the scenario's path.
    QTest::addColumn<QString>("reason");

    using TestSupport::Unreadable;
    QTest::newRow("a wrong type") << std::optional<Unreadable>()
                                  << QByteArray("{\"generate\": {\"displays\": \"two\"}}")
                                  << u"generate.displays: expected"_qs;
    // Without the look before the open, the host waits for a writer for ever.
    QTest::newRow("a FIFO") << std::optional(Unreadable::fifo) << QByteArray() << u"is a FIFO, not a regular file"_qs;
    // Without it, the host reads until memory runs out.
    QTest::newRow("a link to an endless device")
        << std::optional(Unreadable::endlessDevice) << QByteArray() << u"is a character device, not a regular file"_qs;
    QTest::newRow("a file past the size limit")
        << std::optional(Unreadable::huge) << QByteArray() << u"is larger than 1048576 bytes"_qs;
}

void tst_DesktopHost::aBrokenScenarioFallsBackToTheMachinesScreens()
{
    QFETCH(std::optional<TestSupport::Unreadable>, unreadable);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    if (unreadable) {
        const QString path = DesktopHost::scenarioFilePath();
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(TestSupport::putUnreadable(*unreadable, path, Scenario::maximumFileSize + 1));
    } else {
        writeScenario(contents);
    }
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(u"^Ignoring the scenario .* "_qs + QRegularExpression::escape(reason)));
    DesktopHost host(m_scheduler);

    const Scenario scenario = host.desktop().scenario();
    QVERIFY(!scenario.displays.isEmpty());
    QCOMPARE(scenario.displays.first().spaces.size(), 4);
    QCOMPARE(scenario.dock.height, 64);
    QVERIFY(host.controlServer().isListening());
}

void tst_DesktopHost::aWindowTheProgramActivatesTakesTheKeys()
{
    DesktopHost host(m_scheduler);
    Application &application = host.desktop().application();
    application.activate();
    QTRY_VERIFY(application.isActive());

    // A text field in a window of the program that asks to become key, as an overlay panel does for an edit.
    QWidget panel;
    auto *field = new QLineEdit(&panel);
    panel.show();
    panel.activateWindow();
    field->setFocus();
    QTRY_COMPARE(application.keyWindow(), panel.windowHandle());

    host.desktop().events().simulate_typing(u"Mail"_qs);
    QTRY_COMPARE(field->text(), u"Mail"_qs);
}

QTEST_MAIN(tst_DesktopHost)
#include "tst_DesktopHost.moc"
