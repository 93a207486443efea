/*
 * Exercises MissionControlThumbnailInspection on fixture trees from
 * TestSupport::MissionControlTrees. It covers locating strip roots and thumbnail candidates,
 * ordering and deduplicating them, full visibility inside a list, display-qualified identity keys
 * with their log messages, read diagnostics, root and candidate predicates, pre-order flattening,
 * and the text forms of paths and frames. RawNode fixtures are read either raw, by desktopHashes,
 * extractDesktopFrameCandidates and inventoryReadDiagnostics, or after conversion through
 * accessibilityNode() for the inspection of plain nodes. LogCapture collects log lines, so a test
 * can assert which warning, if any, an inventory wrote.
 */
#include "QuilletKit/MissionControl/MissionControlThumbnailInspection.h"
#include "Support/LogCapture.h"
#include "Support/MissionControlTrees.h"

#include <QtTest>

using namespace QuilletKit;
using namespace TestSupport::MissionControlTrees;
namespace Inspection = QuilletKit::MissionControlThumbnailInspection;

using OptionalTexts = QList<std::optional<QString>>;
using Paths = QList<AccessibilityPath>;
Q_DECLARE_METATYPE(RawNode)
Q_DECLARE_METATYPE(OptionalTexts)
Q_DECLARE_METATYPE(std::optional<QRectF>)
Q_DECLARE_METATYPE(std::optional<Paths>)

class tst_MissionControlThumbnailInspection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsThumbnailsOnlyUnderStripRoots_data();
    void findsThumbnailsOnlyUnderStripRoots();
    void ordersByDisplayThenLeftToRightThenTopDown();
    void keepsOneCandidatePerDisplayAndFrame();
    void fullVisibilityNeedsTheWholeThumbnailInsideTheList_data();
    void fullVisibilityNeedsTheWholeThumbnailInsideTheList();
    void identityKeysOnlyForTrustworthyInventories_data();
    void identityKeysOnlyForTrustworthyInventories();
    void readDiagnosticsCoverTheWayToEachStrip();
    void treeTests_data();
    void treeTests();
    void flatteningIsPreOrderWithPaths();
    void textForms();
};

namespace {

// Display identifiers, used both to place strips under displays and to tag thumbnails with a
// display.
const QString U1 = QStringLiteral("U1");
const QString U2 = QStringLiteral("U2");

RawNode button(const QString &hash, qreal x, qreal y = 800, std::optional<QString> display = std::nullopt)
{
    // Every button is 100 wide and 60 high, with y defaulting to 800 and no display unless one is
    // given.
    return thumbnail(hash, QRectF(x, y, 100, 60), std::move(display));
}

RawNode twoDisplays(QList<RawNode> first, QList<RawNode> second)
{
    // The first list goes to the strip under display U1 and the second to the strip under U2.
    return missionControl({displayWithStrip(U1, std::move(first)), displayWithStrip(U2, std::move(second))});
}

QStringList hashesOf(const QList<ThumbnailCandidate> &candidates)
{
    QStringList hashes;
    for (const ThumbnailCandidate &candidate : candidates) {
        // Falls back from hash text to title and then to '?', so both raw and plain candidates
        // print readably.
        hashes << candidate.elementHashText.value_or(candidate.title.value_or(QStringLiteral("?")));
    }
    return hashes;
}

// Plain candidates carry no hash text: the fixtures title each thumbnail with its hash so that order stays visible.
RawNode titled(RawNode node)
{
    node.title = node.elementHashText;
    return node;
}

} // namespace

void tst_MissionControlThumbnailInspection::findsThumbnailsOnlyUnderStripRoots_data()
{
    QTest::addColumn<RawNode>("tree");
    QTest::addColumn<std::optional<Paths>>("candidatePaths");

    // Two buttons 120 points apart, reused in several trees.
    const RawNode a = button(QStringLiteral("00000A"), 0);
    const RawNode b = button(QStringLiteral("00000B"), 120);
    const auto group = [](std::optional<QString> identifier, QList<RawNode> children) {
        return node(QStringLiteral("AXGroup"), std::move(identifier), std::nullopt, std::move(children));
    };

    // Only b, inside the identified list, is a candidate at {0,1,0}. a, a direct child of the
    // group, is skipped once the list is the root.
    QTest::newRow("the list inside the strip group is the root, not the group")
        << missionControl(
               {group(QStringLiteral("mc.spaces"),
                      {a, node(QStringLiteral("AXList"), QStringLiteral("mc.spaces.list"), std::nullopt, {b})})})
        << std::optional(Paths{{0, 1, 0}});
    // Without a list, both children of the group count, at {0,0} and {0,1}.
    QTest::newRow("a strip group without list is its own root")
        << missionControl({group(QStringLiteral("mc.spaces"), {a, b})}) << std::optional(Paths{{0, 0}, {0, 1}});
    // An unidentified list under mc.display is no strip, so inspection fails and raw extraction
    // yields nothing.
    QTest::newRow("a list under another parent is no strip")
        << missionControl({group(QStringLiteral("mc.display"),
                                 {node(QStringLiteral("AXList"), std::nullopt, std::nullopt, {a, b})})})
        << std::optional<Paths>();
    // Static text and a zero-width thumbnail are dropped, while a thumbnail with role AXGroup is
    // kept, at index 2 of the strip two levels below the root.
    QTest::newRow("children that are no thumbnails")
        << singleStripTree(
               {node(QStringLiteral("AXStaticText"), std::nullopt, QRectF(0, 0, 10, 10)),
                thumbnail(QStringLiteral("00000C"), QRectF(0, 0, 0, 60)),
                thumbnail(QStringLiteral("00000D"), QRectF(0, 0, 100, 60), std::nullopt, QStringLiteral("AXGroup"))})
        << std::optional(Paths{{0, 0, 2}});
    // A strip with no children still yields an inspection with an empty candidate list, unlike a
    // tree with no strip.
    QTest::newRow("a strip without thumbnails is still inspected") << singleStripTree({}) << std::optional(Paths{});
}

void tst_MissionControlThumbnailInspection::findsThumbnailsOnlyUnderStripRoots()
{
    QFETCH(RawNode, tree);
    QFETCH(std::optional<Paths>, candidatePaths);

    const auto inspection = Inspection::inspectCurrentStripSnapshot(tree.accessibilityNode());

    QCOMPARE(inspection.has_value(), candidatePaths.has_value());
    // A tree without an inspection must also give no raw candidates.
    if (!inspection) {
        QVERIFY(Inspection::extractDesktopFrameCandidates(tree).isEmpty());
        return;
    }
    QCOMPARE(inspection->root, tree.accessibilityNode());
    Paths plainPaths;
    // Candidates from plain nodes carry neither hash text nor element. The raw extraction below
    // finds the same paths, but with hash text.
    for (const ThumbnailCandidate &candidate : inspection->allCandidates) {
        plainPaths << candidate.path;
        QVERIFY(!candidate.elementHashText);
        QVERIFY(candidate.element.isNull());
    }
    QCOMPARE(plainPaths, *candidatePaths);

    Paths rawPaths;
    for (const ThumbnailCandidate &candidate : Inspection::extractDesktopFrameCandidates(tree)) {
        rawPaths << candidate.path;
        QVERIFY(candidate.elementHashText);
    }
    QCOMPARE(rawPaths, *candidatePaths);
}

void tst_MissionControlThumbnailInspection::ordersByDisplayThenLeftToRightThenTopDown()
{
    // Tree order deliberately differs from strip order.
    const RawNode tree = twoDisplays({titled(button(QStringLiteral("1-RIGHT"), 300, 800, U2)),
                                      titled(button(QStringLiteral("1-LOW"), 100, 700, U2)),
                                      titled(button(QStringLiteral("1-HIGH"), 100, 900, U2))},
                                     {titled(button(QStringLiteral("0-ONLY"), 2000, 800, U1))});

    // The thumbnails in the U1 strip are tagged U2, and the one in the U2 strip is tagged U1; the
    // expected order follows the tags.
    const auto inspection = Inspection::inspectCurrentStripSnapshot(tree.accessibilityNode());

    QVERIFY(inspection);
    // allCandidates keep tree order, while selectedCandidates are sorted. 0-ONLY (tagged U1) comes
    // first, then the U2 thumbnails by x; the two at x 100 go higher y first, 1-HIGH at 900 before
    // 1-LOW at 700, and 1-RIGHT at x 300 comes last.
    QCOMPARE(hashesOf(inspection->allCandidates), (QStringList{QStringLiteral("1-RIGHT"), QStringLiteral("1-LOW"),
                                                               QStringLiteral("1-HIGH"), QStringLiteral("0-ONLY")}));
    QCOMPARE(hashesOf(inspection->selectedCandidates),
             (QStringList{QStringLiteral("0-ONLY"), QStringLiteral("1-HIGH"), QStringLiteral("1-LOW"),
                          QStringLiteral("1-RIGHT")}));
    // deduplicatedFrames follow the sorted selection, so the first frame is the one of 0-ONLY.
    QCOMPARE(inspection->deduplicatedFrames.first(), QRectF(2000, 800, 100, 60));

    ThumbnailCandidate withoutDisplay;
    withoutDisplay.frame = QRectF(5000, 0, 10, 10);
    ThumbnailCandidate onDisplay;
    onDisplay.frame = QRectF(0, 0, 10, 10);
    onDisplay.displayIdentifier = U1;
    // A candidate with no display identifier sorts before one with a display, even though its x of
    // 5000 is larger.
    QVERIFY(Inspection::sortCandidatesByFrame(withoutDisplay, onDisplay));
    QVERIFY(!Inspection::sortCandidatesByFrame(onDisplay, withoutDisplay));
}

void tst_MissionControlThumbnailInspection::keepsOneCandidatePerDisplayAndFrame()
{
    const auto strip = [](QList<RawNode> children) {
        return node(QStringLiteral("AXGroup"), QStringLiteral("mc.spaces"), std::nullopt, std::move(children));
    };
    const auto at = [](const QString &title, qreal x, const QString &role) {
        RawNode raw = thumbnail(title, QRectF(x, 20, 300, 168), std::nullopt, role);
        raw.title = title;
        return raw;
    };
    // The same thumbnail (x 10.4 and 10.2 key alike) seen by three strips at two depths.
    const RawNode tree = missionControl({
        strip({at(QStringLiteral("shallow group"), 10.4, QStringLiteral("AXGroup")),
               at(QStringLiteral("shallow button"), 10.2, QStringLiteral("AXButton")),
               at(QStringLiteral("other group"), 400, QStringLiteral("AXGroup")),
               at(QStringLiteral("other group again"), 400, QStringLiteral("AXGroup"))}),
        node(QStringLiteral("AXGroup"), std::nullopt, std::nullopt,
             {strip({at(QStringLiteral("deep group"), 10, QStringLiteral("AXGroup"))})}),
    });

    const auto inspection = Inspection::inspectCurrentStripSnapshot(tree.accessibilityNode());

    QVERIFY(inspection);
    // allCandidates keeps all five, duplicates included; only the selection is deduplicated.
    QCOMPARE(inspection->allCandidates.size(), 5);
    // x 10.4, 10.2 and 10 give the same frame key, and the deep group, one level further down, is
    // the one kept. The two groups at 400 collapse to the first, 'other group'. The survivors are
    // ordered by x.
    QCOMPARE(hashesOf(inspection->selectedCandidates),
             (QStringList{QStringLiteral("deep group"), QStringLiteral("other group")}));

    const RawNode sameDepth =
        missionControl({strip({at(QStringLiteral("group"), 10.4, QStringLiteral("AXGroup")),
                               at(QStringLiteral("button"), 10.2, QStringLiteral("AXButton")),
                               at(QStringLiteral("group after"), 10, QStringLiteral("AXGroup"))})});
    // At equal depth, the button wins over the groups with the same frame key placed before and
    // after it.
    QCOMPARE(hashesOf(Inspection::inspectCurrentStripSnapshot(sameDepth.accessibilityNode())->selectedCandidates),
             QStringList{QStringLiteral("button")});
}

void tst_MissionControlThumbnailInspection::fullVisibilityNeedsTheWholeThumbnailInsideTheList_data()
{
    QTest::addColumn<bool>("underList");
    QTest::addColumn<std::optional<QRectF>>("listFrame");
    QTest::addColumn<QRectF>("thumbnailFrame");
    QTest::addColumn<bool>("expected");

    // The list spans x 0 to 1000 and y 800 to 900.
    const QRectF list(0, 800, 1000, 100);
    QTest::newRow("inside the list") << true << std::optional(list) << QRectF(10, 810, 100, 60) << true;
    // Touching edges still counts as inside.
    QTest::newRow("touching the list's edges") << true << std::optional(list) << QRectF(0, 800, 1000, 100) << true;
    // 950 + 100 = 1050, which passes the list's right edge at 1000.
    QTest::newRow("beyond the list's right edge") << true << std::optional(list) << QRectF(950, 810, 100, 60) << false;
    // Without a list frame, the thumbnail cannot be shown to be inside, so the result is false.
    QTest::newRow("list without frame") << true << std::optional<QRectF>() << QRectF(10, 810, 100, 60) << false;
    // With no list, the thumbnail counts as fully visible whatever its frame.
    QTest::newRow("under a plain strip group") << false << std::optional<QRectF>() << QRectF(950, 810, 100, 60) << true;
}

void tst_MissionControlThumbnailInspection::fullVisibilityNeedsTheWholeThumbnailInsideTheList()
{
    QFETCH(bool, underList);
    QFETCH(std::optional<QRectF>, listFrame);
    QFETCH(QRectF, thumbnailFrame);
    QFETCH(bool, expected);

    const RawNode thumb = thumbnail(QStringLiteral("00000A"), thumbnailFrame);
    // Either a strip with a list, whose frame the row gives, or a bare mc.spaces group that holds
    // the thumbnail directly.
    const RawNode tree =
        underList
            ? singleStripTree({thumb}, listFrame)
            : missionControl({node(QStringLiteral("AXGroup"), QStringLiteral("mc.spaces"), std::nullopt, {thumb})});
    const auto inspection = Inspection::inspectCurrentStripSnapshot(tree.accessibilityNode());

    QVERIFY(inspection);
    QCOMPARE(inspection->selectedCandidates.size(), 1);
    QCOMPARE(Inspection::isFullyVisible(inspection->selectedCandidates.first(), inspection->root), expected);
}

void tst_MissionControlThumbnailInspection::identityKeysOnlyForTrustworthyInventories_data()
{
    QTest::addColumn<RawNode>("tree");
    QTest::addColumn<OptionalTexts>("expectedKeys");
    QTest::addColumn<QString>("expectedLog");

    // The exact line a rejected inventory must log; each rejecting row below expects exactly one
    // such line.
    const QString incomplete =
        QStringLiteral("MissionControlDesktopInventory: Desktop inventory is incomplete; preserved saved styles");
    const QString ambiguous = QStringLiteral(
        "MissionControlDesktopInventory: Desktop identities are ambiguous within a display; preserved saved styles");

    // Keys follow strip order, not tree order: 00000A at x 100 precedes 00000B at x 300. Each key
    // has the form display:<display>:<hash>.
    QTest::newRow("two displays, keys in strip order")
        << twoDisplays({button(QStringLiteral("00000B"), 300, 800, U1), button(QStringLiteral("00000A"), 100, 800, U1)},
                       {button(QStringLiteral("00000C"), 2000, 800, U2)})
        << OptionalTexts{QStringLiteral("display:U1:00000A"), QStringLiteral("display:U1:00000B"),
                         QStringLiteral("display:U2:00000C")}
        << QString();
    // A thumbnail without a display gets the unassigned: prefix instead.
    QTest::newRow("one strip without display") << singleStripTree({button(QStringLiteral("00A1B2"), 0)})
                                               << OptionalTexts{QStringLiteral("unassigned:00A1B2")} << QString();
    // No strip gives an empty list and no log line.
    QTest::newRow("no strip at all") << missionControl({}) << OptionalTexts{} << QString();

    // One child that is no thumbnail makes the whole inventory incomplete: there are no keys at
    // all, even for the valid button, and the incomplete warning is logged.
    QTest::newRow("a child that is no thumbnail")
        << singleStripTree({button(QStringLiteral("00000A"), 0),
                            node(QStringLiteral("AXStaticText"), std::nullopt, QRectF(120, 800, 100, 60))})
        << OptionalTexts{} << incomplete;
    QTest::newRow("a thumbnail of width 0")
        << singleStripTree(
               {button(QStringLiteral("00000A"), 0), thumbnail(QStringLiteral("00000B"), QRectF(120, 800, 0, 60))})
        << OptionalTexts{} << incomplete;
    QTest::newRow("a thumbnail without frame")
        << singleStripTree({button(QStringLiteral("00000A"), 0), node(QStringLiteral("AXButton"))}) << OptionalTexts{}
        << incomplete;
    // Unlike inspection, the inventory treats an empty strip as incomplete.
    QTest::newRow("an empty strip") << singleStripTree({}) << OptionalTexts{} << incomplete;
    {
        RawNode tree = singleStripTree({button(QStringLiteral("00000A"), 0)});
        // children[0] is the strip group; a read that found its children inconsistent spoils the
        // inventory.
        tree.children[0].childrenReadConsistent = false;
        QTest::newRow("the strip group changed while read") << tree << OptionalTexts{} << incomplete;
    }
    {
        RawNode tree = singleStripTree({button(QStringLiteral("00000A"), 0)});
        tree.childrenReadConsistent = false;
        QTest::newRow("the root changed while read") << tree << OptionalTexts{} << incomplete;
    }
    {
        RawNode tree = singleStripTree({button(QStringLiteral("00000A"), 0)});
        // The thumbnail's own children and a new sibling group off the way to the strip are both
        // marked inconsistent, yet the key is still produced and nothing is logged.
        tree.children[0].children[0].children[0].childrenReadConsistent = false;
        tree.children.append(node(QStringLiteral("AXGroup")));
        tree.children.last().childrenReadConsistent = false;
        QTest::newRow("changes off the way to the strip do not count")
            << tree << OptionalTexts{QStringLiteral("unassigned:00000A")} << QString();
    }
    // Mixing a display-tagged thumbnail and an untagged one across two strips makes the inventory
    // incomplete.
    QTest::newRow("two strips, one thumbnail without display")
        << missionControl({displayWithStrip(U1, {button(QStringLiteral("00000A"), 0, 800, U1)}),
                           displayWithStrip(U2, {button(QStringLiteral("00000B"), 2000, 800)})})
        << OptionalTexts{} << incomplete;
    // Two equal hashes on U1 would give the same key, so the inventory is ambiguous.
    QTest::newRow("the same hash twice on one display")
        << twoDisplays({button(QStringLiteral("00000A"), 0, 800, U1), button(QStringLiteral("00000A"), 120, 800, U1)},
                       {button(QStringLiteral("00000B"), 2000, 800, U2)})
        << OptionalTexts{} << ambiguous;
    // The same hash on two displays gives distinct keys, which is accepted.
    QTest::newRow("the same hash on two displays")
        << twoDisplays({button(QStringLiteral("00000A"), 0, 800, U1)},
                       {button(QStringLiteral("00000A"), 2000, 800, U2)})
        << OptionalTexts{QStringLiteral("display:U1:00000A"), QStringLiteral("display:U2:00000A")} << QString();
    // A frame spanning the whole double range is reported as ambiguous, not incomplete.
    QTest::newRow("a thumbnail with the infinite frame")
        << singleStripTree(
               {button(QStringLiteral("00000A"), 0),
                thumbnail(QStringLiteral("00000B"),
                          QRectF(-std::numeric_limits<double>::max() / 2, -std::numeric_limits<double>::max() / 2,
                                 std::numeric_limits<double>::max(), std::numeric_limits<double>::max()))})
        << OptionalTexts{} << ambiguous;
}

void tst_MissionControlThumbnailInspection::identityKeysOnlyForTrustworthyInventories()
{
    QFETCH(RawNode, tree);
    QFETCH(OptionalTexts, expectedKeys);
    QFETCH(QString, expectedLog);
    // Created before the call, so it records everything desktopHashes logs.
    TestSupport::LogCapture log;

    QCOMPARE(Inspection::desktopHashes(tree), expectedKeys);
    // An empty expected log means that no line at all may appear.
    QCOMPARE(log.lines(), expectedLog.isEmpty() ? QStringList() : QStringList{expectedLog});
}

void tst_MissionControlThumbnailInspection::readDiagnosticsCoverTheWayToEachStrip()
{
    RawNode tree = singleStripTree({button(QStringLiteral("00000A"), 0), button(QStringLiteral("00000B"), 120)});
    tree.children[0].children[0].children[0].children.append(node(QStringLiteral("AXImage"))); // grandchild: left out
    tree.children.prepend(node(QStringLiteral("AXGroup"), QStringLiteral("sibling")));         // off the way: left out
    tree.readDiagnostic = QStringLiteral("hash=ROOT");

    // Prepending the sibling moves the strip to index 1. Lines follow the way from the root down
    // to each thumbnail. A node with a readDiagnostic prints it, as the root's hash=ROOT shows,
    // while the group and the list print their role.
    QCOMPARE(Inspection::inventoryReadDiagnostics(tree),
             (QStringList{QStringLiteral("path=[] hash=ROOT"), QStringLiteral("path=[1] role=AXGroup"),
                          QStringLiteral("path=[1, 0] role=AXList"), QStringLiteral("path=[1, 0, 0] hash=00000A"),
                          QStringLiteral("path=[1, 0, 1] hash=00000B")}));

    // With no strip, the reader reports the rows as unavailable and then describes the root by its
    // role.
    QCOMPARE(Inspection::inventoryReadDiagnostics(missionControl({})),
             (QStringList{QStringLiteral("AX inventory rows unavailable"), QStringLiteral("role=AXGroup")}));
}

void tst_MissionControlThumbnailInspection::treeTests_data()
{
    QTest::addColumn<RawNode>("tree");
    QTest::addColumn<bool>("missionControlRoot");
    QTest::addColumn<bool>("thumbnailCandidate");

    // Wraps a fixture in application and window nodes, so both predicates must search below the
    // top.
    const auto deep = [](RawNode leaf) {
        return node(QStringLiteral("AXApplication"), std::nullopt, std::nullopt,
                    {node(QStringLiteral("AXWindow"), std::nullopt, std::nullopt, {std::move(leaf)})});
    };
    // An mc group holding a thumbnail satisfies both predicates.
    QTest::newRow("deep mc group with a button")
        << deep(missionControl({button(QStringLiteral("00000A"), 0)})) << true << true;
    // An mc.display group counts as a root, but it holds no thumbnail.
    QTest::newRow("mc.display group") << deep(node(QStringLiteral("AXGroup"), QStringLiteral("mc.display"))) << true
                                      << false;
    // The mc identifier on a list does not make a root.
    QTest::newRow("mc that is no group") << deep(node(QStringLiteral("AXList"), QStringLiteral("mc"))) << false
                                         << false;
    // Zero width and height rule the button out as a candidate.
    QTest::newRow("a button of size zero")
        << deep(thumbnail(QStringLiteral("00000A"), QRectF(10, 10, 0, 0))) << false << false;
    // A group fails both without a frame and with a NaN x in its frame.
    QTest::newRow("a frameless group") << deep(node(QStringLiteral("AXGroup"))) << false << false;
    QTest::newRow("a group with a non-finite frame")
        << deep(node(QStringLiteral("AXGroup"), std::nullopt, QRectF(qQNaN(), 0, 10, 10))) << false << false;
}

void tst_MissionControlThumbnailInspection::treeTests()
{
    QFETCH(RawNode, tree);
    QFETCH(bool, missionControlRoot);
    QFETCH(bool, thumbnailCandidate);
    QCOMPARE(Inspection::hasMissionControlRoot(tree.accessibilityNode()), missionControlRoot);
    QCOMPARE(Inspection::hasDesktopThumbnailCandidate(tree.accessibilityNode()), thumbnailCandidate);
}

void tst_MissionControlThumbnailInspection::flatteningIsPreOrderWithPaths()
{
    const MissionControlAccessibilityNode tree =
        singleStripTree({button(QStringLiteral("00000A"), 0), button(QStringLiteral("00000B"), 120)})
            .accessibilityNode();

    Paths paths;
    for (const IndexedAccessibilityNode &indexed : Inspection::flattenedNodes(tree)) {
        paths << indexed.path;
        // Each flattened entry must equal the node its path leads to; if the lookup fails, the
        // comparison is made against a default node.
        QCOMPARE(Inspection::node(indexed.path, tree) ? *Inspection::node(indexed.path, tree)
                                                      : MissionControlAccessibilityNode(),
                 indexed.node);
    }
    // Pre-order: root, strip group, list, then the two buttons.
    QCOMPARE(paths, (Paths{{}, {0}, {0, 0}, {0, 0, 0}, {0, 0, 1}}));
    // A start path is prefixed to every path: the second button, at {0,1} below the strip group,
    // becomes {7,0,1}.
    QCOMPARE(Inspection::flattenedNodes(tree.children.first(), {7}).last().path, (AccessibilityPath{7, 0, 1}));
    QCOMPARE(Inspection::flattenedNodeCount(tree), 5);
    // The empty path returns the tree itself, by address.
    QCOMPARE(Inspection::node({}, tree), &tree);
    // An index past the last child, like a negative one, gives nullptr.
    QCOMPARE(Inspection::node({0, 0, 2}, tree), nullptr);
    QCOMPARE(Inspection::node({-1}, tree), nullptr);
}

void tst_MissionControlThumbnailInspection::textForms()
{
    // The empty path prints as root; other paths join their indices with dots.
    QCOMPARE(Inspection::pathKey({}), QStringLiteral("root"));
    QCOMPARE(Inspection::pathKey({0, 3, 1}), QStringLiteral("0.3.1"));
    // Each value is rounded to the nearest integer, halves away from zero: 20.6 to 21, 168.5 to
    // 169, -2.5 to -3 and -0.4 to 0.
    QCOMPARE(Inspection::frameKey(QRectF(100.4, 20.6, 300, 168.5)), QStringLiteral("100:21:300:169"));
    QCOMPARE(Inspection::frameKey(QRectF(-2.5, -0.4, 1, 1)), QStringLiteral("-3:0:1:1"));
    // frameText uses the same rounding with commas, and prints nil for a missing frame.
    QCOMPARE(Inspection::frameText(QRectF(100.4, 20.6, 300, 168.5)), QStringLiteral("100,21,300,169"));
    QCOMPARE(Inspection::frameText(std::nullopt), QStringLiteral("nil"));
    // Geometry that has no integer form prints without failing.
    QCOMPARE(Inspection::frameText(QRectF(1e300, 0, 1, 1)).section(QLatin1Char(','), 1), QStringLiteral("0,1,1"));

    // Duplicates are dropped and first occurrences kept in order, the empty path included.
    QCOMPARE(Inspection::uniquePaths({{0, 1}, {}, {0, 1}, {0}, {}}), (Paths{{0, 1}, {}, {0}}));
    // The common ancestor is the longest shared prefix, {0,1} here. A single path is its own
    // ancestor, paths that differ at the first index share only the empty root path, and no paths
    // give nullopt.
    QCOMPARE(Inspection::commonAncestorPath({{0, 1, 2}, {0, 1, 5}, {0, 1}}), std::optional(AccessibilityPath{0, 1}));
    QCOMPARE(Inspection::commonAncestorPath({{0, 1, 2}}), std::optional(AccessibilityPath{0, 1, 2}));
    QCOMPARE(Inspection::commonAncestorPath({{1, 2}, {0, 2}}), std::optional(AccessibilityPath{}));
    QCOMPARE(Inspection::commonAncestorPath({}), std::optional<AccessibilityPath>());
    // Identity keys have the form display:<identifier>:<hash>.
    QCOMPARE(Inspection::identityKey(U1, QStringLiteral("00A1B2")), QStringLiteral("display:U1:00A1B2"));
}

// QTEST_GUILESS_MAIN supplies main; the moc include compiles the Q_OBJECT test class declared in
// this file.
QTEST_GUILESS_MAIN(tst_MissionControlThumbnailInspection)
#include "tst_MissionControlThumbnailInspection.moc"
