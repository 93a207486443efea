/*
 * Checks the built-in desktop palette, colour decoding from JSON, and the palette's JSON round
 * trip. The default palette must hold nine named slots in a fixed order. A lookup by id falls back
 * to the first slot, black, for any id that is not an exact match, including empty and differently
 * cased ids. The default overlay selection must equal the selection built from that first slot. A
 * palette written to compact JSON and read back must compare equal and hash equal.
 */
#include "QuilletKit/Palette/DesktopOverlayColorSelection.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include <QJsonDocument>
#include <QtTest>

using namespace QuilletKit;

// Registers DesktopPaletteColor with Qt's meta-type system so it can serve as a data-driven column
// type and be read with QFETCH.
Q_DECLARE_METATYPE(QuilletKit::DesktopPaletteColor)

class tst_DesktopPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultPaletteHoldsTheFixedSlotsInOrder();
    void slotLookup_data();
    void slotLookup();
    void defaultSelectionIsTheFirstSlot();
    void colorDecoding_data();
    void colorDecoding();
    void paletteSurvivesJson();
};

void tst_DesktopPalette::defaultPaletteHoldsTheFixedSlotsInOrder()
{
    // The whole list is compared at once, so slot order, ids and every component must match; each
    // of the nine alphas is 0.96.
    const QList<DesktopPaletteSlot> expected{
        {QStringLiteral("slot-black"), {0, 0, 0, 0.96}},
        {QStringLiteral("slot-brown"), {0.337, 0.369, 0.431, 0.96}},
        {QStringLiteral("slot-indigo"), {0.353, 0.373, 0.698, 0.96}},
        {QStringLiteral("slot-blue"), {0.184, 0.447, 0.671, 0.96}},
        {QStringLiteral("slot-teal"), {0.071, 0.459, 0.416, 0.96}},
        {QStringLiteral("slot-green"), {0.278, 0.502, 0.247, 0.96}},
        {QStringLiteral("slot-orange"), {0.74, 0.42, 0.18, 0.96}},
        {QStringLiteral("slot-red"), {0.69, 0.294, 0.2, 0.96}},
        {QStringLiteral("slot-purple"), {0.545, 0.298, 0.635, 0.96}},
    };
    QCOMPARE(DesktopPalette::defaultPalette().slots, expected);
    // The first slot is the black one, the same slot the failed lookups below resolve to.
    QCOMPARE(DesktopPalette::defaultPalette().firstSlot().id, QStringLiteral("slot-black"));
}

void tst_DesktopPalette::slotLookup_data()
{
    QTest::addColumn<QString>("slotID");
    QTest::addColumn<bool>("contained");
    QTest::addColumn<QString>("resolvedID");
    QTest::addColumn<DesktopPaletteColor>("resolvedColor");

    QTest::newRow("teal is the fifth slot")
        << QStringLiteral("slot-teal") << true << QStringLiteral("slot-teal") << DesktopPaletteColors::teal;
    // Slot ids and colour constant names differ here: slot-brown resolves to graphite, and
    // slot-purple below to plum.
    QTest::newRow("brown holds graphite")
        << QStringLiteral("slot-brown") << true << QStringLiteral("slot-brown") << DesktopPaletteColors::graphite;
    QTest::newRow("last slot") << QStringLiteral("slot-purple") << true << QStringLiteral("slot-purple")
                               << DesktopPaletteColors::plum;
    QTest::newRow("unknown falls back to black")
        << QStringLiteral("slot-magenta") << false << QStringLiteral("slot-black") << DesktopPaletteColors::black;
    QTest::newRow("empty falls back to black")
        << QString() << false << QStringLiteral("slot-black") << DesktopPaletteColors::black;
    // Lookup is case-sensitive: an upper-case id is not contained and resolves to the first slot.
    QTest::newRow("case matters") << QStringLiteral("SLOT-TEAL") << false << QStringLiteral("slot-black")
                                  << DesktopPaletteColors::black;
    QTest::newRow("capital first letter")
        << QStringLiteral("Slot-black") << false << QStringLiteral("slot-black") << DesktopPaletteColors::black;
}

void tst_DesktopPalette::slotLookup()
{
    QFETCH(QString, slotID);
    QFETCH(bool, contained);
    QFETCH(QString, resolvedID);
    QFETCH(DesktopPaletteColor, resolvedColor);

    const DesktopPalette &palette = DesktopPalette::defaultPalette();
    // For every row slot returns a slot, so only contains tells a real match from the fallback;
    // both are checked together.
    QCOMPARE(palette.contains(slotID), contained);
    QCOMPARE(palette.slot(slotID).id, resolvedID);
    QCOMPARE(palette.slot(slotID).color, resolvedColor);
}

void tst_DesktopPalette::defaultSelectionIsTheFirstSlot()
{
    const DesktopOverlayColorSelection selection = DesktopOverlayColorSelection::defaultSelection();
    QCOMPARE(selection.slotID, QStringLiteral("slot-black"));
    QCOMPARE(selection.color, DesktopPaletteColors::black);
    // Selections built from the same slot compare equal, and one built from another slot, teal,
    // must not.
    QCOMPARE(selection, DesktopOverlayColorSelection::fromSlot(DesktopPalette::defaultPalette().firstSlot()));
    QVERIFY(selection !=
            DesktopOverlayColorSelection::fromSlot(DesktopPalette::defaultPalette().slot(QStringLiteral("slot-teal"))));
}

void tst_DesktopPalette::colorDecoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");

    // A colour decodes only when all four keys are present with numeric values; extra keys are
    // ignored, while null or string components, a missing key and arrays are rejected.
    QTest::newRow("all four numbers") << QByteArray(R"({"red":0.5,"green":0,"blue":1,"alpha":0.96})") << true;
    QTest::newRow("unknown key ignored") << QByteArray(R"({"red":0.5,"green":0,"blue":1,"alpha":0.96,"name":"x"})")
                                         << true;
    QTest::newRow("missing alpha") << QByteArray(R"({"red":0.5,"green":0,"blue":1})") << false;
    QTest::newRow("null component") << QByteArray(R"({"red":null,"green":0,"blue":1,"alpha":1})") << false;
    QTest::newRow("text component") << QByteArray(R"({"red":"0.5","green":0,"blue":1,"alpha":1})") << false;
    QTest::newRow("not an object") << QByteArray(R"([0.5,0,1,1])") << false;
}

void tst_DesktopPalette::colorDecoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);

    const QJsonDocument document = QJsonDocument::fromJson(json);
    // fromJson takes a QJsonValue, so the parsed document is wrapped as an object, or otherwise as
    // an array, which lets the "not an object" row reach the decoder as an array value.
    const QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    const std::optional<DesktopPaletteColor> color = DesktopPaletteColor::fromJson(value);
    QCOMPARE(color.has_value(), decodes);
    if (decodes) {
        // Every decodable row uses the same four components, so one expected colour serves them
        // all.
        QCOMPARE(*color, (DesktopPaletteColor{0.5, 0, 1, 0.96}));
    }
}

void tst_DesktopPalette::paletteSurvivesJson()
{
    const DesktopPalette &palette = DesktopPalette::defaultPalette();
    // Going through bytes exercises both toJson and fromJson rather than comparing in-memory JSON
    // objects.
    const QByteArray written = QJsonDocument(palette.toJson()).toJson(QJsonDocument::Compact);
    const std::optional<DesktopPalette> read = DesktopPalette::fromJson(QJsonDocument::fromJson(written).object());
    QVERIFY(read);
    QCOMPARE(*read, palette);
    // Equal palettes must also hash equal, which the read-back copy is checked for.
    QCOMPARE(qHash(*read), qHash(palette));
}

QTEST_GUILESS_MAIN(tst_DesktopPalette)
#include "tst_DesktopPalette.moc"
