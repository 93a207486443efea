#include "QuilletKit/Platform/SingleInstanceLock.h"
#include "QuilletKit/Platform/ProductIdentity.h"
#include "Support/FileContents.h"
#include "Support/HostControl.h"
#include "Support/InterruptedWrite.h"
#include "Support/UnreadableFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace QuilletKit;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Generous: the sanitizer build starts slowly on a busy machine. Only a guard against a hang, never a measure.
constexpr int processTimeout = 60000;

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
}

} // namespace

// The built program, started as a user starts it, in a home of its own: its data, configuration and runtime
// folders are temporary ones, and it draws on no screen.
class tst_VerrowProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void aSecondCopyEndsWithoutTouchingAnything();
    void theLockOfAKilledCopyDoesNotBlock();
    void aFifoAtTheStateFileDoesNotStopTheStart();
    void aSettingsOrScenarioFileThatCannotBeReadDoesNotStopTheStart_data();
    void aSettingsOrScenarioFileThatCannotBeReadDoesNotStopTheStart();
    void whatKilledWritersLeftIsRemovedAtTheNextStart();
    void relativeXdgFoldersAreIgnoredSoANameOutlivesARestart();

private:
    QString dataHome() const { return m_home->filePath(QStringLiteral("data")); }
    QString configHome() const { return m_home->filePath(QStringLiteral("config")); }
    QString stateHome() const { return m_home->filePath(QStringLiteral("state")); }
    QString runtimeFolder() const { return m_home->filePath(QStringLiteral("runtime")); }
    // Where the program is started from.
    QString workingFolder() const { return m_home->filePath(QStringLiteral("work")); }
    QString statePath() const { return ProductIdentity::stateFilePath(dataHome()); }
    QString settingsPath() const
    {
        return configHome() + QStringLiteral("/com.harbrook.verrow/com.harbrook.verrow.json");
    }
    QString scenarioPath() const { return configHome() + QStringLiteral("/verrow-desktop-host/scenario.json"); }
    QString autostartEntryPath() const
    {
        return configHome() + QStringLiteral("/autostart/com.harbrook.verrow.desktop");
    }
    QString lockPath() const { return ProductIdentity::instanceLockPath(dataHome()); }

    // With `changes` over the temporary folders.
    std::unique_ptr<QProcess> start(const QProcessEnvironment &changes = {});
    // The answer of the program's desktop host to one request on its control socket, as scripts/host-control
    // sends it; empty when it does not answer.
    QJsonObject ask(const QJsonObject &request);
    // Whether the host answers at all.
    bool answers() { return ask({{QStringLiteral("command"), QStringLiteral("spaces")}})[u"ok"].toBool(); }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<QProcess> m_verrow;
};

void tst_VerrowProcess::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    for (const QString &folder : {dataHome(), configHome(), runtimeFolder(), workingFolder()}) {
        QVERIFY(QDir().mkpath(folder));
    }
    QVERIFY(QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QDir().mkpath(QFileInfo(statePath()).path()));
}

void tst_VerrowProcess::cleanup()
{
    if (m_verrow && m_verrow->state() != QProcess::NotRunning) {
        m_verrow->kill();
        m_verrow->waitForFinished(processTimeout);
    }
    m_verrow.reset();
    m_home.reset();
}

std::unique_ptr<QProcess> tst_VerrowProcess::start(const QProcessEnvironment &changes)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home->path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A killed copy leaves no leak report to speak of.
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    environment.insert(changes);
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(workingFolder());
    process->setProgram(QStringLiteral(VERROW_EXECUTABLE));
    process->start();
    return process;
}

QJsonObject tst_VerrowProcess::ask(const QJsonObject &request)
{
    return TestSupport::askHost(runtimeFolder(), request, processTimeout);
}

void tst_VerrowProcess::aSecondCopyEndsWithoutTouchingAnything()
{
    // A running copy's names, and a save of it in flight: the second copy must take neither.
    const QByteArray names = R"({"version":14,"axOverlayRecords":[{"axHashText":"A","axHashLastSeenAt":1,)"
                             R"("customName":"Alpha","lastKnownVisibleOrder":0}]})";
    QVERIFY(writeFile(statePath(), names));
    const QString inFlight = statePath() + QStringLiteral(".pQwYpR");
    QVERIFY(writeFile(inFlight, names));
    SingleInstanceLock running(lockPath());
    QCOMPARE(running.acquire(), SingleInstanceLock::Result::acquired);
    const QStringList dataBefore = entries(QFileInfo(statePath()).path());

    m_verrow = start();
    QVERIFY(m_verrow->waitForFinished(processTimeout));

    QCOMPARE(m_verrow->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_verrow->exitCode(), 0);
    const QString errors = QString::fromUtf8(m_verrow->readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("Verrow is already running")), qPrintable(errors));
    QCOMPARE(readFile(statePath()), names);
    QCOMPARE(readFile(inFlight), names);
    QCOMPARE(entries(QFileInfo(statePath()).path()), dataBefore);
    // No control socket taken over, no autostart entry or settings written.
    QCOMPARE(entries(runtimeFolder()), QStringList());
    QCOMPARE(entries(configHome()), QStringList());
}

void tst_VerrowProcess::theLockOfAKilledCopyDoesNotBlock()
{
    m_verrow = start();
    QTRY_VERIFY_WITH_TIMEOUT(answers(), processTimeout);
    SingleInstanceLock probe(lockPath());
    QCOMPARE(probe.acquire(), SingleInstanceLock::Result::heldElsewhere);

    m_verrow->kill();
    QVERIFY(m_verrow->waitForFinished(processTimeout));

    QCOMPARE(probe.acquire(), SingleInstanceLock::Result::acquired);
}

void tst_VerrowProcess::aFifoAtTheStateFileDoesNotStopTheStart()
{
    // Opened for reading, a FIFO waits for a writer that never comes.
    QCOMPARE(::mkfifo(QFile::encodeName(statePath()).constData(), 0600), 0);

    m_verrow = start();

    QTRY_VERIFY_WITH_TIMEOUT(answers(), processTimeout);
    m_verrow->terminate();
    QVERIFY(m_verrow->waitForFinished(processTimeout));
    QCOMPARE(m_verrow->exitCode(), 0);
    const QString errors = QString::fromUtf8(m_verrow->readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("AppDesktopStateStore: Failed to read persisted desktop model file")),
             qPrintable(errors));
}

void tst_VerrowProcess::aSettingsOrScenarioFileThatCannotBeReadDoesNotStopTheStart_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<TestSupport::Unreadable>("unreadable");
    // The one line that says why the file was not used, "%1" for its path.
    QTest::addColumn<QString>("message");

    using TestSupport::Unreadable;
    const QString settings = QStringLiteral("UserDefaults: Settings file not used, every setting keeps its default: ");
    const QString scenario = QStringLiteral("Ignoring the scenario %1 and using the machine's screens: ");
    const QString fifo = QStringLiteral("%1 is a FIFO, not a regular file");
    const QString device = QStringLiteral("%1 is a character device, not a regular file");
    QTest::newRow("a FIFO at the settings file") << QStringLiteral("settings") << Unreadable::fifo << settings + fifo;
    QTest::newRow("the settings file a link to an endless device")
        << QStringLiteral("settings") << Unreadable::endlessDevice << settings + device;
    QTest::newRow("a FIFO at the host's scenario") << QStringLiteral("scenario") << Unreadable::fifo << scenario + fifo;
    QTest::newRow("the host's scenario a link to an endless device")
        << QStringLiteral("scenario") << Unreadable::endlessDevice << scenario + device;
}

void tst_VerrowProcess::aSettingsOrScenarioFileThatCannotBeReadDoesNotStopTheStart()
{
    QFETCH(QString, file);
    QFETCH(TestSupport::Unreadable, unreadable);
    QFETCH(QString, message);
    const QString path = file == QLatin1String("settings") ? settingsPath() : scenarioPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QVERIFY(TestSupport::putUnreadable(unreadable, path));

    m_verrow = start();

    QString errors;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (errors += QString::fromUtf8(m_verrow->readAllStandardError())).contains(message.arg(path)), qPrintable(errors),
        processTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(answers(), processTimeout);
    m_verrow->terminate();
    QVERIFY(m_verrow->waitForFinished(processTimeout));
    QCOMPARE(m_verrow->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_verrow->exitCode(), 0);
    errors += QString::fromUtf8(m_verrow->readAllStandardError());
    QCOMPARE(errors.count(path), 1 + int(file == QLatin1String("scenario")));
}

void tst_VerrowProcess::whatKilledWritersLeftIsRemovedAtTheNextStart()
{
    using namespace std::chrono_literals;
    // A first run leaves the host's own file; the settings, the autostart entry and the names are written here.
    m_verrow = start();
    QTRY_VERIFY_WITH_TIMEOUT(answers(), processTimeout);
    m_verrow->terminate();
    QVERIFY(m_verrow->waitForFinished(processTimeout));
    QString hostFile;
    for (QDirIterator files(stateHome(), QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
        QVERIFY2(hostFile.isEmpty(), "the host keeps one file");
        hostFile = files.next();
    }
    QVERIFY(!hostFile.isEmpty());
    QVERIFY(QDir().mkpath(QFileInfo(settingsPath()).path()));
    QVERIFY(QDir().mkpath(QFileInfo(autostartEntryPath()).path()));
    QVERIFY(writeFile(settingsPath(), R"({"menuBarPreviewEnabled": false})"));

    // Beside each file: what a writer killed half way left a while ago, which goes; and what must stay: a
    // temporary a running writer may still hold, a link named like a temporary, and a file of another name.
    const QString elsewhere = m_home->filePath(QStringLiteral("elsewhere"));
    QVERIFY(writeFile(elsewhere, "theirs"));
    QStringList stale;
    QStringList kept;
    for (const QString &path : {settingsPath(), autostartEntryPath(), hostFile, statePath()}) {
        const QDir folder = QFileInfo(path).dir();
        const auto temporaries = [&folder, &path] {
            QStringList names = entries(folder.path());
            names.removeIf([&path](const QString &name) { return !AtomicFile::isTemporaryName(path, name); });
            return names;
        };
        QCOMPARE(temporaries(), QStringList());
        QVERIFY(TestSupport::replaceAndBeKilled(path, 10));
        QCOMPARE(temporaries().size(), 1);
        stale << folder.filePath(temporaries().first());
        QVERIFY(TestSupport::makeOlder(stale.last(), 2min));

        const QString inFlight = path + QStringLiteral(".Fresh1");
        const QString link = path + QStringLiteral(".Lnk123");
        const QString otherName = path + QStringLiteral(".1");
        QVERIFY(writeFile(inFlight, "in flight"));
        QVERIFY(QFile::link(elsewhere, link));
        QVERIFY(writeFile(otherName, "not ours"));
        QVERIFY(TestSupport::makeOlder(link, 1h));
        QVERIFY(TestSupport::makeOlder(otherName, 1h));
        kept << inFlight << link << otherName;
    }

    m_verrow = start();

    QTRY_VERIFY_WITH_TIMEOUT(answers(), processTimeout);
    const auto anyLeft = [&stale] {
        return std::any_of(stale.cbegin(), stale.cend(), [](const QString &path) { return QFileInfo::exists(path); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(!anyLeft(), processTimeout);
    for (const QString &path : std::as_const(kept)) {
        QVERIFY2(QFileInfo(path).isSymLink() || QFileInfo(path).isFile(), qPrintable(path));
    }
    QCOMPARE(readFile(elsewhere), QByteArray("theirs"));
    QCOMPARE(readFile(settingsPath()), QByteArray(R"({"menuBarPreviewEnabled": false})"));
}

// A relative XDG folder is not one: the program takes the default under the home folder instead, so that names are
// neither kept in memory only nor put wherever it was started from. A person renames a desktop on the display
// through the host, as scripts/host-control does, and finds the name again after a restart.
void tst_VerrowProcess::relativeXdgFoldersAreIgnoredSoANameOutlivesARestart()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QSKIP("Typing into a label needs an X display: ctest gives this test a virtual one");
    }
    QProcessEnvironment relative;
    relative.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const char *variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        relative.insert(QLatin1String(variable), QStringLiteral("relative"));
    }
    const auto command = [](const QString &name, QJsonObject arguments = {}) {
        arguments.insert(QStringLiteral("command"), name);
        return arguments;
    };
    // The texts of the widgets named `objectName` in the program's windows, and the centre of the leftmost.
    const auto widgets = [&](const QString &objectName, QPointF *leftmost = nullptr) {
        QStringList texts;
        const QJsonArray windows = ask(command(QStringLiteral("windows")))[u"windows"].toArray();
        for (const QJsonValue &window : windows) {
            for (const QJsonValue &widget : window[u"widgets"].toArray()) {
                if (widget[u"objectName"] != objectName) {
                    continue;
                }
                texts << widget[u"text"].toString();
                const QJsonArray frame = widget[u"geometry"].toArray();
                const QPointF centre(frame[0].toDouble() + frame[2].toDouble() / 2,
                                     frame[1].toDouble() + frame[3].toDouble() / 2);
                if (leftmost && (leftmost->isNull() || centre.x() < leftmost->x())) {
                    *leftmost = centre;
                }
            }
        }
        return texts;
    };

    m_verrow = start(relative);
    QTRY_VERIFY_WITH_TIMEOUT(answers(), processTimeout);
    ask(command(QStringLiteral("open-mission-control")));
    QPointF toggle;
    QTRY_VERIFY_WITH_TIMEOUT(!widgets(QStringLiteral("overlay-rename"), &toggle).isEmpty(), processTimeout);
    ask(command(QStringLiteral("click"), {{QStringLiteral("x"), toggle.x()}, {QStringLiteral("y"), toggle.y()}}));
    QTRY_VERIFY_WITH_TIMEOUT(!widgets(QStringLiteral("overlay-name-field")).isEmpty(), processTimeout);
    ask(command(QStringLiteral("type"), {{QStringLiteral("text"), QStringLiteral("Mail")}}));
    ask(command(QStringLiteral("key"), {{QStringLiteral("name"), QStringLiteral("Return")}}));
    const QString names = ProductIdentity::stateFilePath(m_home->filePath(QStringLiteral(".local/share")));
    QTRY_VERIFY_WITH_TIMEOUT(readFile(names).contains(R"("customName":"Mail")"), processTimeout);
    m_verrow->terminate();
    QVERIFY(m_verrow->waitForFinished(processTimeout));
    QCOMPARE(m_verrow->exitCode(), 0);
    const QString errors = QString::fromUtf8(m_verrow->readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral("Ignoring XDG_DATA_HOME=\"relative\"")), qPrintable(errors));

    m_verrow = start(relative);
    QTRY_VERIFY_WITH_TIMEOUT(answers(), processTimeout);
    ask(command(QStringLiteral("open-mission-control")));
    QTRY_VERIFY_WITH_TIMEOUT(widgets(QStringLiteral("overlay-name")).contains(QStringLiteral("Mail")), processTimeout);
    // The lock against a second copy is found in the same place.
    std::unique_ptr<QProcess> second = start(relative);
    QVERIFY(second->waitForFinished(processTimeout));
    QVERIFY(QString::fromUtf8(second->readAllStandardError()).contains(QStringLiteral("Verrow is already running")));
    QCOMPARE(entries(workingFolder()), QStringList());
}

QTEST_GUILESS_MAIN(tst_VerrowProcess)
#include "tst_VerrowProcess.moc"
