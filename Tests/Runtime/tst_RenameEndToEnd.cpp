/*
 * Runs renames from start to finish on the fixture's simulated desktop and checks what reaches the
 * overlay, the presenter's layouts and the state file. The helpers carry the common path:
 * openMissionControl and closeMissionControl advance the virtual clock and assert the runtime's
 * visibility, rename clicks a desktop's begin-editing region, deletes the seeded draft and types,
 * and storedName reads the file back with a store of its own. Most tests use the recorder path;
 * the realOverlay ones instead send clicks and keystrokes through the desktop's events so the taps
 * must catch them. The rest cover commits on close, cleared names, desktops added, removed or
 * re-identified, restarts, wide Unicode and unwritable data folders.
 */
#include "RuntimeFixture.h"

#include "PlatformHost/EventServices.h"
#include "PlatformHost/KeyCodes.h"
#include "QuilletKit/Platform/ProductIdentity.h"
#include "Support/LogCapture.h"

#include <QFile>
#include <QtTest>

using namespace QuilletKit;
using namespace RuntimeFixture;
using namespace std::chrono_literals;

// The road of one rename over the simulated desktop: Mission Control opens, the labels come up at the bottom edge of
// the thumbnails, a click on a label's toggle opens the edit, typed keys and Return store the name in the state
// file, and closing Mission Control takes the labels down. The presenter, pointer tap and key capture are
// recorders: the click and the keys are handed to the edit session exactly as the tap and the key tap report them.
class tst_RenameEndToEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at test locations, so no run touches the user's real data
    // folders.
    void initTestCase();
    void renamesTheFirstDesktopFromMissionControl_data();
    void renamesTheFirstDesktopFromMissionControl();
    void renamesWithClicksAndKeysThroughTheDesktop();
    void closingMissionControlCommitsAnOpenEdit();
    void anEmptyDraftClearsTheName();
    void aDesktopAddedWhileClosedKeepsTheOtherNames();
    void aDesktopRemovedWhileClosedTakesOnlyItsOwnName();
    void theLastNameSurvivesARestart();
    void namesFollowPositionWhenEveryIdentityChanges();
    void typesAnyUnicodeThroughTheDesktop();
    void keepsWorkingInMemoryWhenTheDataFolderCannotBeWritten();
    void neverPlacesTheStateFileInTheWorkingDirectory();

private:
    static void openMissionControl(Runtime &f);
    static void closeMissionControl(Runtime &f);
    // With submit false the edit stays open holding the typed draft, which is how a test leaves an
    // uncommitted edit.
    static void rename(Runtime &f, int index, const QString &text, bool submit = true);
    // Empty optional when the file has no record for the identity; an empty string when the record
    // exists with no custom name.
    static std::optional<QString> storedName(const QString &stateFilePath, const DesktopIdentity &identity);
    static DesktopIdentity identityAt(const Runtime &f, int index);
    static QStringList shownNames(const Runtime &f);
    // Starts the session, opens Mission Control and names the four desktops; answers the names.
    static QStringList nameEveryDesktop(Runtime &f);
};

void tst_RenameEndToEnd::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_RenameEndToEnd::openMissionControl(Runtime &f)
{
    f.desktop.openMissionControl();
    f.advance(100ms);
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::visible);
}

void tst_RenameEndToEnd::closeMissionControl(Runtime &f)
{
    f.desktop.closeMissionControl();
    // Close detection starts 0.25 s into the session and needs two hidden readings.
    f.advance(500ms);
    QCOMPARE(f.runtime.missionControlVisibility(), MissionControlVisibility::hidden);
}

DesktopIdentity tst_RenameEndToEnd::identityAt(const Runtime &f, int index)
{
    // The index must be inside desktops() and that desktop must have an identity, since the
    // optional is dereferenced.
    return *f.overlayCoordinator.desktops().at(index).identity().identity();
}

QStringList tst_RenameEndToEnd::shownNames(const Runtime &f)
{
    QStringList names;
    for (const OverlayDesktop &desktop : f.overlayCoordinator.desktops()) {
        names.append(desktop.displayName());
    }
    return names;
}

QStringList tst_RenameEndToEnd::nameEveryDesktop(Runtime &f)
{
    f.start();
    openMissionControl(f);
    const QStringList names{QStringLiteral("Work"), QStringLiteral("Mail"), QStringLiteral("Music"),
                            QStringLiteral("Play")};
    // Four names, one per desktop of the default scenario, given in position order.
    for (int i = 0; i < names.size(); ++i) {
        rename(f, i, names.at(i));
    }
    return names;
}

void tst_RenameEndToEnd::rename(Runtime &f, int index, const QString &text, bool submit)
{
    const DesktopIdentity identity = identityAt(f, index);
    std::optional<OverlayInteractionRegion> toggle;
    // Scans every recorded region for the begin-editing one belonging to this identity; the toggle
    // must exist before anything can be clicked.
    for (const OverlayInteractionRegion &region : std::as_const(f.pointerInterception.regions)) {
        if (region.identity == identity &&
            std::holds_alternative<OverlayInteractionRegion::BeginEditing>(region.kind)) {
            toggle = region;
        }
    }
    QVERIFY(toggle);
    QVERIFY(f.pointerInterception.click(*toggle));
    f.advance(20ms);
    QCOMPARE(f.overlayCoordinator.activeEditIdentity(), std::optional(identity));

    // The toggle seeds the draft with the name shown; the user replaces it.
    for (qsizetype i = f.overlayCoordinator.draftName().size(); i > 0; --i) {
        // One delete key per UTF-16 unit of the seeded draft empties it before the new text is
        // typed.
        f.interactionSession.key(QStringLiteral("\u007F"), 51);
    }
    f.interactionSession.type(text);
    if (submit) {
        // Return commits; without it the draft stays pending in the open edit.
        f.interactionSession.pressReturn();
    }
    // Moves the virtual clock on so work the keys scheduled has run before the caller checks.
    f.advance(20ms);
}

std::optional<QString> tst_RenameEndToEnd::storedName(const QString &stateFilePath, const DesktopIdentity &identity)
{
    // A store of its own reads the file as the next launch would.
    AppDesktopStateStore reader(stateFilePath, DesktopStateFileManager::createSystem());
    for (const AXOverlayRecordSnapshot &record : reader.axOverlayRecords()) {
        // Records are matched by their hash text against the identity's raw value.
        if (record.axHashText == identity.rawValue()) {
            // A record without a custom name answers an empty string, kept apart from a missing
            // record.
            return record.customName ? std::optional(record.customName->rawValue()) : std::optional(QString());
        }
    }
    return std::nullopt;
}

void tst_RenameEndToEnd::renamesTheFirstDesktopFromMissionControl_data()
{
    QTest::addColumn<int>("version");
    // Each row runs the same rename on one operating system major version, named for what serves
    // Mission Control there.
    QTest::newRow("Dock-served Mission Control") << 26;
    QTest::newRow("window-manager-served Mission Control") << 27;
}

void tst_RenameEndToEnd::renamesTheFirstDesktopFromMissionControl()
{
    QFETCH(int, version);
    Options options;
    options.operatingSystemMajorVersion = version;
    Runtime f(options);
    const OverlayLayoutMetrics metrics = OverlayLayoutMetrics::forOperatingSystemMajorVersion(version);
    f.start();
    // 600 ms lets the runtime settle with Mission Control still closed.
    f.advance(600ms);
    QCOMPARE(f.runtime.latestRuntimeStatus(), QStringLiteral("Mission Control hidden"));

    openMissionControl(f);
    const QList<OverlayDesktop> desktops = f.overlayCoordinator.desktops();
    QCOMPARE(desktops.size(), 4);
    QCOMPARE(f.presenter.layouts.size(), 4);
    for (qsizetype i = 0; i < desktops.size(); ++i) {
        const QRectF thumbnail = *desktops.at(i).thumbnailFrame();
        const QRectF panel = f.presenter.layouts.at(i).panelFrame;
        // Centred on the thumbnail, hanging from its bottom edge (y grows upwards).
        QCOMPARE(panel.center().x(), thumbnail.center().x());
        // The panel's top edge, y plus height, sits bottomAnchorOverlap above the thumbnail's
        // bottom edge: with a thumbnail at y 100 and an overlap of 6 it must reach y 106.
        QCOMPARE(panel.y() + panel.height(), thumbnail.y() + metrics.bottomAnchorOverlap);
        // Unnamed desktops show their one-based position, Desktop 1 to Desktop 4.
        QCOMPARE(desktops.at(i).displayName(), QStringLiteral("Desktop %1").arg(i + 1));
    }
    QCOMPARE(f.runtime.currentDesktopCount(), std::optional<qint64>(4));
    QCOMPARE(f.runtime.latestRuntimeStatus(), QStringLiteral("Resolved 4 desktops"));
    // Opening Mission Control once asks for exactly one overlay sync.
    QVERIFY(f.telemetryLines.filter(QStringLiteral("overlay-sync-requested")).size() == 1);

    rename(f, 0, QStringLiteral("Work"));
    const DesktopIdentity first = identityAt(f, 0);
    QCOMPARE(storedName(f.stateFilePath, first), std::optional(QStringLiteral("Work")));
    QCOMPARE(f.overlayCoordinator.desktops().at(0).displayName(), QStringLiteral("Work"));
    // The new name must reach both the coordinator and the presenter's layout.
    QCOMPARE(f.presenter.layouts.at(0).desktop.displayName(), QStringLiteral("Work"));
    QVERIFY(!f.overlayCoordinator.isEditing());
    // One finished edit accounts for one restore on the interaction session.
    QCOMPARE(f.interactionSession.restoreCount, 1);

    closeMissionControl(f);
    QVERIFY(f.presenter.layouts.isEmpty());
    QVERIFY(f.overlayCoordinator.desktops().isEmpty());
    // Closing disarms pointer interception along with clearing the labels and desktops.
    QVERIFY(!f.pointerInterception.armed);
    QCOMPARE(f.runtime.latestRuntimeStatus(), QStringLiteral("Mission Control hidden"));

    // The menu bar names the current desktop from the runtime's position and the stored records.
    const std::optional<ActiveDesktopPosition> current = f.runtime.activeDesktopPosition();
    QVERIFY(current);
    QCOMPARE(current->localOrder, 0);
    QCOMPARE(current->desktopCount, 4);
    std::optional<QString> currentName;
    for (const AXOverlayRecordSnapshot &record : f.store.axOverlayRecords()) {
        // Matched by display and local order, not identity, as the menu bar sees it.
        if (record.displayPosition == DesktopDisplayPosition{current->displayIdentifier, current->localOrder} &&
            record.customName) {
            currentName = record.customName->rawValue();
        }
    }
    QCOMPARE(currentName, std::optional(QStringLiteral("Work")));
}

void tst_RenameEndToEnd::renamesWithClicksAndKeysThroughTheDesktop()
{
    Options options;
    options.realOverlay = true;
    Runtime f(options);
    f.start();
    f.advance(600ms);

    openMissionControl(f);
    QCOMPARE(f.presenter.layouts.size(), 4);
    // With real labels up the pointer tap must be armed and the overlay-visible line must count
    // four panels.
    QVERIFY(f.pointerTap->isArmed());
    QCOMPARE(f.telemetryLines.filter(QStringLiteral("stage=overlay-visible panels=4")).size(), 1);

    const OverlayDesktopLayout first = f.presenter.layouts.first();
    // The click starts at the toggle's centre in layout coordinates, converted by rawLocation, and
    // travels through the desktop's event path.
    f.desktop.events().simulate_click(f.rawLocation(first.editToggleFrame.center()));
    f.advance(50ms);
    QCOMPARE(f.overlayCoordinator.activeEditIdentity(), first.identity());
    // The click went to the overlay, not to Mission Control, which would have switched desktops and closed.
    QVERIFY(f.desktop.isMissionControlOpen());

    for (qsizetype i = f.overlayCoordinator.draftName().size(); i > 0; --i) {
        // One Delete keystroke per unit of the seeded draft, sent through the desktop as a real
        // key press.
        f.desktop.events().simulate_keyStroke(*PlatformHost::keyStrokeForName(QStringLiteral("Delete")));
    }
    f.desktop.events().simulate_typing(QStringLiteral("Work"));
    f.advance(20ms);
    // Checked before Return, so the typed keys are shown to have reached the draft on their own.
    QCOMPARE(f.overlayCoordinator.draftName(), QStringLiteral("Work"));
    f.desktop.events().simulate_keyStroke(*PlatformHost::keyStrokeForName(QStringLiteral("Return")));
    f.advance(50ms);

    QVERIFY(!f.overlayCoordinator.isEditing());
    QCOMPARE(storedName(f.stateFilePath, *first.identity()), std::optional(QStringLiteral("Work")));
    QCOMPARE(f.presenter.layouts.first().desktop.displayName(), QStringLiteral("Work"));

    closeMissionControl(f);
    QVERIFY(f.presenter.layouts.isEmpty());
    QVERIFY(!f.pointerTap->isArmed());
}

void tst_RenameEndToEnd::closingMissionControlCommitsAnOpenEdit()
{
    Runtime f;
    f.start();
    openMissionControl(f);
    // Submit is false: the edit stays open with Mail as its draft.
    rename(f, 1, QStringLiteral("Mail"), false);
    const DesktopIdentity second = identityAt(f, 1);
    QCOMPARE(f.overlayCoordinator.draftName(), QStringLiteral("Mail"));
    // The record exists but holds no name yet, so storedName answers an empty string, not an empty
    // optional.
    QCOMPARE(storedName(f.stateFilePath, second), std::optional(QString()));

    closeMissionControl(f);

    // Closing committed the open draft to the file before the edit ended.
    QCOMPARE(storedName(f.stateFilePath, second), std::optional(QStringLiteral("Mail")));
    QVERIFY(!f.overlayCoordinator.isEditing());
    QVERIFY(f.presenter.layouts.isEmpty());
}

void tst_RenameEndToEnd::anEmptyDraftClearsTheName()
{
    Runtime f;
    f.start();
    openMissionControl(f);
    rename(f, 0, QStringLiteral("Work"));
    const DesktopIdentity first = identityAt(f, 0);
    QCOMPARE(storedName(f.stateFilePath, first), std::optional(QStringLiteral("Work")));

    // Deleting the seeded Work and pressing Return on an empty draft clears the stored name, and
    // the display falls back to its default by position.
    rename(f, 0, QString());

    QCOMPARE(storedName(f.stateFilePath, first), std::optional(QString()));
    QCOMPARE(f.overlayCoordinator.desktops().at(0).displayName(), QStringLiteral("Desktop 1"));
    QCOMPARE(f.presenter.layouts.at(0).desktop.displayName(), QStringLiteral("Desktop 1"));
}

void tst_RenameEndToEnd::aDesktopAddedWhileClosedKeepsTheOtherNames()
{
    Runtime f;
    const QStringList names = nameEveryDesktop(f);
    closeMissionControl(f);

    // The desktop is added while Mission Control is closed; 200 ms lets the runtime notice before
    // reopening.
    QVERIFY(f.desktop.addDesktop(0));
    f.advance(200ms);
    openMissionControl(f);

    const QList<OverlayDesktop> desktops = f.overlayCoordinator.desktops();
    QCOMPARE(desktops.size(), 5);
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(desktops.at(i).displayName(), names.at(i));
    }
    // The four names stay on their desktops and the new one, fifth in order, takes the default.
    QCOMPARE(desktops.at(4).displayName(), QStringLiteral("Desktop 5"));
    QCOMPARE(f.presenter.layouts.size(), 5);
}

void tst_RenameEndToEnd::aDesktopRemovedWhileClosedTakesOnlyItsOwnName()
{
    Runtime f;
    f.start();
    openMissionControl(f);
    rename(f, 1, QStringLiteral("Mail"));
    rename(f, 2, QStringLiteral("Music"));
    closeMissionControl(f);

    // The scenario loses a desktop while closed, then 200 ms passes so the runtime sees the
    // change.
    QVERIFY(f.desktop.removeSpace(0, 1));
    f.advance(200ms);
    openMissionControl(f);

    // Mail's name left with its desktop; Music moved up to second place with its own desktop, and
    // the former fourth desktop shows the default for its new position, Desktop 3.
    QCOMPARE(shownNames(f),
             (QStringList{QStringLiteral("Desktop 1"), QStringLiteral("Music"), QStringLiteral("Desktop 3")}));
    QCOMPARE(f.presenter.layouts.at(1).desktop.displayName(), QStringLiteral("Music"));
}

void tst_RenameEndToEnd::theLastNameSurvivesARestart()
{
    QTemporaryDir data;
    Options options;
    // Both runs below share this path, so the second reads what the first wrote.
    options.stateFilePath = data.filePath(QStringLiteral("quillet.json"));
    {
        // The first runtime lives in this block and is gone before the restarted one is built.
        Runtime f(options);
        f.start();
        openMissionControl(f);
        rename(f, 0, QStringLiteral("Alpha"));
        closeMissionControl(f);
        openMissionControl(f);
        QCOMPARE(shownNames(f).first(), QStringLiteral("Alpha"));
        // Beta replaces Alpha on the same desktop; only the last name must come back after
        // restart.
        rename(f, 0, QStringLiteral("Beta"));
        closeMissionControl(f);
    }

    // A new run of the host draws new identities for the same desktops.
    Runtime restarted(options);
    restarted.start();
    openMissionControl(restarted);
    QCOMPARE(shownNames(restarted), (QStringList{QStringLiteral("Beta"), QStringLiteral("Desktop 2"),
                                                 QStringLiteral("Desktop 3"), QStringLiteral("Desktop 4")}));
}

void tst_RenameEndToEnd::namesFollowPositionWhenEveryIdentityChanges()
{
    Runtime f;
    const QStringList names = nameEveryDesktop(f);
    const DesktopIdentity first = identityAt(f, 0);
    closeMissionControl(f);

    // Every desktop gets a new identity while Mission Control is closed.
    f.desktop.churnIdentities();
    openMissionControl(f);

    QVERIFY(identityAt(f, 0) != first);
    // The identity of the first changed, yet all four names came back in the same order, so names
    // follow position.
    QCOMPARE(shownNames(f), names);
}

void tst_RenameEndToEnd::typesAnyUnicodeThroughTheDesktop()
{
    Options options;
    options.realOverlay = true;
    Runtime f(options);
    f.start();
    openMissionControl(f);
    const OverlayDesktopLayout first = f.presenter.layouts.first();
    f.desktop.events().simulate_click(f.rawLocation(first.editToggleFrame.center()));
    f.advance(50ms);
    QCOMPARE(f.overlayCoordinator.activeEditIdentity(), first.identity());
    for (qsizetype i = f.overlayCoordinator.draftName().size(); i > 0; --i) {
        f.desktop.events().simulate_keyStroke(*PlatformHost::keyStrokeForName(QStringLiteral("Delete")));
    }

    // An emoji outside the basic plane, and a family: four of them joined, 11 UTF-16 units in one character.
    const QString typed = QStringLiteral("Fun \U0001F642 \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
    // The text goes in through the desktop's typing path, then Return commits it.
    f.desktop.events().simulate_typing(typed);
    f.desktop.events().simulate_keyStroke(*PlatformHost::keyStrokeForName(QStringLiteral("Return")));
    f.advance(50ms);

    // The stored and shown names must equal the typed text unit for unit, with no joiner or
    // surrogate lost.
    QCOMPARE(storedName(f.stateFilePath, *first.identity()), std::optional(typed));
    QCOMPARE(f.presenter.layouts.first().desktop.displayName(), typed);
}

void tst_RenameEndToEnd::keepsWorkingInMemoryWhenTheDataFolderCannotBeWritten()
{
    QTemporaryDir blocked;
    // A file where the data folder should be: the folder can never be created.
    QFile blocker(blocked.filePath(QStringLiteral("data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Options options;
    // The state file would sit under the blocked folder, so every write must fail.
    options.stateFilePath = blocked.filePath(QStringLiteral("data/com.harbrook.verrow/quillet.json"));
    TestSupport::LogCapture log;
    Runtime f(options);
    f.start();
    openMissionControl(f);

    rename(f, 0, QStringLiteral("Work"));

    QCOMPARE(f.overlayCoordinator.desktops().at(0).displayName(), QStringLiteral("Work"));
    QVERIFY(log.lines().contains(QStringLiteral("AppDesktopStateStore: Failed to write persisted desktop model")));
    closeMissionControl(f);
    openMissionControl(f);
    // Reopening still shows Work, so the name was kept in memory after the write failed.
    QCOMPARE(f.overlayCoordinator.desktops().at(0).displayName(), QStringLiteral("Work"));
}

void tst_RenameEndToEnd::neverPlacesTheStateFileInTheWorkingDirectory()
{
    QTemporaryDir workingDirectory;
    // The working directory is switched to an empty temporary one and restored at the end.
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workingDirectory.path()));
    {
        // No data folder known: the path the product would build is relative.
        Options options;
        options.stateFilePath = ProductIdentity::stateFilePath(QString());
        // An empty data folder makes the product path relative, which would resolve inside the
        // working directory.
        QVERIFY(QDir::isRelativePath(options.stateFilePath));
        TestSupport::LogCapture log;
        Runtime f(options);
        f.start();
        openMissionControl(f);
        rename(f, 0, QStringLiteral("Work"));

        QCOMPARE(f.overlayCoordinator.desktops().at(0).displayName(), QStringLiteral("Work"));
        QVERIFY(log.lines().contains(QStringLiteral("AppDesktopStateStore: Failed to write persisted desktop model")));
        // Resetting the app state must not write into the working directory either.
        f.runtime.resetAppState();
        f.advance(100ms);
    }
    QVERIFY(QDir::setCurrent(previous));
    // The working directory must still be empty: neither the rename nor the reset created anything
    // there.
    QCOMPARE(QDir(workingDirectory.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

QTEST_MAIN(tst_RenameEndToEnd)
#include "tst_RenameEndToEnd.moc"
