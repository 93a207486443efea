/*
 * Checks the Mission Control debug overlay: the canvas view's static helpers for label lines and
 * styles, the screen-local geometry it computes for nodes and interaction regions, and the panel
 * controller's handling of an empty panel set. Nodes come from the local node helper. The geometry
 * test places them in global coordinates and compares the frames the canvas produces after
 * subtracting the screen origin and applying the vertical offset.
 */
#include "QuilletKit/Overlay/Debug/MissionControlDebugOverlayCanvasView.h"
#include "QuilletKit/Overlay/Debug/MissionControlDebugOverlayPanelController.h"
#include "QuilletKit/Overlay/MissionControlDebugOverlaySnapshot.h"

#include <QtTest>

using namespace QuilletKit;

namespace {

using Classification = MissionControlDebugOverlayNode::Classification;
using Canvas = MissionControlDebugOverlayCanvasView;

// The name is fixed and every optional field starts empty, so each test sets only the fields it
// checks.
MissionControlDebugOverlayNode node(const QRectF &frame, Classification classification = Classification::other,
                                    QStringList details = {})
{
    return {QStringLiteral("n"), std::nullopt, std::nullopt,   std::nullopt,
            std::nullopt,        frame,        classification, std::move(details)};
}

} // namespace

class tst_MissionControlDebugOverlay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstLabelLineNamesTheNode_data();
    void firstLabelLineNamesTheNode();
    void drawingsAreLocalAndLeaveOutWhatLiesOutside();
    void stylesFollowTheClassification();
    void hidingWithoutPanelsChangesNothing();
};

void tst_MissionControlDebugOverlay::firstLabelLineNamesTheNode_data()
{
    QTest::addColumn<Classification>("classification");
    QTest::addColumn<std::optional<QString>>("role");
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<std::optional<QString>>("identifier");
    QTest::addColumn<QString>("line");

    const std::optional<QString> none;
    // With no title or identifier, the first line is "candidate", the role or "node", then "#" and
    // the index. A title is preferred to an identifier, and either follows the classification's
    // prefix, such as "selected" or "app-preview".
    QTest::newRow("nameless candidate at index 3")
        << Classification::stripCandidate << none << none << none << QStringLiteral("candidate #3");
    QTest::newRow("nameless other without role")
        << Classification::other << none << none << none << QStringLiteral("node #3");
    QTest::newRow("other shows its role") << Classification::other << std::optional(QStringLiteral("AXGroup")) << none
                                          << none << QStringLiteral("AXGroup #3");
    QTest::newRow("title before identifier")
        << Classification::desktopStrip << none << std::optional(QStringLiteral("Desktop 1"))
        << std::optional(QStringLiteral("mc.spaces.list")) << QStringLiteral("selected Desktop 1");
    QTest::newRow("identifier without title")
        << Classification::applicationPreview << none << none << std::optional(QStringLiteral("mc.window"))
        << QStringLiteral("app-preview mc.window");
}

void tst_MissionControlDebugOverlay::firstLabelLineNamesTheNode()
{
    QFETCH(Classification, classification);
    QFETCH(std::optional<QString>, role);
    QFETCH(std::optional<QString>, title);
    QFETCH(std::optional<QString>, identifier);
    QFETCH(QString, line);

    MissionControlDebugOverlayNode described = node(QRectF(), classification, {QStringLiteral("wid=42")});
    described.role = role;
    described.title = title;
    described.identifier = identifier;

    // The node's details follow the first line unchanged.
    QCOMPARE(Canvas::labelLines(described, 3), (QStringList{line, QStringLiteral("wid=42")}));
}

void tst_MissionControlDebugOverlay::drawingsAreLocalAndLeaveOutWhatLiesOutside()
{
    Canvas canvas;
    canvas.resize(800, 600);
    // Worked example: the node at (1100, 100), minus the screen origin x 1000 and plus the offset
    // 10, lands at (100, 110).
    canvas.setScreenFrame(QRectF(1000, 0, 800, 600));
    canvas.setVerticalOffset(10);
    // The node at (0, 0) lies outside the screen frame and is left out, so two of the three are
    // drawn.
    canvas.setNodes({node(QRectF(1100, 100, 100, 50)), node(QRectF(0, 0, 50, 50)),
                     node(QRectF(1400, 200, 400, 300), Classification::stripCandidate,
                          {QStringLiteral("a"), QStringLiteral("b")})});
    canvas.setInteractionRegions({{QStringLiteral("r"), QRectF(1200, 300, 60, 30), QStringLiteral("rename A"),
                                   MissionControlDebugOverlayInteractionRegion::Kind::renameCapture},
                                  {QStringLiteral("gone"), QRectF(2000, 300, 60, 30), QStringLiteral("elsewhere"),
                                   MissionControlDebugOverlayInteractionRegion::Kind::commitEdit}});

    const QList<Canvas::NodeDrawing> nodes = canvas.nodeDrawings();
    QCOMPARE(nodes.size(), 2);
    // Shifted by the screen's origin and raised by the offset; a narrow node still gets a 140-point label at
    // its top, one line high.
    QCOMPARE(nodes.at(0).frame, QRectF(100, 110, 100, 50));
    // The label sits 2 points in from the left and ends 2 points short of the frame's far edge:
    // 110 + 50 - 2 - 20 = 138.
    QCOMPARE(nodes.at(0).labelFrame, QRectF(102, 138, 140, 20));
    QCOMPARE(nodes.at(0).lines, QStringList{QStringLiteral("node #0")});
    // The index counts every node, drawn or not; a wide node's label stops at 320 points.
    QCOMPARE(nodes.at(1).lines.first(), QStringLiteral("candidate #2"));
    // Three lines make the label 44 high against 20 for one line: 210 + 300 - 2 - 44 = 464. Its
    // width stops at 320 although the node is 400 wide.
    QCOMPARE(nodes.at(1).labelFrame, QRectF(402, 464, 320, 44));

    const QList<Canvas::RegionDrawing> regions = canvas.regionDrawings();
    // The region at x 2000 lies off the 1000..1800 screen and is dropped.
    QCOMPARE(regions.size(), 1);
    QCOMPARE(regions.first().frame, QRectF(200, 310, 60, 30));
    // The badge starts 2 points beyond the region's far edge, 310 + 30 + 2 = 342, and is 72 wide
    // and 16 high.
    QCOMPARE(regions.first().badgeFrame, QRectF(200, 342, 72, 16));
    QCOMPARE(regions.first().label, QStringLiteral("rename A"));
}

void tst_MissionControlDebugOverlay::stylesFollowTheClassification()
{
    MissionControlDebugOverlayNode strip = node(QRectF(), Classification::desktopStrip);
    const Canvas::Style unselected = Canvas::style(strip);
    strip.isSelected = true;
    const Canvas::Style selected = Canvas::style(strip);

    // A desktop strip's line widens from 1.5 to 2.0 and its stroke colour changes when it is
    // selected.
    QCOMPARE(unselected.lineWidth, 1.5);
    QCOMPARE(selected.lineWidth, 2.0);
    QVERIFY(selected.stroke != unselected.stroke);
    QCOMPARE(Canvas::style(node(QRectF(), Classification::other)).labelBackground,
             QColor::fromRgbF(0.18f, 0.08f, 0.06f, 0.9f));
    QCOMPARE(Canvas::interactionStyle(MissionControlDebugOverlayInteractionRegion::Kind::colorChoice).labelBackground,
             QColor::fromRgbF(0.2f, 0.05f, 0.14f, 0.9f));
}

void tst_MissionControlDebugOverlay::hidingWithoutPanelsChangesNothing()
{
    MissionControlDebugOverlayPanelController controller;
    // A snapshot with one node and nothing else; presenting it opens no panel here, and hiding
    // then leaves the empty map as it was.
    controller.present(MissionControlDebugOverlaySnapshot{{node(QRectF(0, 0, 10, 10))}, {}, {}});
    QVERIFY(controller.panelsByScreenID().isEmpty());
    controller.hide();
    QVERIFY(controller.panelsByScreenID().isEmpty());
}

QTEST_MAIN(tst_MissionControlDebugOverlay)
#include "tst_MissionControlDebugOverlay.moc"
