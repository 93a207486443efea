/*
 * Checks the grapheme-cluster helpers behind desktop names: length counts user-perceived
 * characters, prefix keeps whole clusters up to a count, and droppingLast removes one cluster from
 * the end. The constants are built from code points so that each row's cluster makeup is visible,
 * and the last test ties this counting to the 20-character limit of DesktopName::create.
 */
#include "QuilletKit/DesktopIdentity/DesktopName.h"
#include "QuilletKit/DesktopIdentity/UserPerceivedText.h"

#include <QtTest>

using namespace QuilletKit;

namespace {

// Built from code points so that the table shows exactly what each cluster holds.
QString fromCodePoints(std::initializer_list<char32_t> codePoints)
{
    // fromUcs4 turns each 32-bit code point into one or two UTF-16 units, so code points above
    // U+FFFF become surrogate pairs.
    return QString::fromUcs4(std::data(codePoints), qsizetype(codePoints.size()));
}

const QString family = fromCodePoints({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467}); // 3 people joined, 8 UTF-16 units
const QString flag = fromCodePoints({0x1F1F3, 0x1F1F4});                            // regional indicators N O
const QString thumbsUpDark = fromCodePoints({0x1F44D, 0x1F3FF});                    // emoji with skin tone
const QString eAcuteCombining = fromCodePoints({U'e', 0x0301});
const QString hangulJamo = fromCodePoints({0x1100, 0x1161, 0x11A8}); // one syllable from three jamo

} // namespace

class tst_UserPerceivedText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lengthCountsClusters_data();
    void lengthCountsClusters();
    void prefixNeverSplitsACluster_data();
    void prefixNeverSplitsACluster();
    void droppingLastRemovesOneWholeCluster_data();
    void droppingLastRemovesOneWholeCluster();
    void desktopNamesCountFlagsAfterEmojiAsOne();
};

void tst_UserPerceivedText::lengthCountsClusters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("length");

    QTest::newRow("empty") << QString() << qsizetype(0);
    QTest::newRow("ascii") << QStringLiteral("Work") << qsizetype(4);
    QTest::newRow("zwj family") << family << qsizetype(1);
    QTest::newRow("flag") << flag << qsizetype(1);
    QTest::newRow("skin tone") << thumbsUpDark << qsizetype(1);
    QTest::newRow("combining accent") << eAcuteCombining << qsizetype(1);
    QTest::newRow("hangul jamo") << hangulJamo << qsizetype(1);
    // CR followed by LF is one cluster, not two.
    QTest::newRow("crlf") << QStringLiteral("\r\n") << qsizetype(1);
    // Regional indicators pair from the start of each run, so the emoji before them does not shift
    // the pairing: 1 + 1 + 1 = 3.
    QTest::newRow("flags after an emoji") << (thumbsUpDark + flag + flag) << qsizetype(3);
    // Three regional indicators: the first two pair into a flag and the third stands alone, giving
    // 2.
    QTest::newRow("odd regional indicator stands alone") << (flag + fromCodePoints({0x1F1F3})) << qsizetype(2);
    // A, the family, the flag, the space and the accented e: 5 clusters.
    QTest::newRow("mixed") << (QStringLiteral("A") + family + flag + QStringLiteral(" ") + eAcuteCombining)
                           << qsizetype(5);
}

void tst_UserPerceivedText::lengthCountsClusters()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, length);
    QCOMPARE(UserPerceivedText::length(text), length);
}

void tst_UserPerceivedText::prefixNeverSplitsACluster_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("shorter than the limit") << QStringLiteral("Desk") << qsizetype(20) << QStringLiteral("Desk");
    QTest::newRow("25 letters keep 20") << QStringLiteral("abcdefghijklmnopqrstuvwxy") << qsizetype(20)
                                        << QStringLiteral("abcdefghijklmnopqrst");
    // The cut falls between two families, never inside the joined sequence of the 21st.
    QTest::newRow("21 families keep 20 whole") << family.repeated(21) << qsizetype(20) << family.repeated(20);
    QTest::newRow("cut after a flag") << (QStringLiteral("ab") + flag + flag) << qsizetype(3)
                                      << (QStringLiteral("ab") + flag);
    // With a count of 2 the cut falls after the family and the first flag, keeping both indicators
    // of that flag together.
    QTest::newRow("cut after an emoji keeps its flag") << (family + flag + flag) << qsizetype(2) << (family + flag);
    QTest::newRow("cut keeps combining mark") << (eAcuteCombining + eAcuteCombining) << qsizetype(1) << eAcuteCombining;
    QTest::newRow("zero") << QStringLiteral("abc") << qsizetype(0) << QString();
    // Zero or a negative count gives an empty string rather than an error.
    QTest::newRow("negative") << QStringLiteral("abc") << qsizetype(-1) << QString();
}

void tst_UserPerceivedText::prefixNeverSplitsACluster()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, count);
    QFETCH(QString, expected);

    const QString result = UserPerceivedText::prefix(text, count);
    QCOMPARE(result, expected);
    // A high surrogate at the end would mean a code point had been cut in half.
    QVERIFY(result.isEmpty() || !result.back().isHighSurrogate());
}

void tst_UserPerceivedText::droppingLastRemovesOneWholeCluster_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ascii") << QStringLiteral("Work") << QStringLiteral("Wor");
    QTest::newRow("zwj family") << (QStringLiteral("a") + family) << QStringLiteral("a");
    // A text of one cluster becomes empty, the modifier going with its emoji.
    QTest::newRow("skin tone") << thumbsUpDark << QString();
    // The e goes together with its combining accent, leaving the plain letters.
    QTest::newRow("combining accent") << (QStringLiteral("caf") + eAcuteCombining) << QStringLiteral("caf");
}

void tst_UserPerceivedText::droppingLastRemovesOneWholeCluster()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(UserPerceivedText::droppingLast(text), expected);
}

void tst_UserPerceivedText::desktopNamesCountFlagsAfterEmojiAsOne()
{
    // 20 characters: ten emoji, each followed by a flag.
    const QString twenty = QString(thumbsUpDark + flag).repeated(10);
    QVERIFY(DesktopName::create(twenty));
    // One more letter makes 21 clusters, past the limit, so create refuses it.
    QVERIFY(!DesktopName::create(twenty + QStringLiteral("a")));
}

QTEST_GUILESS_MAIN(tst_UserPerceivedText)
#include "tst_UserPerceivedText.moc"
