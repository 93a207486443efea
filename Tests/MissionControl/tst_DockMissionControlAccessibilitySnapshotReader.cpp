/*
 * Exercises the reader that turns Mission Control's accessibility tree into snapshots, feeding it
 * stubbed accessibility readings instead of a live process. Each test builds an attribute table
 * keyed by element id, or a generated tree. It wraps that in a reader, through create_null or a
 * shared stub, then checks snapshot, rawSnapshot or nativeDropStrips. Inputs are written in
 * accessibility coordinates with a top-left origin, and the expected frames show them flipped
 * against the first screen's height. Several tests capture the log to check which messages appear
 * for rejected geometry, repeated elements, overly deep trees and desktop inventories that are
 * refused.
 */
#include "QuilletKit/MissionControl/DockMissionControlAccessibilitySnapshotReader.h"
#include "QuilletKit/MissionControl/MissionControlThumbnailInspection.h"
#include "Support/LogCapture.h"
#include "Support/MissionControlTrees.h"

#include <QtTest>

using namespace QuilletKit;
using namespace TestSupport::MissionControlTrees;
namespace Inspection = QuilletKit::MissionControlThumbnailInspection;

using Configuration = StubbedDockAccessibilityAPI::Configuration;
using AttributeReading = StubbedDockAccessibilityAPI::AttributeReading;
using Attributes = QMap<QString, AccessibilityValue>;
using OptionalTexts = QList<std::optional<QString>>;
// These types are used as QTest data columns and fetched with QFETCH, which needs them registered
// as metatypes.
Q_DECLARE_METATYPE(AccessibilityValue)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QRectF>)
Q_DECLARE_METATYPE(QList<qint32>)

class tst_DockMissionControlAccessibilitySnapshotReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void asksTheProcessThatDrawsMissionControl_data();
    void asksTheProcessThatDrawsMissionControl();
    void readsGeneratedTreesOfBothVersionFamilies_data();
    void readsGeneratedTreesOfBothVersionFamilies();
    void displayNodesHandTheirDisplayDown();
    void framesAreFlippedAgainstTheFirstScreen_data();
    void framesAreFlippedAgainstTheFirstScreen();
    void unusableGeometryGivesNoFrame_data();
    void unusableGeometryGivesNoFrame();
    void aRoleThatIsNoTextIsNoRole();
    void childrenMustStayTheSameWhileTheSubtreeIsRead_data();
    void childrenMustStayTheSameWhileTheSubtreeIsRead();
    void refusesInventoriesThatCannotBeTrusted_data();
    void refusesInventoriesThatCannotBeTrusted();
    void cyclesAndAbsurdDepthAreNotFollowed_data();
    void cyclesAndAbsurdDepthAreNotFollowed();
    void printsAttributeValues_data();
    void printsAttributeValues();
    void nothingWithoutMissionControl();
    void dropStripsPerScreen_data();
    void dropStripsPerScreen();
};

namespace {

// Display identifiers that key the expected display names, display assignments and desktop hash
// texts below.
const QString S1 = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString S2 = QStringLiteral("22222222-2222-2222-2222-222222222222");
// The first screen's height of 982 is the line every frame is flipped against. An accessibility
// rect at y 20 with height 120 becomes y 982 - 20 - 120 = 842.
const QRectF firstScreen(0, 0, 1512, 982);
// Placed directly right of the first screen, so it spans x 1512..3432. Centres in that range
// belong to S2.
const QRectF secondScreen(1512, 0, 1920, 1080);

QList<IdentifiedScreen> twoScreens()
{
    // The third field is the display name. Some tests instead use an empty name where the name
    // does not matter.
    return {{S1, firstScreen, QStringLiteral("Built-in")}, {S2, secondScreen, QStringLiteral("Studio")}};
}

// Shorthand for a text attribute value, used for roles, identifiers and printed values.
AccessibilityValue text(const QString &value)
{
    return AccessibilityValue::fromText(value);
}

// Keeps the given order and any repeated ids, so tables can describe reordered, repeated or cyclic
// children.
AccessibilityValue childElements(const QList<qint32> &ids)
{
    QList<AccessibilityElementHandle> elements;
    for (qint32 id : ids) {
        elements << StubbedDockAccessibilityAPI::element(id);
    }
    return AccessibilityValue::fromElements(elements);
}

// AXChildren is always present, empty when no ids are given, so a leaf still answers its children
// reads. AXPosition and AXSize are only added together with a frame, and AXIdentifier only when
// one is given.
Attributes element(const QString &role, std::optional<QRectF> accessibilityFrame = std::nullopt,
                   const QList<qint32> &childIDs = {}, std::optional<QString> identifier = std::nullopt)
{
    Attributes attributes{{QStringLiteral("AXRole"), text(role)},
                          {QStringLiteral("AXChildren"), childElements(childIDs)}};
    if (accessibilityFrame) {
        attributes.insert(QStringLiteral("AXPosition"), AccessibilityValue::fromPoint(accessibilityFrame->topLeft()));
        attributes.insert(QStringLiteral("AXSize"), AccessibilityValue::fromSize(accessibilityFrame->size()));
    }
    if (identifier) {
        attributes.insert(QStringLiteral("AXIdentifier"), text(*identifier));
    }
    return attributes;
}

// A reader over one reading whose application element is 1.
DockMissionControlAccessibilitySnapshotReader readerOver(const StubbedDockAccessibilityAPI::AttributeTable &table,
                                                         QList<IdentifiedScreen> screens, int version = 26)
{
    // Version 26 is the default, which reads like the dock family: list children keep their
    // top-left corner rather than reporting a centre.
    return DockMissionControlAccessibilitySnapshotReader::create_null(
        Configuration{.attributeReadings = QList<AttributeReading>{{1, table}}, .displays = std::move(screens)},
        version);
}

} // namespace

void tst_DockMissionControlAccessibilitySnapshotReader::asksTheProcessThatDrawsMissionControl_data()
{
    // Each row pairs a version with the process expected to host Mission Control for it. 26 maps
    // to the dock, and 27 and later map to the window manager.
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("bundleIdentifier");
    QTest::newRow("26") << 26 << QStringLiteral("com.apple.dock");
    QTest::newRow("27") << 27 << QStringLiteral("com.apple.WindowManager");
    QTest::newRow("28") << 28 << QStringLiteral("com.apple.WindowManager");
}

// Only the stub's listed application answers with the Mission Control group. The expected
// identifier "mc" is whatever that group reports.
void tst_DockMissionControlAccessibilitySnapshotReader::asksTheProcessThatDrawsMissionControl()
{
    QFETCH(int, version);
    QFETCH(QString, bundleIdentifier);
    // Only the right process runs Mission Control's tree; asking the other one finds nothing.
    const auto api = std::make_shared<StubbedDockAccessibilityAPI>(Configuration{
        .desktopReadings = {{{10, QRectF(100, 20, 200, 120)}}},
        .runningApplications =
            QHash<QString, qint32>{{bundleIdentifier, StubbedDockAccessibilityAPI::missionControlGroupID}},
    });
    // Built directly over a shared stub rather than through create_null, so the test can
    // afterwards ask the stub which bundles were requested.
    const DockMissionControlAccessibilitySnapshotReader reader(api, version);

    QCOMPARE(reader.applicationBundleIdentifier(), bundleIdentifier);
    const auto snapshot = reader.snapshot();
    QVERIFY(snapshot);
    QCOMPARE(snapshot->identifier, std::optional(QStringLiteral("mc")));
    // Exactly one bundle identifier is requested. The reader does not try the other process as a
    // fallback.
    QCOMPARE(api->requestedBundleIdentifiers(), QStringList{bundleIdentifier});
}

void tst_DockMissionControlAccessibilitySnapshotReader::readsGeneratedTreesOfBothVersionFamilies_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("dock") << 26;
    QTest::newRow("window manager") << 27;
}

void tst_DockMissionControlAccessibilitySnapshotReader::readsGeneratedTreesOfBothVersionFamilies()
{
    QFETCH(int, version);
    // Two displays side by side, three desktops each; the third thumbnail of the second display sticks out of its
    // list. On the window manager the list's children report their centres.
    const RawNode tree = missionControl({
        displayWithStrip(S1,
                         {thumbnail(QStringLiteral("00000A"), QRectF(20, 840, 140, 90)),
                          thumbnail(QStringLiteral("00000B"), QRectF(170, 840, 140, 90)),
                          thumbnail(QStringLiteral("00000C"), QRectF(320, 840, 140, 90))},
                         QRectF(0, 830, 1512, 110)),
        displayWithStrip(S2,
                         {thumbnail(QStringLiteral("00000D"), QRectF(1532, 900, 200, 120)),
                          thumbnail(QStringLiteral("00000E"), QRectF(1742, 900, 200, 120)),
                          thumbnail(QStringLiteral("00000F"), QRectF(3300, 900, 200, 120))},
                         QRectF(1512, 890, 1920, 140)),
    });
    // The last argument makes the generated reading report list children by their centres,
    // matching the window manager family from version 27 on.
    const auto reader = DockMissionControlAccessibilitySnapshotReader::create_null(
        Configuration{.attributeReadings = QList<AttributeReading>{accessibilityReading(tree, 982, version >= 27)},
                      .displays = twoScreens(),
                      .displayNames =
                          QMap<QString, QString>{{S1, QStringLiteral("Built-in")}, {S2, QStringLiteral("Studio")}}},
        version);

    const auto raw = reader.rawSnapshot();
    QVERIFY(raw);
    // The inspection runs on the accessibility node rebuilt from the raw snapshot, so it sees
    // frames already flipped against the 982-high first screen.
    const auto inspection = Inspection::inspectCurrentStripSnapshot(raw->accessibilityNode());
    QVERIFY(inspection);
    // Frames come out in tree order, display by display, and none repeat, so deduplication leaves
    // all six.
    QCOMPARE(inspection->deduplicatedFrames,
             (QList<QRectF>{QRectF(20, 840, 140, 90), QRectF(170, 840, 140, 90), QRectF(320, 840, 140, 90),
                            QRectF(1532, 900, 200, 120), QRectF(1742, 900, 200, 120), QRectF(3300, 900, 200, 120)}));
    QList<bool> visibility;
    for (const ThumbnailCandidate &candidate : inspection->selectedCandidates) {
        visibility << Inspection::isFullyVisible(candidate, inspection->root);
    }
    // Only the last thumbnail fails. Its right edge is 3300 + 200 = 3500, past the second strip's
    // right edge of 1512 + 1920 = 3432.
    QCOMPARE(visibility, (QList<bool>{true, true, true, true, true, false}));
    // Each desktop key joins the display identifier with the thumbnail's hash text, so equal
    // hashes on different displays would still differ.
    QCOMPARE(Inspection::desktopHashes(*raw),
             (OptionalTexts{QStringLiteral("display:") + S1 + QStringLiteral(":00000A"),
                            QStringLiteral("display:") + S1 + QStringLiteral(":00000B"),
                            QStringLiteral("display:") + S1 + QStringLiteral(":00000C"),
                            QStringLiteral("display:") + S2 + QStringLiteral(":00000D"),
                            QStringLiteral("display:") + S2 + QStringLiteral(":00000E"),
                            QStringLiteral("display:") + S2 + QStringLiteral(":00000F")}));
    // Display names come from the configuration's displayNames map and are carried through into
    // the raw snapshot unchanged.
    QCOMPARE(raw->displayNames,
             (QMap<QString, QString>{{S1, QStringLiteral("Built-in")}, {S2, QStringLiteral("Studio")}}));
    // The generated tree is stable across both children reads, so the root is marked consistent.
    QVERIFY(raw->childrenReadConsistent);
}

void tst_DockMissionControlAccessibilitySnapshotReader::displayNodesHandTheirDisplayDown()
{
    // Accessibility coordinates against a first screen 982 high: the second screen spans x 1512..3432.
    StubbedDockAccessibilityAPI::AttributeTable table{
        {1, element(QStringLiteral("AXGroup"), std::nullopt, {2, 4, 5, 6}, QStringLiteral("mc"))},
        {2, element(QStringLiteral("AXGroup"), QRectF(1512, 0, 1920, 1080), {3}, QStringLiteral("mc.display"))},
        // Its own centre lies on the first screen, yet it belongs to the second.
        {3, element(QStringLiteral("AXButton"), QRectF(100, 100, 50, 50))},
        // Outside any display node: placed by its own centre, or nowhere.
        {4, element(QStringLiteral("AXButton"), QRectF(2000, 100, 50, 50))},
        {5, element(QStringLiteral("AXButton"), QRectF(9000, 100, 50, 50))},
        // A display node without frame hands nothing down.
        {6, element(QStringLiteral("AXGroup"), std::nullopt, {7}, QStringLiteral("mc.display"))},
        {7, element(QStringLiteral("AXButton"), QRectF(100, 100, 50, 50))},
    };

    // Node 2 flips to (1512, -98, 1920, 1080), which lies on the second screen. Node 4 flips to
    // (2000, 832, 50, 50), whose centre at x 2025 falls within 1512..3432. Node 5's centre at x
    // 9025 is on no screen.
    const auto snapshot = readerOver(table, twoScreens()).snapshot();

    QVERIFY(snapshot);
    // The root has no frame, so it gets no display of its own.
    QCOMPARE(snapshot->displayIdentifier, std::optional<QString>());
    QCOMPARE(snapshot->children.at(0).displayIdentifier, std::optional(S2));
    // Inherited from its display node, even though its own centre at (125, 857) is on the first
    // screen.
    QCOMPARE(snapshot->children.at(0).children.at(0).displayIdentifier, std::optional(S2));
    QCOMPARE(snapshot->children.at(1).displayIdentifier, std::optional(S2));
    // Node 5 lies outside every screen and under no display node, so it stays unplaced.
    QCOMPARE(snapshot->children.at(2).displayIdentifier, std::optional<QString>());
    QCOMPARE(snapshot->children.at(3).displayIdentifier, std::optional<QString>());
    // The frameless display node hands nothing down, so node 7 falls back to its own centre (125,
    // 857), which is on the first screen.
    QCOMPARE(snapshot->children.at(3).children.at(0).displayIdentifier, std::optional(S1));
}

void tst_DockMissionControlAccessibilitySnapshotReader::framesAreFlippedAgainstTheFirstScreen_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("parentIdentifier");
    QTest::addColumn<QRectF>("expected");

    // Position (100, 50), size (200, 120), first screen topping out at 1000.
    QTest::newRow("dock, list child keeps its corner")
        << 26 << QStringLiteral("mc.spaces.list") << QRectF(100, 830, 200, 120);
    // The reported position is taken as the centre. x = 100 - 200 / 2 = 0, top = 50 - 120 / 2 =
    // -10, and the flip gives 1000 - (-10) - 120 = 890.
    QTest::newRow("window manager, list child reports its centre")
        << 27 << QStringLiteral("mc.spaces.list") << QRectF(0, 890, 200, 120);
    // Only children of the node identified as the spaces list are read as centres. Another parent
    // keeps the corner even on the window manager, giving y 1000 - 50 - 120 = 830.
    QTest::newRow("window manager, other parent") << 27 << QStringLiteral("mc.spaces") << QRectF(100, 830, 200, 120);
}

void tst_DockMissionControlAccessibilitySnapshotReader::framesAreFlippedAgainstTheFirstScreen()
{
    QFETCH(int, version);
    QFETCH(QString, parentIdentifier);
    QFETCH(QRectF, expected);
    StubbedDockAccessibilityAPI::AttributeTable table{
        {1, element(QStringLiteral("AXGroup"), std::nullopt, {2}, parentIdentifier)},
        {2, element(QStringLiteral("AXButton"), QRectF(100, 50, 200, 120))},
    };
    // A single screen 1000 high, so the flip subtracts from 1000 instead of 982.
    const auto snapshot = readerOver(table, {{S1, QRectF(0, 0, 1600, 1000), QString()}}, version).snapshot();
    QVERIFY(snapshot);
    QCOMPARE(snapshot->children.first().frame, std::optional(expected));

    StubbedDockAccessibilityAPI::AttributeTable small{
        {1, element(QStringLiteral("AXGroup"), QRectF(10, 20, 30, 40))},
    };
    // Root frame (10, 20, 30, 40) flips to y 1000 - 20 - 40 = 940, with x and size unchanged.
    QCOMPARE(readerOver(small, {{S1, QRectF(0, 0, 1600, 1000), QString()}}).snapshot()->frame,
             std::optional(QRectF(10, 940, 30, 40)));
    // With no screens there is no height to flip against, so even a well-formed position and size
    // give no frame.
    QCOMPARE(readerOver(small, {}).snapshot()->frame, std::optional<QRectF>());
}

void tst_DockMissionControlAccessibilitySnapshotReader::unusableGeometryGivesNoFrame_data()
{
    QTest::addColumn<AccessibilityValue>("position");
    QTest::addColumn<AccessibilityValue>("size");
    QTest::addColumn<bool>("logged");

    // Builds position and size values from raw numbers, so rows can feed zero, negative, NaN and
    // infinite parts.
    const auto point = [](qreal x, qreal y) { return AccessibilityValue::fromPoint(QPointF(x, y)); };
    const auto size = [](qreal w, qreal h) { return AccessibilityValue::fromSize(QSizeF(w, h)); };
    // Each row marked true is numerically invalid geometry, and the reader both drops the frame
    // and logs one rejection line.
    QTest::newRow("width 0") << point(10, 20) << size(0, 40) << true;
    QTest::newRow("negative height") << point(10, 20) << size(30, -40) << true;
    QTest::newRow("not-a-number coordinate") << point(qQNaN(), 20) << size(30, 40) << true;
    QTest::newRow("infinite size") << point(10, 20) << size(qInf(), 40) << true;
    // 9.3e18 is past the largest signed 64-bit integer, about 9.22e18, so it counts as unusable
    // even though it is finite.
    QTest::newRow("beyond 64-bit integers") << point(9.3e18, 20) << size(30, 40) << true;
    // Values of the wrong kind also give no frame, but they are not logged as rejected geometry.
    QTest::newRow("position of the wrong kind") << size(10, 20) << size(30, 40) << false;
    QTest::newRow("size given as a rectangle")
        << point(10, 20) << AccessibilityValue::fromRect(QRectF(0, 0, 30, 40)) << false;
}

void tst_DockMissionControlAccessibilitySnapshotReader::unusableGeometryGivesNoFrame()
{
    QFETCH(AccessibilityValue, position);
    QFETCH(AccessibilityValue, size);
    QFETCH(bool, logged);
    TestSupport::LogCapture log;
    // Starts without a frame, so the row's position and size are the only geometry the root has.
    Attributes attributes = element(QStringLiteral("AXGroup"));
    attributes.insert(QStringLiteral("AXPosition"), position);
    attributes.insert(QStringLiteral("AXSize"), size);

    const auto snapshot = readerOver({{1, attributes}}, twoScreens()).snapshot();

    QVERIFY(snapshot);
    QCOMPARE(snapshot->frame, std::optional<QRectF>());
    // The rejection is logged exactly once per read, with no further lines about the snapshot.
    QCOMPARE(log.lines(), logged ? QStringList{QStringLiteral(
                                       "DockMissionControlAccessibilitySnapshotReader: Rejected unusable AX geometry; "
                                       "frame unavailable")}
                                 : QStringList());
}

void tst_DockMissionControlAccessibilitySnapshotReader::aRoleThatIsNoTextIsNoRole()
{
    Attributes attributes = element(QStringLiteral("AXGroup"), QRectF(10, 20, 30, 40));
    // Overwrites the text role with an integer, so the role attribute exists but has the wrong
    // kind.
    attributes.insert(QStringLiteral("AXRole"), AccessibilityValue::fromInteger(7));

    const auto raw = readerOver({{1, attributes}}, twoScreens()).rawSnapshot();

    QVERIFY(raw);
    QCOMPARE(raw->role, std::optional<QString>());
    // The diagnostic prints a missing role as nil. The frame is still read and flipped, 982 - 20 -
    // 40 = 922, and no attribute errors are recorded.
    QVERIFY2(raw->readDiagnostic.contains(QStringLiteral(" role=nil frame={{10, 922}, {30, 40}} errors=[] ")),
             qPrintable(raw->readDiagnostic));
}

void tst_DockMissionControlAccessibilitySnapshotReader::childrenMustStayTheSameWhileTheSubtreeIsRead_data()
{
    QTest::addColumn<QList<qint32>>("before");
    QTest::addColumn<QList<qint32>>("after");
    QTest::addColumn<bool>("consistent");

    // Consistency requires the same ids in the same order. Two empty reads also count as
    // consistent.
    QTest::newRow("the same children") << QList<qint32>{10, 11} << QList<qint32>{10, 11} << true;
    QTest::newRow("reordered") << QList<qint32>{10, 11} << QList<qint32>{11, 10} << false;
    QTest::newRow("one added") << QList<qint32>{10} << QList<qint32>{10, 11} << false;
    QTest::newRow("no children both times") << QList<qint32>{} << QList<qint32>{} << true;
}

void tst_DockMissionControlAccessibilitySnapshotReader::childrenMustStayTheSameWhileTheSubtreeIsRead()
{
    QFETCH(QList<qint32>, before);
    QFETCH(QList<qint32>, after);
    QFETCH(bool, consistent);
    // The stub answers the list's first children read with before and the second with after, so
    // the reader sees the strip change while it reads the subtree.
    const auto reader = DockMissionControlAccessibilitySnapshotReader::create_null(Configuration{
        .desktopReadings = {{{10, QRectF(100, 20, 200, 120)}, {11, QRectF(310, 20, 200, 120)}}},
        .desktopChildrenReadings = {{before, after}},
    });

    const auto raw = reader.rawSnapshot();

    QVERIFY(raw);
    // The spaces list sits at root, then its first child, then that child's first child in the
    // stub's tree.
    const MissionControlRawAccessibilityNode &list = raw->children.at(0).children.at(0);
    QCOMPARE(list.childrenReadConsistent, consistent);
    // Children are built from the first read, so the node count follows before even when after
    // differs.
    QCOMPARE(list.children.size(), before.size());
    // Rebuilds the expected diagnostic text from the element ids with the same hash formatting the
    // reader uses.
    const auto hashes = [](const QList<qint32> &ids) {
        QStringList texts;
        for (qint32 id : ids) {
            texts << accessibilityHashText(quint32(id));
        }
        return texts.join(QLatin1Char(','));
    };
    // The diagnostic ends with both children lists and the error counts of the two children reads,
    // here zero for each.
    QVERIFY2(list.readDiagnostic.endsWith(QStringLiteral("childrenBefore=[") + hashes(before) +
                                          QStringLiteral("] childrenAfter=[") + hashes(after) +
                                          QStringLiteral("] childrenErrors=0/0")),
             qPrintable(list.readDiagnostic));
    // The list has no position or size, so both reads fail with the stub's error code and the
    // frame prints as nil.
    QVERIFY(list.readDiagnostic.startsWith(
        QStringLiteral("hash=FFFFFFFD role=AXList frame=nil errors=[AXPosition=-25212,AXSize=-25212]")));

    // A node without any children attribute fails both reads.
    const auto missing = readerOver({{1, {{QStringLiteral("AXRole"), text(QStringLiteral("AXGroup"))}}}}, twoScreens());
    const auto lone = missing.rawSnapshot();
    // Both children reads fail, and a failed read is never treated as consistent, even though the
    // two results agree.
    QVERIFY(!lone->childrenReadConsistent);
    QVERIFY(lone->readDiagnostic.endsWith(QStringLiteral("childrenErrors=-25212/-25212")));
}

void tst_DockMissionControlAccessibilitySnapshotReader::refusesInventoriesThatCannotBeTrusted_data()
{
    QTest::addColumn<Configuration>("configuration");
    QTest::addColumn<QString>("message");

    // Two desktops 210 apart on one screen. The rows below break this inventory in different ways.
    const QList<StubbedDockAccessibilityAPI::Desktop> desktops{{10, QRectF(100, 20, 200, 120)},
                                                               {11, QRectF(310, 20, 200, 120)}};
    const QString prefix = QStringLiteral("MissionControlDesktopInventory: ");
    // Both elements share one hash, so their desktop keys would collide within a display and the
    // inventory is refused.
    QTest::newRow("two desktops of one display with the same key")
        << Configuration{.desktopReadings = {desktops}, .elementHashes = {{10, 0xABCDEF}, {11, 0xABCDEF}}}
        << prefix + QStringLiteral("Desktop identities are ambiguous within a display; preserved saved styles");
    // The strip lists 10 and 11 on the first read but only 10 on the second, so the inventory is
    // incomplete.
    QTest::newRow("the strip changed between reads")
        << Configuration{.desktopReadings = {desktops}, .desktopChildrenReadings = {{{10, 11}, {10}}}}
        << prefix + QStringLiteral("Desktop inventory is incomplete; preserved saved styles");
    // Desktop 11 cannot be read into a frame, which also makes the inventory incomplete.
    QTest::newRow("a thumbnail without a usable frame")
        << Configuration{.desktopReadings = {desktops}, .unreadableDesktopIDs = {{11}}}
        << prefix + QStringLiteral("Desktop inventory is incomplete; preserved saved styles");
    QTest::newRow("nothing wrong") << Configuration{.desktopReadings = {desktops}} << QString();
}

void tst_DockMissionControlAccessibilitySnapshotReader::refusesInventoriesThatCannotBeTrusted()
{
    QFETCH(Configuration, configuration);
    QFETCH(QString, message);
    TestSupport::LogCapture log;

    // With no displays configured, the stub's default screen supplies the display part of each
    // key.
    const auto raw = DockMissionControlAccessibilitySnapshotReader::create_null(configuration).rawSnapshot();

    QVERIFY(raw);
    const OptionalTexts keys = Inspection::desktopHashes(*raw);
    if (message.isEmpty()) {
        // An accepted inventory yields one key per desktop in strip order, and nothing is logged.
        QCOMPARE(keys, (OptionalTexts{QStringLiteral("display:nullable-screen-0:00000A"),
                                      QStringLiteral("display:nullable-screen-0:00000B")}));
        QVERIFY(log.lines().isEmpty());
    } else {
        // A refused inventory yields no keys at all, rather than a partial list, and logs exactly
        // one reason.
        QVERIFY(keys.isEmpty());
        QCOMPARE(log.lines(), QStringList{message});
    }
}

void tst_DockMissionControlAccessibilitySnapshotReader::cyclesAndAbsurdDepthAreNotFollowed_data()
{
    QTest::addColumn<StubbedDockAccessibilityAPI::AttributeTable>("table");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("expectedNodes");

    // Builds a valid strip of five nodes, then lets each row add node 20 under thumbnail 11.
    const auto strip = [](StubbedDockAccessibilityAPI::AttributeTable table) {
        table.insert(1, element(QStringLiteral("AXGroup"), std::nullopt, {2}, QStringLiteral("mc")));
        table.insert(2, element(QStringLiteral("AXGroup"), std::nullopt, {3}, QStringLiteral("mc.spaces")));
        table.insert(3, element(QStringLiteral("AXList"), std::nullopt, {10, 11}, QStringLiteral("mc.spaces.list")));
        table.insert(10, element(QStringLiteral("AXButton"), QRectF(100, 20, 200, 120)));
        table.insert(11, element(QStringLiteral("AXButton"), QRectF(310, 20, 200, 120), {20}));
        return table;
    };
    const QString source = QStringLiteral("DockMissionControlAccessibilitySnapshotReader: ");
    // Nodes 1, 2, 3, 10, 11 and 20 are kept. Following 20's child back to the root is cut off,
    // giving six nodes.
    QTest::newRow("a thumbnail's child leads back to the root")
        << strip({{20, element(QStringLiteral("AXGroup"), std::nullopt, {1})}})
        << source + QStringLiteral("Accessibility tree repeats an element; reading marked inconsistent") << 6;
    QTest::newRow("an element that is its own child")
        << strip({{20, element(QStringLiteral("AXGroup"), std::nullopt, {20})}})
        << source + QStringLiteral("Accessibility tree repeats an element; reading marked inconsistent") << 6;
    // Node 10 appears both in the list and under node 20. The second appearance is dropped, so the
    // count stays at six.
    QTest::newRow("an element shown twice")
        << strip({{20, element(QStringLiteral("AXGroup"), std::nullopt, {10})}})
        << source + QStringLiteral("Accessibility tree repeats an element; reading marked inconsistent") << 6;
    // A chain from 20 down to 220, far deeper than the reader follows.
    StubbedDockAccessibilityAPI::AttributeTable deep;
    for (qint32 id = 20; id < 220; ++id) {
        deep.insert(id, element(QStringLiteral("AXGroup"), std::nullopt, {id + 1}));
    }
    deep.insert(220, element(QStringLiteral("AXGroup")));
    // The five strip nodes plus maximumTreeDepth - 3 chain links. With the depth of 64 named in
    // the log line, that is 61 links before the cut.
    QTest::newRow("a chain 200 levels deep")
        << strip(deep)
        << source + QStringLiteral("Accessibility tree is deeper than 64 levels; reading marked inconsistent")
        << 5 + (DockMissionControlAccessibilitySnapshotReader::maximumTreeDepth - 3);
}

void tst_DockMissionControlAccessibilitySnapshotReader::cyclesAndAbsurdDepthAreNotFollowed()
{
    QFETCH(StubbedDockAccessibilityAPI::AttributeTable, table);
    QFETCH(QString, logLine);
    QFETCH(int, expectedNodes);
    TestSupport::LogCapture log;

    const auto raw = readerOver(table, twoScreens()).rawSnapshot();

    QVERIFY(raw);
    // Counts every node reachable in the rebuilt accessibility tree, so it shows exactly where
    // reading stopped.
    QCOMPARE(Inspection::flattenedNodeCount(raw->accessibilityNode()), expectedNodes);
    // The whole way up from the cut is marked, so the strip's identities are refused and stored names stay.
    QVERIFY(!raw->childrenReadConsistent);
    QVERIFY(!raw->children.first().children.first().childrenReadConsistent);
    QCOMPARE(log.lines(), QStringList{logLine});
    // Cleared so the next check sees only what the inventory itself logs.
    log.clear();
    // The inconsistent list makes the inventory refuse every key and log that it kept the saved
    // styles.
    QVERIFY(Inspection::desktopHashes(*raw).isEmpty());
    QCOMPARE(log.lines(),
             QStringList{QStringLiteral(
                 "MissionControlDesktopInventory: Desktop inventory is incomplete; preserved saved styles")});
}

void tst_DockMissionControlAccessibilitySnapshotReader::printsAttributeValues_data()
{
    QTest::addColumn<AccessibilityValue>("value");
    QTest::addColumn<std::optional<QString>>("expected");

    const auto some = [](const QString &value) { return std::optional<QString>(value); };
    // Text is trimmed of surrounding whitespace, wrapped in single quotes, and an inner apostrophe
    // is escaped with a backslash.
    QTest::newRow("text with an apostrophe") << text(QStringLiteral("  it's  ")) << some(QStringLiteral("'it\\'s'"));
    QTest::newRow("empty text") << text(QString()) << some(QStringLiteral("''"));
    // Whitespace-only text trims down to the same empty quotes as empty text.
    QTest::newRow("blank text") << text(QStringLiteral(" \n ")) << some(QStringLiteral("''"));
    QTest::newRow("boolean") << AccessibilityValue::fromBool(true) << some(QStringLiteral("true"));
    QTest::newRow("integer") << AccessibilityValue::fromInteger(-42) << some(QStringLiteral("-42"));
    QTest::newRow("real") << AccessibilityValue::fromReal(1.5) << some(QStringLiteral("1.5"));
    // Elements print as their hash texts in order, never as raw handles.
    QTest::newRow("elements") << childElements({10, 11}) << some(QStringLiteral("[ax-hash:00000A, ax-hash:00000B]"));
    // Unprintable entries such as points are skipped inside arrays, while the printable ones keep
    // their order.
    QTest::newRow("array skipping the unprintable")
        << AccessibilityValue::fromArray({AccessibilityValue::fromPoint(QPointF(1, 2)), text(QStringLiteral("x"))})
        << some(QStringLiteral("['x']"));
    // An array prints as brackets even when every entry is skipped.
    QTest::newRow("array of nothing printable")
        << AccessibilityValue::fromArray({AccessibilityValue::other(QString())}) << some(QStringLiteral("[]"));
    // Keys print in sorted order whatever order they were given in, and the unprintable size under
    // "c" is left out.
    QTest::newRow("dictionary with sorted keys")
        << AccessibilityValue::fromDictionary({{QStringLiteral("b"), text(QStringLiteral("y"))},
                                               {QStringLiteral("a"), AccessibilityValue::fromInteger(1)},
                                               {QStringLiteral("c"), AccessibilityValue::fromSize(QSizeF(1, 1))}})
        << some(QStringLiteral("{a=1, b='y'}"));
    // Unlike an array, a dictionary with nothing printable gives no text, so the attribute is
    // absent from attributeTexts.
    QTest::newRow("dictionary of nothing printable")
        << AccessibilityValue::fromDictionary({{QStringLiteral("a"), AccessibilityValue::fromRect(QRectF())}})
        << std::optional<QString>();
    // Geometry values and other kinds are not printed, so the attribute is absent.
    QTest::newRow("point") << AccessibilityValue::fromPoint(QPointF(1, 2)) << std::optional<QString>();
    QTest::newRow("a URL") << AccessibilityValue::other(QStringLiteral("file:///")) << std::optional<QString>();
}

void tst_DockMissionControlAccessibilitySnapshotReader::printsAttributeValues()
{
    QFETCH(AccessibilityValue, value);
    QFETCH(std::optional<QString>, expected);
    Attributes attributes = element(QStringLiteral("AXGroup"));
    attributes.insert(QStringLiteral("AXValue"), value);

    const auto raw = readerOver({{1, attributes}}, twoScreens()).rawSnapshot();

    QVERIFY(raw);
    // The presence of AXValue in attributeTexts tracks whether the value had a printable form.
    QCOMPARE(raw->attributeTexts.contains(QStringLiteral("AXValue")), expected.has_value());
    QCOMPARE(raw->attributeTexts.value(QStringLiteral("AXValue")), expected.value_or(QString()));
    // The role is printed like any text attribute, quotes included.
    QCOMPARE(raw->attributeTexts.value(QStringLiteral("AXRole")), QStringLiteral("'AXGroup'"));
    // Children are never printed as an attribute, even though every element built here has one.
    QVERIFY(!raw->attributeTexts.contains(QStringLiteral("AXChildren")));
}

void tst_DockMissionControlAccessibilitySnapshotReader::nothingWithoutMissionControl()
{
    TestSupport::LogCapture log;
    // A configuration whose default running application hosts Mission Control, so the reader finds
    // its tree.
    const Configuration running{.desktopReadings = {{{10, QRectF(100, 20, 200, 120)}}}};

    // Only an unrelated application is running, so there is nothing to read.
    const auto notRunning = DockMissionControlAccessibilitySnapshotReader::create_null(
        Configuration{.desktopReadings = running.desktopReadings,
                      .runningApplications = QHash<QString, qint32>{{QStringLiteral("com.apple.finder"), 5}}});
    QVERIFY(!notRunning.rawSnapshot());
    QVERIFY(!notRunning.snapshot());
    // Without a tree, drop strips come back empty rather than as strips with no thumbnails.
    QVERIFY(notRunning.nativeDropStrips().isEmpty());

    const auto reader = DockMissionControlAccessibilitySnapshotReader::create_null(running);
    QVERIFY(reader.snapshot());
    // After dismissal the same reader finds no tree, so snapshots are taken afresh on each call
    // rather than kept.
    reader.simulate_missionControlDismissal();
    QVERIFY(!reader.snapshot());
    QVERIFY(reader.nativeDropStrips().isEmpty());

    // An empty configuration also gives no snapshot.
    QVERIFY(!DockMissionControlAccessibilitySnapshotReader::create_null({}).snapshot());
    // Not finding Mission Control is an ordinary state and logs nothing.
    QVERIFY(log.lines().isEmpty());
}

void tst_DockMissionControlAccessibilitySnapshotReader::dropStripsPerScreen_data()
{
    QTest::addColumn<QList<IdentifiedScreen>>("screens");
    QTest::addColumn<QList<MissionControlNativeDropStrip>>("expected");

    // Thumbnails out of order on the first screen, one without display (outside every display node and every
    // screen), none on a third screen.
    const QRectF thirdScreen(-1000, 0, 1000, 800);
    // The list order 11, 10, 12, 13 gives frames at x 310, 100, 5000 and 1600, all flipped to y
    // 982 - 20 - 120 = 842. The first screen gets 100 and 310 sorted by x, and the second gets
    // 1600. The 5000 thumbnail is on no screen and is left out. The empty third screen gets no
    // strip.
    QTest::newRow("several screens leave out the unplaced thumbnail")
        << QList<IdentifiedScreen>{{S1, firstScreen, QString()},
                                   {S2, secondScreen, QString()},
                                   {QStringLiteral("S3"), thirdScreen, QString()}}
        << QList<MissionControlNativeDropStrip>{
               {S1, firstScreen, {QRectF(100, 842, 200, 120), QRectF(310, 842, 200, 120)}},
               {S2, secondScreen, {QRectF(1600, 842, 200, 120)}},
           };
    // With only one screen, the unplaced thumbnails at 1600 and 5000 join it, and all four are
    // sorted by x.
    QTest::newRow("a single screen takes every unplaced thumbnail")
        << QList<IdentifiedScreen>{{S1, firstScreen, QString()}}
        << QList<MissionControlNativeDropStrip>{{S1,
                                                 firstScreen,
                                                 {QRectF(100, 842, 200, 120), QRectF(310, 842, 200, 120),
                                                  QRectF(1600, 842, 200, 120), QRectF(5000, 842, 200, 120)}}};
}

void tst_DockMissionControlAccessibilitySnapshotReader::dropStripsPerScreen()
{
    QFETCH(QList<IdentifiedScreen>, screens);
    QFETCH(QList<MissionControlNativeDropStrip>, expected);
    // The root also lists element 30, which has no entry in the table. No expected strip includes
    // anything from it.
    StubbedDockAccessibilityAPI::AttributeTable table{
        {1, element(QStringLiteral("AXGroup"), std::nullopt, {2, 30}, QStringLiteral("mc"))},
        {2, element(QStringLiteral("AXGroup"), std::nullopt, {3}, QStringLiteral("mc.spaces"))},
        {3, element(QStringLiteral("AXList"), std::nullopt, {11, 10, 12, 13}, QStringLiteral("mc.spaces.list"))},
        {10, element(QStringLiteral("AXButton"), QRectF(100, 20, 200, 120))},
        {11, element(QStringLiteral("AXButton"), QRectF(310, 20, 200, 120))},
        {12, element(QStringLiteral("AXButton"), QRectF(5000, 20, 200, 120))},
        {13, element(QStringLiteral("AXButton"), QRectF(1600, 20, 200, 120))},
    };
    // Strips are compared whole: screen identifier, screen frame and thumbnail frames, in that
    // order.
    QCOMPARE(readerOver(table, screens).nativeDropStrips(), expected);
}

// The tests need no GUI, so a core application object is enough to run them.
QTEST_GUILESS_MAIN(tst_DockMissionControlAccessibilitySnapshotReader)
#include "tst_DockMissionControlAccessibilitySnapshotReader.moc"
