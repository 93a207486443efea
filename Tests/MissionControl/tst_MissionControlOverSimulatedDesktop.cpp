/*
 * Runs the Mission Control readers against a PlatformHost::SimulatedDesktop instead of the live
 * system. Each test generates a scenario, optionally injects faults through FaultScript or the
 * display entries, then reads through DockMissionControlAccessibilitySnapshotReader or
 * AppKitScreenFrameReader. It compares the results with what the simulated desktop reports about
 * itself, and compares the captured log lines with the expected messages. The desktop lives in
 * m_desktop and is dropped before and after every test function, so no row sees another row's
 * faults. A LogCapture is created before the reads whose lines are checked.
 */
#include "PlatformHost/Accessibility.h"
#include "PlatformHost/FaultScript.h"
#include "PlatformHost/Scenario.h"
#include "PlatformHost/Screens.h"
#include "PlatformHost/SimulatedDesktop.h"
#include "QuilletKit/MissionControl/AppKitScreenFrameReader.h"
#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"
#include "QuilletKit/MissionControl/MissionControlThumbnailInspection.h"
#include "QuilletKit/System/AppKitScreenSource.h"
#include "QuilletKit/System/SystemDockAccessibilityAPI.h"
#include "Support/LogCapture.h"

#include <QtTest>

#include <memory>

using namespace QuilletKit;
namespace Inspection = QuilletKit::MissionControlThumbnailInspection;
using OptionalTexts = QList<std::optional<QString>>;

// Mission Control's reading over the simulated desktop: the system accessibility side and the system screens.
class tst_MissionControlOverSimulatedDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void readsThumbnailsWithTheirFramesAndKeys_data();
    void readsThumbnailsWithTheirFramesAndKeys();
    void refusesWhatTheHostMakesUntrustworthy_data();
    void refusesWhatTheHostMakesUntrustworthy();
    void nothingWhileTheServingProcessIsGone();
    void aRepeatedLineIsWrittenOncePerMissionControlSession();
    void screensWithoutIdentityAreLeftOut_data();
    void screensWithoutIdentityAreLeftOut();

private:
    // Builds a desktop with three desktops per display and two windows per desktop for the given
    // system major version, then opens Mission Control so thumbnails exist to be read; two
    // displays unless a test asks for fewer.
    void startDesktop(int version, int displays = 2);

    // Owned simulated desktop; each startDesktop call replaces it, and the readers are bound to it
    // by reference.
    std::unique_ptr<PlatformHost::SimulatedDesktop> m_desktop;
};

namespace {

// Expected as the last line whenever a fault makes the reading inconsistent, except for the
// hash-collision row.
const QString incomplete =
    QStringLiteral("MissionControlDesktopInventory: Desktop inventory is incomplete; preserved saved styles");

// Text form of the UUID the scenario assigns to a display index, used both in expected desktop
// keys and as the expected strip display identifier.
QString displayText(int index)
{
    return PlatformHost::Screens::uuidString(PlatformHost::Scenario::displayUuid(index));
}

} // namespace

void tst_MissionControlOverSimulatedDesktop::init()
{
    // Dropped here as well as in cleanup, so every row starts without a desktop from an earlier
    // one.
    m_desktop.reset();
}

void tst_MissionControlOverSimulatedDesktop::cleanup()
{
    m_desktop.reset();
}

void tst_MissionControlOverSimulatedDesktop::startDesktop(int version, int displays)
{
    PlatformHost::GeneratorOptions options;
    options.displays = displays;
    options.desktopsPerDisplay = 3;
    options.windowsPerDesktop = 2;
    options.operatingSystemMajorVersion = version;
    m_desktop = std::make_unique<PlatformHost::SimulatedDesktop>(PlatformHost::Scenario::generate(options));
    // Thumbnails only appear once Mission Control is open, so every reading test depends on this
    // call.
    m_desktop->openMissionControl();
}

void tst_MissionControlOverSimulatedDesktop::readsThumbnailsWithTheirFramesAndKeys_data()
{
    QTest::addColumn<int>("version");
    // The row names tie major version 26 to the dock serving Mission Control and 27 to the window
    // manager; both must give the same reading.
    QTest::newRow("dock") << 26;
    QTest::newRow("window manager") << 27;
}

void tst_MissionControlOverSimulatedDesktop::readsThumbnailsWithTheirFramesAndKeys()
{
    QFETCH(int, version);
    startDesktop(version);
    TestSupport::LogCapture log;
    // The reader is bound to the desktop's accessibility side and its system version; it must
    // report the same bundle identifier the desktop uses for Mission Control.
    const DockMissionControlAccessibilitySnapshotReader reader(std::make_shared<SystemDockAccessibilityAPI>(*m_desktop),
                                                               m_desktop->operatingSystemMajorVersion());
    QCOMPARE(reader.applicationBundleIdentifier(), m_desktop->missionControlBundleIdentifier());

    const auto raw = reader.rawSnapshot();

    QVERIFY(raw);
    const auto inspection = Inspection::inspectCurrentStripSnapshot(raw->accessibilityNode());
    QVERIFY(inspection);
    // Strip readings flip against the top of the first screen's visible frame, which lies a menu bar (25 points)
    // below its full frame's; the drop strips flip against the full frame.
    QList<QRectF> expectedFrames;
    OptionalTexts expectedKeys;
    QList<QList<QRectF>> expectedTiles(2);
    // Two displays with three desktops each give six thumbnails. Each expected frame is moved up
    // 25 pt, each key reads "display:" + display UUID + ":" + element hash, and each display's
    // tiles keep the unshifted frames.
    for (const PlatformHost::MissionControlThumbnail &thumbnail : m_desktop->missionControlThumbnails()) {
        expectedFrames << thumbnail.frame.translated(0, -25);
        expectedKeys << QStringLiteral("display:") + displayText(thumbnail.displayIndex) + QLatin1Char(':') +
                            accessibilityHashText(m_desktop->accessibility().hash(thumbnail.element));
        expectedTiles[thumbnail.displayIndex] << thumbnail.frame;
    }
    // Guards the scenario itself, so a change in generation fails here and not as a confusing
    // frame mismatch.
    QCOMPARE(expectedFrames.size(), 6);
    QCOMPARE(inspection->deduplicatedFrames, expectedFrames);
    QCOMPARE(Inspection::desktopHashes(*raw), expectedKeys);
    QCOMPARE(raw->displayNames.size(), 2);

    // One drop strip per display, in display order, with display 0 first.
    const QList<MissionControlNativeDropStrip> strips = reader.nativeDropStrips();
    QCOMPARE(strips.size(), 2);
    QCOMPARE(strips.at(0).displayIdentifier, displayText(0));
    QCOMPARE(strips.at(0).tiles, expectedTiles.at(0));
    QCOMPARE(strips.at(1).tiles, expectedTiles.at(1));
    // A clean reading must write nothing.
    QVERIFY(log.lines().isEmpty());
}

void tst_MissionControlOverSimulatedDesktop::refusesWhatTheHostMakesUntrustworthy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("expectedLog");

    const QString reader = QStringLiteral("DockMissionControlAccessibilitySnapshotReader: ");
    QTest::newRow("a thumbnail whose child is Mission Control's root")
        << QStringLiteral("cycle")
        << QStringList{reader + QStringLiteral("Accessibility tree repeats an element; reading marked inconsistent"),
                       incomplete};
    // 500 nested groups go far past the 64-level limit named in the expected message.
    QTest::newRow("a chain of 500 groups under a thumbnail")
        << QStringLiteral("chain")
        << QStringList{reader +
                           QStringLiteral("Accessibility tree is deeper than 64 levels; reading marked inconsistent"),
                       incomplete};
    // Changing children only logs the incomplete inventory; the reader writes no line of its own
    // for it.
    QTest::newRow("the strip's children change between two reads")
        << QStringLiteral("children") << QStringList{incomplete};
    // A shared hash logs only the ambiguity line, without the incomplete line.
    QTest::newRow("two thumbnails of one display share a hash")
        << QStringLiteral("hash")
        << QStringList{QStringLiteral("MissionControlDesktopInventory: Desktop identities are ambiguous within a "
                                      "display; preserved saved styles")};
}

void tst_MissionControlOverSimulatedDesktop::refusesWhatTheHostMakesUntrustworthy()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, expectedLog);
    // One display, version 26, so all three thumbnails belong to the same display.
    startDesktop(26, 1);
    const QList<PlatformHost::MissionControlThumbnail> thumbnails = m_desktop->missionControlThumbnails();
    // The strip's list element and Mission Control's root element are found by accessibility
    // identifier and taken as the first match.
    const PlatformHost::Element list = m_desktop->elementsWithIdentifier(QStringLiteral("mc.spaces.list")).first();
    const PlatformHost::Element root = m_desktop->elementsWithIdentifier(QStringLiteral("mc")).first();
    PlatformHost::FaultScript &faults = m_desktop->faults();
    if (fault == QLatin1String("cycle")) {
        // Makes thumbnail 1 list the root as a child, so a walk down from the root meets the root
        // again.
        faults.addCycle(thumbnails.at(1).element, root);
    } else if (fault == QLatin1String("chain")) {
        QVERIFY(faults.appendChain(thumbnails.at(1).element, 500));
    } else if (fault == QLatin1String("children")) {
        const PlatformHost::Value a(thumbnails.at(0).element);
        const PlatformHost::Value b(thumbnails.at(1).element);
        // The first read of the list's children answers a, b and the second answers b, a, so two
        // reads within one reading disagree.
        faults.scriptAttributeAnswers(
            list, QStringLiteral("AXChildren"),
            {PlatformHost::AttributeAnswer::of(PlatformHost::Value(PlatformHost::ValueList{a, b})),
             PlatformHost::AttributeAnswer::of(PlatformHost::Value(PlatformHost::ValueList{b, a}))});
    } else {
        // Thumbnails 0 and 2 get the same hash value, which makes two desktops of one display
        // indistinguishable.
        faults.setElementHash(thumbnails.at(0).element, 0xABC);
        faults.setElementHash(thumbnails.at(2).element, 0xABC);
    }
    TestSupport::LogCapture log;

    const auto raw =
        DockMissionControlAccessibilitySnapshotReader(std::make_shared<SystemDockAccessibilityAPI>(*m_desktop),
                                                      m_desktop->operatingSystemMajorVersion())
            .rawSnapshot();

    QVERIFY(raw);
    // Every fault still yields a raw snapshot, but no desktop keys are taken from it.
    QVERIFY(Inspection::desktopHashes(*raw).isEmpty());
    QCOMPARE(log.lines(), expectedLog);
}

void tst_MissionControlOverSimulatedDesktop::aRepeatedLineIsWrittenOncePerMissionControlSession()
{
    const QString prefix = QStringLiteral("DockMissionControlAccessibilitySnapshotReader: ");
    const QString rejected = prefix + QStringLiteral("Rejected unusable AX geometry; frame unavailable");
    const QString repeats =
        prefix + QStringLiteral("Accessibility tree repeats an element; reading marked inconsistent");
    startDesktop(26, 1);
    const DockMissionControlAccessibilitySnapshotReader reader(std::make_shared<SystemDockAccessibilityAPI>(*m_desktop),
                                                               m_desktop->operatingSystemMajorVersion());
    // A copy, as the services hold theirs, shares what was written.
    const DockMissionControlAccessibilitySnapshotReader copy = reader;
    // A zero width makes the first thumbnail's geometry unusable, which produces the rejected
    // line.
    const auto shrinkFirstThumbnail = [this] {
        m_desktop->faults().setAttributeAnswer(
            m_desktop->missionControlThumbnails().first().element, QStringLiteral("AXSize"),
            PlatformHost::AttributeAnswer::of(PlatformHost::Value::size(QSizeF(0, 40))));
    };
    // Even readings go through the reader and odd ones through its copy, so the once-per-session
    // suppression only holds if both share what was written.
    const auto poll = [&](int readings) {
        for (int i = 0; i < readings; ++i) {
            QVERIFY((i % 2 == 0 ? reader : copy).rawSnapshot());
        }
    };
    TestSupport::LogCapture log;

    shrinkFirstThumbnail();
    // Fifty readings with the same fault still produce a single line.
    poll(50);
    QCOMPARE(log.lines(), QStringList{rejected});

    // Another line in the same session is written at once; the first stays quiet.
    m_desktop->faults().addCycle(m_desktop->missionControlThumbnails().at(1).element,
                                 m_desktop->elementsWithIdentifier(QStringLiteral("mc")).first());
    poll(50);
    QCOMPARE(log.lines(), (QStringList{rejected, repeats}));

    // Closed and opened again: a new session writes its first occurrence again.
    m_desktop->closeMissionControl();
    // Readings with Mission Control closed must still return a snapshot, because poll verifies
    // each one.
    poll(3);
    m_desktop->openMissionControl();
    // The shrink is applied again after reopening, and the expected log then gains only the
    // rejected line.
    shrinkFirstThumbnail();
    poll(50);
    QCOMPARE(log.lines(), (QStringList{rejected, repeats, rejected}));
}

void tst_MissionControlOverSimulatedDesktop::nothingWhileTheServingProcessIsGone()
{
    startDesktop(27, 1);
    const DockMissionControlAccessibilitySnapshotReader reader(std::make_shared<SystemDockAccessibilityAPI>(*m_desktop),
                                                               m_desktop->operatingSystemMajorVersion());
    // While Mission Control is open, the snapshot inspects to a current strip.
    QVERIFY(Inspection::inspectCurrentStripSnapshot(reader.snapshot()));

    m_desktop->closeMissionControl();
    // After closing, a snapshot is still returned, but it no longer holds a current strip.
    QVERIFY(reader.snapshot());
    QVERIFY(!Inspection::inspectCurrentStripSnapshot(reader.snapshot()));

    // Terminates every running application with the window manager bundle identifier, which serves
    // Mission Control for version 27.
    for (const PlatformHost::RunningApplication &application : m_desktop->scenario().applications) {
        if (application.bundleIdentifier == PlatformHost::windowManagerBundleIdentifier()) {
            m_desktop->terminateApplication(application.pid);
        }
    }
    // With that process gone, there is no raw snapshot and no drop strips at all.
    QVERIFY(!reader.rawSnapshot());
    QVERIFY(reader.nativeDropStrips().isEmpty());
}

void tst_MissionControlOverSimulatedDesktop::screensWithoutIdentityAreLeftOut_data()
{
    QTest::addColumn<int>("brokenDisplay");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("expectedLog");

    // −1 breaks no display and expects no log line; the other rows break display 1, or display 0
    // for the wrong-type entry.
    QTest::newRow("all identified") << -1 << QString() << QString();
    QTest::newRow("no display number") << 1 << QStringLiteral("missing")
                                       << QStringLiteral("AppKitScreenFrameReader: Screen has no display number");
    QTest::newRow("a display number of the wrong type")
        << 0 << QStringLiteral("wrong type") << QStringLiteral("AppKitScreenFrameReader: Screen has no display number");
    QTest::newRow("no persistent identity")
        << 1 << QStringLiteral("identity")
        << QStringLiteral("AppKitScreenFrameReader: Screen has no persistent identity");
}

void tst_MissionControlOverSimulatedDesktop::screensWithoutIdentityAreLeftOut()
{
    QFETCH(int, brokenDisplay);
    QFETCH(QString, fault);
    QFETCH(QString, expectedLog);
    PlatformHost::GeneratorOptions options;
    options.displays = 2;
    // The scenario is generated here rather than through startDesktop, so its display entries can
    // be changed before the desktop is built; Mission Control is never opened, since only screens
    // are read.
    PlatformHost::Scenario scenario = PlatformHost::Scenario::generate(options);
    if (brokenDisplay >= 0) {
        PlatformHost::HostDisplay &display = scenario.displays[brokenDisplay];
        if (fault == QLatin1String("missing")) {
            display.displayNumberEntry = PlatformHost::DisplayNumberEntry::Missing;
        } else if (fault == QLatin1String("wrong type")) {
            display.displayNumberEntry = PlatformHost::DisplayNumberEntry::WrongType;
        } else {
            display.hasPersistentIdentity = false;
        }
    }
    m_desktop = std::make_unique<PlatformHost::SimulatedDesktop>(scenario);
    TestSupport::LogCapture log;

    // The frame reader is bound to the desktop's screen source, and each screen list call reads
    // the screens again.
    const AppKitScreenFrameReader reader(std::make_shared<AppKitScreenSource>(*m_desktop));
    const QList<QRectF> visible = reader.screenFrames();
    const QList<QRectF> full = reader.fullScreenFrames();

    QList<QRectF> expectedVisible;
    QList<QRectF> expectedFull;
    // Expected frames are every display except the broken one, visible frames and full frames kept
    // in display order.
    for (int i = 0; i < scenario.displays.size(); ++i) {
        if (i != brokenDisplay) {
            expectedVisible << scenario.displays.at(i).visibleFrame;
            expectedFull << scenario.displays.at(i).frame;
        }
    }
    QCOMPARE(visible, expectedVisible);
    QCOMPARE(full, expectedFull);
    // One line per reading of the screen list.
    QCOMPARE(log.lines(), expectedLog.isEmpty() ? QStringList() : (QStringList{expectedLog, expectedLog}));
}

QTEST_GUILESS_MAIN(tst_MissionControlOverSimulatedDesktop)
#include "tst_MissionControlOverSimulatedDesktop.moc"
