/*
 * Tests the tracker that compares each strip reading of desktop buttons with the one before it,
 * matching slots by accessibility element and returning a topology hint, a current-to-previous
 * index map and diagnostic lines. Each test builds readings with the `reading` helper and calls
 * `record` once per reading. The tracker carries state between calls: the previous reading, a
 * token counter that `reset` does not rewind, and the latest lines, which `latest()` returns. The
 * cases cover the summary line, tokens across readings and resets, per-slot line formatting and a
 * large reversed strip.
 */
#include "QuilletKit/MissionControl/MissionControlStripIdentityDiagnosticsTracker.h"

#include "Support/TestElements.h"

#include <QtTest>

using namespace QuilletKit;

using IndexMap = std::optional<QList<int>>;
using Hint = std::optional<MissionControlStripTopologyMutationHint>;
// QTest data columns need their types registered as metatypes, and both optional aliases are used
// as columns below.
Q_DECLARE_METATYPE(IndexMap)
Q_DECLARE_METATYPE(Hint)

class tst_MissionControlStripIdentityDiagnosticsTracker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void comparesReadingsByElement_data();
    void comparesReadingsByElement();
    void tokensFollowButtonsAcrossReadingsAndResets();
    void linesDescribeEachSlot();
    void manyButtonsMatchInStripOrder();
};

namespace {

// A reading of buttons named by element numbers; 0 is a button whose element could not be read.
QList<MissionControlStripIdentityCandidate> reading(const QList<int> &elements)
{
    // Slots are laid out left to right in list order. An element number of 0 leaves both the
    // element and its hash text unset.
    QList<MissionControlStripIdentityCandidate> slots;
    for (int i = 0; i < elements.size(); ++i) {
        MissionControlStripIdentityCandidate slot;
        if (elements.at(i) != 0) {
            slot.element = TestSupport::testElement(quint64(elements.at(i)));
            slot.elementHashText = slot.element.hashText();
        }
        // Titles are one-based, so index 0 gets "Desktop 1".
        slot.title = QStringLiteral("Desktop %1").arg(i + 1);
        // Each slot sits 100 units right of the one before it; index 2 gets QRectF(200, 700, 90,
        // 60).
        slot.frame = QRectF(100.0 * i, 700, 90, 60);
        slots.append(slot);
    }
    return slots;
}

QString summaryOf(const MissionControlStripIdentityTrackingResult &result)
{
    // value(0) yields an empty string when there are no lines, so a missing summary fails the
    // comparison instead of crashing.
    return result.lines.value(0);
}

} // namespace

void tst_MissionControlStripIdentityDiagnosticsTracker::comparesReadingsByElement_data()
{
    QTest::addColumn<QList<int>>("previous");
    QTest::addColumn<QList<int>>("current");
    QTest::addColumn<Hint>("hint");
    QTest::addColumn<IndexMap>("map");
    QTest::addColumn<QString>("summary");

    using H = MissionControlStripTopologyMutationHint;
    // In these rows a map appears only when both counts are equal and every current slot matched.
    // Extra current or previous slots, as in the insertion and removal rows, leave it absent.
    QTest::newRow("same strip twice maps every slot onto itself")
        << QList<int>{11, 12, 13} << QList<int>{11, 12, 13} << Hint() << IndexMap(QList<int>{0, 1, 2})
        << QStringLiteral("summary previousCount=3 currentCount=3 matched=3 insertionIndex=nil removalIndex=nil "
                          "previousUnmatched=[] currentUnmatched=[]");
    // With an empty previous list the test never records a first reading, so this row runs against
    // a fresh tracker.
    QTest::newRow("first reading: all new, no map")
        << QList<int>{} << QList<int>{11, 12, 13} << Hint() << IndexMap()
        << QStringLiteral("summary previousCount=0 currentCount=3 matched=0 insertionIndex=nil removalIndex=nil "
                          "previousUnmatched=[] currentUnmatched=[0, 1, 2]");
    // A single new slot on a fresh tracker gives insertion(0). Three new slots, as in the row
    // above, give no hint.
    QTest::newRow("first reading of one button counts as an insertion")
        << QList<int>{} << QList<int>{11} << Hint(H::insertion(0)) << IndexMap()
        << QStringLiteral("summary previousCount=0 currentCount=1 matched=0 insertionIndex=0 removalIndex=nil "
                          "previousUnmatched=[] currentUnmatched=[0]");
    // No slot is unmatched and the counts are equal (0 and 0), so the map is present but empty.
    QTest::newRow("two empty readings have an empty map")
        << QList<int>{} << QList<int>{} << Hint() << IndexMap(QList<int>{})
        << QStringLiteral("summary previousCount=0 currentCount=0 matched=0 insertionIndex=nil removalIndex=nil "
                          "previousUnmatched=[] currentUnmatched=[]");
    // Element 99 is the one current slot with no previous match. Its current index, 2, becomes the
    // insertion index.
    QTest::newRow("one added at position 2 of 5")
        << QList<int>{11, 12, 13, 14} << QList<int>{11, 12, 99, 13, 14} << Hint(H::insertion(2)) << IndexMap()
        << QStringLiteral("summary previousCount=4 currentCount=5 matched=4 insertionIndex=2 removalIndex=nil "
                          "previousUnmatched=[] currentUnmatched=[2]");
    // The removal index refers to the previous reading: element 12 was at previous index 1.
    QTest::newRow("one removed from previous position 1")
        << QList<int>{11, 12, 13} << QList<int>{11, 13} << Hint(H::removal(1)) << IndexMap()
        << QStringLiteral("summary previousCount=3 currentCount=2 matched=2 insertionIndex=nil removalIndex=1 "
                          "previousUnmatched=[1] currentUnmatched=[]");
    QTest::newRow("reordered buttons give the permutation")
        << QList<int>{11, 12, 13} << QList<int>{13, 11, 12} << Hint() << IndexMap(QList<int>{2, 0, 1})
        << QStringLiteral("summary previousCount=3 currentCount=3 matched=3 insertionIndex=nil removalIndex=nil "
                          "previousUnmatched=[] currentUnmatched=[]");
    // A hint names exactly one slot, so two additions give none even though both are listed as
    // unmatched.
    QTest::newRow("two added: no hint")
        << QList<int>{11, 12} << QList<int>{11, 98, 12, 99} << Hint() << IndexMap()
        << QStringLiteral("summary previousCount=2 currentCount=4 matched=2 insertionIndex=nil removalIndex=nil "
                          "previousUnmatched=[] currentUnmatched=[1, 3]");
    QTest::newRow("two removed: no hint")
        << QList<int>{11, 12, 13, 14} << QList<int>{11, 14} << Hint() << IndexMap()
        << QStringLiteral("summary previousCount=4 currentCount=2 matched=2 insertionIndex=nil removalIndex=nil "
                          "previousUnmatched=[1, 2] currentUnmatched=[]");
    QTest::newRow("one added and one removed: no hint, no map")
        << QList<int>{11, 12, 13} << QList<int>{11, 99, 13} << Hint() << IndexMap()
        << QStringLiteral("summary previousCount=3 currentCount=3 matched=2 insertionIndex=nil removalIndex=nil "
                          "previousUnmatched=[1] currentUnmatched=[1]");
    // A slot without an element matches nothing, so index 1 is unmatched on both sides even though
    // the counts agree.
    QTest::newRow("a button without element is unmatched and prevents the map")
        << QList<int>{11, 12, 13} << QList<int>{11, 0, 13} << Hint() << IndexMap()
        << QStringLiteral("summary previousCount=3 currentCount=3 matched=2 insertionIndex=nil removalIndex=nil "
                          "previousUnmatched=[1] currentUnmatched=[1]");
    // The added slot has no element, yet it is the single extra slot, so it still yields
    // insertion(1).
    QTest::newRow("an added button without element is still the insertion")
        << QList<int>{11, 12} << QList<int>{11, 0, 12} << Hint(H::insertion(1)) << IndexMap()
        << QStringLiteral("summary previousCount=2 currentCount=3 matched=2 insertionIndex=1 removalIndex=nil "
                          "previousUnmatched=[] currentUnmatched=[1]");
    // Both current slots match element 11 at previous index 0. Previous index 1 stays unmatched,
    // but the map is still produced.
    QTest::newRow("two current buttons on one previous element both match it")
        << QList<int>{11, 12} << QList<int>{11, 11} << Hint() << IndexMap(QList<int>{0, 0})
        << QStringLiteral("summary previousCount=2 currentCount=2 matched=2 insertionIndex=nil removalIndex=nil "
                          "previousUnmatched=[1] currentUnmatched=[]");
    // Current 0 (element 12) maps to previous 2. Current 1 and 2 (element 11) both map to previous
    // 0, the first 11, so previous 1 is left unmatched.
    QTest::newRow("a repeated previous element matches its first position")
        << QList<int>{11, 11, 12} << QList<int>{12, 11, 11} << Hint() << IndexMap(QList<int>{2, 0, 0})
        << QStringLiteral("summary previousCount=3 currentCount=3 matched=3 insertionIndex=nil removalIndex=nil "
                          "previousUnmatched=[1] currentUnmatched=[]");
}

void tst_MissionControlStripIdentityDiagnosticsTracker::comparesReadingsByElement()
{
    QFETCH(QList<int>, previous);
    QFETCH(QList<int>, current);
    QFETCH(Hint, hint);
    QFETCH(IndexMap, map);
    QFETCH(QString, summary);

    MissionControlStripIdentityDiagnosticsTracker tracker;
    // The first record is skipped when previous is empty, leaving the tracker with no previous
    // reading.
    if (!previous.isEmpty()) {
        tracker.record(reading(previous), {});
    }
    // Both calls pass empty read diagnostics, so the result lines hold only the tracker's own
    // output.
    const MissionControlStripIdentityTrackingResult result = tracker.record(reading(current), {});

    QCOMPARE(result.topologyMutationHint, hint);
    QCOMPARE(result.currentToPreviousIndexMap, map);
    QCOMPARE(summaryOf(result), summary);
}

void tst_MissionControlStripIdentityDiagnosticsTracker::tokensFollowButtonsAcrossReadingsAndResets()
{
    MissionControlStripIdentityDiagnosticsTracker tracker;
    // Before any record, latest() holds a single placeholder line.
    QCOMPARE(tracker.latest(), QStringList{QStringLiteral("raw-reader=unavailable")});

    const auto tokensOf = [](const MissionControlStripIdentityTrackingResult &result) {
        QStringList tokens;
        for (const QString &line : result.lines) {
            if (line.startsWith(QLatin1String("current "))) {
                // Fields 2 to 4 of "current index=… token=… action=… previousIndex=…" are the
                // token, action and previous index, so the "current" word and the index are
                // dropped.
                tokens.append(line.section(QLatin1Char(' '), 2, 4));
            }
        }
        return tokens;
    };

    QCOMPARE(tokensOf(tracker.record(reading({11, 12, 13}), {})),
             (QStringList{QStringLiteral("token=1 action=new previousIndex=nil"),
                          QStringLiteral("token=2 action=new previousIndex=nil"),
                          QStringLiteral("token=3 action=new previousIndex=nil")}));
    // The first desktop removed and one added at the end: the survivors keep their tokens.
    QCOMPARE(tokensOf(tracker.record(reading({12, 13, 14}), {})),
             (QStringList{QStringLiteral("token=2 action=matched previousIndex=1"),
                          QStringLiteral("token=3 action=matched previousIndex=2"),
                          QStringLiteral("token=4 action=new previousIndex=nil")}));

    // A reset forgets the strip but never hands a token out twice.
    tracker.reset({QStringLiteral("strip=row-unavailable")});
    // After a reset, latest() holds exactly the lines passed to reset until the next record.
    QCOMPARE(tracker.latest(), QStringList{QStringLiteral("strip=row-unavailable")});
    // Element 12 held token 2 before the reset but now gets token 5. The reset dropped the
    // previous reading, and the counter continues after 4.
    const MissionControlStripIdentityTrackingResult afterReset = tracker.record(reading({12, 0}), {});
    QCOMPARE(tokensOf(afterReset), QStringList{QStringLiteral("token=5 action=new previousIndex=nil")});
    // The summary plus one current line: the element-less slot gets no line, yet it still counts
    // toward currentCount=2.
    QCOMPARE(afterReset.lines.size(), 2); // a button without element has no line
    QVERIFY(afterReset.lines.first().startsWith(QLatin1String("summary previousCount=0 currentCount=2 matched=0")));
}

void tst_MissionControlStripIdentityDiagnosticsTracker::linesDescribeEachSlot()
{
    MissionControlStripIdentityDiagnosticsTracker tracker;
    MissionControlStripIdentityCandidate work;
    work.element = TestSupport::testElement(0xA3F1);
    // The apostrophes test how titles are quoted and escaped in the lines, as checked at the end.
    work.title = QStringLiteral("O'Neil's desk");
    work.axIdentifier = QStringLiteral("mc.space.1");
    work.elementHashText = QStringLiteral("00A3F1");
    work.frame = QRectF(10.5, 20.4, 300, 180.5);
    MissionControlStripIdentityCandidate gone;
    // This slot has no title, identifier or hash text, so its lines print nil for them.
    gone.element = TestSupport::testElement(7);
    // Drawn right to left: printed with its left edge and a positive width.
    gone.frame = QRectF(400, 20, -100, 180);
    // Recording this first reading gives work token 1 and gone token 2.
    tracker.record({work, gone}, {});

    MissionControlStripIdentityCandidate plain;
    // Sharing work's element makes plain match previous index 0 and keep token 1. Its hash prints
    // nil because no hash text is set, even though an element is.
    plain.element = work.element;
    // The expected line prints -2.5 as -3, so halves round away from zero here.
    plain.frame = QRectF(-2.5, 0, 1, 1);
    // These stand for the raw reader's lines. They appear in latest() ahead of the result, but
    // never in result.lines.
    const QStringList readDiagnostics{QStringLiteral("path=[] hash=000001"), QStringLiteral("path=[0] hash=000002")};
    const MissionControlStripIdentityTrackingResult result = tracker.record({plain}, readDiagnostics);

    // One previous slot disappears from a two-slot strip, which gives removal(1). Unmatched
    // previous slots get a "previous … action=missing" line after the current lines, and the
    // right-to-left frame prints as left edge 400-100=300 with width 100.
    const QStringList expected{
        QStringLiteral("summary previousCount=2 currentCount=1 matched=1 insertionIndex=nil removalIndex=1 "
                       "previousUnmatched=[1] currentUnmatched=[]"),
        QStringLiteral("current index=0 token=1 action=matched previousIndex=0 axIdentifier=nil hash=nil title=nil "
                       "frame=-3,0,1,1"),
        QStringLiteral("previous index=1 token=2 action=missing axIdentifier=nil title=nil frame=300,20,100,180"),
    };
    QCOMPARE(result.lines, expected);
    QCOMPARE(tracker.latest(), readDiagnostics + expected);

    // An empty reset clears the previous reading, so work comes back as new. Tokens 1 and 2 are
    // already used, so it gets token 3.
    tracker.reset({});
    tracker.record({work}, {});
    // Quoted fields are wrapped in single quotes with inner apostrophes backslash-escaped. The
    // frame 10.5, 20.4, 300, 180.5 prints as 11,20,300,181.
    QCOMPARE(tracker.latest().value(1),
             QStringLiteral("current index=0 token=3 action=new previousIndex=nil axIdentifier='mc.space.1' "
                            "hash=00A3F1 title='O\\'Neil\\'s desk' frame=11,20,300,181"));
}

void tst_MissionControlStripIdentityDiagnosticsTracker::manyButtonsMatchInStripOrder()
{
    // A large strip reversed: every button still finds its own previous slot.
    QList<int> previous;
    QList<int> current;
    QList<int> expectedMap;
    // Previous index i holds element 1000+i. Current index i holds 1000+4095-i, which was at
    // previous index 4095-i.
    const int count = 4096;
    for (int i = 0; i < count; ++i) {
        previous.append(1000 + i);
        current.append(1000 + count - 1 - i);
        expectedMap.append(count - 1 - i);
    }
    MissionControlStripIdentityDiagnosticsTracker tracker;
    tracker.record(reading(previous), {});
    const MissionControlStripIdentityTrackingResult result = tracker.record(reading(current), {});
    QCOMPARE(result.currentToPreviousIndexMap, IndexMap(expectedMap));
    // One summary line plus one current line per button. There are no previous lines because every
    // previous slot matched.
    QCOMPARE(result.lines.size(), 1 + count);
}

// The tracker tests need no GUI, so a core-application main is enough.
QTEST_GUILESS_MAIN(tst_MissionControlStripIdentityDiagnosticsTracker)
#include "tst_MissionControlStripIdentityDiagnosticsTracker.moc"
