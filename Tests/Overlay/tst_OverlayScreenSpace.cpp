/*
 * Checks how OverlayScreenSpace turns screen frames into overlay geometry. The menu-bar inset is
 * the first screen's full top minus its visible top, where a top is y plus height.
 * raisedByTopInset adds that inset to a rectangle's y. toQtWindowGeometry flips a rectangle
 * against the full top and rounds it. Spaces are built three ways: from a StubbedScreenSource,
 * from a direct pair of frames, and by default with no screen.
 */
#include "QuilletKit/Overlay/Presentation/OverlayScreenSpace.h"
#include "QuilletKit/Platform/ScreenFrameSource.h"

#include <QtTest>

using namespace QuilletKit;

class tst_OverlayScreenSpace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuBarInsetComesFromTheFirstScreen_data();
    void menuBarInsetComesFromTheFirstScreen();
    void labelWindowLandsOnTheThumbnail_data();
    void labelWindowLandsOnTheThumbnail();
    void windowGeometryWithoutAScreen();
};

void tst_OverlayScreenSpace::menuBarInsetComesFromTheFirstScreen_data()
{
    QTest::addColumn<QList<QRectF>>("fullFrames");
    QTest::addColumn<QList<QRectF>>("visibleFrames");
    QTest::addColumn<qreal>("inset");

    // The full top is 0 + 900 and the visible top is 0 + 875, so the inset is 25.
    QTest::newRow("menu bar on top") << QList<QRectF>{QRectF(0, 0, 1440, 900)} << QList<QRectF>{QRectF(0, 0, 1440, 875)}
                                     << qreal(25);
    // The visible frame starts 70 higher, but its top is still 70 + 805 = 875, so the inset stays
    // 25.
    QTest::newRow("a Dock at the bottom takes no part")
        << QList<QRectF>{QRectF(0, 0, 1440, 900)} << QList<QRectF>{QRectF(0, 70, 1440, 805)} << qreal(25);
    // The second screen's 30-point gap is ignored; the first screen's full and visible frames are
    // equal, giving 0.
    QTest::newRow("only the first screen counts")
        << QList<QRectF>{QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1080)}
        << QList<QRectF>{QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1050)} << qreal(0);
    // With no screens the inset is 0, raising changes nothing, and there is no visible frame.
    QTest::newRow("no screen") << QList<QRectF>() << QList<QRectF>() << qreal(0);
}

void tst_OverlayScreenSpace::menuBarInsetComesFromTheFirstScreen()
{
    QFETCH(QList<QRectF>, fullFrames);
    QFETCH(QList<QRectF>, visibleFrames);
    QFETCH(qreal, inset);

    const OverlayScreenSpace space = OverlayScreenSpace::fromScreens(StubbedScreenSource(fullFrames, visibleFrames));

    QCOMPARE(space.visibleScreenTopInset(), inset);
    QCOMPARE(space.raisedByTopInset(QRectF(10, 20, 30, 40)), QRectF(10, 20 + inset, 30, 40));
    QCOMPARE(space.mainScreenVisibleFrame(),
             visibleFrames.isEmpty() ? std::nullopt : std::optional(visibleFrames.first()));
}

void tst_OverlayScreenSpace::labelWindowLandsOnTheThumbnail_data()
{
    QTest::addColumn<QRect>("accessibilityFrame");

    QTest::newRow("near the top") << QRect(130, 40, 240, 40);
    QTest::newRow("at the bottom edge") << QRect(0, 942, 240, 40);
    QTest::newRow("on the second screen") << QRect(1600, 500, 240, 40);
    QTest::newRow("above the first screen") << QRect(200, -300, 240, 40);
}

void tst_OverlayScreenSpace::labelWindowLandsOnTheThumbnail()
{
    QFETCH(QRect, accessibilityFrame);

    // A screen with a 37-point menu bar. Mission Control's accessibility frames (top-left origin, y down) are
    // flipped against the top of the first screen's visible frame; the label raised by the menu bar and turned
    // into Qt geometry must come back to exactly where the accessibility frame is on screen.
    const QRectF full(0, 0, 1512, 982);
    const QRectF visible(0, 0, 1512, 945);
    const OverlayScreenSpace space(full, visible);
    const qreal visibleTop = visible.y() + visible.height();
    // For "near the top", visibleTop is 945, so y becomes 945 - (40 + 40) = 865. Raising by 37
    // gives 902, and flipping against the full top gives 982 - (902 + 40) = 40, the original y.
    const QRectF design(accessibilityFrame.x(), visibleTop - (accessibilityFrame.y() + accessibilityFrame.height()),
                        accessibilityFrame.width(), accessibilityFrame.height());

    QCOMPARE(space.visibleScreenTopInset(), qreal(37));
    QCOMPARE(space.toQtWindowGeometry(space.raisedByTopInset(design)), accessibilityFrame);
}

void tst_OverlayScreenSpace::windowGeometryWithoutAScreen()
{
    // A default space has no screen, so its inset is 0 and the flip is against a top of 0: y =
    // -(20.6 + 39.6) = -60.2, which rounds to -60.
    const OverlayScreenSpace none;
    QVERIFY(!none.hasScreen());
    QCOMPARE(none.raisedByTopInset(QRectF(1, 2, 3, 4)), QRectF(1, 2, 3, 4));
    // Flipped against nothing, and rounded to whole points.
    QCOMPARE(none.toQtWindowGeometry(QRectF(10.4, 20.6, 240.2, 39.6)), QRect(10, -60, 240, 40));
}

QTEST_GUILESS_MAIN(tst_OverlayScreenSpace)
#include "tst_OverlayScreenSpace.moc"
