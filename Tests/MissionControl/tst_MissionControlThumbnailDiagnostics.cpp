/*
 * Checks the text lines MissionControlThumbnailDiagnostics produces for a strip inspection and for
 * the upper band of a tree. Fixture trees are built from small node helpers. inspectionSelecting
 * makes an inspection in which every given path is at once a candidate, a selected candidate and a
 * frame, so each test controls exactly what is selected. Expected headings and line counts are
 * derived with the inspection namespace's own path helpers (common ancestor, node lookup, subtree
 * size), so those helpers and the diagnostics must agree. Every diagnostics object is built over
 * ActiveDesktopReader::create_null with empty arguments; only the exclusion flag varies.
 */
#include "QuilletKit/MissionControl/MissionControlThumbnailDiagnostics.h"

#include <QtTest>

using namespace QuilletKit;
namespace Inspection = QuilletKit::MissionControlThumbnailInspection;

using Paths = QList<AccessibilityPath>;
// The node type compares recursively, which the meta-type system cannot look through: tables hold it by pointer.
using SharedNode = std::shared_ptr<const MissionControlAccessibilityNode>;
Q_DECLARE_METATYPE(SharedNode)
Q_DECLARE_METATYPE(Paths)

class tst_MissionControlThumbnailDiagnostics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs each private slot as a test; a slot ending in _data only fills the rows, and its
    // namesake then runs once per row.
    void describesTheStripAndItsNeighbourhood();
    void listsTheTreeAroundTheSelectedThumbnails_data();
    void listsTheTreeAroundTheSelectedThumbnails();
    void countsSelectedNodesAndFramesOnce();
    void upperBandListsTheTopmostFramedNodes_data();
    void upperBandListsTheTopmostFramedNodes();
    void fieldsNeverChangeTheLines();
};

namespace {

using Node = MissionControlAccessibilityNode;

// Only role, frame and children are set; identifier, title and isSelected keep their defaults,
// which the expected lines below print as nil and unknown.
Node node(const QString &role, std::optional<QRectF> frame = std::nullopt, QList<Node> children = {})
{
    Node result;
    result.role = role;
    result.frame = frame;
    result.children = std::move(children);
    return result;
}

// Takes the node by value and returns the changed copy, so it can wrap a node literal inside a
// nested tree expression.
Node identified(Node result, const QString &identifier)
{
    result.identifier = identifier;
    return result;
}

// A group holding `count` nodes in all (itself included), as a chain of plain children.
Node groupOfSize(int count)
{
    Node group = node(QStringLiteral("AXGroup"));
    // Starting at 1 counts the group itself: groupOfSize(18) gives the group plus 17 images, 18
    // nodes; a count of 1 or less gives a lone group.
    for (int i = 1; i < count; ++i) {
        group.children.append(node(QStringLiteral("AXImage")));
    }
    return group;
}

// An inspection that selected the given paths of `root` (frames taken from the nodes, or a default).
StripSnapshotInspection inspectionSelecting(const Node &root, const Paths &paths)
{
    StripSnapshotInspection inspection;
    inspection.root = root;
    // Each path yields one candidate appended to all three lists alike, so duplicate paths stay
    // duplicated in every list and the three lists always have the same length.
    for (const AccessibilityPath &path : paths) {
        ThumbnailCandidate candidate;
        // A path outside the tree finds no node; the candidate then has no role and the 0,0,10,10
        // frame, yet it is still selected.
        const Node *found = Inspection::node(path, root);
        candidate.role = found ? found->role : std::nullopt;
        candidate.frame = found && found->frame ? *found->frame : QRectF(0, 0, 10, 10);
        candidate.path = path;
        inspection.allCandidates.append(candidate);
        inspection.selectedCandidates.append(candidate);
        inspection.deduplicatedFrames.append(candidate.frame);
    }
    return inspection;
}

SharedNode shared(Node tree)
{
    // The tree is moved into a const shared node so that a data row can carry it through the
    // meta-type system.
    return std::make_shared<const Node>(std::move(tree));
}

MissionControlThumbnailDiagnostics diagnostics(bool excludes = false)
{
    // The flag becomes the second constructor argument; fieldsNeverChangeTheLines reads it back
    // through excludesFullScreenSpacePlaceholders.
    return MissionControlThumbnailDiagnostics(ActiveDesktopReader::create_null({}, QString()), excludes);
}

// The lines that name a scope root or report one missing.
QStringList headings(const QStringList &lines)
{
    QStringList result;
    for (const QString &line : lines) {
        // Heading lines and listing lines share the same prefixes, and only listing lines carry '
        // depth='. So 'selected-root path=0.1.0' and 'context-root=nil' are kept, while
        // 'selected-root path=0.1.0 depth=0 ...' is dropped.
        if ((line.startsWith(QLatin1String("selected-root")) || line.startsWith(QLatin1String("context-root"))) &&
            !line.contains(QLatin1String(" depth="))) {
            result.append(line);
        }
    }
    return result;
}

} // namespace

void tst_MissionControlThumbnailDiagnostics::describesTheStripAndItsNeighbourhood()
{
    // The height of 80.4 prints as 80 below, so frames appear rounded to integers in the text.
    Node first = node(QStringLiteral("AXButton"), QRectF(10, 710, 180, 80.4));
    first.title = QStringLiteral("Desktop 1");
    first.isSelected = true;
    Node second = node(QStringLiteral("AXButton"), QRectF(200, 710, 180, 80));
    second.title = QStringLiteral("Bob's Desk");
    second.isSelected = false;
    // Not part of the strip, but at the same place as the first thumbnail.
    Node shadow = node(QStringLiteral("AXImage"), QRectF(10.2, 710, 180, 80));
    const Node list = identified(node(QStringLiteral("AXList"), QRectF(0, 700, 1000, 100), {first, second}),
                                 QStringLiteral("mc.spaces.list"));
    const Node spaces = identified(node(QStringLiteral("AXGroup"), std::nullopt, {list}), QStringLiteral("mc.spaces"));
    const Node display =
        identified(node(QStringLiteral("AXGroup"), std::nullopt, {shadow, spaces}), QStringLiteral("mc.display"));
    const Node root =
        identified(node(QStringLiteral("AXGroup"), QRectF(0, 0, 1000, 800), {display}), QStringLiteral("mc"));

    // The inspector finds the strip here: the list identified as mc.spaces.list inside the
    // mc.spaces group, with the two buttons as its candidates.
    const std::optional<StripSnapshotInspection> inspection = Inspection::inspectCurrentStripSnapshot(root);
    QVERIFY(inspection);

    const QStringList expected{
        QStringLiteral("snapshot=available"),
        QStringLiteral("summary candidates=2 deduplicated=2 selectedNodes=2 selectedFrames=2"),
        QStringLiteral("selected-slot index=0 path=0.1.0.0 role=AXButton title='Desktop 1' selected=yes "
                       "frame=10,710,180,80"),
        QStringLiteral("selected-slot index=1 path=0.1.0.1 role=AXButton title='Bob\\'s Desk' selected=no "
                       "frame=200,710,180,80"),
        QStringLiteral("selected-root path=0.1.0"),
        QStringLiteral("selected-root path=0.1.0 depth=0 flags=none role=AXList title=nil selected=unknown "
                       "frame=0,700,1000,100 children=2"),
        QStringLiteral("selected-root path=0.1.0.0 depth=1 flags=row-slot,row-frame,ax-selected role=AXButton "
                       "title='Desktop 1' selected=yes frame=10,710,180,80 children=0"),
        QStringLiteral("selected-root path=0.1.0.1 depth=1 flags=row-slot,row-frame role=AXButton "
                       "title='Bob\\'s Desk' selected=no frame=200,710,180,80 children=0"),
        QStringLiteral("context-root path=0.1"),
        QStringLiteral("context-root path=0.1 depth=0 flags=none role=AXGroup title=nil selected=unknown frame=nil "
                       "children=1"),
        QStringLiteral("context-root path=0.1.0 depth=1 flags=none role=AXList title=nil selected=unknown "
                       "frame=0,700,1000,100 children=2"),
        QStringLiteral("context-root path=0.1.0.0 depth=2 flags=row-slot,row-frame,ax-selected role=AXButton "
                       "title='Desktop 1' selected=yes frame=10,710,180,80 children=0"),
        QStringLiteral("context-root path=0.1.0.1 depth=2 flags=row-slot,row-frame role=AXButton "
                       "title='Bob\\'s Desk' selected=no frame=200,710,180,80 children=0"),
    };
    QCOMPARE(diagnostics().stripTreeDiagnostics(*inspection), expected);

    // Everything framed lies within 140 points of the top (the root's and the list's 800): higher bottom edges first,
    // then left to right; the list and the root count as candidates for the buttons below them, the image does not.
    const QStringList band{
        QStringLiteral("[upper-band] path=0.1.0.0 role=AXButton title='Desktop 1' selected=yes candidate=yes "
                       "frame=10,710,180,80 children=0"),
        QStringLiteral("[upper-band] path=0.0 role=AXImage title=nil selected=unknown candidate=no "
                       "frame=10,710,180,80 children=0"),
        QStringLiteral("[upper-band] path=0.1.0.1 role=AXButton title='Bob\\'s Desk' selected=no candidate=yes "
                       "frame=200,710,180,80 children=0"),
        QStringLiteral("[upper-band] path=0.1.0 role=AXList title=nil selected=unknown candidate=yes "
                       "frame=0,700,1000,100 children=2"),
        QStringLiteral("[upper-band] path=root role=AXGroup title=nil selected=unknown candidate=yes "
                       "frame=0,0,1000,800 children=1"),
    };
    // Bottom edges here are frame y values and tops are y plus height, so every framed node has a
    // top between 790 and 800 and lies in the band. The two buttons and the image share bottom 710
    // and are ordered by x 10, 10.2 and 200, ahead of the list at 700 and the root at 0.
    QCOMPARE(diagnostics().upperBandDiagnostics(root), band);
}

void tst_MissionControlThumbnailDiagnostics::listsTheTreeAroundTheSelectedThumbnails_data()
{
    // Each row gives a tree, the selected paths, the two expected heading lines and how many
    // context-child lines should appear (0 unless the context is cut short).
    QTest::addColumn<SharedNode>("sharedRoot");
    QTest::addColumn<Paths>("selected");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<int>("contextChildLines");

    // root > [0] > [0,2] > [0,2,1]: the strip two levels down.
    const Node deep =
        node(QStringLiteral("AXGroup"), std::nullopt,
             {node(QStringLiteral("AXGroup"), std::nullopt,
                   {node(QStringLiteral("AXGroup")), node(QStringLiteral("AXGroup")),
                    node(QStringLiteral("AXList"), std::nullopt,
                         {node(QStringLiteral("AXButton")), node(QStringLiteral("AXButton"), QRectF(1, 2, 3, 4))})})});
    // The only selected path is itself the common ancestor, so the selected root is the framed
    // button and the context root is its parent, the list at 0.2.
    QTest::newRow("one thumbnail: its own subtree, then its parent's")
        << shared(deep) << Paths{{0, 2, 1}}
        << QStringList{QStringLiteral("selected-root path=0.2.1"), QStringLiteral("context-root path=0.2")} << 0;
    // Two siblings share the list 0.2, which becomes the selected root, and the context moves up
    // one level to 0.
    QTest::newRow("siblings: their parent, then the grandparent")
        << shared(deep) << Paths{{0, 2, 0}, {0, 2, 1}}
        << QStringList{QStringLiteral("selected-root path=0.2"), QStringLiteral("context-root path=0")} << 0;
    // Paths {0} and {1} share only the empty path, which prints as root; the root has no parent,
    // so the context is nil.
    QTest::newRow("nothing shared: the root and no context")
        << shared(node(QStringLiteral("AXGroup"), std::nullopt,
                       {node(QStringLiteral("AXButton")), node(QStringLiteral("AXButton"))}))
        << Paths{{0}, {1}} << QStringList{QStringLiteral("selected-root path=root"), QStringLiteral("context-root=nil")}
        << 0;
    // With no paths there is no common ancestor, so neither root exists.
    QTest::newRow("no selection") << shared(deep) << Paths{}
                                  << QStringList{QStringLiteral("selected-root=nil"),
                                                 QStringLiteral("context-root=nil")}
                                  << 0;
    // {3,1} names no node, so the candidate from inspectionSelecting has no role and the default
    // frame, and no root is reported.
    QTest::newRow("a selected path outside the tree")
        << shared(deep) << Paths{{3, 1}}
        << QStringList{QStringLiteral("selected-root=nil"), QStringLiteral("context-root=nil")} << 0;

    // The context node [0] holds the selected child [0,0] and a group that brings its subtree to 20 or 21 nodes.
    const auto contextOfSize = [](int size) {
        // Context [0] holds the button [0,0] and groupOfSize(size - 2), so it counts 1 + 1 + (size
        // - 2) nodes: 20 for size 20 and 21 for size 21.
        return node(QStringLiteral("AXGroup"), std::nullopt,
                    {node(QStringLiteral("AXGroup"), std::nullopt,
                          {node(QStringLiteral("AXButton"), QRectF(0, 0, 5, 5)), groupOfSize(size - 2)})});
    };
    QTest::newRow("a context of 20 nodes is listed in full")
        << shared(contextOfSize(20)) << Paths{{0, 0}}
        << QStringList{QStringLiteral("selected-root path=0.0"), QStringLiteral("context-root path=0")} << 0;
    // Past 20 nodes the context is cut: one context-root line for [0] itself and one context-child
    // line for each of its two children.
    QTest::newRow("a context of 21 nodes lists only its direct children")
        << shared(contextOfSize(21)) << Paths{{0, 0}}
        << QStringList{QStringLiteral("selected-root path=0.0"), QStringLiteral("context-root path=0")} << 2;
}

void tst_MissionControlThumbnailDiagnostics::listsTheTreeAroundTheSelectedThumbnails()
{
    QFETCH(SharedNode, sharedRoot);
    // The reference stays valid because sharedRoot keeps the tree alive for the whole test.
    const Node &root = *sharedRoot;
    QFETCH(Paths, selected);
    QFETCH(QStringList, headings);
    QFETCH(int, contextChildLines);

    const QStringList lines = diagnostics().stripTreeDiagnostics(inspectionSelecting(root, selected));
    QCOMPARE(::headings(lines), headings);

    // Every node below the selected root is listed, each with its depth below that root.
    if (headings.first() != QLatin1String("selected-root=nil")) {
        // The expected count uses the same helpers: the common ancestor of the unique selected
        // paths, then the size of the subtree there.
        const AccessibilityPath common = *Inspection::commonAncestorPath(Inspection::uniquePaths(selected));
        const int subtreeSize = Inspection::flattenedNodeCount(*Inspection::node(common, root));
        const QStringList subtree = lines.filter(QRegularExpression(QStringLiteral("^selected-root path=\\S+ depth=")));
        QCOMPARE(subtree.size(), subtreeSize);
        QVERIFY(subtree.first().contains(QLatin1String(" depth=0 ")));
    }
    const QStringList children = lines.filter(QRegularExpression(QStringLiteral("^context-child ")));
    QCOMPARE(children.size(), contextChildLines);
    const QStringList contextLines = lines.filter(QRegularExpression(QStringLiteral("^context-root path=\\S+ depth=")));
    // When the context is cut, only the context node gets a listing line, and its children begin
    // at depth 1.
    if (contextChildLines > 0) {
        QCOMPARE(contextLines.size(), 1);
        QVERIFY(children.first().contains(QLatin1String(" depth=1 ")));
    } else if (headings.last().startsWith(QLatin1String("context-root path="))) {
        const AccessibilityPath common = *Inspection::commonAncestorPath(Inspection::uniquePaths(selected));
        const AccessibilityPath context(common.cbegin(), common.cend() - 1);
        QCOMPARE(contextLines.size(), Inspection::flattenedNodeCount(*Inspection::node(context, root)));
    }
}

void tst_MissionControlThumbnailDiagnostics::countsSelectedNodesAndFramesOnce()
{
    const Node root = node(QStringLiteral("AXGroup"), std::nullopt,
                           {node(QStringLiteral("AXButton"), QRectF(10.4, 0, 50, 50)),
                            node(QStringLiteral("AXButton"), QRectF(10.2, 0, 50, 50)),
                            node(QStringLiteral("AXButton"), QRectF(70, 0, 50, 50))});
    // Path {1} appears twice, which gives four candidates and four frames but three distinct
    // nodes. The frames at x 10.4 and 10.2 both round to 10,0,50,50, so together with the one at
    // 70 there are two distinct frames.
    const StripSnapshotInspection inspection = inspectionSelecting(root, Paths{{0}, {1}, {1}, {2}});
    const QStringList lines = diagnostics().stripTreeDiagnostics(inspection);
    QCOMPARE(lines.at(1), QStringLiteral("summary candidates=4 deduplicated=4 selectedNodes=3 selectedFrames=2"));
    // One slot line per selected candidate, duplicates included.
    QCOMPARE(lines.filter(QStringLiteral("selected-slot ")).size(), 4);
}

void tst_MissionControlThumbnailDiagnostics::upperBandListsTheTopmostFramedNodes_data()
{
    QTest::addColumn<SharedNode>("sharedRoot");
    QTest::addColumn<QStringList>("paths");

    // Tops at 1000; a node whose top is exactly 140 below is in, 140.5 below is out.
    QTest::newRow("140 points below the top is inside")
        << shared(node(QStringLiteral("AXGroup"), std::nullopt,
                       {node(QStringLiteral("AXGroup"), QRectF(0, 900, 100, 100)),
                        node(QStringLiteral("AXButton"), QRectF(0, 800, 100, 60)),
                        node(QStringLiteral("AXButton"), QRectF(0, 800, 100, 59.5))}))
        << QStringList{QStringLiteral("0"), QStringLiteral("1")};
    // Bottom 990 for path 2 comes first; the two at 950 follow by x, 100 (path 1) before 300 (path
    // 0).
    QTest::newRow("higher bottom edges first, equal ones left to right")
        << shared(node(QStringLiteral("AXGroup"), std::nullopt,
                       {node(QStringLiteral("AXButton"), QRectF(300, 950, 10, 10)),
                        node(QStringLiteral("AXButton"), QRectF(100, 950, 10, 10)),
                        node(QStringLiteral("AXButton"), QRectF(0, 990, 10, 10))}))
        << QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")};
    // Neither the frameless root nor its frameless button qualifies, so the band is empty.
    QTest::newRow("no framed node, no line")
        << shared(node(QStringLiteral("AXGroup"), std::nullopt, {node(QStringLiteral("AXButton"))})) << QStringList{};

    Node wide = node(QStringLiteral("AXGroup"));
    QStringList first20;
    // 25 buttons share bottom 900 and step right by 20 points; only the 20 leftmost, indices 0 to
    // 19, are expected.
    for (int i = 0; i < 25; ++i) {
        wide.children.append(node(QStringLiteral("AXButton"), QRectF(i * 20, 900, 10, 10)));
        if (i < 20) {
            first20.append(QString::number(i));
        }
    }
    QTest::newRow("cut to 20 lines") << shared(wide) << first20;
}

void tst_MissionControlThumbnailDiagnostics::upperBandListsTheTopmostFramedNodes()
{
    QFETCH(SharedNode, sharedRoot);
    const Node &root = *sharedRoot;
    QFETCH(QStringList, paths);

    QStringList actual;
    for (const QString &line : diagnostics().upperBandDiagnostics(root)) {
        QVERIFY(line.startsWith(QLatin1String("[upper-band] path=")));
        // The second space-separated field is 'path=...'; dropping the five characters of 'path='
        // leaves the path key.
        actual.append(line.section(QLatin1Char(' '), 1, 1).mid(int(qstrlen("path="))));
    }
    QCOMPARE(actual, paths);
}

void tst_MissionControlThumbnailDiagnostics::fieldsNeverChangeTheLines()
{
    const Node root =
        node(QStringLiteral("AXGroup"), QRectF(0, 0, 10, 10), {node(QStringLiteral("AXButton"), QRectF(1, 1, 2, 2))});
    // One frame and one selected child are enough to produce slot, subtree and upper-band lines.
    const StripSnapshotInspection inspection = inspectionSelecting(root, Paths{{0}});
    const MissionControlThumbnailDiagnostics plain = diagnostics(false);
    const MissionControlThumbnailDiagnostics excluding = diagnostics(true);
    QVERIFY(excluding.excludesFullScreenSpacePlaceholders());
    // The exclusion flag is stored, but for the same input it changes neither output.
    QCOMPARE(excluding.stripTreeDiagnostics(inspection), plain.stripTreeDiagnostics(inspection));
    QCOMPARE(excluding.upperBandDiagnostics(root), plain.upperBandDiagnostics(root));
}

// QTEST_GUILESS_MAIN supplies a main that needs no GUI application; the moc include compiles the
// Q_OBJECT test class declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_MissionControlThumbnailDiagnostics)
#include "tst_MissionControlThumbnailDiagnostics.moc"
