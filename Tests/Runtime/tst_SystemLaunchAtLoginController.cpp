/*
 * Drives the launch-at-login controller, and the store that wraps it, against a real autostart
 * folder. For each test function, init points XDG_CONFIG_HOME at a fresh temporary directory and
 * checks that the controller derives its entry path from that variable, so every test starts with
 * no entry. cleanup restores the old value and deletes the directory. The tests cover state
 * carried across separately built stores, the written desktop-entry text and its Exec quoting, how
 * planted files read back, refusal to act on a symbolic link, and a failed write leaving the store
 * off with one logged reason.
 */
#include "QuilletKit/Runtime/LaunchAtLoginStore.h"
#include "QuilletKit/Runtime/SystemLaunchAtLoginController.h"
#include "Support/LogCapture.h"
#include "Support/WriteFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace QuilletKit;

namespace {

// Executable given to most controllers; the entry's Exec line and the planted fixtures below must
// match it exactly for a status to read as on.
const QString executable = QStringLiteral("/opt/verrow/bin/verrow");

// Returns an empty array when the file cannot be opened, so a missing entry reads the same as an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first because a fresh config home has no autostart folder; true only
// if the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Splits on newlines and drops empty pieces, so a trailing newline adds nothing and index 0 is the
// first non-empty line.
QStringList entryLines(const QString &path)
{
    return QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Works on a real autostart folder under a temporary $XDG_CONFIG_HOME.
class tst_SystemLaunchAtLoginController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void entryFollowsTheSwitchAcrossLaunches();
    void entryIsACompleteDesktopEntry();
    void execLineIsQuoted_data();
    void execLineIsQuoted();
    void foreignOrHiddenEntryReadsAsOff_data();
    void foreignOrHiddenEntryReadsAsOff();
    void symbolicLinkIsNeverFollowed_data();
    void symbolicLinkIsNeverFollowed();
    void aRefusedWriteSpringsTheSwitchBack_data();
    void aRefusedWriteSpringsTheSwitchBack();

private:
    // Held through a pointer so init can make a new directory for each test and cleanup can delete
    // it, along with any entry written there.
    std::unique_ptr<QTemporaryDir> m_configHome;
    // Value of XDG_CONFIG_HOME before init, put back by cleanup; qgetenv gives an empty array when
    // the variable is unset.
    QByteArray m_previousConfigHome;
    // Where the tests expect the entry to live under the temporary config home; every test reads
    // or plants files here.
    QString m_entryPath;
};

void tst_SystemLaunchAtLoginController::init()
{
    m_configHome = std::make_unique<QTemporaryDir>();
    QVERIFY(m_configHome->isValid());
    m_previousConfigHome = qgetenv("XDG_CONFIG_HOME");
    // Must happen before the path comparison and before any controller is built, since the path is
    // expected to follow this variable.
    qputenv("XDG_CONFIG_HOME", m_configHome->path().toUtf8());
    m_entryPath = m_configHome->filePath(QStringLiteral("autostart/com.harbrook.verrow.desktop"));
    // If the controller resolved its path anywhere else, the tests below would not be looking at
    // the file it writes.
    QCOMPARE(SystemLaunchAtLoginController::autostartEntryPath(), m_entryPath);
}

void tst_SystemLaunchAtLoginController::cleanup()
{
    // Restored before the directory is removed, so the variable never names a deleted folder.
    qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
    m_configHome.reset();
}

// Each block destroys its store before the next one is built, so the second and third stores can
// learn the state only from the file on disk, as a new launch would.
void tst_SystemLaunchAtLoginController::entryFollowsTheSwitchAcrossLaunches()
{
    {
        LaunchAtLoginStore store(std::make_unique<SystemLaunchAtLoginController>(executable));
        QCOMPARE(store.isEnabled(), false);
        store.setEnabled(true);
        QVERIFY(QFileInfo(m_entryPath).isFile());
    }
    {
        LaunchAtLoginStore nextLaunch(std::make_unique<SystemLaunchAtLoginController>(executable));
        QCOMPARE(nextLaunch.isEnabled(), true);
        nextLaunch.setEnabled(false);
        QVERIFY(!QFileInfo::exists(m_entryPath));
    }
    LaunchAtLoginStore lastLaunch(std::make_unique<SystemLaunchAtLoginController>(executable));
    QCOMPARE(lastLaunch.isEnabled(), false);
}

// Checks the written text: the group header must be the first non-empty line, while the other keys
// may come in any order.
void tst_SystemLaunchAtLoginController::entryIsACompleteDesktopEntry()
{
    SystemLaunchAtLoginController controller(executable);
    QVERIFY(controller.setEnabled(true));

    const QStringList lines = entryLines(m_entryPath);
    QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
    QVERIFY(lines.contains(QStringLiteral("Type=Application")));
    QVERIFY(lines.contains(QStringLiteral("Name=Verrow")));
    QVERIFY(lines.contains(QStringLiteral("Exec=/opt/verrow/bin/verrow")));
    // Unregistering something that is not there is no failure.
    QVERIFY(controller.setEnabled(false));
    // The entry is already gone at this point, so this call exercises the removal path on a
    // missing file and must still return true.
    QVERIFY(controller.setEnabled(false));
}

// Expected Exec values are given as the file holds them: a path with no special characters stays
// bare, and anything else is wrapped in double quotes.
void tst_SystemLaunchAtLoginController::execLineIsQuoted_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");

    QTest::newRow("plain path stays bare") << QStringLiteral("/usr/bin/verrow") << QStringLiteral("/usr/bin/verrow");
    QTest::newRow("blanks") << QStringLiteral("/home/ada/My Apps/verrow")
                            << QStringLiteral("\"/home/ada/My Apps/verrow\"");
    // A quote is escaped for the Exec quoting, and that backslash again for the string value.
    QTest::newRow("double quotes") << QStringLiteral("/home/ada/say \"hi\"/verrow")
                                   << QStringLiteral("\"/home/ada/say \\\\\"hi\\\\\"/verrow\"");
    // A single quote still causes the wrapping quotes but is not itself escaped.
    QTest::newRow("single quote") << QStringLiteral("/home/ada/Ada's/verrow")
                                  << QStringLiteral("\"/home/ada/Ada's/verrow\"");
    // One backslash in the path becomes two for Exec quoting, and each of those is doubled again
    // for the string value, giving four in the file; the C++ literal shows eight because each is
    // escaped in source.
    QTest::newRow("backslash takes four")
        << QStringLiteral("/opt/a\\b/verrow") << QStringLiteral("\"/opt/a\\\\\\\\b/verrow\"");
    // Dollar and backtick each get the same doubled backslash as a double quote.
    QTest::newRow("dollar and backtick") << QStringLiteral("/opt/$HOME/`id`/verrow")
                                         << QStringLiteral("\"/opt/\\\\$HOME/\\\\`id\\\\`/verrow\"");
    // Percent is doubled rather than quoted: 100% becomes 100%% and the path stays bare.
    QTest::newRow("percent is no field code")
        << QStringLiteral("/opt/100%/verrow") << QStringLiteral("/opt/100%%/verrow");
    // The newline is written as the two characters backslash and n inside quotes, so no separate
    // Hidden line appears in the file.
    QTest::newRow("line break stays on the Exec line")
        << QStringLiteral("/opt/x\nHidden=true/verrow") << QStringLiteral("\"/opt/x\\nHidden=true/verrow\"");
}

// Expects exactly one line starting with Exec=, no Hidden= line, and the controller reading its
// own entry back as on, so the escaping must survive the controller's own reader.
void tst_SystemLaunchAtLoginController::execLineIsQuoted()
{
    QFETCH(QString, path);
    QFETCH(QString, exec);
    SystemLaunchAtLoginController controller(path);

    QVERIFY(controller.setEnabled(true));

    const QStringList lines = entryLines(m_entryPath);
    const QStringList execLines = lines.filter(QRegularExpression(QStringLiteral("^Exec=")));
    QCOMPARE(execLines, QStringList{QStringLiteral("Exec=") + exec});
    QVERIFY(lines.filter(QRegularExpression(QStringLiteral("^Hidden="))).isEmpty());
    QVERIFY(controller.currentStatus());
}

// Each row plants a file before the controller is built; only a [Desktop Entry] group that starts
// this exact executable and is not hidden reads as on.
void tst_SystemLaunchAtLoginController::foreignOrHiddenEntryReadsAsOff_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("ours") << QByteArray("[Desktop Entry]\nType=Application\nExec=/opt/verrow/bin/verrow\n") << true;
    // Comments and keys in earlier groups must not count; the action group's Exec names another
    // program and is ignored.
    QTest::newRow("ours, after another group")
        << QByteArray("# comment\n[Desktop Action x]\nExec=other\n[Desktop Entry]\nType=Application\n"
                      "Exec=/opt/verrow/bin/verrow\n")
        << true;
    QTest::newRow("hidden by the desktop's session settings")
        << QByteArray("[Desktop Entry]\nType=Application\nExec=/opt/verrow/bin/verrow\nHidden=true\n") << false;
    QTest::newRow("starts another executable")
        << QByteArray("[Desktop Entry]\nType=Application\nExec=/old/place/verrow\n") << false;
    // Without the group header, the Exec key alone does not make the entry count.
    QTest::newRow("not a desktop entry") << QByteArray("Exec=/opt/verrow/bin/verrow\n") << false;
    QTest::newRow("empty file") << QByteArray() << false;
}

void tst_SystemLaunchAtLoginController::foreignOrHiddenEntryReadsAsOff()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, enabled);
    QVERIFY(writeFile(m_entryPath, contents));

    // A temporary controller is enough, because the status comes from the planted file and not
    // from anything this instance wrote.
    QCOMPARE(SystemLaunchAtLoginController(executable).currentStatus(), enabled);
}

void tst_SystemLaunchAtLoginController::symbolicLinkIsNeverFollowed_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("enable");

    // The four rows cross two cases: whether the link points at an existing file, and whether the
    // call registers or unregisters.
    QTest::newRow("register over a link to a file") << true << true;
    QTest::newRow("register over a dangling link") << false << true;
    QTest::newRow("unregister a link to a file") << true << false;
    QTest::newRow("unregister a dangling link") << false << false;
}

void tst_SystemLaunchAtLoginController::symbolicLinkIsNeverFollowed()
{
    QFETCH(bool, targetExists);
    QFETCH(bool, enable);
    // Captures log output from this point on, so the controller's reason line can be counted.
    TestSupport::LogCapture log;
    const QString target = m_configHome->filePath(QStringLiteral("elsewhere/important.desktop"));
    // The target holds a valid entry for this executable, so reading through the link would report
    // on; the status check after construction shows the link is not followed.
    const QByteArray ourEntry("[Desktop Entry]\nType=Application\nExec=/opt/verrow/bin/verrow\n");
    QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
    if (targetExists) {
        QVERIFY(writeFile(target, ourEntry));
    }
    QVERIFY(QDir().mkpath(QFileInfo(m_entryPath).absolutePath()));
    QVERIFY(QFile::link(target, m_entryPath));
    SystemLaunchAtLoginController controller(executable);
    QVERIFY(!controller.currentStatus());

    QString error;
    // Both registering and unregistering must fail with a message.
    QVERIFY(!controller.setEnabled(enable, &error));

    QVERIFY(error.contains(QLatin1String("symbolic link")));
    // The controller logs exactly one line for the refused call.
    QCOMPARE(log.linesOf(QStringLiteral("SystemLaunchAtLoginController")).size(), 1);
    // The link is neither replaced nor removed, and a dangling target must still not exist
    // afterwards, so nothing was written through it.
    QVERIFY(QFileInfo(m_entryPath).isSymLink());
    QCOMPARE(QFileInfo::exists(target), targetExists);
    if (targetExists) {
        // An existing target keeps its exact bytes.
        QCOMPARE(readFile(target), ourEntry);
    }
}

void tst_SystemLaunchAtLoginController::aRefusedWriteSpringsTheSwitchBack_data()
{
    QTest::addColumn<TestSupport::WriteFault::Kind>("fault");

    // Two ways the write can fail, each set up by the fault helper against the autostart folder.
    QTest::newRow("the folder cannot be made") << TestSupport::WriteFault::Kind::fileInPlaceOfTheFolder;
    QTest::newRow("the disk refuses the entry") << TestSupport::WriteFault::Kind::fullDisk;
}

void tst_SystemLaunchAtLoginController::aRefusedWriteSpringsTheSwitchBack()
{
    QFETCH(TestSupport::WriteFault::Kind, fault);
    const bool fullDisk = fault == TestSupport::WriteFault::Kind::fullDisk;
    const QString folder = m_configHome->filePath(QStringLiteral("autostart"));
    // The fault is in place before the store exists, so the store's first setEnabled(true) runs
    // into it.
    TestSupport::WriteFault writeFault(fault, folder);
    QVERIFY(writeFault.isActive());
    TestSupport::LogCapture log;
    LaunchAtLoginStore store(std::make_unique<SystemLaunchAtLoginController>(executable));

    store.setEnabled(true);

    // The fault is lifted before the checks, yet the store must still report off, keeping the
    // failed request rather than the requested on.
    writeFault.lift();
    QCOMPARE(store.isEnabled(), false);
    // The store logs one generic line, while the controller's line carries the actual reason.
    QCOMPARE(log.linesOf(QStringLiteral("LaunchAtLoginStore")),
             QStringList{QStringLiteral("LaunchAtLoginStore: Failed to update launch at login registration")});
    const QStringList reasons = log.linesOf(QStringLiteral("SystemLaunchAtLoginController"));
    QCOMPARE(reasons.size(), 1);
    if (fullDisk) {
        // For the full-disk row, the reason is the entry path followed by the system text for
        // EFBIG.
        QCOMPARE(reasons.first(), QStringLiteral("SystemLaunchAtLoginController: Cannot write ") + m_entryPath +
                                      QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(EFBIG)));
        // No partial or temporary file, hidden ones included, may be left in the folder after the
        // refused write.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Once the entry can be written, the switch turns on.
    store.setEnabled(true);
    // The same store recovers without being rebuilt once writing works again.
    QCOMPARE(store.isEnabled(), true);
    QVERIFY(QFileInfo(m_entryPath).isFile());
}

QTEST_GUILESS_MAIN(tst_SystemLaunchAtLoginController)
#include "tst_SystemLaunchAtLoginController.moc"
