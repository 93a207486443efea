/*
 * Exercises DesktopRecordRetention's loading, validation, retention and logical comparison of AX
 * overlay record snapshots with Qt Test. Small helpers build snapshots with a fixed palette slot,
 * an optional visible order and an optional display position, and summary flattens a result into
 * "hash@order" text so data rows can state outcomes compactly. The data-driven tests run inside a
 * TestSupport::LogCapture, so the exact degradation messages logged through the
 * "AppDesktopStateStore" boundary are compared along with the result. Retention tests check which
 * ordered, display-grouped and unplaced records survive and in what order.
 */
#include "QuilletKit/DesktopState/DesktopRecordRetention.h"
#include "Support/LogCapture.h"

#include <QtTest>

using namespace QuilletKit;

using Records = QList<AXOverlayRecordSnapshot>;
Q_DECLARE_METATYPE(Records)

namespace {

// Display identifier and index for a test record's optional displayPosition; display is a C string
// so rows can write Pos{"D", 0} directly.
struct Pos
{
    const char *display;
    int index;
};

// Every record gets paletteSlotID "slot-black", so records differ only in hash, order, time and
// position unless a test changes them.
AXOverlayRecordSnapshot record(const QString &hash, std::optional<int> order, double seenAt,
                               std::optional<Pos> position = std::nullopt)
{
    AXOverlayRecordSnapshot result;
    result.axHashText = hash;
    result.paletteSlotID = QStringLiteral("slot-black");
    result.lastSeenAt = seenAt;
    result.lastKnownVisibleOrder = order;
    if (position) {
        result.displayPosition = DesktopDisplayPosition{QString::fromUtf8(position->display), position->index};
    }
    return result;
}

// Lets table rows pass string literals for the hash.
AXOverlayRecordSnapshot record(const char *hash, std::optional<int> order, double seenAt,
                               std::optional<Pos> position = std::nullopt)
{
    return record(QString::fromUtf8(hash), order, seenAt, position);
}

// "hash@order" per record, "hash" for records without an order, joined by blanks.
QString summary(const Records &records)
{
    QStringList result;
    for (const AXOverlayRecordSnapshot &entry : records) {
        result << (entry.lastKnownVisibleOrder
                       ? entry.axHashText + QLatin1Char('@') + QString::number(*entry.lastKnownVisibleOrder)
                       : entry.axHashText);
    }
    return result.join(QLatin1Char(' '));
}

// Builds a gap-free ordered set: "O0".."O(count-1)" with orders 0..count-1, all seen at time 100;
// ordered(4097) is one past the 4096 ordered records the rows below accept.
Records ordered(int count, const QString &prefix = QStringLiteral("O"))
{
    Records result;
    for (int i = 0; i < count; ++i) {
        result << record(prefix + QString::number(i), i, 100);
    }
    return result;
}

// Builds unordered records on one display at indices 0..count-1; index i is seen at newest - i, so
// placedGroup("B", 2, 70) yields B0 at 70 and B1 at 69.
Records placedGroup(const char *display, int count, double newest)
{
    Records result;
    for (int i = 0; i < count; ++i) {
        result << record(QString::fromUtf8(display) + QString::number(i), std::nullopt, newest - i, Pos{display, i});
    }
    return result;
}

// Exact messages LogCapture must record; each row's log column lists which of them a call emits,
// in order.
const QString incomplete = QStringLiteral("AppDesktopStateStore: Saved desktop positions are incomplete");
const QString badPositions =
    QStringLiteral("AppDesktopStateStore: Saved display recovery positions are invalid or duplicated");
const QString badAssignments =
    QStringLiteral("AppDesktopStateStore: Saved AX assignments contain duplicate hashes or invalid visible positions");

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name.
class tst_DesktopRecordRetention : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oldFileOrdering_data();
    void oldFileOrdering();
    void currentFileValidation_data();
    void currentFileValidation();
    void loadingRetainsWhatWasAccepted();
    void retentionKeepsWholeGroupsThatFit();
    void retentionOrdersTiedGroupsByDisplay();
    void retentionKeepsNewestUnplaced();
    void retentionIsIdempotent();
    void logicalComparison();
    void textOrderIsCodePointOrder();
};

void tst_DesktopRecordRetention::oldFileOrdering_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("empty") << Records{} << QString() << QStringList{};
    // Keeping the newest per hash retains only A@1 (time 20 beats 10), so order 0 is missing and
    // the whole load comes back empty with the incomplete message.
    QTest::newRow("newest record per hash leaves a gap")
        << Records{record("A", 0, 10), record("A", 1, 20)} << QString() << QStringList{incomplete};
    // Order 0 goes to A (30 beats 20) before hashes are deduplicated, so B survives at order 1;
    // deduplicating by hash first would keep B@0, lose it to A and leave order 1 empty.
    QTest::newRow("newest per order, then per hash")
        << Records{record("A", 0, 30), record("B", 0, 20), record("B", 1, 10)} << QStringLiteral("A@0 B@1")
        << QStringList{};
    // The order -1 record and the record without an order are dropped without a log line, and A@0
    // alone is complete.
    QTest::newRow("negative and missing orders are skipped")
        << Records{record("A", 0, 5), record("B", -1, 9), record("C", std::nullopt, 9)} << QStringLiteral("A@0")
        << QStringList{};
    QTest::newRow("equal times: smaller hash wins the order")
        << Records{record("B", 0, 10), record("A", 0, 10)} << QStringLiteral("A@0") << QStringList{};
    QTest::newRow("sorted by order") << Records{record("C", 2, 1), record("A", 0, 3), record("B", 1, 2)}
                                     << QStringLiteral("A@0 B@1 C@2") << QStringList{};
    // 4097 gap-free orders fail as incomplete instead of being cut down to 4096.
    QTest::newRow("over 4096 orders") << ordered(4097) << QString() << QStringList{incomplete};
}

void tst_DesktopRecordRetention::oldFileOrdering()
{
    QFETCH(Records, records);
    QFETCH(QString, expected);
    QFETCH(QStringList, log);
    TestSupport::LogCapture capture;

    // Version 12 selects the older-file rules these rows describe; currentFileValidation passes 15
    // for the newer rules.
    const Records loaded = DesktopRecordRetention::loadedAssignments(
        records, 12, Degradation::boundary(QStringLiteral("AppDesktopStateStore")));
    QCOMPARE(summary(loaded), expected);
    QCOMPARE(capture.lines(), log);
}

void tst_DesktopRecordRetention::currentFileValidation_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("log");

    QTest::newRow("empty") << Records{} << QString() << QStringList{};
    // Ordered records sort by order and unordered ones follow in input order regardless of
    // lastSeenAt: U1 at time 9 stays after U2 at time 1.
    QTest::newRow("ordered by order, others in input order")
        << Records{record("U2", std::nullopt, 1), record("B", 1, 1), record("A", 0, 1), record("U1", std::nullopt, 9),
                   record("C", 2, 1)}
        << QStringLiteral("A@0 B@1 C@2 U2 U1") << QStringList{};
    // Unlike the version-12 rules, a duplicate hash rejects the whole list instead of keeping the
    // newest record.
    QTest::newRow("two unordered records share a hash")
        << Records{record("A", 0, 1), record("U", std::nullopt, 1), record("U", std::nullopt, 2)} << QString()
        << QStringList{badAssignments};
    QTest::newRow("ordered record shares a hash with an unordered one")
        << Records{record("A", 0, 1), record("A", std::nullopt, 2)} << QString() << QStringList{badAssignments};
    QTest::newRow("gap in the orders") << Records{record("A", 0, 1), record("B", 2, 1)} << QString()
                                       << QStringList{badAssignments};
    QTest::newRow("orders not starting at 0") << Records{record("A", 1, 1)} << QString() << QStringList{badAssignments};
    QTest::newRow("over 4096 ordered records") << ordered(4097) << QString() << QStringList{badAssignments};
    QTest::newRow("shared display position")
        << Records{record("A", 0, 1, Pos{"D", 0}), record("B", std::nullopt, 1, Pos{"D", 0})} << QString()
        << QStringList{badPositions};
    QTest::newRow("empty display identifier")
        << Records{record("A", 0, 1, Pos{"", 0})} << QString() << QStringList{badPositions};
    QTest::newRow("negative display index")
        << Records{record("A", 0, 1, Pos{"D", -1})} << QString() << QStringList{badPositions};
    // A has a duplicate hash and both records share D/0, yet only badPositions is logged, so a
    // position fault is reported in place of an assignment fault.
    QTest::newRow("both faults report the positions only")
        << Records{record("A", 0, 1, Pos{"D", 0}), record("A", 1, 1, Pos{"D", 0})} << QString()
        << QStringList{badPositions};
    // The clash between the first and third records is found even with another display's record
    // between them.
    QTest::newRow("display position shared across another display's")
        << Records{record("A", 0, 1, Pos{"D1", 0}), record("B", 1, 1, Pos{"D2", 0}), record("C", 2, 1, Pos{"D1", 0})}
        << QString() << QStringList{badPositions};
    QTest::newRow("same index on two displays is fine")
        << Records{record("A", 0, 1, Pos{"D1", 0}), record("B", 1, 1, Pos{"D2", 0})} << QStringLiteral("A@0 B@1")
        << QStringList{};
}

void tst_DesktopRecordRetention::currentFileValidation()
{
    QFETCH(Records, records);
    QFETCH(QString, expected);
    QFETCH(QStringList, log);
    TestSupport::LogCapture capture;

    const auto boundary = Degradation::boundary(QStringLiteral("AppDesktopStateStore"));
    QCOMPARE(summary(DesktopRecordRetention::validatedCurrentAssignments(records, boundary)), expected);
    QCOMPARE(capture.lines(), log);

    // Every version from 13 on takes the same rules.
    capture.clear();
    const Records loaded = DesktopRecordRetention::loadedAssignments(records, 15, boundary);
    // Only the count is compared for the version-15 load; an empty expected string splits into
    // zero parts, matching an empty load.
    QCOMPARE(loaded.size(), expected.split(QLatin1Char(' '), Qt::SkipEmptyParts).size());
    QCOMPARE(capture.lines(), log);
}

void tst_DesktopRecordRetention::loadingRetainsWhatWasAccepted()
{
    Records records = ordered(4096);
    records << record("U1", std::nullopt, 500) << record("U2", std::nullopt, 600) << record("U3", std::nullopt, 700);

    const Records loaded =
        DesktopRecordRetention::loadedAssignments(records, 14, Degradation::boundary(QStringLiteral("Test")));
    // Version 14 with 4096 ordered records plus three newer unordered ones returns exactly the
    // ordered records.
    QCOMPARE(loaded, ordered(4096));
}

void tst_DesktopRecordRetention::retentionKeepsWholeGroupsThatFit()
{
    const Records groupB = placedGroup("B", 100, 50);
    const Records groupA = placedGroup("A", 90, 60);
    const Records groupC = placedGroup("C", 6, 40);
    // Groups come out newest first, A (60), B (50), C (40), not in input order. With 4000 ordered
    // records, A's 90 and C's 6 reach exactly 4096, while B's 100 would take the total to 4190, so
    // B is dropped whole rather than cut and the smaller C after it is still kept.
    const Records retained = DesktopRecordRetention::retainedAssignments(ordered(4000) + groupB + groupA + groupC);

    QCOMPARE(retained, ordered(4000) + groupA + groupC);
}

void tst_DesktopRecordRetention::retentionOrdersTiedGroupsByDisplay()
{
    const Records groupB = placedGroup("B", 2, 70);
    const Records groupA = placedGroup("A", 3, 70);
    const Records groupC = placedGroup("C", 1, 90);
    const Records retained = DesktopRecordRetention::retainedAssignments(groupB + groupA + groupC);

    // C leads with newest time 90; A and B tie at 70 and A goes first although B is listed first
    // in the input, so the tie is broken by display identifier.
    QCOMPARE(retained, groupC + groupA + groupB);
}

void tst_DesktopRecordRetention::retentionKeepsNewestUnplaced()
{
    Records unplaced;
    // Record i is named U(299 - i) and seen at i / 2, so U299 and U298 share time 0 and the newest
    // pair, U001 and U000, shares time 149.
    for (int i = 0; i < 300; ++i) {
        // Pairs share a time, so every tie has to be broken by the hash text.
        unplaced << record(QStringLiteral("U%1").arg(299 - i, 3, 10, QLatin1Char('0')), std::nullopt, i / 2);
    }
    // The ordered records are appended after the unplaced ones yet come out first.
    const Records retained = DesktopRecordRetention::retainedAssignments(unplaced + ordered(10));

    // 10 ordered records plus 256 of the 300 unplaced ones.
    QCOMPARE(retained.size(), 266);
    QCOMPARE(retained.first(10), ordered(10));
    Records expected = unplaced;
    // Reference order for unplaced records: newest lastSeenAt first, ties to the smaller hash
    // text.
    std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
        return a.lastSeenAt != b.lastSeenAt ? a.lastSeenAt > b.lastSeenAt : a.axHashText < b.axHashText;
    });
    QCOMPARE(retained.sliced(10), expected.first(256));
    // U001 precedes U000 in the input, so U000 leading the time-149 tie shows the hash tiebreak,
    // not input order.
    QCOMPARE(retained.at(10).axHashText, QStringLiteral("U000"));
    QCOMPARE(retained.at(11).axHashText, QStringLiteral("U001"));
}

void tst_DesktopRecordRetention::retentionIsIdempotent()
{
    Records records = ordered(50);
    records += placedGroup("B", 30, 20);
    records += placedGroup("A", 30, 40);
    for (int i = 0; i < 400; ++i) {
        // Times i % 7 take only 0..6; the four newest times hold 228 records, so the cut at 256
        // falls inside the tie at time 2.
        records << record(QStringLiteral("U%1").arg(i), std::nullopt, i % 7);
    }
    const Records once = DesktopRecordRetention::retainedAssignments(records);
    // 50 ordered records, both 30-record groups and 256 unplaced ones.
    QCOMPARE(once.size(), 50 + 60 + 256);
    // Retaining the retained list again changes nothing.
    QCOMPARE(DesktopRecordRetention::retainedAssignments(once), once);
}

void tst_DesktopRecordRetention::logicalComparison()
{
    const Records stored{record("A", 0, 10, Pos{"D", 0}), record("B", 1, 20, Pos{"D", 1}),
                         record("C", std::nullopt, 30)};
    const auto logical = [](const Records &records) { return DesktopRecordRetention::logicalRecords(records); };

    // Record order is ignored by the logical form.
    Records reordered{stored.at(2), stored.at(0), stored.at(1)};
    QCOMPARE(logical(reordered), logical(stored));
    QVERIFY(DesktopRecordRetention::logicallyEqual(reordered, stored));

    // lastSeenAt is left out of the logical form.
    Records seenLater = stored;
    for (AXOverlayRecordSnapshot &entry : seenLater) {
        entry.lastSeenAt += 1000;
    }
    QCOMPARE(logical(seenLater), logical(stored));
    QVERIFY(DesktopRecordRetention::logicallyEqual(seenLater, stored));

    // Each change alters one compared field of record B, which has a display position for the
    // index change to act on.
    const QList<std::function<void(AXOverlayRecordSnapshot &)>> changes{
        [](AXOverlayRecordSnapshot &r) { r.paletteSlotID = QStringLiteral("slot-teal"); },
        [](AXOverlayRecordSnapshot &r) { r.customName = DesktopName::create(QStringLiteral("Mail")); },
        [](AXOverlayRecordSnapshot &r) { r.lastKnownVisibleOrder = std::nullopt; },
        [](AXOverlayRecordSnapshot &r) { r.displayPosition->index = 5; },
        [](AXOverlayRecordSnapshot &r) { r.axHashText = QStringLiteral("Z"); },
    };
    for (const auto &change : changes) {
        Records changed = stored;
        change(changed[1]);
        QVERIFY(logical(changed) != logical(stored));
        QVERIFY(!DesktopRecordRetention::logicallyEqual(changed, stored));
        // Reversing the changed list checks that the difference is still found when the comparison
        // has to match records regardless of position.
        std::reverse(changed.begin(), changed.end());
        QVERIFY(!DesktopRecordRetention::logicallyEqual(changed, stored));
    }
    // A strict subset is not equal, so a missing record counts as a difference.
    QVERIFY(logical(stored.first(2)) != logical(stored));
    QVERIFY(!DesktopRecordRetention::logicallyEqual(stored.first(2), stored));
}

void tst_DesktopRecordRetention::textOrderIsCodePointOrder()
{
    using DesktopRecordRetention::textLess;
    QVERIFY(textLess(QStringLiteral("A"), QStringLiteral("B")));
    // Uppercase 'B' sorts before lowercase 'a' because comparison follows code points, not case or
    // locale.
    QVERIFY(textLess(QStringLiteral("B"), QStringLiteral("a")));
    QVERIFY(textLess(QStringLiteral("AB"), QStringLiteral("ABC")));
    QVERIFY(!textLess(QStringLiteral("AB"), QStringLiteral("AB")));
    // U+1F600 is above U+FFFD although its first UTF-16 unit is below.
    QVERIFY(textLess(QString::fromUtf8("\uFFFD"), QString::fromUtf8("\U0001F600")));
    QVERIFY(!textLess(QString::fromUtf8("\U0001F600"), QString::fromUtf8("\uFFFD")));
}

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(tst_DesktopRecordRetention)
#include "tst_DesktopRecordRetention.moc"
