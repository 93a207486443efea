/*
 * Checks how the overlay theme derives its text, border and background colours from a palette
 * colour. Relative luminance decides the side: above 0.35 the text is black and the border leans
 * toward black, otherwise the text is white and the border leans toward white. Luminance comes
 * from the RGB components, linearised with a straight piece up to the knee and a power curve above
 * it. The border moves 28% of the way toward its target at alpha 0.38, the background keeps the
 * input colour and alpha, and the input alpha never affects the choice.
 */
#include "QuilletKit/Palette/DesktopPalette.h"
#include "QuilletKit/Palette/OverlayDesktopTheme.h"

#include <QtTest>

#include <cmath>

using namespace QuilletKit;

Q_DECLARE_METATYPE(QuilletKit::DesktopPaletteColor)

namespace {

// Share of the distance each border component moves toward its target; for example, red 0.5 on a
// dark colour becomes 0.5 + 0.28 × (1 − 0.5) = 0.64.
constexpr double borderFraction = 0.28;
// Border alpha expected for every input, whatever the input alpha.
constexpr double borderAlpha = 0.38;

// QColor keeps 16 bits per component.
bool closeTo(double actual, double expected)
{
    // Allows one 16-bit step, 1/65535, plus 1e-9, so a value quantised to the nearest step still
    // passes.
    return std::abs(actual - expected) < 1.0 / 65535.0 + 1e-9;
}

} // namespace

class tst_OverlayDesktopTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textAndBorderFollowLuminance_data();
    void textAndBorderFollowLuminance();
    void backgroundKeepsTheColor();
    void alphaTakesNoPartInTheDecision();
    void linearisationBendsAtTheKnee_data();
    void linearisationBendsAtTheKnee();
};

void tst_OverlayDesktopTheme::textAndBorderFollowLuminance_data()
{
    QTest::addColumn<DesktopPaletteColor>("color");
    QTest::addColumn<bool>("light");

    // Every default slot is expected on the dark side; each row is named by its slot id.
    for (const DesktopPaletteSlot &slot : DesktopPalette::defaultPalette().slots) {
        QTest::newRow(qPrintable(slot.id)) << slot.color << false;
    }
    // A grey's luminance is its linear value; 0.35 sits between the components 0.626 and 0.627.
    QTest::newRow("grey just below 0.35") << DesktopPaletteColor{0.626, 0.626, 0.626, 1} << false;
    // Worked through the power curve, 0.627 gives ((0.627 + 0.055) / 1.055)^2.4 ≈ 0.351, just
    // above 0.35, while 0.626 gives about 0.3497.
    QTest::newRow("grey just above 0.35") << DesktopPaletteColor{0.627, 0.627, 0.627, 1} << true;
    QTest::newRow("white") << DesktopPaletteColor{1, 1, 1, 0.5} << true;
    // Red 1 contributes 0.2126 and green 0.9 linearises to about 0.787, times 0.7152 ≈ 0.563, so
    // the total of about 0.776 lands well above 0.35.
    QTest::newRow("bright yellow") << DesktopPaletteColor{1, 0.9, 0.1, 1} << true;
    // Blue carries only the 0.0722 weight, so even at full strength the luminance stays at 0.0722.
    QTest::newRow("pure blue stays dark") << DesktopPaletteColor{0, 0, 1, 1} << false;
}

void tst_OverlayDesktopTheme::textAndBorderFollowLuminance()
{
    QFETCH(DesktopPaletteColor, color);
    QFETCH(bool, light);

    // The threshold is strict: exactly 0.35 counts as dark.
    QCOMPARE(OverlayDesktopTheme::relativeLuminance(color) > 0.35, light);

    const OverlayDesktopTheme theme(color);
    QCOMPARE(theme.foregroundColor, light ? QColor(Qt::black) : QColor(Qt::white));

    const double target = light ? 0.0 : 1.0;
    // Linear interpolation per component toward black (0) or white (1).
    const auto toward = [target](double component) { return component + borderFraction * (target - component); };
    QVERIFY2(closeTo(theme.borderColor.redF(), toward(color.red)), qPrintable(theme.borderColor.name()));
    QVERIFY(closeTo(theme.borderColor.greenF(), toward(color.green)));
    QVERIFY(closeTo(theme.borderColor.blueF(), toward(color.blue)));
    QVERIFY(closeTo(theme.borderColor.alphaF(), borderAlpha));
}

void tst_OverlayDesktopTheme::backgroundKeepsTheColor()
{
    const OverlayDesktopTheme theme(DesktopPaletteColors::orange);
    QVERIFY(closeTo(theme.backgroundColor.redF(), 0.74));
    QVERIFY(closeTo(theme.backgroundColor.greenF(), 0.42));
    QVERIFY(closeTo(theme.backgroundColor.blueF(), 0.18));
    // The background alpha is the input's 0.96, not the border alpha.
    QVERIFY(closeTo(theme.backgroundColor.alphaF(), 0.96));

    // The lightest palette colour is still well on the dark side.
    QVERIFY(qAbs(OverlayDesktopTheme::relativeLuminance(DesktopPaletteColors::orange) - 0.22) < 0.01);
}

void tst_OverlayDesktopTheme::alphaTakesNoPartInTheDecision()
{
    const OverlayDesktopTheme opaque(DesktopPaletteColor{0.627, 0.627, 0.627, 1});
    const OverlayDesktopTheme faint(DesktopPaletteColor{0.627, 0.627, 0.627, 0.1});
    QCOMPARE(faint.foregroundColor, opaque.foregroundColor);
    // rgb() drops alpha, so the components and the border alpha are compared separately; both must
    // match even though the inputs' alphas are 1 and 0.1.
    QCOMPARE(faint.borderColor.rgb(), opaque.borderColor.rgb());
    QCOMPARE(faint.borderColor.alphaF(), opaque.borderColor.alphaF());
}

void tst_OverlayDesktopTheme::linearisationBendsAtTheKnee_data()
{
    QTest::addColumn<double>("red");
    QTest::addColumn<double>("linear");

    // The two pieces nearly meet at the knee, but not quite: each side must use its own.
    QTest::newRow("at the knee: the straight piece") << 0.03928 << 0.03928 / 12.92;
    // The knee value itself takes the straight piece, so that piece covers values up to and
    // including 0.03928; anything above follows ((x + 0.055) / 1.055)^2.4.
    QTest::newRow("just above: the power curve") << 0.03929 << std::pow((0.03929 + 0.055) / 1.055, 2.4);
    QTest::newRow("just below: the straight piece") << 0.03927 << 0.03927 / 12.92;
}

void tst_OverlayDesktopTheme::linearisationBendsAtTheKnee()
{
    QFETCH(double, red);
    QFETCH(double, linear);

    // With green and blue at zero, luminance is just 0.2126 times the linearised red, so the
    // expected value shows which piece was used.
    QCOMPARE(OverlayDesktopTheme::relativeLuminance(DesktopPaletteColor{red, 0, 0, 1}), 0.2126 * linear);
}

QTEST_GUILESS_MAIN(tst_OverlayDesktopTheme)
#include "tst_OverlayDesktopTheme.moc"
