/*
 * Checks the small value types of the desktop state. It covers how observingAXHashes turns a list
 * of hashes into numbered strip slots with per-display positions, and that an observation carries
 * its diagnostics and display names into equality and hashing. It also covers how an
 * OverlayDesktop builds its identifier and compares, the raw text of every history entry kind, and
 * how sync statuses compare. Only observingAXHashes is data-driven; the other slots are plain
 * checks.
 */
#include "QuilletKit/DesktopState/AXOverlayStateSnapshot.h"
#include "QuilletKit/DesktopState/AppDesktopStateHistoryEntry.h"
#include "QuilletKit/DesktopState/ObservedDesktopStripState.h"
#include "QuilletKit/DesktopState/OverlayDesktop.h"

#include <QtTest>

using namespace QuilletKit;

using Hashes = QList<std::optional<QString>>;
using Slots = QList<ObservedDesktopStripSlot>;
using TextMap = QHash<QString, QString>;
// Hashes and Slots must be registered as metatypes before QTest::addColumn and QFETCH can carry
// them through the data table.
Q_DECLARE_METATYPE(Hashes)
Q_DECLARE_METATYPE(Slots)

namespace {

// Every string in these tests goes through this helper, so expected and actual values are built
// the same way from UTF-8 text.
QString text(const char *value)
{
    return QString::fromUtf8(value);
}

// A display position is a display identifier plus an index counted within that display.
DesktopDisplayPosition at(const char *display, int index)
{
    return {text(display), index};
}

// Only order, identity and frame vary; the title is derived from the order. For example, order 2
// gives "Desktop 3", which is what the unresolved identifier below embeds.
OverlayDesktop desktop(int order, DesktopIdentityResolution identity,
                       std::optional<QRectF> frame = QRectF(0, 0, 100, 60))
{
    return OverlayDesktop(QStringLiteral("Desktop %1").arg(order + 1), QStringLiteral("Mail"), order, frame,
                          std::nullopt, OverlayDesktop::DisplaySource::custom, OverlayDesktop::AttentionState::normal,
                          OverlayDesktop::RenderMode::standard, std::move(identity),
                          DesktopOverlayColorSelection::defaultSelection());
}

} // namespace

class tst_DesktopStateValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void observingAXHashes_data();
    void observingAXHashes();
    void observationPassesDiagnosticsThrough();
    void overlayDesktopIdentifier();
    void overlayDesktopEquality();
    void historyKindRawValues();
    void syncStatus();
};

void tst_DesktopStateValues::observingAXHashes_data()
{
    QTest::addColumn<Hashes>("hashes");
    QTest::addColumn<Slots>("expected");

    // The display index counts only earlier slots on the same display. A and C both map to d1, so
    // A is d1:0 and C is d1:1, even though B on d2 and a hash-less slot sit between them. The
    // strip order still counts every slot from 0 to 3.
    QTest::newRow("two displays and a slot without hash") << Hashes{text("A"), text("B"), std::nullopt, text("C")}
                                                          << Slots{{0, text("A"), at("d1", 0)},
                                                                   {1, text("B"), at("d2", 0)},
                                                                   {2, std::nullopt, std::nullopt},
                                                                   {3, text("C"), at("d1", 1)}};
    // X has no entry in the display map, so it gets no position and takes no index on d1; C still
    // becomes d1:1.
    QTest::newRow("hash without display shifts nothing")
        << Hashes{text("A"), text("X"), text("C")}
        << Slots{{0, text("A"), at("d1", 0)}, {1, text("X"), std::nullopt}, {2, text("C"), at("d1", 1)}};
    QTest::newRow("empty") << Hashes{} << Slots{};
}

void tst_DesktopStateValues::observingAXHashes()
{
    QFETCH(Hashes, hashes);
    QFETCH(Slots, expected);

    const TextMap displays{{text("A"), text("d1")}, {text("B"), text("d2")}, {text("C"), text("d1")}};
    // The second and fourth arguments are diagnostics and display names, left empty here.
    const ObservedDesktopStripState state = ObservedDesktopStripState::observingAXHashes(hashes, {}, displays, {});
    QCOMPARE(state.slots, expected);
}

void tst_DesktopStateValues::observationPassesDiagnosticsThrough()
{
    const QStringList diagnostics{text("strip=missing")};
    const TextMap names{{text("d1"), text("Built-in Display")}};
    const ObservedDesktopStripState state = ObservedDesktopStripState::observingAXHashes({}, diagnostics, {}, names);
    QVERIFY(state.slots.isEmpty());
    QCOMPARE(state.diagnostics, diagnostics);
    QCOMPARE(state.displayNames, names);

    // A copy must hash like the original. Changing only displayNames must then make the two
    // unequal, so display names take part in equality.
    ObservedDesktopStripState other = state;
    QCOMPARE(qHash(other), qHash(state));
    other.displayNames.insert(text("d2"), text("Studio"));
    QVERIFY(other != state);
}

void tst_DesktopStateValues::overlayDesktopIdentifier()
{
    const auto identity = DesktopIdentityResolution::resolved(DesktopIdentity(text("display:U:00A1B2")));
    // A resolved identity yields "resolved-" followed by the identity's text, whatever the order.
    QCOMPARE(desktop(0, identity).id(), text("resolved-display:U:00A1B2"));
    // A resolved desktop keeps its identifier when it moves.
    QCOMPARE(desktop(5, identity).id(), desktop(0, identity).id());

    const auto unresolved = DesktopIdentityResolution::unresolved(text("missing AX hash"));
    // Without a resolved identity the identifier falls back to "slot-<order>-<title>". The next
    // check shows the reason text plays no part in it.
    QCOMPARE(desktop(2, unresolved).id(), text("slot-2-Desktop 3"));
    QCOMPARE(desktop(2, DesktopIdentityResolution::unresolved(text("other reason"))).id(), text("slot-2-Desktop 3"));
}

void tst_DesktopStateValues::overlayDesktopEquality()
{
    const auto identity = DesktopIdentityResolution::resolved(DesktopIdentity(text("unassigned:0A")));
    const OverlayDesktop shown = desktop(1, identity);
    QCOMPARE(shown, desktop(1, identity));
    QCOMPARE(qHash(shown), qHash(desktop(1, identity)));

    // A missing frame differs from a present one. A height difference of a millionth is also
    // enough to make two desktops unequal.
    QVERIFY(shown != desktop(1, identity, std::nullopt));
    QVERIFY(shown != desktop(1, identity, QRectF(0, 0, 100, 60.000001)));
    // Same fields but the identity, and with it the identifier.
    QVERIFY(shown != desktop(1, DesktopIdentityResolution::resolved(DesktopIdentity(text("unassigned:0B")))));
}

void tst_DesktopStateValues::historyKindRawValues()
{
    using Kind = AppDesktopStateHistoryEntry::Kind;
    // Each kind is paired with its raw text, and the loop checks the conversion in both
    // directions.
    const QList<std::pair<Kind, QString>> kinds{
        {Kind::baseline, text("baseline")},
        {Kind::batchRemapped, text("batchRemapped")},
        {Kind::liveStripUpdated, text("liveStripUpdated")},
        {Kind::nameSaved, text("nameSaved")},
        {Kind::overlayColorSaved, text("overlayColorSaved")},
        {Kind::reset, text("reset")},
    };
    for (const auto &[kind, raw] : kinds) {
        QCOMPARE(toRaw(kind), raw);
        QCOMPARE(fromRaw<Kind>(raw), kind);
    }
    // The match is case-sensitive, so "NameSaved" finds no kind, and a null QString finds none
    // either.
    QCOMPARE(fromRaw<Kind>(text("NameSaved")), std::nullopt);
    QCOMPARE(fromRaw<Kind>(QString()), std::nullopt);
}

void tst_DesktopStateValues::syncStatus()
{
    // synchronized(0) counts as synchronized even with no desktops. A default-constructed status
    // equals pending, and two synchronized statuses with different counts are unequal.
    QVERIFY(AXOverlaySyncStatus::synchronized(0).isSynchronized());
    QVERIFY(!AXOverlaySyncStatus::pending().isSynchronized());
    QCOMPARE(AXOverlaySyncStatus(), AXOverlaySyncStatus::pending());
    QVERIFY(AXOverlaySyncStatus::synchronized(0) != AXOverlaySyncStatus::pending());
    QVERIFY(AXOverlaySyncStatus::synchronized(3) != AXOverlaySyncStatus::synchronized(4));
}

// The test runs without a GUI application object. The .moc include supplies the meta-object code
// for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_DesktopStateValues)
#include "tst_DesktopStateValues.moc"
