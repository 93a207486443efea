/*
 * Builds swatch trays from the default palette and checks their buttons, checkmarks, natural size,
 * their geometry against the overlay layout, and click handling. Each button is named
 * desktop-color- plus its slot id, which the helpers and findChild rely on. The checkmark is
 * checked twice: through the buttons' checked state, and by counting near-white pixels in the
 * rendered tray.
 */
#include "QuilletKit/Overlay/OverlayDesktopLayoutBuilder.h"
#include "QuilletKit/SharedUI/DesktopColorSwatchTray.h"

#include "WidgetImage.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;

namespace {

const DesktopPalette &palette()
{
    return DesktopPalette::defaultPalette();
}

// Collects the names of checked buttons in tray order; an empty list means no swatch is selected.
QStringList checkedSlots(const DesktopColorSwatchTray &tray)
{
    QStringList checked;
    for (const QAbstractButton *button : tray.swatchButtons()) {
        if (button->isChecked()) {
            checked.append(button->objectName());
        }
    }
    return checked;
}

// Near-white pixels inside a swatch, away from its rim: only a checkmark puts them there.
int whitePixelsInside(const QImage &image, const QRect &swatch)
{
    int count = 0;
    // The 3-pixel margin skips the swatch's anti-aliased rim; on a 24-point swatch it scans
    // offsets 3 to 20, an 18 × 18 block.
    for (int y = swatch.top() + 3; y <= swatch.bottom() - 3; ++y) {
        for (int x = swatch.left() + 3; x <= swatch.right() - 3; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts as white only when all three channels exceed 200.
            if (pixel.red() > 200 && pixel.green() > 200 && pixel.blue() > 200) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

class tst_DesktopColorSwatchTray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneNamedSwatchPerSlotInPaletteOrder();
    void checkmarkFollowsTheSelectedSlot_data();
    void checkmarkFollowsTheSelectedSlot();
    void naturalSizeIsTheRowWithItsInsets_data();
    void naturalSizeIsTheRowWithItsInsets();
    void swatchesLieWhereThePointerTapLooksForThem();
    void clickingASwatchSelectsItsSlotOnce();
};

void tst_DesktopColorSwatchTray::oneNamedSwatchPerSlotInPaletteOrder()
{
    // The last argument is the selection callback, left empty here.
    DesktopColorSwatchTray tray(palette(), QStringLiteral("slot-black"), 24, {});

    const QList<QAbstractButton *> buttons = tray.swatchButtons();
    // Nine buttons, one per slot of the default palette, in palette order.
    QCOMPARE(buttons.size(), 9);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons.at(i)->objectName(), QStringLiteral("desktop-color-") + palette().slots.at(i).id);
    }
    QAbstractButton *blue = tray.findChild<QAbstractButton *>(QStringLiteral("desktop-color-slot-blue"));
    QVERIFY(blue);
    QCOMPARE(blue->accessibleName(), QStringLiteral("Select color slot-blue"));
    QCOMPARE(blue->size(), QSize(24, 24));
}

void tst_DesktopColorSwatchTray::checkmarkFollowsTheSelectedSlot_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QStringList>("checked");

    QTest::newRow("a slot of the palette")
        << QStringLiteral("slot-teal") << QStringList{QStringLiteral("desktop-color-slot-teal")};
    // An unknown id, or one that differs only in case, checks no swatch, so the match is exact.
    QTest::newRow("no such slot") << QStringLiteral("slot-gold") << QStringList{};
    QTest::newRow("case matters") << QStringLiteral("Slot-teal") << QStringList{};
}

void tst_DesktopColorSwatchTray::checkmarkFollowsTheSelectedSlot()
{
    QFETCH(QString, selected);
    QFETCH(QStringList, checked);

    DesktopColorSwatchTray tray(palette(), selected, 24, {});
    QCOMPARE(checkedSlots(tray), checked);

    const QImage image = renderedImage(tray);
    for (const QAbstractButton *button : tray.swatchButtons()) {
        const int white = whitePixelsInside(image, button->geometry());
        // A checked swatch needs more than 5 white pixels, and every other swatch must have none.
        QVERIFY2(button->isChecked() ? white > 5 : white == 0, qPrintable(button->objectName()));
    }

    // Moving the selection notifies once and moves the one checkmark.
    QSignalSpy spy(&tray, &DesktopColorSwatchTray::selectedSlotIDChanged);
    tray.setSelectedSlotID(QStringLiteral("slot-red"));
    // The repeated identical call must not notify a second time.
    tray.setSelectedSlotID(QStringLiteral("slot-red"));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(checkedSlots(tray), QStringList{QStringLiteral("desktop-color-slot-red")});
}

void tst_DesktopColorSwatchTray::naturalSizeIsTheRowWithItsInsets_data()
{
    QTest::addColumn<int>("swatchSize");
    QTest::addColumn<QSize>("size");

    // 9 × 24 + 8 × 4 = 248, plus 8 on each side.
    QTest::newRow("overlay") << 24 << QSize(264, 40);
    // At 26: 9 × 26 + 8 × 4 = 266 wide plus 16 gives 282, and 26 + 16 gives a height of 42.
    QTest::newRow("menu bar") << 26 << QSize(282, 42);
}

void tst_DesktopColorSwatchTray::naturalSizeIsTheRowWithItsInsets()
{
    QFETCH(int, swatchSize);
    QFETCH(QSize, size);

    DesktopColorSwatchTray tray(palette(), QStringLiteral("slot-black"), swatchSize, {});
    QCOMPARE(tray.sizeHint(), size);
    QCOMPARE(tray.size(), size);
    // The first swatch sits right at the 8-point inset when the tray has its natural size.
    QCOMPARE(tray.swatchButtons().first()->pos(), QPoint(8, 8));
}

void tst_DesktopColorSwatchTray::swatchesLieWhereThePointerTapLooksForThem()
{
    // One desktop, for which the layout builder computes a colour-tray frame and per-slot frames.
    const OverlayDesktop desktop(QStringLiteral("Desktop 1"), QStringLiteral("Desktop 1"), 0,
                                 QRectF(100, 500, 300, 170), std::nullopt, OverlayDesktop::DisplaySource::default_,
                                 OverlayDesktop::AttentionState::normal, OverlayDesktop::RenderMode::standard,
                                 DesktopIdentityResolution::resolved(DesktopIdentity(QStringLiteral("unassigned:A"))),
                                 DesktopOverlayColorSelection::defaultSelection());
    const OverlayDesktopLayout layout =
        OverlayDesktopLayoutBuilder(OverlayLayoutMetrics::forOperatingSystemMajorVersion(26))
            .build({desktop}, std::nullopt)
            .first();
    const QRectF tray = layout.colorTrayFrame;

    DesktopColorSwatchTray widget(palette(), QStringLiteral("slot-black"), 24, {});
    widget.resize(tray.size().toSize());
    widget.show(); // a hidden widget is told of its new size only when shown

    const QList<OverlayDesktopLayout::ColorSlotFrame> frames = layout.colorSlotFrames(palette().slots);
    for (qsizetype i = 0; i < frames.size(); ++i) {
        // The layout's frames are bottom-up screen coordinates; the widget's are top-down and tray-local.
        const QRectF frame = frames.at(i).frame;
        // x is taken relative to the tray's left edge, and y is flipped: the tray's top in
        // bottom-up terms (y + height) minus the frame's top gives the distance down from the
        // tray's top.
        const QRect expected(int(frame.x() - tray.x()), int(tray.y() + tray.height() - frame.y() - frame.height()),
                             int(frame.width()), int(frame.height()));
        QCOMPARE(widget.swatchButtons().at(i)->geometry(), expected);
    }
    // The tray frame is wider than the natural 264, so the row is centred and the first swatch
    // sits 6 points further in than the 8-point inset.
    QCOMPARE(widget.swatchButtons().first()->geometry(), QRect(14, 8, 24, 24));

    // The capsule behind them keeps its natural 264 points, centred: the frame's outer 6 points stay clear.
    const QImage image = renderedImage(widget);
    const int middle = image.height() / 2;
    // Columns 0 to 5 and their mirror on the right must be fully transparent.
    for (const int x : {0, 5, image.width() - 6, image.width() - 1}) {
        QCOMPARE(image.pixelColor(x, middle).alpha(), 0);
    }
    // Columns 7 and width − 8 fall inside the capsule and must be mostly opaque.
    for (const int x : {7, image.width() - 8}) {
        QVERIFY(image.pixelColor(x, middle).alpha() > 100);
    }
}

void tst_DesktopColorSwatchTray::clickingASwatchSelectsItsSlotOnce()
{
    QList<DesktopPaletteSlot> selected;
    DesktopColorSwatchTray tray(palette(), QStringLiteral("slot-black"), 26,
                                [&selected](const DesktopPaletteSlot &slot) { selected.append(slot); });
    tray.show();
    QAbstractButton *teal = tray.findChild<QAbstractButton *>(QStringLiteral("desktop-color-slot-teal"));

    // A real mouse click on the shown button must call the callback exactly once, with the teal
    // slot.
    QTest::mouseClick(teal, Qt::LeftButton);

    QCOMPARE(selected, QList<DesktopPaletteSlot>{palette().slot(QStringLiteral("slot-teal"))});
    // The tray keeps no choice of its own: the caller moves the checkmark.
    QCOMPARE(checkedSlots(tray), QStringList{QStringLiteral("desktop-color-slot-black")});
}

QTEST_MAIN(tst_DesktopColorSwatchTray)
#include "tst_DesktopColorSwatchTray.moc"
