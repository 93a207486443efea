/*
 * Checks the two pure parts of the menu-bar label against data tables. menuBarContent picks the
 * record for an active desktop position from a store opened over fixture records, while badge and
 * fallbackSymbol build the status image. Each data function fills rows that its matching test
 * fetches by column name. Record rows are written through StoreFixture before the store is opened,
 * so the store reads them on opening. Badge tests compare text, description, size and pixel
 * colours, not exact images.
 */
#include "QuilletKit/MenuBar/CurrentDesktopMenuBarLabel.h"

#include "QuilletKit/DesktopIdentity/UserPerceivedText.h"
#include "QuilletKit/Palette/DesktopPalette.h"

#include "DesktopState/StoreFixture.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QtTest>

#include <cmath>

using namespace QuilletKit;

namespace {

using Records = QList<AXOverlayRecordSnapshot>;
using Position = std::optional<ActiveDesktopPosition>;
using Content = std::optional<MenuBarDesktopContent>;

DesktopDisplayPosition on(const QString &display, int index)
{
    return DesktopDisplayPosition{display, index};
}

// Builds the expected content: the name with the palette colour of its slot, black by default,
// which the unnamed rows below expect.
Content content(const QString &name, const QString &slot = QStringLiteral("slot-black"))
{
    return MenuBarDesktopContent{name, DesktopPalette::defaultPalette().slot(slot).color};
}

// Three desktops on display "A", the second named "Mail" in blue.
Records threeOnA()
{
    return {storedRecord(u"h0"_qs, 0, on(u"A"_qs, 0)),
            storedRecord(u"h1"_qs, 1, on(u"A"_qs, 1), u"Mail"_qs, u"slot-blue"_qs),
            storedRecord(u"h2"_qs, 2, on(u"A"_qs, 2))};
}

// Scans every pixel and accepts one that is nearly opaque (alpha over 200) and within 39 of the
// colour in each of red, green and blue, so antialiased text still counts; an empty image gives
// false.
bool hasPixelNear(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - color.red()) < 40 && std::abs(pixel.green() - color.green()) < 40 &&
                std::abs(pixel.blue() - color.blue()) < 40 && pixel.alpha() > 200) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// What the menu-bar item shows for the current desktop: which record the position finds, and the badge it draws.
class tst_CurrentDesktopMenuBarLabel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void findsTheCurrentDesktopsRecord_data();
    void findsTheCurrentDesktopsRecord();
    void theBadgeCutsLongNamesByCharacters_data();
    void theBadgeCutsLongNamesByCharacters();
    void theBadgeTextContrastsWithItsColour_data();
    void theBadgeTextContrastsWithItsColour();
    void theFallbackIsTheProductsSymbol();
};

void tst_CurrentDesktopMenuBarLabel::findsTheCurrentDesktopsRecord_data()
{
    QTest::addColumn<Records>("records");
    QTest::addColumn<Position>("position");
    QTest::addColumn<Content>("expected");

    // Records on two displays, for the shared-desktops row whose position names the display
    // "Main".
    const Records two = {storedRecord(u"x"_qs, 0, on(u"A"_qs, 0)), storedRecord(u"y"_qs, 1, on(u"B"_qs, 0))};
    // The middle record has a strip order but no display place; the last two rows show it counted
    // when three shared desktops are reported and no match when only two are.
    const Records partlyPlaced = {storedRecord(u"p"_qs, 0, on(u"A"_qs, 0), u"First"_qs), storedRecord(u"q"_qs, 1),
                                  storedRecord(u"r"_qs, 2, on(u"A"_qs, 1), u"Third"_qs)};

    QTest::newRow("no position") << threeOnA() << Position() << Content();
    // A position holds the display, the index on it and the number of desktops reported there;
    // index 1 of 3 on A is the second record, "Mail" in blue.
    QTest::newRow("a named desktop in its colour")
        << threeOnA() << Position({u"A"_qs, 1, 3}) << content(u"Mail"_qs, u"slot-blue"_qs);
    // With two more records on B, index 1 on B is the fifth record by strip order, so the unnamed
    // desktop is "Desktop 5" in the default black.
    QTest::newRow("an unnamed desktop is numbered by its strip order")
        << (threeOnA() << storedRecord(u"b0"_qs, 3, on(u"B"_qs, 0)) << storedRecord(u"b1"_qs, 4, on(u"B"_qs, 1)))
        << Position({u"B"_qs, 1, 2}) << content(u"Desktop 5"_qs);
    // Four reported desktops against three stored on A do not agree, so no content is given.
    QTest::newRow("the window server counts one more desktop") << threeOnA() << Position({u"A"_qs, 1, 4}) << Content();
    QTest::newRow("another display") << threeOnA() << Position({u"B"_qs, 0, 3}) << Content();
    QTest::newRow("nothing at that place") << threeOnA() << Position({u"A"_qs, 5, 3}) << Content();
    QTest::newRow("no desktops at all") << Records() << Position({u"A"_qs, 0, 0}) << Content();
    // The record without a strip order is skipped, so A still holds three and index 0 is the
    // first, "Desktop 1".
    QTest::newRow("records without a strip order are not counted")
        << (threeOnA() << storedRecord(u"gone"_qs, std::nullopt, on(u"A"_qs, 3))) << Position({u"A"_qs, 0, 3})
        << content(u"Desktop 1"_qs);
    // An unknown slot falls back to the palette's first colour, black here.
    QTest::newRow("a slot the palette lacks shows the first colour")
        << Records{storedRecord(u"odd"_qs, 0, on(u"A"_qs, 0), u"Odd"_qs, u"slot-gold"_qs)} << Position({u"A"_qs, 0, 1})
        << content(u"Odd"_qs, u"slot-black"_qs);
    QTest::newRow("shared desktops on one display")
        << threeOnA() << Position({u"Main"_qs, 1, 3}) << content(u"Mail"_qs, u"slot-blue"_qs);
    QTest::newRow("shared desktops while the records name two displays")
        << two << Position({u"Main"_qs, 0, 2}) << Content();
    QTest::newRow("shared desktops count records without a display")
        << partlyPlaced << Position({u"Main"_qs, 1, 3}) << content(u"Third"_qs);
    QTest::newRow("shared desktops with the unplaced record left out of the count")
        << partlyPlaced << Position({u"Main"_qs, 1, 2}) << Content();
}

void tst_CurrentDesktopMenuBarLabel::findsTheCurrentDesktopsRecord()
{
    QFETCH(Records, records);
    QFETCH(Position, position);
    QFETCH(Content, expected);
    // The records go in before open, and the size check confirms that none were lost before the
    // content is compared.
    StoreFixture fixture;
    fixture.putRecords(records);
    const AppDesktopStateStore &store = fixture.open();
    QCOMPARE(store.axOverlayRecords().size(), records.size());

    QCOMPARE(menuBarContent(store, position), expected);
}

void tst_CurrentDesktopMenuBarLabel::theBadgeCutsLongNamesByCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    const QString coder = QStringLiteral("\U0001F469\u200D\U0001F4BB");
    const QString accented = QStringLiteral("e\u0301");
    const QString flags = QStringLiteral("\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE\U0001F1F9\U0001F1EA"
                                         "\U0001F1F8\U0001F1F3\U0001F1F1\U0001F1E7\U0001F1EA\U0001F1E6\U0001F1F9"
                                         "\U0001F1E8\U0001F1ED\U0001F1F5\U0001F1F1");
    const QString ellipsis = QStringLiteral("\u2026");

    QTest::newRow("one letter") << u"A"_qs << u"A"_qs;
    QTest::newRow("8 characters are shown whole") << u"Desktop1"_qs << u"Desktop1"_qs;
    // The cut text is at most eight user-perceived characters: seven plus the ellipsis.
    QTest::newRow("9 characters keep 7 and an ellipsis") << u"Desktop 1"_qs << u"Desktop"_qs + ellipsis;
    QTest::newRow("8 emoji sequences") << coder.repeated(8) << coder.repeated(8);
    QTest::newRow("9 emoji sequences") << coder.repeated(9) << coder.repeated(7) + ellipsis;
    QTest::newRow("combining marks stay with their letter") << accented.repeated(9) << accented.repeated(7) + ellipsis;
    // Built with UserPerceivedText::prefix, so each flag counts as one character however many code
    // points it holds.
    QTest::newRow("9 flags") << flags << UserPerceivedText::prefix(flags, 7) + ellipsis;
    QTest::newRow("wide letters reach the width cap") << u"WWWWWWWW"_qs << u"WWWWWWWW"_qs;
    // Markup is neither stripped nor escaped.
    QTest::newRow("markup is text") << u"<b>x</b>"_qs << u"<b>x</b>"_qs;
}

void tst_CurrentDesktopMenuBarLabel::theBadgeCutsLongNamesByCharacters()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    const MenuBarStatusImage badge = CurrentDesktopMenuBarLabel::badge(name, DesktopPaletteColors::azure);

    QCOMPARE(badge.text, shown);
    QCOMPARE(badge.accessibilityDescription, name);
    QVERIFY(!badge.isTemplate);
    QVERIFY(badge.symbolName.isEmpty());
    // Height is fixed at 20. Width is the text's advance in a 12-pixel font, rounded up, plus 12,
    // capped at 88; an advance of 70.3 gives 83, while eight wide letters reach the cap.
    const QSizeF size = badge.image.deviceIndependentSize();
    QCOMPARE(size.height(), 20.0);
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    const qreal natural = std::ceil(QFontMetricsF(font).horizontalAdvance(shown)) + 12;
    QCOMPARE(size.width(), std::min(natural, 88.0));
}

void tst_CurrentDesktopMenuBarLabel::theBadgeTextContrastsWithItsColour_data()
{
    QTest::addColumn<DesktopPaletteColor>("color");
    QTest::addColumn<QColor>("text");
    QTest::newRow("black slot: white text") << DesktopPaletteColors::black << QColor(Qt::white);
    // Every component is near one, so the colour is light and black text is expected.
    QTest::newRow("a light colour: black text") << DesktopPaletteColor{0.95, 0.9, 0.5, 1.0} << QColor(Qt::black);
}

void tst_CurrentDesktopMenuBarLabel::theBadgeTextContrastsWithItsColour()
{
    QFETCH(DesktopPaletteColor, color);
    QFETCH(QColor, text);
    const MenuBarStatusImage badge = CurrentDesktopMenuBarLabel::badge(u"Mail"_qs, color);
    // The contrasting colour only has to appear somewhere in the badge.
    QVERIFY(hasPixelNear(badge.image, text));
}

void tst_CurrentDesktopMenuBarLabel::theFallbackIsTheProductsSymbol()
{
    // The fallback is a template symbol described by the product name, with no desktop text.
    const MenuBarStatusImage symbol = CurrentDesktopMenuBarLabel::fallbackSymbol();
    QCOMPARE(symbol.symbolName, u"rectangle.on.rectangle"_qs);
    QCOMPARE(symbol.accessibilityDescription, u"Verrow"_qs);
    QVERIFY(symbol.isTemplate);
    QVERIFY(!symbol.image.isNull());
}

QTEST_MAIN(tst_CurrentDesktopMenuBarLabel)
#include "tst_CurrentDesktopMenuBarLabel.moc"
