/*
 * Checks the inspector kit's building blocks: the shared fonts, CardRow painting and layout,
 * InspectorHeader, StatusMessage and NavRow. Container lays one widget out at a chosen width with
 * zero margins, so its geometry can be read from plain numbers. rendered paints a widget into a
 * transparent ARGB image, so the alpha and colour of single pixels can be read. sameHue compares
 * the RGB channels of two colours within a tolerance and ignores alpha.
 */
#include "Corvane/CardRow.h"
#include "Corvane/InspectorHeader.h"
#include "Corvane/InspectorStyle.h"
#include "Corvane/NavRow.h"
#include "Corvane/PlatformStyle.h"
#include "Corvane/StatusMessage.h"
#include "Corvane/SymbolIcon.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

using namespace Corvane;

namespace {

// `content` laid out alone in a container of the given width, as a page lays out its rows.
struct Container
{
    // The height comes from heightForWidth when the layout reports one, as it does for wrapping
    // text. Otherwise it comes from the size hint. Because of this, a wrapping StatusMessage at
    // width 120 gets as many lines as it needs.
    Container(QWidget *content, int width)
    {
        auto *layout = new QVBoxLayout(&widget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        widget.resize(width, widget.hasHeightForWidth() ? widget.heightForWidth(width) : widget.sizeHint().height());
        widget.show();
    }

    QWidget widget;
};

// The image is filled with transparent first, so any pixel the widget does not paint keeps alpha
// 0. DrawWindowBackground is left out of the render flags, so only the widget's own painting shows
// up in the image.
QImage rendered(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Equal colours but for the rounding a faint alpha brings.
bool sameHue(const QColor &painted, const QColor &expected)
{
    // The tolerance is 8 per channel. For example, a painted red of 52 against an expected 48
    // passes, while a difference of 9 in any one channel fails.
    return qAbs(painted.red() - expected.red()) <= 8 && qAbs(painted.green() - expected.green()) <= 8 &&
           qAbs(painted.blue() - expected.blue()) <= 8;
}

} // namespace

// The inspector kit's building blocks: what they show of what they were given, and what a press does.
class tst_InspectorPrimitives : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fontsAreMadeOnce();
    void cardRowIsAFaintWashOrATintedOutline_data();
    void cardRowIsAFaintWashOrATintedOutline();
    void cardRowSpansItsContainerWithContentAtTheLeadingEdge();
    void headerCentresTheTitleAndNamesBackAfterIt();
    void statusMessageWrapsAndMarksErrors_data();
    void statusMessageWrapsAndMarksErrors();
    void navRowTakesAClickAnywhereOnIt();
};

void tst_InspectorPrimitives::fontsAreMadeOnce()
{
    // Comparing addresses proves that each call returns the same QFont object rather than building
    // a new one.
    QCOMPARE(&InspectorStyle::body(), &InspectorStyle::body());
    QCOMPARE(&InspectorStyle::secondary(), &InspectorStyle::secondary());
    QCOMPARE(InspectorStyle::body().pointSizeF(), 12.0);
    QCOMPARE(InspectorStyle::secondary().pointSizeF(), 11.5);
}

void tst_InspectorPrimitives::cardRowIsAFaintWashOrATintedOutline_data()
{
    QTest::addColumn<std::optional<QColor>>("tint");

    QTest::newRow("no tint") << std::optional<QColor>();
    QTest::newRow("green tint") << std::optional<QColor>(PlatformStyle::green());
}

void tst_InspectorPrimitives::cardRowIsAFaintWashOrATintedOutline()
{
    QFETCH(std::optional<QColor>, tint);

    // An empty content list: only the card's own painting is under test, so it is resized directly
    // and never laid out.
    CardRow card(tint, {});
    card.resize(200, 40);
    const QImage image = rendered(card);
    // (100,20) is the middle of the 200×40 card, and (0,20) is on its left edge, halfway down. The
    // expected alphas are rounded: 0.06×255 = 15.3 gives 15, and 0.1×255 = 25.5 gives 26.
    const QColor inside = image.pixelColor(100, 20);
    const QColor edge = image.pixelColor(0, 20);

    // A faint wash: 0.06 of the ink without a tint, 0.1 of the tint with one.
    QCOMPARE(inside.alpha(), tint ? 26 : 15);
    if (tint) {
        QVERIFY(sameHue(inside, *tint));
        // The outline, inside the edge.
        QVERIFY(edge.alpha() > 2 * inside.alpha());
        QVERIFY(sameHue(edge, *tint));
    } else {
        // With no tint there is no outline, so the edge pixel matches the interior exactly.
        QCOMPARE(edge, inside);
    }
}

void tst_InspectorPrimitives::cardRowSpansItsContainerWithContentAtTheLeadingEdge()
{
    auto *label = new QLabel(QStringLiteral("Hi"));
    auto *card = new CardRow(std::nullopt, {label});
    Container container(card, 300);

    // The Container has zero margins, so the card takes the full 300.
    QCOMPARE(card->width(), 300);
    // Content starts 10 pixels in from the card's leading edge. It keeps its own size-hint width
    // and is not stretched, and it gets the body font.
    QCOMPARE(label->x(), 10);
    QCOMPARE(label->width(), label->sizeHint().width());
    QCOMPARE(label->font(), InspectorStyle::body());
}

void tst_InspectorPrimitives::headerCentresTheTitleAndNamesBackAfterIt()
{
    int backs = 0;
    auto *header = new InspectorHeader(QStringLiteral("About"), [&backs] { ++backs; });
    Container container(header, 300);
    // Takes the first QLabel found below the header as the title.
    QLabel *title = header->findChild<QLabel *>();

    QCOMPARE(header->backButton()->text(), QStringLiteral("Back"));
    QCOMPARE(header->backButton()->accessibleName(), QStringLiteral("Back from About"));
    // The back button sits at the leading edge, and its accessible name includes the page title.
    QCOMPARE(header->backButton()->x(), 0);
    // Centred on the whole header, not on the room beside the button.
    QCOMPARE(title->geometry().center().x(), header->rect().center().x());

    // One click calls the back callback exactly once.
    QTest::mouseClick(header->backButton(), Qt::LeftButton);
    QCOMPARE(backs, 1);
}

void tst_InspectorPrimitives::statusMessageWrapsAndMarksErrors_data()
{
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QColor>("color");

    // Information uses the info.circle symbol in the palette's secondary colour. An error uses the
    // warning triangle in orange.
    QTest::newRow("information") << false << QStringLiteral("info.circle")
                                 << PlatformStyle::secondary(QApplication::palette());
    QTest::newRow("error") << true << QStringLiteral("exclamationmark.triangle") << PlatformStyle::orange();
}

void tst_InspectorPrimitives::statusMessageWrapsAndMarksErrors()
{
    QFETCH(bool, isError);
    QFETCH(QString, symbol);
    QFETCH(QColor, color);

    const QString text = QStringLiteral("The update could not be checked because the feed did not answer in time.");
    auto *message = new StatusMessage(text, isError);
    // The narrow width of 120 makes the 75-character message wrap.
    Container narrow(message, 120);

    QCOMPARE(message->findChild<SymbolIcon *>()->symbolName(), symbol);
    QLabel *label = message->findChild<QLabel *>();
    QCOMPARE(label->palette().color(QPalette::WindowText), color);
    QCOMPARE(label->font(), InspectorStyle::secondary());
    // Several lines at a narrow width, all of the text, nothing cut.
    QCOMPARE(label->text(), text);
    // At least three line spacings tall: the wrapped text grows the message's height through the
    // Container's height-for-width path, and nothing is elided.
    QVERIFY(message->height() >= 3 * label->fontMetrics().lineSpacing());
}

void tst_InspectorPrimitives::navRowTakesAClickAnywhereOnIt()
{
    int presses = 0;
    // The arguments are the symbol, the title, the press callback and the trailing widget, here a
    // count label.
    auto *row = new NavRow(
        QStringLiteral("gear"), QStringLiteral("Settings"), [&presses] { ++presses; }, new QLabel(QStringLiteral("3")));
    Container container(row, 300);

    // Between the trailing content and the chevron: empty space, still the row.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, row->height() / 2));

    QCOMPARE(presses, 1);
    // text() gives back the title that was passed in.
    QCOMPARE(row->text(), QStringLiteral("Settings"));
}

QTEST_MAIN(tst_InspectorPrimitives)
#include "tst_InspectorPrimitives.moc"
