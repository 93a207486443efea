/*
 * Tests the raw-string conversions of debug overlay node classifications and interaction region
 * kinds, and that snapshot equality takes in the nodes, the strip frames and the interaction
 * regions.
 */
#include "QuilletKit/Overlay/MissionControlDebugOverlaySnapshot.h"

#include <QtTest>

using namespace QuilletKit;

class tst_MissionControlDebugOverlaySnapshot : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValuesRoundTrip_data();
    void rawValuesRoundTrip();
    void unknownRawValuesYieldNothing_data();
    void unknownRawValuesYieldNothing();
    void snapshotsCompareAllThreeLists();
};

void tst_MissionControlDebugOverlaySnapshot::rawValuesRoundTrip_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("isClassification");

    // addRow() puts the raw string into each row name through the %s format.
    for (const char *raw : {"stripCandidate", "desktopStrip", "applicationPreview", "other"}) {
        QTest::addRow("classification %s", raw) << QString::fromLatin1(raw) << true;
    }
    for (const char *raw : {"renameCapture", "renameText", "colorChoice", "commitEdit"}) {
        QTest::addRow("kind %s", raw) << QString::fromLatin1(raw) << false;
    }
}

void tst_MissionControlDebugOverlaySnapshot::rawValuesRoundTrip()
{
    QFETCH(QString, raw);
    QFETCH(bool, isClassification);

    // A single test body covers both enums; the column picks which parser is used.
    if (isClassification) {
        const auto classification = MissionControlDebugOverlayNode::classificationFromRaw(raw);
        QVERIFY(classification);
        // A round trip: converting the parsed value back yields the exact input string.
        QCOMPARE(toRaw(*classification), raw);
    } else {
        const auto kind = MissionControlDebugOverlayInteractionRegion::kindFromRaw(raw);
        QVERIFY(kind);
        QCOMPARE(toRaw(*kind), raw);
    }
}

void tst_MissionControlDebugOverlaySnapshot::unknownRawValuesYieldNothing_data()
{
    QTest::addColumn<QString>("raw");
    QTest::newRow("empty") << QString();
    // Parsing matches exactly: no case folding, no trimming and no prefix matching, as the
    // following rows show.
    QTest::newRow("capitalised") << QStringLiteral("Other");
    QTest::newRow("padded") << QStringLiteral(" commitEdit");
    QTest::newRow("suffixed") << QStringLiteral("renameTextX");
}

void tst_MissionControlDebugOverlaySnapshot::unknownRawValuesYieldNothing()
{
    QFETCH(QString, raw);
    QVERIFY(!MissionControlDebugOverlayNode::classificationFromRaw(raw));
    // Each of these strings is rejected by both parsers.
    QVERIFY(!MissionControlDebugOverlayInteractionRegion::kindFromRaw(raw));
}

void tst_MissionControlDebugOverlaySnapshot::snapshotsCompareAllThreeLists()
{
    const MissionControlDebugOverlayNode node{
        QStringLiteral("node-1"),
        QStringLiteral("AXButton"),
        QStringLiteral("Desktop 1"),
        QStringLiteral("mc.spaces.list"),
        true,
        QRectF(10, 20, 300, 170),
        MissionControlDebugOverlayNode::Classification::desktopStrip,
        {QStringLiteral("hash=00ABCDEF")},
    };
    const MissionControlDebugOverlayInteractionRegion region{
        QStringLiteral("resolved-a-rename-capture"), QRectF(338, 460, 20, 40), QStringLiteral("rename 1"),
        MissionControlDebugOverlayInteractionRegion::Kind::renameCapture};
    // One node, one strip frame and one region; each copy below changes exactly one of the three
    // lists.
    const MissionControlDebugOverlaySnapshot snapshot{{node}, {QRectF(0, 0, 800, 200)}, {region}};

    MissionControlDebugOverlaySnapshot otherStrip = snapshot;
    // A difference of one unit in a frame's height is enough to make the snapshots unequal.
    otherStrip.stripFrames = {QRectF(0, 0, 800, 201)};
    QVERIFY(snapshot != otherStrip);

    MissionControlDebugOverlaySnapshot otherNode = snapshot;
    // isSelected is optional, and true is not equal to an unknown value.
    otherNode.nodes.first().isSelected = std::nullopt;
    QVERIFY(snapshot != otherNode);

    MissionControlDebugOverlaySnapshot otherRegion = snapshot;
    otherRegion.interactionRegions.first().kind = MissionControlDebugOverlayInteractionRegion::Kind::renameText;
    QVERIFY(snapshot != otherRegion);

    // A copy compares equal, so the inequalities above come from the single field changed in each
    // copy.
    QCOMPARE(MissionControlDebugOverlaySnapshot(snapshot), snapshot);
}

QTEST_GUILESS_MAIN(tst_MissionControlDebugOverlaySnapshot)
#include "tst_MissionControlDebugOverlaySnapshot.moc"
