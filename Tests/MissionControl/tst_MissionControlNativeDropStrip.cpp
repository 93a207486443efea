/*
 * Table-driven checks of MissionControlNativeDropStrip: target() should return the free zone
 * beside a row of tiles that holds a point, or nothing, and hasInsertionPreview() should tell
 * whether a row looks slid by about half a tile from a baseline row. Each data function builds
 * strips with row() on one fixed 1512×982 screen. The matching test function fetches the columns
 * and compares a single call with the expected value.
 */
#include "QuilletKit/MissionControl/MissionControlNativeDropStrip.h"

#include <QtTest>

using namespace QuilletKit;

// These declarations let QTest::addColumn and QFETCH carry an optional rectangle and a whole strip
// as column values.
Q_DECLARE_METATYPE(std::optional<QRectF>)
Q_DECLARE_METATYPE(MissionControlNativeDropStrip)

class tst_MissionControlNativeDropStrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dropZonesFlankTheRow_data();
    void dropZonesFlankTheRow();
    void insertionPreviewIsAHalfTileSlide_data();
    void insertionPreviewIsAHalfTileSlide();
};

namespace {

const QRectF screen(0, 0, 1512, 982);

// `count` tiles of the given width, 10 pt apart, starting at `firstX`, 100 pt high at y 850.
MissionControlNativeDropStrip row(qreal firstX, int count, qreal width = 200,
                                  const QString &display = QStringLiteral("D1"))
{
    // The strip starts with the given display, the shared screen and an empty tile list, which the
    // loop then fills.
    MissionControlNativeDropStrip strip{display, screen, {}};
    for (int i = 0; i < count; ++i) {
        // With firstX 200, count 2 and width 200 the tiles span 200..400 and 410..610, the row the
        // first data rows use.
        strip.tiles.append(QRectF(firstX + i * (width + 10), 850, width, 100));
    }
    return strip;
}

} // namespace

void tst_MissionControlNativeDropStrip::dropZonesFlankTheRow_data()
{
    QTest::addColumn<MissionControlNativeDropStrip>("strip");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<std::optional<QRectF>>("expected");

    // Row 200..610 (two tiles): 184 pt free on the left, so the left zone is narrower than a tile.
    const auto ample = row(200, 2);
    // The left zone keeps 8 pt from the screen edge and 8 pt from the first tile: 200 − 184 − 8 =
    // 8, so it spans 8..192.
    const QRectF leftZone(200 - 184 - 8, 850, 184, 100);
    // The right zone starts 8 pt after the last tile (610 + 8) and is one tile wide, 618..818,
    // because the free space there exceeds a tile.
    const QRectF rightZone(618, 850, 200, 100);
    QTest::newRow("inside the left zone") << ample << QPointF(100, 900) << std::optional(leftZone);
    QTest::newRow("inside the right zone") << ample << QPointF(700, 900) << std::optional(rightZone);
    QTest::newRow("in the gap beside the row") << ample << QPointF(614, 900) << std::optional<QRectF>();
    QTest::newRow("on the row") << ample << QPointF(300, 900) << std::optional<QRectF>();
    QTest::newRow("above the zones") << ample << QPointF(700, 960) << std::optional<QRectF>();
    // Zones are expected to be half-open: a point on the minimum x and y edges hits, while a point
    // on the maximum x (818) or y (950) edge misses.
    QTest::newRow("on the zone's minimum edges") << ample << QPointF(618, 850) << std::optional(rightZone);
    QTest::newRow("on the zone's maximum x edge") << ample << QPointF(818, 900) << std::optional<QRectF>();
    QTest::newRow("on the zone's maximum y edge") << ample << QPointF(700, 950) << std::optional<QRectF>();

    // The free span here is 30 pt, and 8 pt off each side leaves 14 pt, below the 40 pt the later
    // rows set as the smallest usable zone.
    QTest::newRow("30 pt from the edge leaves a 14 pt zone: never a target")
        << row(30, 2) << QPointF(10, 900) << std::optional<QRectF>();
    QTest::newRow("free space of exactly one tile")
        << row(216, 1) << QPointF(100, 900) << std::optional(QRectF(8, 850, 200, 100));
    // 56 − 16 leaves exactly 40 pt, which is accepted, while 55.9 leaves 39.9 pt and is rejected.
    QTest::newRow("a zone exactly 40 pt wide")
        << row(56, 1) << QPointF(20, 900) << std::optional(QRectF(8, 850, 40, 100));
    QTest::newRow("a zone 39.9 pt wide") << row(55.9, 1) << QPointF(20, 900) << std::optional<QRectF>();
    QTest::newRow("no tiles") << MissionControlNativeDropStrip{QStringLiteral("D1"), screen, {}} << QPointF(10, 900)
                              << std::optional<QRectF>();
}

void tst_MissionControlNativeDropStrip::dropZonesFlankTheRow()
{
    QFETCH(MissionControlNativeDropStrip, strip);
    QFETCH(QPointF, point);
    QFETCH(std::optional<QRectF>, expected);
    QCOMPARE(strip.target(point), expected);
}

void tst_MissionControlNativeDropStrip::insertionPreviewIsAHalfTileSlide_data()
{
    QTest::addColumn<MissionControlNativeDropStrip>("current");
    QTest::addColumn<MissionControlNativeDropStrip>("baseline");
    QTest::addColumn<bool>("expected");

    // The baseline starts at 100 with 200.5 pt tiles and the current row at 205, a 105 pt slide
    // that counts as about half a tile; the next row shows that a width change of 1.5 pt is
    // already too much.
    QTest::newRow("slid by about half a tile") << row(205, 5, 200) << row(100, 5, 200.5) << true;
    QTest::newRow("first tiles differ in width by 1.5") << row(205, 5, 200) << row(100, 5, 201.5) << false;
    QTest::newRow("slid by a whole tile") << row(300, 5, 200) << row(100, 5, 200) << false;
    QTest::newRow("unmoved wide tiles") << row(100, 5, 200) << row(100, 5, 200) << false;
    // With 20 pt tiles even an unmoved row is expected to count as a preview, unlike the unmoved
    // 200 pt row above it.
    QTest::newRow("unmoved tiles narrower than 28 pt") << row(100, 5, 20) << row(100, 5, 20) << true;
    // A different display, a different tile count or an empty row is expected to give no preview
    // whatever the slide.
    QTest::newRow("another display") << row(205, 5, 200, QStringLiteral("D2")) << row(100, 5, 200) << false;
    QTest::newRow("five and six tiles") << row(205, 6, 200) << row(100, 5, 200) << false;
    QTest::newRow("no tiles") << row(205, 0) << row(100, 0) << false;
}

void tst_MissionControlNativeDropStrip::insertionPreviewIsAHalfTileSlide()
{
    QFETCH(MissionControlNativeDropStrip, current);
    QFETCH(MissionControlNativeDropStrip, baseline);
    QFETCH(bool, expected);
    QCOMPARE(current.hasInsertionPreview(baseline), expected);
}

QTEST_GUILESS_MAIN(tst_MissionControlNativeDropStrip)
#include "tst_MissionControlNativeDropStrip.moc"
