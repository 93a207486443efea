/*
 * Checks the edit-toggle icon: it keeps a fixed square size in both states, shows a pencil that
 * switches to a checkmark when editing, emits one signal per real change, and paints every visible
 * pixel in the widget's foreground palette colour.
 */
#include "QuilletKit/SharedUI/DesktopEditToggleIcon.h"

#include "WidgetImage.h"

#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;

class tst_DesktopEditToggleIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizeIsTheSideInBothStates_data();
    void sizeIsTheSideInBothStates();
    void editingSwitchesTheSymbolAndNotifiesOnlyOnChange();
    void drawsInTheForegroundColour();
};

void tst_DesktopEditToggleIcon::sizeIsTheSideInBothStates_data()
{
    QTest::addColumn<int>("side");
    QTest::newRow("overlay label") << 16;
    QTest::newRow("menu-bar row") << 20;
}

void tst_DesktopEditToggleIcon::sizeIsTheSideInBothStates()
{
    QFETCH(int, side);

    // The size must stay the same when the symbol switches.
    DesktopEditToggleIcon icon(false, side);
    QCOMPARE(icon.size(), QSize(side, side));
    QCOMPARE(icon.sizeHint(), QSize(side, side));
    icon.setEditing(true);
    QCOMPARE(icon.size(), QSize(side, side));
    QCOMPARE(icon.maximumSize(), QSize(side, side)); // a layout cannot stretch it
}

void tst_DesktopEditToggleIcon::editingSwitchesTheSymbolAndNotifiesOnlyOnChange()
{
    DesktopEditToggleIcon icon(false, 16);
    QSignalSpy spy(&icon, &DesktopEditToggleIcon::editingChanged);
    QCOMPARE(icon.symbolName(), QStringLiteral("pencil"));
    // Kept to show that the checkmark rendering differs from the pencil.
    const QImage pencil = renderedImage(icon);

    icon.setEditing(false);
    QVERIFY(spy.isEmpty());

    icon.setEditing(true);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(icon.symbolName(), QStringLiteral("checkmark"));
    QVERIFY(renderedImage(icon) != pencil);

    icon.setEditing(true);
    QCOMPARE(spy.size(), 1);
}

void tst_DesktopEditToggleIcon::drawsInTheForegroundColour()
{
    // One colour after another in the same state: each drawing takes the colour set at that moment.
    for (const bool editing : {false, true}) {
        for (const QColor &ink : {QColor(255, 0, 0), QColor(0, 0, 255)}) {
            DesktopEditToggleIcon icon(editing, 20);
            QPalette palette = icon.palette();
            // Only the foreground role is set, and the icon must paint in exactly that colour.
            palette.setColor(icon.foregroundRole(), ink);
            icon.setPalette(palette);

            const QImage image = renderedImage(icon);
            int inked = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    // Transparent pixels are background; every other pixel must match the ink in
                    // rgb, so anti-aliasing may vary only the alpha.
                    if (pixel.alpha() == 0) {
                        continue;
                    }
                    ++inked;
                    QCOMPARE(pixel.rgb(), ink.rgb());
                }
            }
            // More than 20 inked pixels rules out an icon that draws nothing or next to nothing.
            QVERIFY2(inked > 20, editing ? "checkmark" : "pencil");
        }
    }
}

QTEST_MAIN(tst_DesktopEditToggleIcon)
#include "tst_DesktopEditToggleIcon.moc"
