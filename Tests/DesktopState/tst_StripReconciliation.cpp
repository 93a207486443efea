/*
 * Feeds observed desktop strips to an AppDesktopStateStore opened over a StoreFixture. It checks
 * what the store refuses, what it accepts and writes, and how stored names move to newly observed
 * hashes. Refused observations must leave the snapshot and the file untouched and are kept as
 * lastRejectedStrip. Accepted ones rebuild the records, set the sync status and notify only on a
 * real change. Each recovery row is then reopened from the same files in a second store, to show
 * the written result loads back identically.
 */
#include "QuilletKit/DesktopState/AppDesktopStateStore.h"
#include "StoreFixture.h"
#include "Support/LogCapture.h"

#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;

// The strip type must be registered as a metatype before it can serve as a data column.
Q_DECLARE_METATYPE(QuilletKit::ObservedDesktopStripState)

namespace {

// This is the one line the store logs for every refused observation.
const QString refusal =
    QStringLiteral("AppDesktopStateStore: Ignored incomplete, ambiguous, or over-capacity desktop inventory");

DesktopDisplayPosition at(const char *display, int index)
{
    return {QString::fromUtf8(display), index};
}

ObservedDesktopStripSlot slot(int order, std::optional<QString> hash,
                              std::optional<DesktopDisplayPosition> position = std::nullopt)
{
    return {order, std::move(hash), std::move(position)};
}

// One display "D" holding the given hashes in strip order.
ObservedDesktopStripState onDisplay(const QStringList &hashes, const char *display = "D")
{
    // Every hash maps to the same display, so observingAXHashes gives positions D:0, D:1 and so on
    // in strip order.
    QList<std::optional<QString>> optionalHashes;
    QHash<QString, QString> displays;
    for (const QString &hash : hashes) {
        optionalHashes << hash;
        displays.insert(hash, QString::fromUtf8(display));
    }
    return ObservedDesktopStripState::observingAXHashes(optionalHashes, {}, displays, {});
}

ObservedDesktopStripState withoutDisplays(const QStringList &hashes)
{
    // Without a display map, none of the slots gets a position.
    QList<std::optional<QString>> optionalHashes(hashes.cbegin(), hashes.cend());
    return ObservedDesktopStripState::observingAXHashes(optionalHashes, {}, {}, {});
}

// "hash@order 'name' display:index slot" per record in stored order, joined by " | "; the slot only when not black.
QString summary(const QList<AXOverlayRecordSnapshot> &records)
{
    // The slot is printed last and only when it is not slot-black, which keeps most expected
    // strings short.
    QStringList parts;
    for (const AXOverlayRecordSnapshot &record : records) {
        QString part = record.axHashText;
        if (record.lastKnownVisibleOrder) {
            part += QLatin1Char('@') + QString::number(*record.lastKnownVisibleOrder);
        }
        if (record.customName) {
            part += QStringLiteral(" '") + record.customName->rawValue() + QLatin1Char('\'');
        }
        if (record.displayPosition) {
            part += QLatin1Char(' ') + record.displayPosition->displayIdentifier + QLatin1Char(':') +
                    QString::number(record.displayPosition->index);
        }
        if (record.paletteSlotID != QLatin1String("slot-black")) {
            part += QLatin1Char(' ') + record.paletteSlotID;
        }
        parts << part;
    }
    return parts.join(QStringLiteral(" | "));
}

QStringList manyHashes(int count)
{
    // Builds count distinct hashes, H0 through H(count-1).
    QStringList hashes;
    for (int i = 0; i < count; ++i) {
        hashes << QStringLiteral("H%1").arg(i);
    }
    return hashes;
}

} // namespace

class tst_StripReconciliation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusedObservations_data();
    void refusedObservations();
    void repeatedRefusalNotifiesOnce();
    void largestStripIsAccepted();
    void firstObservationCreatesRecords();
    void unchangedObservationWritesNothing();
    void recovery_data();
    void recovery();
    void displayNamesAloneAreNotWritten();
};

void tst_StripReconciliation::refusedObservations_data()
{
    QTest::addColumn<ObservedDesktopStripState>("strip");

    // Each row is one reason to refuse: no slots, one slot past 4096, a missing or empty hash, a
    // repeated hash, two slots sharing a display position, or a position with an empty display
    // identifier.
    QTest::newRow("no slots, only diagnostics")
        << ObservedDesktopStripState::observingAXHashes({}, {QStringLiteral("strip=missing")}, {}, {});
    QTest::newRow("4097 slots") << withoutDisplays(manyHashes(4097));
    QTest::newRow("a slot without hash") << ObservedDesktopStripState{
        {slot(0, QStringLiteral("A")), slot(1, std::nullopt)}, {}, {}};
    QTest::newRow("an empty hash") << ObservedDesktopStripState{
        {slot(0, QStringLiteral("A")), slot(1, QString())}, {}, {}};
    QTest::newRow("a repeated hash") << withoutDisplays(
        {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")});
    QTest::newRow("two slots at one display position") << ObservedDesktopStripState{
        {slot(0, QStringLiteral("A"), at("D", 0)), slot(1, QStringLiteral("B"), at("D", 0))}, {}, {}};
    QTest::newRow("a display position without display")
        << ObservedDesktopStripState{{slot(0, QStringLiteral("A"), at("", 0))}, {}, {}};
}

void tst_StripReconciliation::refusedObservations()
{
    QFETCH(ObservedDesktopStripState, strip);
    StoreFixture fixture;
    // The store first accepts a matching strip, so the snapshot compared afterwards is a
    // synchronized one rather than that of a fresh store.
    fixture.putRecords({storedRecord(QStringLiteral("A"), 0, at("D", 0), QStringLiteral("Mail"))});
    AppDesktopStateStore &store = fixture.open();
    store.observeObservedStrip(onDisplay({QStringLiteral("A")}));
    const AXOverlayStateSnapshot before = store.stateSnapshot();
    // Write tracking starts after setup, so only writes caused by the refused observation would
    // count.
    const auto writes = fixture.files->track_writes();
    TestSupport::LogCapture capture;

    store.observeObservedStrip(strip);

    QCOMPARE(capture.lines(), QStringList{refusal});
    // The refused strip itself is kept and must compare equal to the input.
    QCOMPARE(store.lastRejectedStrip(), strip);
    QCOMPARE(store.stateSnapshot(), before);
    QVERIFY(writes->isEmpty());
}

void tst_StripReconciliation::repeatedRefusalNotifiesOnce()
{
    StoreFixture fixture;
    AppDesktopStateStore &store = fixture.open();
    QSignalSpy rejected(&store, &AppDesktopStateStore::lastRejectedStripChanged);
    TestSupport::LogCapture capture;
    const ObservedDesktopStripState empty = ObservedDesktopStripState::observingAXHashes({}, {}, {}, {});

    // Refusing the same strip twice logs twice, but lastRejectedStripChanged fires only once
    // because the kept strip does not change. The status stays pending since nothing was ever
    // accepted.
    store.observeObservedStrip(empty);
    store.observeObservedStrip(empty);

    QCOMPARE(capture.lines(), (QStringList{refusal, refusal}));
    QCOMPARE(rejected.size(), 1);
    QCOMPARE(store.syncStatus(), AXOverlaySyncStatus::pending());

    // An accepted observation clears it.
    store.observeObservedStrip(withoutDisplays({QStringLiteral("A")}));
    // Clearing the rejected strip to nullopt fires the signal a second time.
    QCOMPARE(store.lastRejectedStrip(), std::nullopt);
    QCOMPARE(rejected.size(), 2);
}

void tst_StripReconciliation::largestStripIsAccepted()
{
    StoreFixture fixture;
    AppDesktopStateStore &store = fixture.open();
    TestSupport::LogCapture capture;

    // 4096 slots is accepted silently, unlike the 4097-slot row among the refusals. The last
    // record gets position D:4095.
    store.observeObservedStrip(onDisplay(manyHashes(4096)));

    QVERIFY(capture.lines().isEmpty());
    QCOMPARE(store.axOverlayRecords().size(), 4096);
    QCOMPARE(store.syncStatus(), AXOverlaySyncStatus::synchronized(4096));
    QCOMPARE(store.axOverlayRecords().last().displayPosition, at("D", 4095));
}

void tst_StripReconciliation::firstObservationCreatesRecords()
{
    StoreFixture fixture;
    AppDesktopStateStore &store = fixture.open();
    // Every record created by the next observation takes this clock time as lastSeenAt.
    fixture.clock->set(1234.5);

    store.observeObservedStrip(onDisplay({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));

    QCOMPARE(summary(store.axOverlayRecords()), QStringLiteral("A@0 D:0 | B@1 D:1 | C@2 D:2"));
    for (const AXOverlayRecordSnapshot &record : store.axOverlayRecords()) {
        QCOMPARE(record.lastSeenAt, 1234.5);
    }
    QCOMPARE(store.syncStatus(), AXOverlaySyncStatus::synchronized(3));
    QCOMPARE(
        store.visibleStripState(),
        (QList<AXVisibleOverlayState>{{QStringLiteral("A"), 0}, {QStringLiteral("B"), 1}, {QStringLiteral("C"), 2}}));
    // The first accepted observation writes the file with all three records.
    QVERIFY(fixture.fileModel());
    QCOMPARE(fixture.fileModel()->axOverlayRecords.size(), 3);
}

void tst_StripReconciliation::unchangedObservationWritesNothing()
{
    StoreFixture fixture;
    AppDesktopStateStore &store = fixture.open();
    const ObservedDesktopStripState strip = onDisplay({QStringLiteral("A"), QStringLiteral("B")});
    store.observeObservedStrip(strip);
    const QList<AXOverlayRecordSnapshot> records = store.axOverlayRecords();
    const auto writes = fixture.files->track_writes();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const auto signal :
         {&AppDesktopStateStore::axOverlayRecordsChanged, &AppDesktopStateStore::syncStatusChanged,
          &AppDesktopStateStore::visibleStripStateChanged, &AppDesktopStateStore::displayNamesChanged,
          &AppDesktopStateStore::lastRejectedStripChanged}) {
        spies.push_back(std::make_unique<QSignalSpy>(&store, signal));
    }
    // Although the clock moves 60 seconds, the repeated observations must leave every record
    // unchanged, write nothing and emit none of the five signals.
    fixture.clock->advance(60);

    store.observeObservedStrip(strip);
    store.observeObservedStrip(strip);

    QVERIFY(writes->isEmpty());
    QCOMPARE(store.axOverlayRecords(), records);
    for (const auto &spy : spies) {
        QVERIFY(spy->isEmpty());
    }
}

void tst_StripReconciliation::recovery_data()
{
    using Records = QList<AXOverlayRecordSnapshot>;
    QTest::addColumn<Records>("stored");
    QTest::addColumn<ObservedDesktopStripState>("strip");
    QTest::addColumn<QString>("expected");

    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C"), e = QStringLiteral("E");
    const QString x = QStringLiteral("X"), y = QStringLiteral("Y"), z = QStringLiteral("Z");
    const QString mail = QStringLiteral("Mail");

    // X now sits at D:1 where B was stored, so X takes B's name and slot-teal. B stays as a record
    // listed after the visible ones, keeping its name and slot but losing its order and position.
    QTest::newRow("a new hash takes the name at its display position")
        << Records{storedRecord(a, 0, at("D", 0)), storedRecord(b, 1, at("D", 1), mail, QStringLiteral("slot-teal")),
                   storedRecord(c, 2, at("D", 2))}
        << onDisplay({a, x, c}) << QStringLiteral("A@0 D:0 | X@1 'Mail' D:1 slot-teal | C@2 D:2 | B 'Mail' slot-teal");
    // E was stored at D:4, leaving D:3 empty, so no name passes to X. The new observation
    // renumbers E to D:3.
    QTest::newRow("a gap in a display's positions turns recovery off")
        << Records{storedRecord(a, 0, at("D", 0)), storedRecord(b, 1, at("D", 1), mail), storedRecord(c, 2, at("D", 2)),
                   storedRecord(e, 3, at("D", 4))}
        << onDisplay({a, x, c, e}) << QStringLiteral("A@0 D:0 | X@1 D:1 | C@2 D:2 | E@3 D:3 | B 'Mail'");
    // With no stored positions, names pass by visible order: X gets order 0's 'One', Y gets 'Two'
    // and Z gets 'Three'. The old records remain and keep their names as well.
    QTest::newRow("an old file without positions passes names on by order")
        << Records{storedRecord(a, 0, {}, QStringLiteral("One")), storedRecord(b, 1, {}, QStringLiteral("Two")),
                   storedRecord(c, 2, {}, QStringLiteral("Three"))}
        << onDisplay({x, y, z})
        << QStringLiteral("X@0 'One' D:0 | Y@1 'Two' D:1 | Z@2 'Three' D:2 | A 'One' | B 'Two' | C 'Three'");
    // A single stored position turns off passing by order for every record, so X and Y stay
    // unnamed. B keeps E:0 because display E is not observed, and it is listed before A.
    QTest::newRow("one stored position turns recovery by order off")
        << Records{storedRecord(a, 0, {}, QStringLiteral("One")), storedRecord(b, 1, at("E", 0), QStringLiteral("Two"))}
        << onDisplay({x, y}) << QStringLiteral("X@0 D:0 | Y@1 D:1 | B 'Two' E:0 | A 'One'");
    // B and A reappear at new orders with their own names. X at order 1 does not inherit B's old
    // 'Two', because B is still present. C is not observed and keeps its name without an order.
    QTest::newRow("reordered desktops never share a name")
        << Records{storedRecord(a, 0, {}, QStringLiteral("One")), storedRecord(b, 1, {}, QStringLiteral("Two")),
                   storedRecord(c, 2, {}, QStringLiteral("Three"))}
        << onDisplay({b, x, a}) << QStringLiteral("B@0 'Two' D:0 | X@1 D:1 | A@2 'One' D:2 | C 'Three'");
    // E's record belongs to display E, which this strip does not show, so it keeps its name and
    // position E:0.
    QTest::newRow("a record of an unobserved display keeps its position")
        << Records{storedRecord(a, 0, at("D", 0)), storedRecord(e, 1, at("E", 0), mail)} << onDisplay({a})
        << QStringLiteral("A@0 D:0 | E 'Mail' E:0");
    // B's display D is observed but B is not, so B keeps its name and loses both order and
    // position.
    QTest::newRow("an unmatched record of an observed display loses its place")
        << Records{storedRecord(a, 0, at("D", 0)), storedRecord(b, 1, at("D", 1), mail)} << onDisplay({a})
        << QStringLiteral("A@0 D:0 | B 'Mail'");
}

void tst_StripReconciliation::recovery()
{
    QFETCH(QList<AXOverlayRecordSnapshot>, stored);
    QFETCH(ObservedDesktopStripState, strip);
    QFETCH(QString, expected);
    StoreFixture fixture;
    fixture.putRecords(stored);
    AppDesktopStateStore &store = fixture.open();
    // Every stored record is loaded before the observation arrives.
    QCOMPARE(store.axOverlayRecords().size(), stored.size());

    store.observeObservedStrip(strip);

    QCOMPARE(summary(store.axOverlayRecords()), expected);
    // What is written loads back as it is.
    StoreFixture reread;
    // The second fixture shares the first one's files, so opening it reads back what the first
    // store wrote.
    reread.files = fixture.files;
    QCOMPARE(summary(reread.open().axOverlayRecords()), expected);
}

void tst_StripReconciliation::displayNamesAloneAreNotWritten()
{
    StoreFixture fixture;
    AppDesktopStateStore &store = fixture.open();
    ObservedDesktopStripState strip = onDisplay({QStringLiteral("A")});
    store.observeObservedStrip(strip);
    const auto writes = fixture.files->track_writes();
    QSignalSpy names(&store, &AppDesktopStateStore::displayNamesChanged);

    // Only the display names change; the hashes and positions stay the same.
    strip.displayNames.insert(QStringLiteral("D"), QStringLiteral("Studio Display"));
    store.observeObservedStrip(strip);

    // displayNamesChanged fires once and nothing is written, while the store reports the new names
    // and the display summary picks up the new name.
    QCOMPARE(names.size(), 1);
    QCOMPARE(store.displayNames(), strip.displayNames);
    QVERIFY(writes->isEmpty());
    QCOMPARE(store.displaySummaries(),
             (QList<DesktopDisplaySummary>{{QStringLiteral("D"), QStringLiteral("Studio Display"), 1}}));
}

// The test runs without a GUI application object; the .moc include supplies the meta-object code
// for this .cpp class.
QTEST_GUILESS_MAIN(tst_StripReconciliation)
#include "tst_StripReconciliation.moc"
