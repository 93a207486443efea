/*
 * Renders the colour circle off screen and checks its square size, its filled disc and that colour
 * changes notify only when the colour really changes.
 */
#include "QuilletKit/SharedUI/DesktopColorPickerCircle.h"

#include "WidgetImage.h"

#include <QSignalSpy>
#include <QtTest>

using namespace QuilletKit;

class tst_DesktopColorPickerCircle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fillsACircleOfTheDiameter();
    void colourChangesNotifyOnlyWhenDifferent();
};

void tst_DesktopColorPickerCircle::fillsACircleOfTheDiameter()
{
    const QColor azure = QColor::fromRgbF(0.184f, 0.447f, 0.671f, 1.0f);
    // The diameter also sets the widget's square size; at 20, pixel (10,10) is the centre and the
    // corner pixels lie outside the disc.
    DesktopColorPickerCircle circle(azure, 20);
    QCOMPARE(circle.size(), QSize(20, 20));

    const QImage image = renderedImage(circle);
    // Compares rgb() only, so the alpha channel plays no part in the centre check.
    QCOMPARE(image.pixelColor(10, 10).rgb(), azure.rgb());
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0); // corners stay outside the circle
    QCOMPARE(image.pixelColor(19, 19).alpha(), 0);
    QVERIFY(image.pixelColor(10, 0).alpha() > 0); // the rim touches the edge
}

void tst_DesktopColorPickerCircle::colourChangesNotifyOnlyWhenDifferent()
{
    DesktopColorPickerCircle circle(Qt::black, 20);
    QSignalSpy spy(&circle, &DesktopColorPickerCircle::colorChanged);

    // Setting the current colour again must emit nothing, while a different colour emits once and
    // repaints.
    circle.setColor(Qt::black);
    QVERIFY(spy.isEmpty());
    circle.setColor(QColor(178, 75, 51));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(renderedImage(circle).pixelColor(10, 10), QColor(178, 75, 51));
}

QTEST_MAIN(tst_DesktopColorPickerCircle)
#include "tst_DesktopColorPickerCircle.moc"
