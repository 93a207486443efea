/*
 * Tests the parts of SimulatedDesktop that stand in for platform services: screens and their
 * display identities, the Spaces framework reached through windowServer and the faults that can be
 * injected into it, workspace notifications, the Spaces preferences file, Space edits, the system
 * version, and opening URLs through a browser program. Desktops here are built from a Scenario
 * alone, or with a state folder, and the test runs without a GUI. Most inventory checks go through
 * inventoryOf, which opens the framework at its expected path, asks for the main connection, and
 * copies the managed display Spaces. It answers nullopt when the framework does not open. The
 * framework handle lives only for the duration of that call.
 */
#include "PlatformHost/SimulatedDesktop.h"
#include "PlatformHost/SpacesFramework.h"

#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace PlatformHost;

namespace {

// Two displays, each with three desktops followed by one full-screen Space: 8 Spaces in all,
// numbered 1 to 8.
Scenario twoDisplays()
{
    GeneratorOptions options;
    options.displays = 2;
    options.desktopsPerDisplay = 3;
    options.fullScreenSpacesPerDisplay = 1;
    return Scenario::generate(options);
}

std::optional<Value> inventoryOf(SimulatedDesktop &desktop)
{
    // The handle is released when this function returns, so the desktop's open-framework count
    // goes back to 0 afterwards.
    const auto framework = desktop.windowServer().openFramework(WindowServer::frameworkPath());
    if (!framework) {
        return std::nullopt;
    }
    return framework->copyManagedDisplaySpaces(framework->mainConnectionID());
}

QStringList sortedKeys(const ValueMap &map)
{
    QStringList keys = map.keys();
    keys.sort();
    return keys;
}

} // namespace

class tst_SimulatedDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screensCarryFramesNumbersAndIdentities();
    void faultyScreenEntries_data();
    void faultyScreenEntries();
    void inventoryHasExactlyTheReadKeys();
    void inventoryWithTheMainEntry();
    void spacesFrameworkFaults_data();
    void spacesFrameworkFaults();
    void openingMissionControlAnnouncesTheLauncher();
    void notificationsRunOnThePostingThread();
    void spacesChangesTouchThePreferencesFolder();
    void spaceOperationsKeepTheModelSound();
    void operatingSystemVersionNotifiesOnlyOnChange();
    void openedUrlsAreRecorded();
    void webPagesGoToTheBrowserWhichAnswers_data();
    void webPagesGoToTheBrowserWhichAnswers();
};

void tst_SimulatedDesktop::screensCarryFramesNumbersAndIdentities()
{
    SimulatedDesktop desktop(twoDisplays());
    const QList<Screen> screens = desktop.screens().screens();

    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens.at(0).frame, QRectF(0, 0, 1920, 1080));
    QCOMPARE(screens.at(0).visibleFrame, QRectF(0, 0, 1920, 1055));
    QCOMPARE(screens.at(1).frame, QRectF(1920, 0, 1920, 1080));
    QCOMPARE(screens.at(1).visibleFrame, screens.at(1).frame);
    // Equals the primary display's height, 1080.
    QCOMPARE(desktop.primaryTop(), 1080.0);

    // The screen's number leads to the UUID whose text is the inventory's display identifier.
    const ValueList displays = inventoryOf(desktop)->toList().value();
    // For each screen, follows the chain from screen number to UUID to display identifier, and
    // expects it to match the inventory entry at the same index.
    for (int i = 0; i < screens.size(); ++i) {
        const std::optional<quint64> number =
            screens.at(i).deviceDescription.value(Screens::screenNumberKey()).toUInt64();
        QVERIFY(number);
        const std::optional<QUuid> uuid = desktop.screens().createUUIDFromDisplayID(quint32(*number));
        QVERIFY(uuid);
        const QString text = Screens::uuidString(*uuid);
        // UUID text is upper case and 36 characters long, hyphens included.
        QCOMPARE(text, text.toUpper());
        QCOMPARE(text.size(), 36);
        QCOMPARE(displays.at(i).toMap()->value(QStringLiteral("Display Identifier")).toString(), text);
    }
    // A display number that belongs to no screen yields no UUID.
    QCOMPARE(desktop.screens().createUUIDFromDisplayID(99), std::nullopt);
}

void tst_SimulatedDesktop::faultyScreenEntries_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("persistentIdentity");
    QTest::addColumn<bool>("numberIsNumber");
    QTest::addColumn<bool>("uuidAnswered");
    // The rows vary display 1 only. A missing or wrongly typed number entry leaves the device
    // description without a number, but the UUID lookup by the scenario's number still answers.
    // Without a persistent identity, the number is present but no UUID is answered.
    QTest::newRow("sound") << int(DisplayNumberEntry::Number) << true << true << true;
    QTest::newRow("number missing") << int(DisplayNumberEntry::Missing) << true << false << true;
    QTest::newRow("number is text") << int(DisplayNumberEntry::WrongType) << true << false << true;
    QTest::newRow("no persistent identity") << int(DisplayNumberEntry::Number) << false << true << false;
}

void tst_SimulatedDesktop::faultyScreenEntries()
{
    QFETCH(int, entry);
    QFETCH(bool, persistentIdentity);
    QFETCH(bool, numberIsNumber);
    QFETCH(bool, uuidAnswered);
    Scenario scenario = twoDisplays();
    scenario.displays[1].displayNumberEntry = DisplayNumberEntry(entry);
    scenario.displays[1].hasPersistentIdentity = persistentIdentity;
    SimulatedDesktop desktop(scenario);

    const Screen screen = desktop.screens().screens().at(1);
    const Value number = screen.deviceDescription.value(Screens::screenNumberKey());
    QCOMPARE(number.isNumber(), numberIsNumber);
    QCOMPARE(desktop.screens().createUUIDFromDisplayID(scenario.displays[1].displayNumber).has_value(), uuidAnswered);
    // Display 0 keeps its sound entry, number 1, whatever is done to display 1.
    QCOMPARE(desktop.screens().screens().at(0).deviceDescription.value(Screens::screenNumberKey()), Value(1));
}

void tst_SimulatedDesktop::inventoryHasExactlyTheReadKeys()
{
    Scenario scenario = twoDisplays();
    // Index 3 is display 1's full-screen Space, the last of its four.
    scenario.displays[1].currentSpace = 3;
    scenario.activeDisplay = 1;
    SimulatedDesktop desktop(scenario);

    const ValueList displays = inventoryOf(desktop)->toList().value();
    QCOMPARE(displays.size(), 2);
    const QStringList displayKeys{QStringLiteral("Current Space"), QStringLiteral("Display Identifier"),
                                  QStringLiteral("Spaces")};
    const QStringList spaceKeys{QStringLiteral("ManagedSpaceID"), QStringLiteral("type"), QStringLiteral("uuid")};
    QList<quint64> seenIds;
    for (const Value &entry : displays) {
        const ValueMap display = entry.toMap().value();
        // The key sets must match exactly: no extra key may appear in a display entry or a Space
        // entry.
        QCOMPARE(sortedKeys(display), displayKeys);
        const ValueList spaces = display.value(QStringLiteral("Spaces")).toList().value();
        QCOMPARE(spaces.size(), 4);
        for (int i = 0; i < spaces.size(); ++i) {
            const ValueMap space = spaces.at(i).toMap().value();
            QCOMPARE(sortedKeys(space), spaceKeys);
            // Type 0 marks the three desktops; type 4 marks the full-screen Space at index 3.
            QCOMPARE(space.value(QStringLiteral("type")).toInt64(), i < 3 ? 0 : 4);
            const QString uuid = space.value(QStringLiteral("uuid")).toString().value();
            QCOMPARE(uuid, uuid.toUpper());
            seenIds.append(space.value(QStringLiteral("ManagedSpaceID")).toUInt64().value());
        }
    }
    // Identifiers run on across displays in order: display 0 has 1 to 4 and display 1 has 5 to 8.
    QCOMPARE(seenIds, (QList<quint64>{1, 2, 3, 4, 5, 6, 7, 8}));

    const ValueMap second = displays.at(1).toMap().value();
    // "Current Space" holds the whole Space entry, equal to the fourth item of the list, not just
    // an index or identifier.
    QCOMPARE(second.value(QStringLiteral("Current Space")), second.value(QStringLiteral("Spaces")).toList()->at(3));
    const auto framework = desktop.windowServer().openFramework(WindowServer::frameworkPath());
    // The active menu-bar display identifier answers display 1's identifier because activeDisplay
    // is 1.
    QCOMPARE(framework->copyActiveMenuBarDisplayIdentifier(framework->mainConnectionID()),
             second.value(QStringLiteral("Display Identifier")));
}

void tst_SimulatedDesktop::inventoryWithTheMainEntry()
{
    Scenario scenario = twoDisplays();
    scenario.inventoryUsesMainIdentifier = true;
    SimulatedDesktop desktop(scenario);

    const ValueList displays = inventoryOf(desktop)->toList().value();
    QCOMPARE(displays.size(), 1);
    // With the main identifier, the inventory has a single entry labelled "Main", while the active
    // menu-bar call still answers display 0's UUID text.
    QCOMPARE(displays.at(0).toMap()->value(QStringLiteral("Display Identifier")), Value(QStringLiteral("Main")));
    const auto framework = desktop.windowServer().openFramework(WindowServer::frameworkPath());
    QCOMPARE(framework->copyActiveMenuBarDisplayIdentifier(framework->mainConnectionID()),
             Value(Screens::uuidString(scenario.displays.at(0).uuid)));
}

void tst_SimulatedDesktop::spacesFrameworkFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("inventoryServed");
    QTest::addColumn<bool>("activeDisplayServed");
    // The columns say whether the framework opens and whether each of the two copy calls answers.
    // Without the connection symbol, neither copy call answers.
    QTest::newRow("none") << QString() << true << true << true;
    QTest::newRow("framework missing") << QStringLiteral("framework") << false << false << false;
    QTest::newRow("connection symbol missing") << WindowServer::mainConnectionIdSymbol() << true << false << false;
    QTest::newRow("inventory symbol missing")
        << WindowServer::copyManagedDisplaySpacesSymbol() << true << false << true;
    QTest::newRow("active display symbol missing")
        << WindowServer::copyActiveMenuBarDisplayIdentifierSymbol() << true << true << false;
}

void tst_SimulatedDesktop::spacesFrameworkFaults()
{
    QFETCH(QString, fault);
    QFETCH(bool, opens);
    QFETCH(bool, inventoryServed);
    QFETCH(bool, activeDisplayServed);
    SimulatedDesktop desktop(twoDisplays());
    if (fault == QLatin1String("framework")) {
        desktop.faults().setSpacesFrameworkAvailable(false);
    } else if (!fault.isEmpty()) {
        desktop.faults().setSpacesSymbolAvailable(fault, false);
    }

    // Only WindowServer::frameworkPath opens; any other path yields nothing.
    QVERIFY(!desktop.windowServer().openFramework(QStringLiteral("/usr/lib/elsewhere")));
    {
        const auto framework = desktop.windowServer().openFramework(WindowServer::frameworkPath());
        QCOMPARE(bool(framework), opens);
        if (framework) {
            QCOMPARE(desktop.windowServer().openFrameworkCount(), 1);
            const qint32 connection = framework->mainConnectionID();
            QCOMPARE(framework->copyManagedDisplaySpaces(connection).has_value(), inventoryServed);
            QCOMPARE(framework->copyActiveMenuBarDisplayIdentifier(connection).has_value(), activeDisplayServed);
        }
    }
    QCOMPARE(desktop.windowServer().openFrameworkCount(), 0);

    // A scripted answer is served exactly, malformed or absent, whatever the model holds.
    desktop.faults().setSpacesFrameworkAvailable(true);
    // Turns back on whatever this row turned off, so the scripted answers below are what the call
    // reaches.
    desktop.faults().setSpacesSymbolAvailable(fault, true);
    desktop.faults().setManagedDisplaySpacesAnswer(Value(QStringLiteral("not an array")));
    QCOMPARE(inventoryOf(desktop), Value(QStringLiteral("not an array")));
    // Scripting nullopt is an absent answer, not a return to the model. Only clearing the script
    // brings back the model's two displays.
    desktop.faults().setManagedDisplaySpacesAnswer(std::nullopt);
    QCOMPARE(inventoryOf(desktop), std::nullopt);
    desktop.faults().clearManagedDisplaySpacesAnswer();
    QCOMPARE(inventoryOf(desktop)->toList()->size(), 2);
}

void tst_SimulatedDesktop::openingMissionControlAnnouncesTheLauncher()
{
    SimulatedDesktop desktop(twoDisplays());
    QList<Notification> received;
    desktop.workspace().notificationCenter().addObserver(Workspace::didLaunchApplicationNotification(),
                                                         [&](const Notification &n) { received.append(n); });
    QSignalSpy openSpy(&desktop, &SimulatedDesktop::missionControlOpenChanged);
    const auto launcherRunning = [&] {
        const QList<RunningApplication> running = desktop.workspace().runningApplications();
        return std::any_of(running.cbegin(), running.cend(), [](const RunningApplication &app) {
            return app.bundleIdentifier == missionControlLauncherBundleIdentifier();
        });
    };

    // The second open changes nothing: one signal and one launch notification.
    desktop.openMissionControl();
    desktop.openMissionControl();

    QCOMPARE(openSpy.count(), 1);
    QVERIFY(desktop.isMissionControlOpen());
    QCOMPARE(received.size(), 1);
    const std::optional<RunningApplication> launched =
        received.first().userInfo->value(Workspace::applicationKey()).toApplication();
    QVERIFY(launched);
    QCOMPARE(launched->bundleIdentifier, missionControlLauncherBundleIdentifier());
    QVERIFY(launcherRunning());

    desktop.closeMissionControl();
    desktop.openMissionControl();
    // The signal count is 3: open, close, open again. The reopened launcher has a new pid.
    QCOMPARE(openSpy.count(), 3);
    QCOMPARE(received.size(), 2);
    QVERIFY(received.at(1).userInfo->value(Workspace::applicationKey()).toApplication()->pid != launched->pid);
    desktop.closeMissionControl();
    // Closing Mission Control also takes the launcher out of the running applications.
    QVERIFY(!launcherRunning());
}

void tst_SimulatedDesktop::notificationsRunOnThePostingThread()
{
    SimulatedDesktop desktop(twoDisplays());
    NotificationCenter &center = desktop.workspace().notificationCenter();
    QThread *observedThread = nullptr;
    // Starts as an empty map rather than nullopt, so a nullopt afterwards shows that the observer
    // ran and copied the absent user information.
    std::optional<ValueMap> observedInfo = ValueMap{};
    const auto token = center.addObserver(Workspace::didLaunchApplicationNotification(), [&](const Notification &n) {
        observedThread = QThread::currentThread();
        observedInfo = n.userInfo;
    });
    int activeSpaceCount = 0;
    center.addObserver(Workspace::activeSpaceDidChangeNotification(),
                       [&](const Notification &) { ++activeSpaceCount; });

    // A launch notification without user information, posted from another thread.
    QThread *poster = QThread::create([&] {
        // The observer runs on the posting thread during post, so once wait returns the captured
        // values are set.
        center.post(Notification{Workspace::didLaunchApplicationNotification(), std::nullopt});
    });
    poster->start();
    QVERIFY(poster->wait(10000));
    QCOMPARE(observedThread, poster);
    QCOMPARE(observedInfo, std::nullopt);
    // An observer registered under another name is not called by this post.
    QCOMPARE(activeSpaceCount, 0);
    delete poster;

    // After the token is removed, a post under that name reaches no observer, and the count for
    // that name is 0.
    center.removeObserver(token);
    observedThread = nullptr;
    center.post(Workspace::launchNotification(RunningApplication{7, std::nullopt, QStringLiteral("helper")}));
    QCOMPARE(observedThread, nullptr);
    QCOMPARE(center.observerCount(Workspace::didLaunchApplicationNotification()), 0);
}

void tst_SimulatedDesktop::spacesChangesTouchThePreferencesFolder()
{
    QTemporaryDir state;
    // The preferences file sits under the given state folder in Library/Preferences and exists as
    // soon as the desktop is built.
    SimulatedDesktop desktop(twoDisplays(), state.path());
    const QFileInfo file(desktop.spacesPreferencesFilePath());
    QCOMPARE(file.fileName(), QStringLiteral("com.apple.spaces.plist"));
    QVERIFY(file.path().endsWith(QStringLiteral("/Library/Preferences")));
    QVERIFY(file.exists());
    int activeSpaceCount = 0;
    desktop.workspace().notificationCenter().addObserver(Workspace::activeSpaceDidChangeNotification(),
                                                         [&](const Notification &) { ++activeSpaceCount; });

    // Watches the folder rather than the file, so any change to the folder's entries counts as a
    // touch.
    QFileSystemWatcher watcher({file.path()});
    QSignalSpy folderSpy(&watcher, &QFileSystemWatcher::directoryChanged);
    QSignalSpy spacesSpy(&desktop, &SimulatedDesktop::spacesChanged);
    // Switching to a different Space touches the folder, emits spacesChanged, and posts one
    // active-space notification.
    desktop.switchToSpace(0, 2);
    QVERIFY(folderSpy.wait(10000));
    QCOMPARE(spacesSpy.count(), 1);
    QCOMPARE(activeSpaceCount, 1);

    // Unchanged: no touch, no notification.
    desktop.switchToSpace(0, 2);
    QCOMPARE(spacesSpy.count(), 1);
    QCOMPARE(activeSpaceCount, 1);

    folderSpy.clear();
    // addDesktop answers an optional index, and QVERIFY checks that it has a value. Adding a
    // desktop touches the folder and emits spacesChanged but posts no active-space notification.
    QVERIFY(desktop.addDesktop(1));
    QVERIFY(folderSpy.wait(10000));
    QCOMPARE(spacesSpy.count(), 2);
    QCOMPARE(activeSpaceCount, 1);
}

void tst_SimulatedDesktop::spaceOperationsKeepTheModelSound()
{
    GeneratorOptions options;
    options.desktopsPerDisplay = 2;
    options.fullScreenSpacesPerDisplay = 1;
    SimulatedDesktop desktop(Scenario::generate(options));
    int activeSpaceCount = 0;
    desktop.workspace().notificationCenter().addObserver(Workspace::activeSpaceDidChangeNotification(),
                                                         [&](const Notification &) { ++activeSpaceCount; });

    // Worked case: two desktops and one full-screen Space take indices 0 to 2 and identifiers 1 to
    // 3, so the new desktop is index 3 with identifier 4.
    QCOMPARE(desktop.addDesktop(0), 3);
    QCOMPARE(desktop.scenario().displays[0].spaces.at(3).managedSpaceId, quint64(4));
    desktop.switchToSpace(0, 3);
    QCOMPARE(activeSpaceCount, 1);

    // Removing the current Space moves the current one left and says so; removing one before it keeps it.
    QVERIFY(desktop.removeSpace(0, 3));
    // Worked case: removing current index 3 moves the current Space to 2 and posts a second
    // notification. Removing index 0 then shifts the same Space to index 1 without a notification.
    QCOMPARE(desktop.scenario().displays[0].currentSpace, 2);
    QCOMPARE(activeSpaceCount, 2);
    QVERIFY(desktop.removeSpace(0, 0));
    QCOMPARE(desktop.scenario().displays[0].currentSpace, 1);
    QCOMPARE(activeSpaceCount, 2);

    // The last desktop stays; a full-screen Space may still go. Bad indices change nothing.
    QVERIFY(!desktop.removeSpace(0, 0));
    QVERIFY(desktop.removeSpace(0, 1));
    QCOMPARE(desktop.scenario().displays[0].spaces.size(), 1);
    // An unknown display index, a negative display for addDesktop, and a Space index past the end
    // are all refused without change.
    QVERIFY(!desktop.removeSpace(3, 0));
    QCOMPARE(desktop.addDesktop(-1), std::nullopt);
    desktop.switchToSpace(0, 5);
    QCOMPARE(desktop.scenario().displays[0].currentSpace, 0);
}

void tst_SimulatedDesktop::operatingSystemVersionNotifiesOnlyOnChange()
{
    SimulatedDesktop desktop(twoDisplays());
    QSignalSpy spy(&desktop, &SimulatedDesktop::operatingSystemVersionChanged);
    // A generated scenario reports version 26.0.0.
    QCOMPARE(desktop.operatingSystemVersion(), (OperatingSystemVersion{26, 0, 0}));

    // Setting the major version to its current value emits nothing; only a different value emits
    // the signal.
    desktop.setOperatingSystemMajorVersion(26);
    QVERIFY(spy.isEmpty());
    desktop.setOperatingSystemMajorVersion(27);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(desktop.operatingSystemVersion().majorVersion, 27);
}

void tst_SimulatedDesktop::openedUrlsAreRecorded()
{
    SimulatedDesktop desktop(twoDisplays());
    QSignalSpy spy(&desktop, &SimulatedDesktop::urlOpened);
    const QUrl url(QStringLiteral("https://example.org/settings"));

    QVERIFY(desktop.workspace().openURL(url));
    // An empty URL is refused and not recorded.
    QVERIFY(!desktop.workspace().openURL(QUrl()));
    QCOMPARE(desktop.openedUrls(), QList<QUrl>{url});
    QCOMPARE(spy.count(), 1);
}

void tst_SimulatedDesktop::webPagesGoToTheBrowserWhichAnswers_data()
{
    QTest::addColumn<QString>("browserScript");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("browserGot");
    // The script writes each argument on a line of its own, so a link that a shell would split or run stays whole.
    const QString records = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/got\"\n");
    QTest::newRow("a browser that takes the page")
        << records + QStringLiteral("exit 0\n") << u"https://example.org/a b?q=$(touch x);c"_qs << true
        << u"https://example.org/a%20b?q=$(touch%20x);c\n"_qs;
    QTest::newRow("no browser to be found (xdg-open's own status)")
        << records + QStringLiteral("exit 3\n") << u"http://example.org/"_qs << false << u"http://example.org/\n"_qs;
    QTest::newRow("a settings link stays with the desktop")
        << records << u"x-apple.systempreferences:com.apple.preference.security"_qs << true << QString();
}

void tst_SimulatedDesktop::webPagesGoToTheBrowserWhichAnswers()
{
    QFETCH(QString, browserScript);
    QFETCH(QString, url);
    QFETCH(bool, opened);
    QFETCH(QString, browserGot);
    QTemporaryDir folder;
    QFile script(folder.filePath(QStringLiteral("browser")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(browserScript.toUtf8());
    script.close();
    // Owner read and execute, so the desktop can run the script directly.
    QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    SimulatedDesktop desktop(twoDisplays());
    desktop.workspace().setBrowserProgram(script.fileName());

    QCOMPARE(desktop.workspace().openURL(QUrl(url)), opened);

    // The link is recorded whatever the browser answered.
    QCOMPARE(desktop.openedUrls(), QList<QUrl>{QUrl(url)});
    QFile got(folder.filePath(QStringLiteral("got")));
    // Reads as empty when the script wrote no record file.
    QCOMPARE(got.open(QIODevice::ReadOnly) ? QString::fromUtf8(got.readAll()) : QString(), browserGot);
    // Proves no shell ran the $(touch x) inside the link.
    QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("x"))));

    // A browser that cannot be started answers false; the link is still recorded.
    desktop.workspace().setBrowserProgram(folder.filePath(QStringLiteral("missing")));
    // A program that cannot be started makes openURL answer false. The link is still recorded,
    // making two in all.
    QVERIFY(!desktop.workspace().openURL(QUrl(u"https://example.org/b"_qs)));
    QCOMPARE(desktop.openedUrls().size(), 2);
}

QTEST_GUILESS_MAIN(tst_SimulatedDesktop)
#include "tst_SimulatedDesktop.moc"
