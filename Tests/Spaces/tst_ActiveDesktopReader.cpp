/*
 * Tests ActiveDesktopReader in two ways. First, scripted readers from create_null are fed
 * hand-built Space inventories: each inventory is a list of display dictionaries holding "Display
 * Identifier", "Spaces" and "Current Space". These tests check what currentDesktop,
 * firstDesktopPosition and fullScreenSpaceIDs return, and the single line each failure writes to
 * the "ActiveDesktopReader" log category. The later tests build a real reader on
 * SystemDesktopSpaceAPI over a simulated window server, sometimes with injected faults. They also
 * check that every read leaves no framework handle open.
 */
#include "QuilletKit/Spaces/ActiveDesktopReader.h"
#include "QuilletKit/System/SystemDesktopSpaceAPI.h"

#include "PlatformHost/SimulatedDesktop.h"
#include "Support/LogCapture.h"

#include <QtTest>

using namespace QuilletKit;

using OptionalActivePosition = std::optional<ActiveDesktopPosition>;
using OptionalDisplayPosition = std::optional<DesktopDisplayPosition>;
using OptionalSpaceIDs = std::optional<QSet<quint64>>;
Q_DECLARE_METATYPE(DesktopSpaceInventory)
Q_DECLARE_METATYPE(OptionalActivePosition)
Q_DECLARE_METATYPE(OptionalDisplayPosition)
Q_DECLARE_METATYPE(OptionalSpaceIDs)

class tst_ActiveDesktopReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void currentDesktop_data();
    void currentDesktop();
    void firstDesktopPosition_data();
    void firstDesktopPosition();
    void fullScreenSpaceIDs_data();
    void fullScreenSpaceIDs();
    void scriptedReadingsPlayInOrderAndTheLastRepeats();
    void readsTheWindowServerThroughItsFramework();
    void refusesWindowServerAnswersOfTheWrongShape_data();
    void refusesWindowServerAnswersOfTheWrongShape();
};

namespace {

// Display identifiers; the second argument of create_null names one of them as the active display,
// so tests can place the active display anywhere in the inventory.
const QString d1 = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString d2 = QStringLiteral("22222222-2222-2222-2222-222222222222");
// Canonical upper-case UUIDs for the Spaces; the reader compares Space identities in this form, as
// the lower-case and braced rows below show.
const QString uuidA = QStringLiteral("AAAAAAAA-0000-0000-0000-00000000000A");
const QString uuidB = QStringLiteral("BBBBBBBB-0000-0000-0000-00000000000B");
const QString uuidF = QStringLiteral("FFFFFFFF-0000-0000-0000-00000000000F");

// Builds one Space dictionary. Passing an invalid QVariant for type or managedSpaceID leaves that
// key out, which is how rows build Spaces with a missing type or ID. The default type 0 is an
// ordinary desktop in these tests.
QVariantMap space(const QString &uuid, QVariant type = qlonglong(0), QVariant managedSpaceID = qlonglong(7))
{
    QVariantMap entry{{QStringLiteral("uuid"), uuid}};
    if (type.isValid()) {
        entry.insert(QStringLiteral("type"), type);
    }
    if (managedSpaceID.isValid()) {
        entry.insert(QStringLiteral("ManagedSpaceID"), managedSpaceID);
    }
    return entry;
}

// Type 4 is what the rows treat as full-screen. The ID is stored as qulonglong so values at or
// above 2^63 keep their value.
QVariantMap fullScreen(const QString &uuid, quint64 managedSpaceID)
{
    return space(uuid, qlonglong(4), qulonglong(managedSpaceID));
}

QVariantList list(const QList<QVariantMap> &spaces)
{
    QVariantList result;
    for (const QVariantMap &entry : spaces) {
        result.append(entry);
    }
    return result;
}

// An invalid `current` leaves "Current Space" out, which gives the "Missing current Space" row and
// the firstDesktopPosition and fullScreenSpaceIDs rows that never need it.
QVariantMap display(const QVariant &identifier, const QList<QVariantMap> &spaces, const QVariant &current = QVariant())
{
    QVariantMap entry{{QStringLiteral("Display Identifier"), identifier}, {QStringLiteral("Spaces"), list(spaces)}};
    if (current.isValid()) {
        entry.insert(QStringLiteral("Current Space"), current);
    }
    return entry;
}

// Takes the map by value so the caller's dictionary stays intact while one key is dropped.
QVariantMap without(QVariantMap map, const QString &key)
{
    map.remove(key);
    return map;
}

// An empty sentence means the row expects no log line at all; otherwise exactly one line, prefixed
// with the category name.
QStringList reported(const QString &sentence)
{
    return sentence.isEmpty() ? QStringList() : QStringList{QStringLiteral("ActiveDesktopReader: ") + sentence};
}

} // namespace

void tst_ActiveDesktopReader::currentDesktop_data()
{
    QTest::addColumn<DesktopSpaceInventory>("inventory");
    QTest::addColumn<OptionalActivePosition>("expected");
    QTest::addColumn<QString>("sentence");

    const QVariantMap a = space(uuidA);
    const QVariantMap b = space(uuidB);
    const QVariantMap f = fullScreen(uuidF, 9);

    // Full-screen Spaces are counted. On d1 the list is a, f, b and current b sits at index 2, so
    // the result is {d1, 2, 3}, and the third value equals the three Spaces in the list. The d2
    // entry, whose current Space is also b, is ignored because d2 is not the active display.
    QTest::newRow("full-screen Spaces count in the order")
        << DesktopSpaceInventory{display(d2, {b}, b), display(d1, {a, f, b}, b)}
        << OptionalActivePosition(ActiveDesktopPosition{d1, 2, 3}) << QString();
    // "Main" is accepted as the active display only when it is the sole entry. The position
    // reports d1, the active identifier, rather than "Main".
    QTest::newRow("a lone Main entry serves the active display and the result names it")
        << DesktopSpaceInventory{display(QStringLiteral("Main"), {a, b}, a)}
        << OptionalActivePosition(ActiveDesktopPosition{d1, 0, 2}) << QString();
    QTest::newRow("a lower-case current UUID matches")
        << DesktopSpaceInventory{display(d1, {a, b}, space(uuidB.toLower()))}
        << OptionalActivePosition(ActiveDesktopPosition{d1, 1, 2}) << QString();
    QTest::newRow("lower-case UUIDs in the list are made canonical")
        << DesktopSpaceInventory{display(d1, {space(uuidA.toLower()), b}, a)}
        << OptionalActivePosition(ActiveDesktopPosition{d1, 0, 2}) << QString();
    // With a second entry present, "Main" no longer stands in for d1, and d1 itself is absent, so
    // no entry matches.
    QTest::newRow("Main beside another entry is an ordinary identifier")
        << DesktopSpaceInventory{display(QStringLiteral("Main"), {a}, a), display(d2, {b}, b)}
        << OptionalActivePosition() << QStringLiteral("Active display is not uniquely represented");
    QTest::newRow("two entries for the display")
        << DesktopSpaceInventory{display(d1, {a}, a), display(d1, {b}, b)} << OptionalActivePosition()
        << QStringLiteral("Active display is not uniquely represented");
    // A numeric identifier is not compared against d1 at all, so the display counts as absent
    // rather than as a type error.
    QTest::newRow("an identifier that is not a text")
        << DesktopSpaceInventory{display(qlonglong(1), {a}, a)} << OptionalActivePosition()
        << QStringLiteral("Active display is not uniquely represented");
    QTest::newRow("no Spaces") << DesktopSpaceInventory{without(display(d1, {a}, a), QStringLiteral("Spaces"))}
                               << OptionalActivePosition() << QStringLiteral("Missing active-display Spaces");
    // One non-dictionary element (a bare UUID string) makes the whole list count as missing, not
    // just that element skipped.
    QTest::newRow("Spaces holding something else than dictionaries")
        << DesktopSpaceInventory{QVariantMap{{QStringLiteral("Display Identifier"), d1},
                                             {QStringLiteral("Spaces"), QVariantList{a, uuidB}},
                                             {QStringLiteral("Current Space"), a}}}
        << OptionalActivePosition() << QStringLiteral("Missing active-display Spaces");
    QTest::newRow("no current Space") << DesktopSpaceInventory{display(d1, {a, b})} << OptionalActivePosition()
                                      << QStringLiteral("Missing current Space");
    QTest::newRow("a current Space without a text UUID")
        << DesktopSpaceInventory{display(d1, {a}, QVariantMap{{QStringLiteral("uuid"), qlonglong(1)}})}
        << OptionalActivePosition() << QStringLiteral("Missing current Space UUID");
    // A braced UUID is not accepted as the standard form, even though it names the same UUID as
    // uuidB.
    QTest::newRow("a Space whose UUID is not in the standard form")
        << DesktopSpaceInventory{display(d1, {a, space(QLatin1Char('{') + uuidB + QLatin1Char('}'))}, a)}
        << OptionalActivePosition() << QStringLiteral("Incomplete or ambiguous active-display Space identity");
    QTest::newRow("a Space without UUID")
        << DesktopSpaceInventory{display(d1, {a, without(b, QStringLiteral("uuid"))}, a)} << OptionalActivePosition()
        << QStringLiteral("Incomplete or ambiguous active-display Space identity");
    // After canonicalisation both entries are uuidA, so the duplicate makes the identity
    // ambiguous.
    QTest::newRow("two Spaces with one UUID")
        << DesktopSpaceInventory{display(d1, {a, space(uuidA.toLower())}, a)} << OptionalActivePosition()
        << QStringLiteral("Incomplete or ambiguous active-display Space identity");
    QTest::newRow("the current Space is not among the Spaces")
        << DesktopSpaceInventory{display(d1, {a}, b)} << OptionalActivePosition()
        << QStringLiteral("Incomplete or ambiguous active-display Space identity");
    // An empty Spaces list passes the "Missing Spaces" check and fails later, at locating the
    // current Space.
    QTest::newRow("a display without Spaces")
        << DesktopSpaceInventory{display(d1, {}, a)} << OptionalActivePosition()
        << QStringLiteral("Incomplete or ambiguous active-display Space identity");
}

void tst_ActiveDesktopReader::currentDesktop()
{
    QFETCH(DesktopSpaceInventory, inventory);
    QFETCH(OptionalActivePosition, expected);
    QFETCH(QString, sentence);

    TestSupport::LogCapture log;
    // One scripted reading with d1 active; every row's inventory is read exactly once by
    // currentDesktop.
    const ActiveDesktopReader reader = ActiveDesktopReader::create_null({inventory}, d1);
    QCOMPARE(reader.currentDesktop(), expected);
    QCOMPARE(log.linesOf(QStringLiteral("ActiveDesktopReader")), reported(sentence));
}

void tst_ActiveDesktopReader::firstDesktopPosition_data()
{
    QTest::addColumn<DesktopSpaceInventory>("inventory");
    QTest::addColumn<OptionalDisplayPosition>("expected");
    QTest::addColumn<QString>("sentence");

    const QVariantMap a = space(uuidA);
    const QVariantMap f = fullScreen(uuidF, 9);
    QTest::newRow("the first desktop after a full-screen Space")
        << DesktopSpaceInventory{display(d2, {a}), display(d1, {f, a})}
        << OptionalDisplayPosition(DesktopDisplayPosition{d1, 1}) << QString();
    // A lone "Main" entry stands for the queried display d1 here, not the active one.
    QTest::newRow("a lone Main entry") << DesktopSpaceInventory{display(QStringLiteral("Main"), {a})}
                                       << OptionalDisplayPosition(DesktopDisplayPosition{d1, 0}) << QString();
    // Having no desktop is a normal empty answer, not a failure, so nothing is logged.
    QTest::newRow("only full-screen Spaces: nothing, without a report")
        << DesktopSpaceInventory{display(d1, {f, fullScreen(uuidB, 10)})} << OptionalDisplayPosition() << QString();
    QTest::newRow("two entries for the display")
        << DesktopSpaceInventory{display(d1, {a}), display(d1, {a})} << OptionalDisplayPosition()
        << QStringLiteral("Display is not uniquely represented");
    QTest::newRow("no Spaces") << DesktopSpaceInventory{without(display(d1, {a}), QStringLiteral("Spaces"))}
                               << OptionalDisplayPosition() << QStringLiteral("Missing display Spaces");
    QTest::newRow("a Space without type") << DesktopSpaceInventory{display(d1, {a, space(uuidB, QVariant())})}
                                          << OptionalDisplayPosition() << QStringLiteral("Missing Space type");
    // A type given as text is refused, even when it spells a number.
    QTest::newRow("a type given as text") << DesktopSpaceInventory{display(d1, {space(uuidA, QStringLiteral("0"))})}
                                          << OptionalDisplayPosition() << QStringLiteral("Missing Space type");
    // Real-valued types are truncated: 4.5 reads as 4 (full-screen) and 0.5 as 0 (desktop), so the
    // first desktop is at index 1.
    QTest::newRow("a fractional type is read as an integer")
        << DesktopSpaceInventory{display(d1, {space(uuidB, 4.5), space(uuidA, 0.5)})}
        << OptionalDisplayPosition(DesktopDisplayPosition{d1, 1}) << QString();
    // 1e300 has no integer value, so the type counts as missing.
    QTest::newRow("a type beyond any integer") << DesktopSpaceInventory{display(d1, {space(uuidB, 1e300), a})}
                                               << OptionalDisplayPosition() << QStringLiteral("Missing Space type");
    QTest::newRow("a whole number stored as a real is a type")
        << DesktopSpaceInventory{display(d1, {space(uuidB, 4.0), space(uuidA, 0.0)})}
        << OptionalDisplayPosition(DesktopDisplayPosition{d1, 1}) << QString();
}

void tst_ActiveDesktopReader::firstDesktopPosition()
{
    QFETCH(DesktopSpaceInventory, inventory);
    QFETCH(OptionalDisplayPosition, expected);
    QFETCH(QString, sentence);

    TestSupport::LogCapture log;
    const ActiveDesktopReader reader = ActiveDesktopReader::create_null({inventory}, d2);
    QCOMPARE(reader.firstDesktopPosition(d1), expected);
    QCOMPARE(log.linesOf(QStringLiteral("ActiveDesktopReader")), reported(sentence));
}

void tst_ActiveDesktopReader::fullScreenSpaceIDs_data()
{
    QTest::addColumn<DesktopSpaceInventory>("inventory");
    QTest::addColumn<OptionalSpaceIDs>("expected");
    QTest::addColumn<QString>("sentence");

    const QVariantMap a = space(uuidA);
    // 2^63 + 5 does not fit a signed 64-bit integer; it checks that IDs are kept unsigned
    // throughout.
    const quint64 high = quint64(1) << 63 | 5;
    // An empty inventory yields an empty set, which is distinct from the nullopt that signals
    // failure.
    QTest::newRow("an inventory without displays")
        << DesktopSpaceInventory{} << OptionalSpaceIDs(QSet<quint64>{}) << QString();
    QTest::newRow("full-screen Spaces of every display")
        << DesktopSpaceInventory{display(d1, {a, fullScreen(uuidF, 9)}), display(d2, {fullScreen(uuidB, high)})}
        << OptionalSpaceIDs(QSet<quint64>{9, high}) << QString();
    // A plain desktop without ManagedSpaceID still fails the whole read: every Space must carry an
    // ID, not only the full-screen ones.
    QTest::newRow("a desktop without managed Space ID")
        << DesktopSpaceInventory{display(d1, {fullScreen(uuidF, 9)}), display(d2, {space(uuidA, qlonglong(0), {})})}
        << OptionalSpaceIDs() << QStringLiteral("Missing managed Space ID");
    QTest::newRow("a negative managed Space ID")
        << DesktopSpaceInventory{display(d1, {space(uuidA, qlonglong(4), qlonglong(-9))})} << OptionalSpaceIDs()
        << QStringLiteral("Missing managed Space ID");
    // 2^64 as a real is just past the largest unsigned 64-bit value, so it is refused.
    QTest::newRow("a managed Space ID beyond 64 bits")
        << DesktopSpaceInventory{display(d1, {space(uuidA, qlonglong(4), 18446744073709551616.0)})}
        << OptionalSpaceIDs() << QStringLiteral("Missing managed Space ID");
    QTest::newRow("a Space without type") << DesktopSpaceInventory{display(d1, {space(uuidA, QVariant())})}
                                          << OptionalSpaceIDs() << QStringLiteral("Missing Space type");
    // Truncation decides full-screen here too: 4.9 reads as 4 and its ID 9 is kept, while 3.9
    // reads as 3 and is left out.
    QTest::newRow("a fractional full-screen type")
        << DesktopSpaceInventory{display(d1, {space(uuidA, 4.9, qlonglong(9)), space(uuidB, 3.9, qlonglong(10))})}
        << OptionalSpaceIDs(QSet<quint64>{9}) << QString();
    // One display without Spaces fails the whole set, even though d1 alone would have answered.
    QTest::newRow("a display without Spaces")
        << DesktopSpaceInventory{display(d1, {a}), without(display(d2, {a}), QStringLiteral("Spaces"))}
        << OptionalSpaceIDs() << QStringLiteral("Missing display Spaces");
}

void tst_ActiveDesktopReader::fullScreenSpaceIDs()
{
    QFETCH(DesktopSpaceInventory, inventory);
    QFETCH(OptionalSpaceIDs, expected);
    QFETCH(QString, sentence);

    TestSupport::LogCapture log;
    const ActiveDesktopReader reader = ActiveDesktopReader::create_null({inventory}, d1);
    QCOMPARE(reader.fullScreenSpaceIDs(), expected);
    QCOMPARE(log.linesOf(QStringLiteral("ActiveDesktopReader")), reported(sentence));
}

// Each call consumes the next scripted inventory. Once the script runs out, the last one is
// replayed, so the third call still sees b current at index 1.
void tst_ActiveDesktopReader::scriptedReadingsPlayInOrderAndTheLastRepeats()
{
    const QVariantMap a = space(uuidA);
    const QVariantMap b = space(uuidB);
    const ActiveDesktopReader reader =
        ActiveDesktopReader::create_null({{display(d1, {a, b}, a)}, {display(d1, {a, b}, b)}}, d1);
    QCOMPARE(reader.currentDesktop()->localOrder, 0);
    QCOMPARE(reader.currentDesktop()->localOrder, 1);
    QCOMPARE(reader.currentDesktop()->localOrder, 1);

    TestSupport::LogCapture log;
    // With no scripted inventory at all, each of the three methods fails and logs once, giving
    // three identical lines.
    const ActiveDesktopReader unscripted = ActiveDesktopReader::create_null({}, d1);
    QCOMPARE(unscripted.currentDesktop(), OptionalActivePosition());
    QCOMPARE(unscripted.firstDesktopPosition(d1), OptionalDisplayPosition());
    QCOMPARE(unscripted.fullScreenSpaceIDs(), OptionalSpaceIDs());
    QCOMPARE(log.linesOf(QStringLiteral("ActiveDesktopReader")),
             QStringList(3, QStringLiteral("ActiveDesktopReader: WindowServer Spaces unavailable")));
}

// Two displays with three desktops and one full-screen Space each, so four Spaces per display.
void tst_ActiveDesktopReader::readsTheWindowServerThroughItsFramework()
{
    PlatformHost::GeneratorOptions options;
    options.displays = 2;
    options.desktopsPerDisplay = 3;
    options.fullScreenSpacesPerDisplay = 1;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(options));
    const PlatformHost::Scenario scenario = desktop.scenario();
    // The reader reports display UUIDs upper-case without braces, so the expected identifier is
    // converted to that form.
    const QString second = scenario.displays.at(1).uuid.toString(QUuid::WithoutBraces).toUpper();
    const ActiveDesktopReader reader(std::make_shared<SystemDesktopSpaceAPI>(desktop.windowServer()));

    desktop.setActiveDisplay(1);
    // Switching the second display to Space index 3 of its four gives the position {second, 3, 4}.
    desktop.switchToSpace(1, 3);
    QCOMPARE(reader.currentDesktop(), OptionalActivePosition(ActiveDesktopPosition{second, 3, 4}));
    QCOMPARE(reader.firstDesktopPosition(second), OptionalDisplayPosition(DesktopDisplayPosition{second, 0}));
    QSet<quint64> fullScreenIDs;
    for (const PlatformHost::HostDisplay &display : scenario.displays) {
        // The expected IDs take the last Space of each display as its full-screen one, which
        // follows from how this generated scenario orders Spaces.
        fullScreenIDs.insert(display.spaces.last().managedSpaceId);
    }
    QCOMPARE(reader.fullScreenSpaceIDs(), OptionalSpaceIDs(fullScreenIDs));
    // Every read must close the framework it opened; a non-zero count means a handle leaked.
    QCOMPARE(desktop.windowServer().openFrameworkCount(), 0);
}

void tst_ActiveDesktopReader::refusesWindowServerAnswersOfTheWrongShape_data()
{
    using PlatformHost::Value;
    QTest::addColumn<std::function<void(PlatformHost::FaultScript &)>>("fault");
    QTest::addColumn<QString>("sentence");

    // Faults in loading the framework, in resolving the connection symbol, or in the shape of the
    // inventory all yield the same "WindowServer Spaces unavailable" report. Active-display faults
    // get their own sentence.
    QTest::newRow("framework missing") << std::function([](PlatformHost::FaultScript &faults) {
        faults.setSpacesFrameworkAvailable(false);
    }) << QStringLiteral("WindowServer Spaces unavailable");
    QTest::newRow("connection function missing") << std::function([](PlatformHost::FaultScript &faults) {
        faults.setSpacesSymbolAvailable(QStringLiteral("SLSMainConnectionID"), false);
    }) << QStringLiteral("WindowServer Spaces unavailable");
    QTest::newRow("inventory not a list") << std::function([](PlatformHost::FaultScript &faults) {
        faults.setManagedDisplaySpacesAnswer(Value(QStringLiteral("displays")));
    }) << QStringLiteral("WindowServer Spaces unavailable");
    QTest::newRow("inventory entry not a dictionary") << std::function([](PlatformHost::FaultScript &faults) {
        faults.setManagedDisplaySpacesAnswer(Value(PlatformHost::ValueList{Value(qint64(1))}));
    }) << QStringLiteral("WindowServer Spaces unavailable");
    QTest::newRow("no active display") << std::function([](PlatformHost::FaultScript &faults) {
        faults.setActiveMenuBarDisplayAnswer(std::nullopt);
    }) << QStringLiteral("Active menu-bar display unavailable");
    QTest::newRow("active display not a text") << std::function([](PlatformHost::FaultScript &faults) {
        faults.setActiveMenuBarDisplayAnswer(Value(qint64(2)));
    }) << QStringLiteral("Active menu-bar display unavailable");
    QTest::newRow("active-display function missing") << std::function([](PlatformHost::FaultScript &faults) {
        faults.setSpacesSymbolAvailable(QStringLiteral("SLSCopyActiveMenuBarDisplayIdentifier"), false);
    }) << QStringLiteral("Active menu-bar display unavailable");
}

void tst_ActiveDesktopReader::refusesWindowServerAnswersOfTheWrongShape()
{
    QFETCH(std::function<void(PlatformHost::FaultScript &)>, fault);
    QFETCH(QString, sentence);

    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate());
    // Faults are installed before the reader is built, so they apply to its first read.
    fault(desktop.faults());
    const ActiveDesktopReader reader(std::make_shared<SystemDesktopSpaceAPI>(desktop.windowServer()));

    TestSupport::LogCapture log;
    QCOMPARE(reader.currentDesktop(), OptionalActivePosition());
    QCOMPARE(log.linesOf(QStringLiteral("ActiveDesktopReader")), reported(sentence));
    // Even a refused answer must leave no framework handle open.
    QCOMPARE(desktop.windowServer().openFrameworkCount(), 0);
}

QTEST_GUILESS_MAIN(tst_ActiveDesktopReader)
#include "tst_ActiveDesktopReader.moc"
