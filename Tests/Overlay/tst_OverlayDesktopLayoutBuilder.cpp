/*
 * Checks how OverlayDesktopLayoutBuilder turns desktops with thumbnail frames into label layouts,
 * and how those layouts answer for an optional editing identity. The metrics for an operating
 * system major version decide the panel height and where the panel sits against the thumbnail, and
 * every other frame is derived from the panel. The test covers panel, text, toggle and tray
 * frames, dropping thumbnails that are too small, swatch placement, which desktop is editing,
 * plain and debug interaction regions, and the rule that duplicate identities empty the whole
 * pass.
 */
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"
#include "QuilletKit/Overlay/OverlayGeometry.h"
#include "QuilletKit/Palette/DesktopPalette.h"
#include "Support/LogCapture.h"

#include "OverlayDesktopFixtures.h"

#include <QtTest>

using namespace QuilletKit;
using namespace OverlayDesktopFixtures;

namespace {

// Builds with the metrics for one major version, so each test can compare version 26, 27 and 28
// layouts.
OverlayDesktopLayoutBuilder builderFor(int majorVersion)
{
    return OverlayDesktopLayoutBuilder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(majorVersion));
}

// Exact comparison with readable output: the layouts compare their frames exactly too.
QString text(const QRectF &rect)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

} // namespace

// Each slot is a standalone QtTest case; the `_data` slots feed rows to the slot of the same name.
class tst_OverlayDesktopLayoutBuilder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void framesOfOneLabel_data();
    void framesOfOneLabel();
    void thumbnailsTooSmallOrMissingGetNoLabel_data();
    void thumbnailsTooSmallOrMissingGetNoLabel();
    void swatchesSitInARowCentredInTheTray();
    void onlyTheActiveEditIsEditing();
    void regionsFollowTheEditState();
    void debugRegionsNameEachRegion();
    void duplicateIdentifiersEmptyThePass();
};

void tst_OverlayDesktopLayoutBuilder::framesOfOneLabel_data()
{
    QTest::addColumn<int>("majorVersion");
    QTest::addColumn<QRectF>("thumbnail");
    QTest::addColumn<QRectF>("panel");
    QTest::addColumn<QRectF>("text");
    QTest::addColumn<QRectF>("toggle");
    QTest::addColumn<QRectF>("tray");

    // Traced for version 26: the panel is min(240, width - 8) wide and centred, so x = 100 + (300
    // - 240) / 2 = 130, and it is 40 high, ending at the thumbnail edge y = 500. Text starts 12 in
    // and 6 down; the 20-wide toggle ends 12 before the panel's right edge (370 - 32 = 338); text
    // stops 16 before the toggle. The 276-wide tray is centred on x = 250 and ends 6 above the
    // panel (460 - 46 = 414).
    const QRectF wide(100, 500, 300, 170);
    QTest::newRow("version 26 hangs below the thumbnail")
        << 26 << wide << QRectF(130, 460, 240, 40) << QRectF(142, 466, 180, 28) << QRectF(338, 460, 20, 40)
        << QRectF(112, 414, 276, 40);
    QTest::newRow("version 28 is laid out like 26")
        << 28 << wide << QRectF(130, 460, 240, 40) << QRectF(142, 466, 180, 28) << QRectF(338, 460, 20, 40)
        << QRectF(112, 414, 276, 40);
    // Version 27 panels are 27 high and start at y = 500, inside the thumbnail; text sits 2 down
    // and is 23 high, and the tray still ends 6 above the panel (500 - 46 = 454).
    QTest::newRow("version 27 lies over the bottom strip")
        << 27 << wide << QRectF(130, 500, 240, 27) << QRectF(142, 502, 180, 23) << QRectF(338, 500, 20, 27)
        << QRectF(112, 454, 276, 40);
    // At 200 wide the 8-point margin wins over the 240 cap: the panel is 192 wide, and the text is
    // 192 - 12 - 16 - 20 - 12 = 132 wide.
    QTest::newRow("200 wide: 4 points in from each side")
        << 26 << QRectF(0, 0, 200, 100) << QRectF(4, -40, 192, 40) << QRectF(16, -34, 132, 28)
        << QRectF(164, -40, 20, 40) << QRectF(-38, -86, 276, 40);
    // A 72-wide thumbnail gives a 64-wide panel and 64 - 60 = 4 points of text, the smallest width
    // that still gets a label (see the 71-wide row below). The tray stays 276 wide, so it reaches
    // beyond the thumbnail on both sides.
    QTest::newRow("72 wide: narrowest panel, 4-point text")
        << 26 << QRectF(0, 100, 72, 100) << QRectF(4, 60, 64, 40) << QRectF(16, 66, 4, 28) << QRectF(36, 60, 20, 40)
        << QRectF(-102, 14, 276, 40);
    // A thumbnail exactly the panel's height still gets a label for both panel heights, 40 and 27.
    QTest::newRow("exactly as high as the panel, version 26")
        << 26 << QRectF(0, 0, 300, 40) << QRectF(30, -40, 240, 40) << QRectF(42, -34, 180, 28)
        << QRectF(238, -40, 20, 40) << QRectF(12, -86, 276, 40);
    QTest::newRow("exactly as high as the panel, version 27")
        << 27 << QRectF(0, 0, 300, 27) << QRectF(30, 0, 240, 27) << QRectF(42, 2, 180, 23) << QRectF(238, 0, 20, 27)
        << QRectF(12, -46, 276, 40);
}

void tst_OverlayDesktopLayoutBuilder::framesOfOneLabel()
{
    QFETCH(int, majorVersion);
    QFETCH(QRectF, thumbnail);
    QFETCH(QRectF, panel);
    QFETCH(QRectF, text);
    QFETCH(QRectF, toggle);
    QFETCH(QRectF, tray);

    const QList<OverlayDesktopLayout> layouts =
        builderFor(majorVersion).build({desktop({QStringLiteral("A"), thumbnail})}, std::nullopt);

    QCOMPARE(layouts.size(), 1);
    const OverlayDesktopLayout &layout = layouts.first();
    QCOMPARE(::text(layout.panelFrame), ::text(panel));
    // The presentation frame is expected to equal the panel frame.
    QCOMPARE(::text(layout.presentationFrame()), ::text(panel));
    QCOMPARE(::text(layout.textFrame), ::text(text));
    QCOMPARE(::text(layout.editToggleFrame), ::text(toggle));
    QCOMPARE(::text(layout.colorTrayFrame), ::text(tray));
    // OverlayGeometry::panelFrame alone must give the same panel as the builder with the same
    // metrics.
    QCOMPARE(::text(OverlayGeometry::panelFrame(thumbnail,
                                                OverlayLayoutMetrics::forOperatingSystemMajorVersion(majorVersion))),
             ::text(panel));
}

void tst_OverlayDesktopLayoutBuilder::thumbnailsTooSmallOrMissingGetNoLabel_data()
{
    QTest::addColumn<int>("majorVersion");
    QTest::addColumn<std::optional<QRectF>>("thumbnail");

    // Each row must be dropped: no frame, one point under the 72-point minimum width, a fraction
    // under the panel height for its version, or an empty rectangle.
    QTest::newRow("no thumbnail frame") << 26 << std::optional<QRectF>();
    QTest::newRow("71 wide") << 26 << std::optional(QRectF(0, 0, 71, 100));
    QTest::newRow("a fraction lower than the panel, version 26") << 26 << std::optional(QRectF(0, 0, 300, 39.5));
    QTest::newRow("a fraction lower than the panel, version 27") << 27 << std::optional(QRectF(0, 0, 300, 26.9));
    QTest::newRow("empty") << 26 << std::optional(QRectF());
}

void tst_OverlayDesktopLayoutBuilder::thumbnailsTooSmallOrMissingGetNoLabel()
{
    QFETCH(int, majorVersion);
    QFETCH(std::optional<QRectF>, thumbnail);

    // The log capture collects messages emitted while it is in scope, so the test can demand that
    // a dropped thumbnail is not reported.
    TestSupport::LogCapture log;
    const QList<OverlayDesktopLayout> layouts = builderFor(majorVersion)
                                                    .build({desktop({QStringLiteral("A"), thumbnail, 0}),
                                                            desktop({QStringLiteral("B"), QRectF(0, 0, 300, 170), 1})},
                                                           std::nullopt);

    // The others keep their labels, in order, and nothing is reported.
    QCOMPARE(layouts.size(), 1);
    // Desktop B, with order 1, is the only one left, so the drop did not disturb the other
    // desktop.
    QCOMPARE(layouts.first().desktop.order(), 1);
    QVERIFY(log.lines().isEmpty());
}

void tst_OverlayDesktopLayoutBuilder::swatchesSitInARowCentredInTheTray()
{
    // A fixture desktop with only an identifier is given here; its layout has the same tray as the
    // 100, 500, 300, 170 row above, since the swatch frames match.
    const OverlayDesktopLayout layout = builderFor(26).build({desktop({QStringLiteral("A")})}, std::nullopt).first();
    const QList<DesktopPaletteSlot> &slots = DesktopPalette::defaultPalette().slots;

    const QList<OverlayDesktopLayout::ColorSlotFrame> nine = layout.colorSlotFrames(slots);
    QCOMPARE(nine.size(), 9);
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(nine.at(i).slot, slots.at(i));
        // Nine 24-point swatches with a 4-point gap span 9 * 24 + 8 * 4 = 248 points, leaving (276
        // - 248) / 2 = 14 on each side: 112 + 14 = 126. Vertically (40 - 24) / 2 = 8 gives 414 + 8
        // = 422.
        QCOMPARE(text(nine.at(i).frame), text(QRectF(126 + 28 * i, 422, 24, 24)));
    }

    const QList<OverlayDesktopLayout::ColorSlotFrame> one = layout.colorSlotFrames({slots.at(3)});
    QCOMPARE(one.size(), 1);
    // A single swatch lands on the tray's centre, so centring depends on how many slots are
    // passed, not on the slot's place in the palette.
    QCOMPARE(one.first().frame.center(), layout.colorTrayFrame.center());
    QCOMPARE(one.first().frame.size(), QSizeF(24, 24));

    QVERIFY(layout.colorSlotFrames({}).isEmpty());
}

void tst_OverlayDesktopLayoutBuilder::onlyTheActiveEditIsEditing()
{
    // The middle desktop has an empty identifier; the test expects its layout to have no identity.
    const QList<OverlayDesktop> desktops = {desktop({QStringLiteral("A"), QRectF(0, 0, 300, 170), 0}),
                                            desktop({QString(), QRectF(400, 0, 300, 170), 1}),
                                            desktop({QStringLiteral("B"), QRectF(800, 0, 300, 170), 2})};
    const OverlayDesktopLayoutBuilder builder = builderFor(26);

    for (const OverlayDesktopLayout &layout : builder.build(desktops, std::nullopt)) {
        QVERIFY(!layout.isEditing);
        QVERIFY(!layout.showsColorTray());
    }

    // Only the layout whose identity matches the edit is editing, and only that one shows the
    // colour tray.
    const QList<OverlayDesktopLayout> editingB = builder.build(desktops, identity(QStringLiteral("B")));
    QCOMPARE(editingB.size(), 3);
    QCOMPARE(editingB.at(0).isEditing, false);
    QCOMPARE(editingB.at(1).isEditing, false);
    QCOMPARE(editingB.at(1).identity(), std::nullopt);
    QCOMPARE(editingB.at(2).isEditing, true);
    QVERIFY(editingB.at(2).showsColorTray());

    // An edit of a desktop that is not shown edits nothing here.
    for (const OverlayDesktopLayout &layout : builder.build(desktops, identity(QStringLiteral("Z")))) {
        QVERIFY(!layout.isEditing);
    }
}

void tst_OverlayDesktopLayoutBuilder::regionsFollowTheEditState()
{
    using Region = OverlayInteractionRegion;
    const QList<OverlayDesktop> desktops = {
        desktop({QStringLiteral("A"), QRectF(100, 500, 300, 170), 0}),
        desktop({QStringLiteral("B"), QRectF(500, 500, 300, 170), 1, QStringLiteral("Mail")}),
        desktop({QString(), QRectF(900, 500, 300, 170), 2}),
    };
    const QList<OverlayDesktopLayout> layouts = builderFor(26).build(desktops, identity(QStringLiteral("A")));
    QCOMPARE(layouts.size(), 3);

    // Editing: the commit toggle, then one region per default swatch in palette order.
    const QList<Region> editing = layouts.at(0).interactionRegions();
    // Ten regions: the commit toggle plus the nine default palette slots.
    QCOMPARE(editing.size(), 10);
    QCOMPARE(editing.first(), (Region{identity(QStringLiteral("A")), QRectF(338, 460, 20, 40), Region::CommitEdit{}}));
    const QList<DesktopPaletteSlot> &slots = DesktopPalette::defaultPalette().slots;
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(editing.at(1 + i), (Region{identity(QStringLiteral("A")), QRectF(126 + 28 * i, 422, 24, 24),
                                            Region::SelectOverlayColor{slots.at(i).id}}));
    }
    // The default palette starts with slot-black and ends with slot-purple, which fixes the order
    // of the colour regions.
    QCOMPARE(editing.at(1).kind, Region::Kind(Region::SelectOverlayColor{QStringLiteral("slot-black")}));
    QCOMPARE(editing.last().kind, Region::Kind(Region::SelectOverlayColor{QStringLiteral("slot-purple")}));

    // Not editing: one begin-editing region that offers the custom name, or nothing for a default label.
    QCOMPARE(layouts.at(1).interactionRegions(),
             (QList<Region>{{identity(QStringLiteral("B")), QRectF(738, 460, 20, 40),
                             Region::BeginEditing{QStringLiteral("Mail")}}}));
    const OverlayDesktopLayout idleA = builderFor(26).build(desktops, std::nullopt).first();
    // Without a custom name the begin-editing region carries an empty string rather than being
    // left out.
    QCOMPARE(idleA.interactionRegions(), (QList<Region>{{identity(QStringLiteral("A")), QRectF(338, 460, 20, 40),
                                                         Region::BeginEditing{QString()}}}));

    // An unresolved desktop is never a target.
    QVERIFY(layouts.at(2).interactionRegions().isEmpty());
}

void tst_OverlayDesktopLayoutBuilder::debugRegionsNameEachRegion()
{
    using Kind = MissionControlDebugOverlayInteractionRegion::Kind;
    const QList<OverlayDesktop> desktops = {desktop({QStringLiteral("A"), QRectF(100, 500, 300, 170), 4}),
                                            desktop({QString(), QRectF(500, 500, 300, 170), 5})};
    const OverlayDesktopLayoutBuilder builder = builderFor(26);
    // The expected id prefix for A's regions; each debug region id is this prefix plus a suffix
    // naming the region.
    const QString prefix = QStringLiteral("resolved-display:display-1:A");

    const QList<MissionControlDebugOverlayInteractionRegion> idle =
        builder.build(desktops, std::nullopt).first().debugInteractionRegions();
    QCOMPARE(idle.size(), 2);
    // Idle debug regions are the rename capture over the toggle and the rename text over the text
    // frame; with order 4 the labels read 5.
    QCOMPARE(idle.at(0), (MissionControlDebugOverlayInteractionRegion{
                             prefix + QStringLiteral("-rename-capture"), QRectF(338, 460, 20, 40),
                             QStringLiteral("rename 5"), Kind::renameCapture}));
    QCOMPARE(idle.at(1), (MissionControlDebugOverlayInteractionRegion{prefix + QStringLiteral("-rename-text"),
                                                                      QRectF(142, 466, 180, 28),
                                                                      QStringLiteral("text 5"), Kind::renameText}));

    const QList<OverlayDesktopLayout> editing = builder.build(desktops, identity(QStringLiteral("A")));
    const QList<MissionControlDebugOverlayInteractionRegion> open = editing.first().debugInteractionRegions();
    // Eleven debug regions when editing: rename text, commit, then the nine swatches.
    QCOMPARE(open.size(), 11);
    QCOMPARE(open.at(0).kind, Kind::renameText);
    QCOMPARE(open.at(1).id, prefix + QStringLiteral("-commit-edit"));
    QCOMPARE(open.at(1).label, QStringLiteral("commit 5"));
    // Entry 5 is swatch 3 (after text and commit), so its x is 126 + 28 * 3 = 210 and its id ends
    // with the slot id.
    QCOMPARE(open.at(5), (MissionControlDebugOverlayInteractionRegion{prefix + QStringLiteral("-color-slot-blue"),
                                                                      QRectF(210, 422, 24, 24),
                                                                      QStringLiteral("slot-blue"), Kind::colorChoice}));

    // The layout without an identity gives no debug regions either.
    QVERIFY(editing.at(1).debugInteractionRegions().isEmpty());
}

void tst_OverlayDesktopLayoutBuilder::duplicateIdentifiersEmptyThePass()
{
    const OverlayDesktopLayoutBuilder builder = builderFor(26);
    const OverlayDesktop first = desktop({QStringLiteral("A"), QRectF(0, 0, 300, 170), 0});
    const OverlayDesktop other = desktop({QStringLiteral("B"), QRectF(400, 0, 300, 170), 1});
    const OverlayDesktop again = desktop({QStringLiteral("A"), QRectF(800, 0, 300, 170), 2});
    const OverlayDesktop againHidden = desktop({QStringLiteral("A"), std::nullopt, 3});

    {
        TestSupport::LogCapture log;
        // Two laid-out desktops sharing identity A give no layouts at all, not even for B, and
        // exactly one line is logged.
        QVERIFY(builder.build({first, other, again}, std::nullopt).isEmpty());
        QCOMPARE(log.linesOf(QStringLiteral("OverlayDesktopLayoutBuilder")),
                 QStringList{QStringLiteral(
                     "OverlayDesktopLayoutBuilder: Duplicate desktop identities cannot produce overlay layouts")});
    }
    {
        // A duplicate without a thumbnail gets no layout and takes no part in the test.
        TestSupport::LogCapture log;
        // The hidden duplicate is dropped for lacking a thumbnail before identities are compared,
        // so A and B both keep their layouts and nothing is logged.
        QCOMPARE(builder.build({first, other, againHidden}, std::nullopt).size(), 2);
        QVERIFY(log.lines().isEmpty());
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_OverlayDesktopLayoutBuilder)
#include "tst_OverlayDesktopLayoutBuilder.moc"
