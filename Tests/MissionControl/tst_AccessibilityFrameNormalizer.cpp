/*
 * Checks that the normalizer mirrors accessibility frames and points vertically against the first
 * screen only: the new y is that screen's y plus its height, minus the frame's y and height, and
 * with no screens there is no answer. It also checks that the in-memory screen frame reader
 * returns its configured frames in order, both as frame lists and as identified screens named
 * after their index.
 */
#include "QuilletKit/MissionControl/AccessibilityFrameNormalizer.h"
#include "QuilletKit/MissionControl/AppKitScreenFrameReader.h"

#include <QtTest>

using namespace QuilletKit;

// Registered so that an optional rectangle can be used as a data column.
Q_DECLARE_METATYPE(std::optional<QRectF>)

class tst_AccessibilityFrameNormalizer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void flipsAgainstTheFirstScreensTop_data();
    void flipsAgainstTheFirstScreensTop();
    void pointsFlipLikeFrames();
    void stubbedScreensAnswerTheConfiguredFramesInOrder();
};

void tst_AccessibilityFrameNormalizer::flipsAgainstTheFirstScreensTop_data()
{
    QTest::addColumn<QList<QRectF>>("screens");
    QTest::addColumn<QRectF>("accessibilityFrame");
    QTest::addColumn<std::optional<QRectF>>("expected");

    // With no first screen there is nothing to mirror against, so the answer is empty.
    QTest::newRow("no screens") << QList<QRectF>{} << QRectF(0, 100, 50, 50) << std::optional<QRectF>();
    // 900 − 100 − 50 = 750; x, width and height are unchanged.
    QTest::newRow("first screen 900 high")
        << QList<QRectF>{QRectF(0, 0, 1440, 900)} << QRectF(10, 100, 20, 50) << std::optional(QRectF(10, 750, 20, 50));
    // The second screen is ignored: 900 − 0 − 100 = 800, even though the frame lies on the second
    // screen.
    QTest::newRow("only the first screen counts")
        << QList<QRectF>{QRectF(0, 0, 1440, 900), QRectF(1440, 0, 1920, 1200)} << QRectF(1500, 0, 100, 100)
        << std::optional(QRectF(1500, 800, 100, 100));
    // The screen's y counts: 25 + 875 − 0 − 100 = 800.
    QTest::newRow("first screen not at the origin")
        << QList<QRectF>{QRectF(0, 25, 1440, 875)} << QRectF(0, 0, 100, 100) << std::optional(QRectF(0, 800, 100, 100));
}

void tst_AccessibilityFrameNormalizer::flipsAgainstTheFirstScreensTop()
{
    QFETCH(QList<QRectF>, screens);
    QFETCH(QRectF, accessibilityFrame);
    QFETCH(std::optional<QRectF>, expected);
    QCOMPARE(AccessibilityFrameNormalizer(screens).normalize(accessibilityFrame), expected);
}

void tst_AccessibilityFrameNormalizer::pointsFlipLikeFrames()
{
    // A point has no height, so it maps to 900 − 100 = 800 on a 900-high screen.
    QCOMPARE(AccessibilityFrameNormalizer({}).normalize(QPointF(1, 2)), std::optional<QPointF>());
    QCOMPARE(AccessibilityFrameNormalizer({QRectF(0, 0, 1440, 900)}).normalize(QPointF(30, 100)),
             std::optional(QPointF(30, 800)));
}

void tst_AccessibilityFrameNormalizer::stubbedScreensAnswerTheConfiguredFramesInOrder()
{
    const QList<QRectF> frames{QRectF(0, 0, 1440, 900), QRectF(-1920, 0, 1920, 1080)};
    // The null form answers the frames it was given instead of reading real screens.
    const AppKitScreenFrameReader reader = AppKitScreenFrameReader::create_null(frames);

    // Both the screen frames and the full-screen frames come back as the configured list, in the
    // configured order.
    QCOMPARE(reader.screenFrames(), frames);
    QCOMPARE(reader.fullScreenFrames(), frames);
    // The screen at index 1 gets an identifier and a name built from that index, and keeps its
    // configured frame.
    QCOMPARE(
        reader.source()->identifiedScreens(false).at(1),
        (IdentifiedScreen{QStringLiteral("nullable-screen-1"), frames.at(1), QStringLiteral("Nullable Screen 1")}));
    QVERIFY(AppKitScreenFrameReader::create_null({}).screenFrames().isEmpty());
}

QTEST_GUILESS_MAIN(tst_AccessibilityFrameNormalizer)
#include "tst_AccessibilityFrameNormalizer.moc"
