/*
 * Table-driven checks of two text formatters. rectDescription prints a QRectF as nested origin and
 * size pairs, each coordinate at full precision. roundedText rounds a double to integer text
 * without narrowing it to a 64-bit range. Each _data slot supplies rows that the matching slot
 * fetches and compares.
 */
#include "QuilletKit/Platform/ScreenGeometry.h"

#include <QtTest>

#include <limits>

using namespace QuilletKit;

class tst_ScreenGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rectDescriptionPrintsEachNumberExactly_data();
    void rectDescriptionPrintsEachNumberExactly();
    void roundedTextNeverNarrowsOutOfRange_data();
    void roundedTextNeverNarrowsOutOfRange();
};

void tst_ScreenGeometry::rectDescriptionPrintsEachNumberExactly_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QString>("expected");

    QTest::newRow("whole") << QRectF(0, -25, 1440, 900) << QStringLiteral("{{0, -25}, {1440, 900}}");
    // Whole numbers stay digits where the shortest general form would switch to an exponent.
    QTest::newRow("large whole") << QRectF(1000000, 0, 1e15, 1)
                                 << QStringLiteral("{{1000000, 0}, {1000000000000000, 1}}");
    // 0.1 + 0.2 is not exactly 0.3 in binary, so an exact printer has to show all seventeen
    // significant digits rather than 0.3.
    QTest::newRow("fractions keep every digit")
        << QRectF(0.1 + 0.2, 12.5, 0.25, 1) << QStringLiteral("{{0.30000000000000004, 12.5}, {0.25, 1}}");
    // 1e19 is past the largest signed 64-bit integer, and the expected text switches to exponent
    // form.
    QTest::newRow("beyond 64 bits") << QRectF(1e19, 0, 1, 1) << QStringLiteral("{{1e+19, 0}, {1, 1}}");
}

void tst_ScreenGeometry::rectDescriptionPrintsEachNumberExactly()
{
    QFETCH(QRectF, rect);
    QFETCH(QString, expected);
    QCOMPARE(ScreenGeometry::rectDescription(rect), expected);
}

void tst_ScreenGeometry::roundedTextNeverNarrowsOutOfRange_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, not the even neighbours 2 and
    // -2.
    QTest::newRow("half away from zero") << 2.5 << QStringLiteral("3");
    QTest::newRow("negative half away from zero") << -2.5 << QStringLiteral("-3");
    // Negative zero prints with no sign.
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("0");
    // -2^63 is the smallest signed 64-bit value and is exact as a double. The next row, 2^63, is
    // one past the largest, so a qint64 could not hold it.
    QTest::newRow("largest 64-bit magnitude") << -9223372036854775808.0 << QStringLiteral("-9223372036854775808");
    QTest::newRow("2^63") << 9223372036854775808.0 << QStringLiteral("9223372036854775808");
    // 1e20 prints as its full 21-digit integer, not in exponent form.
    QTest::newRow("huge") << 1e20 << QStringLiteral("100000000000000000000");
    // Infinity has no integer value and comes back as the text inf.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QStringLiteral("inf");
}

void tst_ScreenGeometry::roundedTextNeverNarrowsOutOfRange()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(ScreenGeometry::roundedText(value), expected);
}

QTEST_GUILESS_MAIN(tst_ScreenGeometry)

#include "tst_ScreenGeometry.moc"
