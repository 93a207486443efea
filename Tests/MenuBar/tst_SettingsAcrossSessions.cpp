/*
 * Runs the whole program twice against one simulated desktop, with HOME and the XDG folders moved
 * under a temporary directory. The tests check that settings switches reach the settings JSON and
 * the autostart entry at once, and that a new run starts from them. Each test builds a fresh
 * scheduler, executor and version-27 desktop in init. Cleanup tears them down in reverse order and
 * deletes the settings folder and the autostart entry, so no test sees another test's files.
 * ProgramRun builds the app, its session and the settings page in that order, then shows the page.
 */
#include "HostScript.h"

#include "App/VerrowApp.h"

#include "QuilletKit/MenuBar/Inspectors/SettingsCard.h"
#include "QuilletKit/MenuBar/Inspectors/SettingsInspectorView.h"
#include "QuilletKit/MenuBar/MenuBarPresenting.h"
#include "QuilletKit/Runtime/AppRuntime.h"
#include "QuilletKit/Runtime/AppUpdateController.h"
#include "QuilletKit/Runtime/LaunchAtLoginStore.h"
#include "QuilletKit/Runtime/QuilletSession.h"

#include "PlatformHost/Scenario.h"
#include "Support/FileContents.h"
#include "Support/VirtualBackgroundExecutor.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuilletKit;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// One run of the program on a version-27 desktop: the session the composition root makes, and its settings page
// up on the desktop.
struct ProgramRun
{
    // Members are built in declaration order (app, session, page, host), and the page needs the
    // session, so that order must be kept.
    ProgramRun(PlatformHost::SimulatedDesktop &desktop, TestSupport::VirtualScheduler &scheduler,
               Concurrency::BackgroundExecutor &executor)
        : app(VerrowApp::Platform{desktop, scheduler, executor, {}, {}})
        , session(app.makeSession())
        , page(session->runtime(), session->updateController())
        , host(desktop, scheduler)
    {
        // Runs the work queued while the session was built, before the page is shown and checked.
        scheduler.runPending();
        HostScript::show(page);
    }

    // A card counts as on when it has a tint. An unknown text gives false.
    bool cardIsOn(const QString &text) const
    {
        for (const SettingsCardButton *card : page.findChildren<SettingsCardButton *>()) {
            if (card->text() == text) {
                return card->card()->tint().has_value();
            }
        }
        return false;
    }
    bool previewChecked() const
    {
        return page.findChild<QCheckBox *>(QStringLiteral("settings.menuBarPreview"))->isChecked();
    }

    VerrowApp app;
    std::unique_ptr<QuilletSession> session;
    SettingsInspectorView page;
    HostScript host;
};

} // namespace

// The settings page over the session the program builds, with its real settings file and autostart entry: what a
// person switches is in the files at once and is what the next run of the program starts with.
class tst_SettingsAcrossSessions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void switchesAreStoredAtOnceAndSurviveARestart();
    void aRefusedLoginItemLeavesTheCardOff();
    void theWrittenLoginItemIsAValidDesktopEntry();
    void aSettingsFileThatDoesNotParseIsKeptAsideByTheFirstSwitch();

private:
    QString settingsFilePath() const
    {
        return m_home.filePath(QStringLiteral("config/com.harbrook.verrow/com.harbrook.verrow.json"));
    }
    QString autostartEntryPath() const
    {
        return m_home.filePath(QStringLiteral("config/autostart/com.harbrook.verrow.desktop"));
    }
    // A missing file, or one that does not parse, gives an empty object.
    QJsonObject storedSettings() const
    {
        QFile file(settingsFilePath());
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    std::unique_ptr<ProgramRun> startProgram()
    {
        return std::make_unique<ProgramRun>(*m_desktop, *m_scheduler, *m_executor);
    }

    // The temporary home lives for the whole test case; the three objects below are rebuilt for
    // each test.
    QTemporaryDir m_home;
    std::unique_ptr<TestSupport::VirtualScheduler> m_scheduler;
    std::unique_ptr<TestSupport::VirtualBackgroundExecutor> m_executor;
    std::unique_ptr<PlatformHost::SimulatedDesktop> m_desktop;
};

void tst_SettingsAcrossSessions::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Every folder the program reaches lies under the temporary home.
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toLocal8Bit());
}

void tst_SettingsAcrossSessions::init()
{
    m_scheduler = std::make_unique<TestSupport::VirtualScheduler>();
    m_executor = std::make_unique<TestSupport::VirtualBackgroundExecutor>(*m_scheduler);
    PlatformHost::GeneratorOptions options;
    // A version-27 desktop is what brings up the settings.v27 switches used below.
    options.operatingSystemMajorVersion = 27;
    m_desktop = std::make_unique<PlatformHost::SimulatedDesktop>(PlatformHost::Scenario::generate(options),
                                                                 *m_scheduler, m_home.filePath(QStringLiteral("host")));
}

void tst_SettingsAcrossSessions::cleanup()
{
    // The desktop and executor are built on the scheduler, so they go first.
    m_desktop.reset();
    m_executor.reset();
    m_scheduler.reset();
    // The settings folder with whatever was kept aside in it.
    QDir(QFileInfo(settingsFilePath()).path()).removeRecursively();
    QFile::remove(autostartEntryPath());
}

void tst_SettingsAcrossSessions::switchesAreStoredAtOnceAndSurviveARestart()
{
    const QString launch = QStringLiteral("Launch at Startup");
    {
        const std::unique_ptr<ProgramRun> run = startProgram();
        QVERIFY(run->previewChecked());
        QVERIFY(!run->cardIsOn(launch));
        // No update feed is configured here: the updater says so and its switch is off limits.
        QVERIFY(run->host.isListed(AppUpdateController::unavailableText(), QStringLiteral("text")));
        QVERIFY(!run->page.findChild<QWidget *>(QStringLiteral("updates.notifications"))->isEnabled());

        QVERIFY(run->host.click(QStringLiteral("settings.menuBarPreview")));
        QVERIFY(run->host.click(launch, QStringLiteral("text")));
        QVERIFY(run->host.click(QStringLiteral("settings.v27.dockAppOpening")));

        // The file is read with no advance in between: each switch is written as it is clicked.
        const QJsonObject stored = storedSettings();
        QCOMPARE(stored.value(QStringLiteral("menuBarPreviewEnabled")), QJsonValue(false));
        QCOMPARE(stored.value(QStringLiteral("missionControl.v27.dockAppOpening")), QJsonValue(false));
        QVERIFY(QFileInfo(autostartEntryPath()).isFile());
        // The runtime has the preview off as well, not just the file.
        QVERIFY(!run->session->runtime().isMenuBarPreviewEnabled());
    }

    // The first run is destroyed at the end of the block above, so this is a new run on the same
    // files.
    const std::unique_ptr<ProgramRun> next = startProgram();

    QVERIFY(!next->previewChecked());
    QVERIFY(next->cardIsOn(launch));
    // Starts with the dock switch turned off, and the two other workarounds still saved.
    QCOMPARE(next->session->runtime().savedMissionControlWorkarounds(),
             (QSet<MissionControlWorkaround>{MissionControlWorkaround::nativeDesktopDrop,
                                             MissionControlWorkaround::emptyDesktopClick}));

    QVERIFY(next->host.click(launch, QStringLiteral("text")));

    // Switching launch at startup off removes the entry file, and the card goes off.
    QVERIFY(!QFileInfo::exists(autostartEntryPath()));
    QVERIFY(!next->cardIsOn(launch));
}

void tst_SettingsAcrossSessions::aRefusedLoginItemLeavesTheCardOff()
{
    // An entry that is a link somewhere else is never written through.
    QVERIFY(QDir().mkpath(QFileInfo(autostartEntryPath()).path()));
    const QString elsewhere = m_home.filePath(QStringLiteral("elsewhere.desktop"));
    // The autostart entry is a symbolic link to a file that does not exist.
    QVERIFY(QFile::link(elsewhere, autostartEntryPath()));
    const std::unique_ptr<ProgramRun> run = startProgram();

    QVERIFY(run->host.click(QStringLiteral("Launch at Startup"), QStringLiteral("text")));

    QVERIFY(!run->cardIsOn(QStringLiteral("Launch at Startup")));
    QVERIFY(!run->session->runtime().launchAtLoginStore().isEnabled());
    // Enabling is refused: the link's target is not created, the link stays, and the card and
    // store stay off.
    QVERIFY(!QFileInfo::exists(elsewhere));
    QVERIFY(QFileInfo(autostartEntryPath()).isSymLink());
}

void tst_SettingsAcrossSessions::theWrittenLoginItemIsAValidDesktopEntry()
{
    const std::unique_ptr<ProgramRun> run = startProgram();

    QVERIFY(run->host.click(QStringLiteral("Launch at Startup"), QStringLiteral("text")));

    QVERIFY(run->cardIsOn(QStringLiteral("Launch at Startup")));
    // As a desktop reads it when the user logs in.
    QProcess validate;
    validate.setProcessChannelMode(QProcess::MergedChannels);
    // Needs desktop-file-validate on PATH and waits up to 30 seconds. Any output at all, even with
    // exit code 0, fails the test.
    validate.start(QStringLiteral("desktop-file-validate"), {autostartEntryPath()});
    QVERIFY2(validate.waitForFinished(30000), qPrintable(validate.errorString()));
    const QByteArray complaints = validate.readAll();
    QVERIFY2(validate.exitStatus() == QProcess::NormalExit && validate.exitCode() == 0, complaints.constData());
    QVERIFY2(complaints.isEmpty(), complaints.constData());
}

void tst_SettingsAcrossSessions::aSettingsFileThatDoesNotParseIsKeptAsideByTheFirstSwitch()
{
    // The update feed a person set by hand, with one slip: a comma after the last value.
    const QByteArray slip = "{\n    \"updateFeedURL\": \"https://updates.example.org/verrow/feed.json\",\n"
                            "    \"updateFeedPublicKey\": \"Pp2pVq9rMmR7vUe3m1m3u1QbqkEDlH2JxkYq2cXqEo0=\",\n}\n";
    const QString folder = QFileInfo(settingsFilePath()).path();
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(settingsFilePath(), slip));
    const std::unique_ptr<ProgramRun> run = startProgram();
    // A file that does not parse gives the default switches.
    QVERIFY2(run->previewChecked(), "the switches start at their defaults");

    // The first switch sets the broken file aside as one .bak-* file holding its exact bytes.
    QVERIFY(run->host.click(QStringLiteral("settings.menuBarPreview")));

    const QStringList kept =
        QDir(folder).entryList({QStringLiteral("com.harbrook.verrow.json.bak-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readFile(folder + QLatin1Char('/') + kept.first()), slip);
    // The new file holds only the switched key, so the hand-set feed values are not carried over.
    QCOMPARE(storedSettings(), (QJsonObject{{QStringLiteral("menuBarPreviewEnabled"), false}}));
    QVERIFY(!run->previewChecked());
}

QTEST_MAIN(tst_SettingsAcrossSessions)
#include "tst_SettingsAcrossSessions.moc"
