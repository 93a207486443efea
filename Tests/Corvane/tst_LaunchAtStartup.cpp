/*
 * Tests LaunchAtStartup and LaunchAtStartupRow against a real autostart folder. init points
 * XDG_CONFIG_HOME at a fresh temporary directory for each test function, and cleanup restores the
 * previous value. registerExternally writes the entry through AutostartEntry, bypassing the model,
 * so tests see an entry the model did not create. The cases cover: status after refresh(); toggle
 * writing and removing the file, with signal counts; an error lasting until the next toggle;
 * toggle ignoring a nested call; the row refreshing when shown and on activation; and the row's
 * deferred toggle showing errors injected by WriteFault.
 */
#include "Corvane/CardRow.h"
#include "Corvane/LaunchAtStartup.h"
#include "Corvane/LaunchAtStartupRow.h"
#include "Corvane/PlainButton.h"
#include "Corvane/PlatformStyle.h"
#include "Corvane/StatusMessage.h"
#include "Support/LogCapture.h"
#include "Support/WriteFault.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace Corvane;

namespace {

const QString entryName = QStringLiteral("org.example.mapper");

// Creates the parent folders first. It succeeds only when the file opens and every byte is
// written.
bool writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Returns null if the toggle button's content is not a CardRow.
CardRow *cardOf(const LaunchAtStartupRow &row)
{
    return qobject_cast<CardRow *>(row.toggleButton()->content());
}

} // namespace

// The model and its row over a real autostart folder under a temporary $XDG_CONFIG_HOME.
class tst_LaunchAtStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void statusFollowsTheEntry_data();
    void statusFollowsTheEntry();
    void toggleRegistersThenUnregisters();
    void failedToggleKeepsItsErrorUntilTheNextToggle();
    void toggleWhileChangingDoesNothing();
    void rowRefreshesOnScreenAndWhenTheApplicationBecomesActive();
    void rowTogglesOnTheNextTurnAndShowsTheError_data();
    void rowTogglesOnTheNextTurnAndShowsTheError();

private:
    // The entry as the model would write it for the running test executable.
    void registerExternally();

    // A fresh directory for each test function, so an entry written by one test never reaches the
    // next.
    std::unique_ptr<QTemporaryDir> m_configHome;
    QByteArray m_previousConfigHome;
    QString m_entryPath;
};

void tst_LaunchAtStartup::init()
{
    m_configHome = std::make_unique<QTemporaryDir>();
    QVERIFY(m_configHome->isValid());
    m_previousConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_configHome->path().toUtf8());
    m_entryPath = m_configHome->filePath(QStringLiteral("autostart/org.example.mapper.desktop"));
}

void tst_LaunchAtStartup::cleanup()
{
    // The variable is restored before the directory is deleted.
    qputenv("XDG_CONFIG_HOME", m_previousConfigHome);
    m_configHome.reset();
}

void tst_LaunchAtStartup::registerExternally()
{
    QString error;
    // The entry names the running test executable, so the model's default executable counts it as
    // its own.
    QVERIFY2(AutostartEntry(entryName, QStringLiteral("Mapper"), QCoreApplication::applicationFilePath()).write(&error),
             qPrintable(error));
}

void tst_LaunchAtStartup::statusFollowsTheEntry_data()
{
    QTest::addColumn<bool>("registered");
    QTest::addColumn<bool>("executableExists");
    QTest::addColumn<LaunchAtStartup::Status>("status");

    QTest::newRow("no entry") << false << true << LaunchAtStartup::Status::NotRegistered;
    QTest::newRow("our entry") << true << true << LaunchAtStartup::Status::Enabled;
    // NotFound comes from the missing executable alone, even with no entry present.
    QTest::newRow("the program is gone") << false << false << LaunchAtStartup::Status::NotFound;
}

void tst_LaunchAtStartup::statusFollowsTheEntry()
{
    QFETCH(bool, registered);
    QFETCH(bool, executableExists);
    QFETCH(LaunchAtStartup::Status, status);
    if (registered) {
        registerExternally();
    }
    const QString executable = executableExists ? QCoreApplication::applicationFilePath()
                                                : m_configHome->filePath(QStringLiteral("missing/mapper"));
    LaunchAtStartup login(entryName, QStringLiteral("Mapper"), executable);
    // Before refresh() the model reports disabled, even when an entry exists.
    QVERIFY2(!login.isEnabled(), "construction reads nothing");

    login.refresh();

    QCOMPARE(login.status(), status);
    QCOMPARE(login.isEnabled(), status == LaunchAtStartup::Status::Enabled);
    QVERIFY(!login.requiresApproval());
}

void tst_LaunchAtStartup::toggleRegistersThenUnregisters()
{
    LaunchAtStartup login(entryName, QStringLiteral("Mapper"));
    login.refresh();
    QSignalSpy enabled(&login, &LaunchAtStartup::enabledChanged);
    QSignalSpy changing(&login, &LaunchAtStartup::isChangingChanged);

    login.toggle();
    QVERIFY(login.isEnabled());
    QVERIFY(QFileInfo(m_entryPath).isFile());
    QVERIFY(AutostartEntry(entryName, QString(), QCoreApplication::applicationFilePath()).isRegistered());

    login.toggle();
    QVERIFY(!login.isEnabled());
    QVERIFY(!QFileInfo::exists(m_entryPath));

    QCOMPARE(enabled.count(), 2);
    // Two toggles give two enabledChanged signals and four isChangingChanged signals: on and off
    // around each toggle.
    QCOMPARE(changing.count(), 4);
    QVERIFY(!login.isChanging());
    QVERIFY(!login.errorMessage());
}

void tst_LaunchAtStartup::failedToggleKeepsItsErrorUntilTheNextToggle()
{
    // A file where the autostart folder should be: the folder cannot be made, whoever runs the test.
    const QString folder = m_configHome->filePath(QStringLiteral("autostart"));
    QVERIFY(writeFile(folder, "not a folder"));
    TestSupport::LogCapture log;
    LaunchAtStartup login(entryName, QStringLiteral("Mapper"));

    // The toggle fails because the folder cannot be created. The message names the folder, and one
    // log line is written with the category prefix.
    login.toggle();

    const QString expected = QStringLiteral("Cannot create the autostart folder: ") + folder;
    QCOMPARE(login.errorMessage(), std::optional(expected));
    QVERIFY(!login.isEnabled());
    QCOMPARE(log.linesOf(QStringLiteral("LaunchAtStartup")),
             QStringList{QStringLiteral("LaunchAtStartup: ") + expected});
    // refresh() keeps the error; only a toggle clears it.
    login.refresh();
    QCOMPARE(login.errorMessage(), std::optional(expected));

    // With the blocking file gone, the next toggle succeeds. It clears the error with exactly one
    // signal and writes no new log line.
    QVERIFY(QFile::remove(folder));
    QSignalSpy error(&login, &LaunchAtStartup::errorMessageChanged);
    login.toggle();
    QVERIFY(!login.errorMessage());
    QCOMPARE(error.count(), 1);
    QVERIFY(login.isEnabled());
    QCOMPARE(log.linesOf(QStringLiteral("LaunchAtStartup")).size(), 1);
}

void tst_LaunchAtStartup::toggleWhileChangingDoesNothing()
{
    LaunchAtStartup login(entryName, QStringLiteral("Mapper"));
    int inner = 0;
    // Unguarded, this inner toggle would register first and the outer one would then remove the entry again.
    connect(&login, &LaunchAtStartup::isChangingChanged, &login, [&login, &inner] {
        if (login.isChanging()) {
            ++inner;
            login.toggle();
        }
    });

    login.toggle();

    // The nested call ran but changed nothing, so the outer registration stands.
    QCOMPARE(inner, 1);
    QVERIFY(login.isEnabled());
    QVERIFY(QFileInfo(m_entryPath).isFile());

    login.toggle();
    QVERIFY2(!login.isEnabled(), "once the first toggle is over, the next works");
}

void tst_LaunchAtStartup::rowRefreshesOnScreenAndWhenTheApplicationBecomesActive()
{
    registerExternally();
    LaunchAtStartup login(entryName, QStringLiteral("Mapper"));
    LaunchAtStartupRow row(&login);
    QVERIFY2(!cardOf(row)->tint(), "off until the row comes on screen");

    // Showing the row refreshes the model, which finds the external entry and tints the card
    // green.
    row.show();
    QVERIFY(login.isEnabled());
    QCOMPARE(cardOf(row)->tint(), std::optional(QColor(PlatformStyle::green())));

    // Removed elsewhere (as a desktop's own settings would): seen when the user comes back.
    QVERIFY(QFile::remove(m_entryPath));
    QVERIFY(login.isEnabled());
    // An activation signal makes the row refresh. It sees the entry gone, clears the tint and
    // shows no allow button.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QVERIFY(!login.isEnabled());
    QVERIFY(!cardOf(row)->tint());
    QVERIFY(!row.allowButton());
}

void tst_LaunchAtStartup::rowTogglesOnTheNextTurnAndShowsTheError_data()
{
    QTest::addColumn<TestSupport::WriteFault::Kind>("fault");

    QTest::newRow("the folder cannot be made") << TestSupport::WriteFault::Kind::fileInPlaceOfTheFolder;
    QTest::newRow("the disk refuses the entry") << TestSupport::WriteFault::Kind::fullDisk;
}

void tst_LaunchAtStartup::rowTogglesOnTheNextTurnAndShowsTheError()
{
    QFETCH(TestSupport::WriteFault::Kind, fault);
    const bool fullDisk = fault == TestSupport::WriteFault::Kind::fullDisk;
    const QString folder = m_configHome->filePath(QStringLiteral("autostart"));
    // The fault applies to the autostart folder until it is lifted. The test asserts it is active
    // before going on.
    TestSupport::WriteFault writeFault(fault, folder);
    QVERIFY(writeFault.isActive());
    TestSupport::LogCapture log;
    LaunchAtStartup login(entryName, QStringLiteral("Mapper"));
    LaunchAtStartupRow row(&login);
    row.show();

    // The click only queues the toggle. The toggle runs on the event loop's next turn.
    row.toggleButton()->click();
    QVERIFY2(!row.errorMessage(), "the click returns before the toggle runs");
    QCoreApplication::processEvents();
    // Lifted once the failed toggle has run, so the second click below can succeed.
    writeFault.lift();
    QVERIFY(row.errorMessage());
    // The row's StatusMessage shows the model's error, marked as an error, and the card loses its
    // tint.
    QCOMPARE(row.errorMessage()->message(), *login.errorMessage());
    QVERIFY(row.errorMessage()->isError());
    QVERIFY(!cardOf(row)->tint());
    if (fullDisk) {
        // A full disk gives "Cannot write", then the path, then the EFBIG system message, and no
        // partial entry file is left behind.
        QCOMPARE(*login.errorMessage(), QStringLiteral("Cannot write ") + m_entryPath + QStringLiteral(": ") +
                                            QString::fromLocal8Bit(std::strerror(EFBIG)));
        QVERIFY(!QFileInfo::exists(m_entryPath));
    }
    QCOMPARE(log.linesOf(QStringLiteral("LaunchAtStartup")),
             QStringList{QStringLiteral("LaunchAtStartup: ") + *login.errorMessage()});

    // Once the fault is lifted, the next click registers. It removes the row's error and brings
    // back the green tint.
    row.toggleButton()->click();
    QCoreApplication::processEvents();
    QVERIFY(!row.errorMessage());
    QCOMPARE(cardOf(row)->tint(), std::optional(QColor(PlatformStyle::green())));
}

QTEST_MAIN(tst_LaunchAtStartup)
#include "tst_LaunchAtStartup.moc"
