/*
 * Tests the projector that turns Mission Control strip slots and stored overlay records into
 * overlay desktops, and the resolver that picks each label. The helpers build slots, records and a
 * default palette, and shown() flattens each desktop into a label string so failures print
 * readably. A custom name from a record outranks the cleaned live title, which outranks the
 * "Desktop N" fallback. Colour comes from the record's palette slot or the palette's first colour.
 * Identities are taken from a separate list by position, not from each slot's own key.
 */
#include "QuilletKit/DesktopState/DesktopDisplayNameResolver.h"
#include "QuilletKit/Runtime/DesktopStripOverlayProjector.h"

#include <QtTest>

using namespace QuilletKit;

namespace {

// What a label shows, in a form that a failing comparison prints readably.
QString shown(const OverlayDesktop &desktop)
{
    // For example, "Mail (custom, slot-black)" or "Desktop 1 (default, needs identity,
    // slot-black)"; the identity part is empty unless exact identity is needed.
    return QStringLiteral("%1 (%2%3, %4)")
        .arg(desktop.displayName(),
             desktop.displaySource() == OverlayDesktop::DisplaySource::custom ? QStringLiteral("custom")
                                                                              : QStringLiteral("default"),
             desktop.attentionState() == OverlayDesktop::AttentionState::needsExactIdentity
                 ? QStringLiteral(", needs identity")
                 : QString(),
             desktop.colorSelection().slotID);
}

// Every slot shares one frame, so tests can compare frames against a single rectangle; the title
// comes before the key in the slot's initializer.
MissionControlStripSlot slot(std::optional<QString> key, std::optional<QString> title = std::nullopt,
                             bool fullyVisible = true)
{
    return {std::move(title), std::move(key), QRectF(100, 800, 200, 120), fullyVisible};
}

// An empty name means the record carries no custom name; every record sits on display D1 at
// position 0.
AXOverlayRecordSnapshot record(const QString &key, const QString &name = QString(),
                               const QString &paletteSlot = QStringLiteral("slot-black"))
{
    return {
        key, DesktopName::create(name), paletteSlot, 0, std::nullopt, DesktopDisplayPosition{QStringLiteral("D1"), 0}};
}

// The identities of every slot that has a key, in slot order, as the refresh pipeline derives them.
QList<DesktopIdentity> identitiesOf(const QList<MissionControlStripSlot> &slots)
{
    QList<DesktopIdentity> identities;
    for (const MissionControlStripSlot &slot : slots) {
        if (slot.axHashText) {
            identities << DesktopIdentity(*slot.axHashText);
        }
    }
    return identities;
}

QList<OverlayDesktop> project(const QList<MissionControlStripSlot> &slots,
                              const QList<AXOverlayRecordSnapshot> &records,
                              std::optional<QList<DesktopIdentity>> identities = std::nullopt)
{
    AXOverlayStateSnapshot state;
    state.overlayRecords = records;
    state.palette = DesktopPalette::defaultPalette();
    // Reports the slot count as the number of slots given.
    return DesktopStripOverlayProjector().project(MissionControlStripSnapshot(slots, int(slots.size()), true),
                                                  identities.value_or(identitiesOf(slots)), state);
}

const QString A = QStringLiteral("display:D1:00000A");
const QString B = QStringLiteral("display:D1:00000B");
const QString C = QStringLiteral("display:D1:00000C");
// The em dash is the separator that title cleaning splits on.
const QChar emDash(0x2014);

} // namespace

using Slots = QList<MissionControlStripSlot>;
using Records = QList<AXOverlayRecordSnapshot>;
// QTest data columns need these types registered as metatypes.
Q_DECLARE_METATYPE(Slots)
Q_DECLARE_METATYPE(Records)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<DesktopName>)
Q_DECLARE_METATYPE(DesktopDisplayNameResolver::Resolution)

class tst_DesktopStripOverlayProjector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labelsShowNameTitleOrPlace_data();
    void labelsShowNameTitleOrPlace();
    void identitiesComeFromTheListByPosition();
    void onlyFullyVisibleThumbnailsHaveFrames();
    void titlesAreCleaned_data();
    void titlesAreCleaned();
    void resolverKeepsThePrecedence_data();
    void resolverKeepsThePrecedence();
};

void tst_DesktopStripOverlayProjector::labelsShowNameTitleOrPlace_data()
{
    QTest::addColumn<Slots>("slots");
    QTest::addColumn<Records>("records");
    QTest::addColumn<QStringList>("expected");

    // No slots give no desktops, whatever records exist.
    QTest::newRow("no slots") << Slots{} << Records{record(A, QStringLiteral("Mail"))} << QStringList{};
    // A's record supplies a custom name, B shows the text after its em dash, and C, with neither,
    // falls back to its place "Desktop 3".
    QTest::newRow("custom name, title after the em dash, place")
        << Slots{slot(A), slot(B, QStringLiteral("Browser ") + emDash + QStringLiteral(" Docs")), slot(C)}
        << Records{record(A, QStringLiteral("Mail")), record(B), record(C)}
        << QStringList{QStringLiteral("Mail (custom, slot-black)"), QStringLiteral("Docs (default, slot-black)"),
                       QStringLiteral("Desktop 3 (default, slot-black)")};
    QTest::newRow("a custom name wins over a title")
        << Slots{slot(A, QStringLiteral("Notes"))}
        << Records{record(A, QStringLiteral("Work"), QStringLiteral("slot-teal"))}
        << QStringList{QStringLiteral("Work (custom, slot-teal)")};
    QTest::newRow("no record yet: title or place in the first colour")
        << Slots{slot(A, QStringLiteral("Notes")), slot(B)} << Records{}
        << QStringList{QStringLiteral("Notes (default, slot-black)"),
                       QStringLiteral("Desktop 2 (default, slot-black)")};
    // A palette slot missing from the palette falls back to the first colour.
    QTest::newRow("a palette slot the palette lacks shows the first colour")
        << Slots{slot(A)} << Records{record(A, QString(), QStringLiteral("slot-gone"))}
        << QStringList{QStringLiteral("Desktop 1 (default, slot-black)")};
    // Keyless slots take no record and are flagged as needing identity, but still show their title
    // or place. The keyed slot between them keeps its record.
    QTest::newRow("a slot without key text ignores every record")
        << Slots{slot(std::nullopt), slot(A), slot(std::nullopt, QStringLiteral("Notes"))}
        << Records{record(A, QStringLiteral("Mail"), QStringLiteral("slot-red"))}
        << QStringList{QStringLiteral("Desktop 1 (default, needs identity, slot-black)"),
                       QStringLiteral("Mail (custom, slot-red)"),
                       QStringLiteral("Notes (default, needs identity, slot-black)")};
    // Of two records with the same key, the first one is used.
    QTest::newRow("two records for one key: the first stands")
        << Slots{slot(A)} << Records{record(A, QStringLiteral("First")), record(A, QStringLiteral("Second"))}
        << QStringList{QStringLiteral("First (custom, slot-black)")};
}

void tst_DesktopStripOverlayProjector::labelsShowNameTitleOrPlace()
{
    QFETCH(Slots, slots);
    QFETCH(Records, records);
    QFETCH(QStringList, expected);

    QStringList labels;
    int order = 0;
    for (const OverlayDesktop &desktop : project(slots, records)) {
        labels << shown(desktop);
        // order is zero-based while the default label counts from 1.
        QCOMPARE(desktop.order(), order);
        QCOMPARE(desktop.defaultLabel(), QStringLiteral("Desktop %1").arg(++order));
        QCOMPARE(desktop.renderMode(), OverlayDesktop::RenderMode::standard);
    }
    QCOMPARE(labels, expected);
}

void tst_DesktopStripOverlayProjector::identitiesComeFromTheListByPosition()
{
    const Slots slots{slot(A), slot(B), slot(C), slot(QStringLiteral("display:D1:00000D"))};
    // Only three identities for four slots; the list, not the slot's key, decides.
    const QList<DesktopIdentity> identities{DesktopIdentity(C), DesktopIdentity(B), DesktopIdentity(A)};

    const QList<OverlayDesktop> desktops = project(slots, {record(A, QStringLiteral("Mail"))}, identities);

    QCOMPARE(desktops.size(), 4);
    QCOMPARE(desktops.at(0).identity(), DesktopIdentityResolution::resolved(DesktopIdentity(C)));
    // Resolved desktops take their id from the identity key.
    QCOMPARE(desktops.at(0).id(), QStringLiteral("resolved-") + C);
    QCOMPARE(desktops.at(0).displayName(), QStringLiteral("Mail"));
    QCOMPARE(desktops.at(3).identity(), DesktopIdentityResolution::unresolved(QStringLiteral("missing AX hash")));
    // An unresolved desktop's id combines its slot index with its default label.
    QCOMPARE(desktops.at(3).id(), QStringLiteral("slot-3-Desktop 4"));
}

void tst_DesktopStripOverlayProjector::onlyFullyVisibleThumbnailsHaveFrames()
{
    // The first slot is only partly visible: it gets no frame but still takes its name, colour and
    // display position from its record.
    const Slots slots{slot(A, QStringLiteral("Notes"), false), slot(B, std::nullopt, true)};
    const QList<OverlayDesktop> desktops =
        project(slots, {record(A, QStringLiteral("Mail"), QStringLiteral("slot-blue")), record(B)});

    QCOMPARE(desktops.at(0).thumbnailFrame(), std::optional<QRectF>());
    QCOMPARE(shown(desktops.at(0)), QStringLiteral("Mail (custom, slot-blue)"));
    QCOMPARE(desktops.at(0).displayPosition(), std::optional(DesktopDisplayPosition{QStringLiteral("D1"), 0}));
    QCOMPARE(desktops.at(1).thumbnailFrame(), std::optional(QRectF(100, 800, 200, 120)));
}

void tst_DesktopStripOverlayProjector::titlesAreCleaned_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<std::optional<QString>>("expected");

    const auto text = [](const QString &value) { return std::optional<QString>(value); };
    QTest::newRow("absent") << std::optional<QString>() << std::optional<QString>();
    QTest::newRow("white space only") << text(QStringLiteral(" \n\t ")) << std::optional<QString>();
    QTest::newRow("trimmed") << text(QStringLiteral("  Notes \n")) << text(QStringLiteral("Notes"));
    QTest::newRow("after the em dash") << text(QStringLiteral("Mail ") + emDash + QStringLiteral(" Inbox"))
                                       << text(QStringLiteral("Inbox"));
    QTest::newRow("ends in an em dash") << text(QStringLiteral("Mail ") + emDash + QStringLiteral("  "))
                                        << std::optional<QString>();
    // Only the text after the first em dash is kept; a later em dash stays in the result.
    QTest::newRow("two em dashes keep the second")
        << text(QStringLiteral("A ") + emDash + QStringLiteral(" B ") + emDash + QStringLiteral(" C"))
        << text(QStringLiteral("B ") + emDash + QStringLiteral(" C"));
    // Hyphens and en dashes are not separators; the title is only trimmed.
    QTest::newRow("hyphen and en dash stay")
        << text(QStringLiteral(" Mail - Inbox ") + QChar(0x2013) + QStringLiteral(" 3 "))
        << text(QStringLiteral("Mail - Inbox ") + QChar(0x2013) + QStringLiteral(" 3"));
}

void tst_DesktopStripOverlayProjector::titlesAreCleaned()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(DesktopDisplayNameResolver::normalizedLiveStripTitle(title), expected);

    // The projector shows the same text, or the place when nothing is left.
    const QList<OverlayDesktop> desktops = project({slot(A, title)}, {});
    // When cleaning leaves nothing, the projector shows the place instead.
    QCOMPARE(desktops.first().displayName(), expected.value_or(QStringLiteral("Desktop 1")));
}

void tst_DesktopStripOverlayProjector::resolverKeepsThePrecedence_data()
{
    QTest::addColumn<std::optional<DesktopName>>("customName");
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<DesktopDisplayNameResolver::Resolution>("expected");

    using DesktopDisplayNameResolver::Source;
    const QString ideas = QStringLiteral("Plan ") + emDash + QStringLiteral(" Ideas");
    QTest::newRow("custom name over title")
        << DesktopName::create(QStringLiteral("Work")) << std::optional(ideas)
        << DesktopDisplayNameResolver::Resolution{QStringLiteral("Work"), Source::custom};
    QTest::newRow("cleaned title") << std::optional<DesktopName>() << std::optional(ideas)
                                   << DesktopDisplayNameResolver::Resolution{QStringLiteral("Ideas"),
                                                                             Source::liveStripTitle};
    QTest::newRow("fallback") << std::optional<DesktopName>() << std::optional<QString>()
                              << DesktopDisplayNameResolver::Resolution{QStringLiteral("Desktop 2"),
                                                                        Source::fallbackLabel};
}

void tst_DesktopStripOverlayProjector::resolverKeepsThePrecedence()
{
    QFETCH(std::optional<DesktopName>, customName);
    QFETCH(std::optional<QString>, title);
    QFETCH(DesktopDisplayNameResolver::Resolution, expected);
    // The fallback label is supplied by the caller, so "Desktop 2" comes back unchanged in the
    // fallback case.
    QCOMPARE(DesktopDisplayNameResolver::resolve(customName, title, QStringLiteral("Desktop 2")), expected);
}

QTEST_GUILESS_MAIN(tst_DesktopStripOverlayProjector)
#include "tst_DesktopStripOverlayProjector.moc"
