/*
 * Checks how a desktop name is made from user input and how it is decoded from JSON. create trims
 * white space at both ends, keeps the inner text as typed, and refuses a result of more than 20
 * user-perceived characters, counting each emoji sequence, flag or letter with its marks as one.
 * fromJson takes any string as stored, so a decoded name can hold text that create would refuse.
 */
#include "QuilletKit/DesktopIdentity/DesktopName.h"

#include <QJsonDocument>
#include <QtTest>

using namespace QuilletKit;

namespace {

// Builds inputs of an exact length in clusters by concatenating count copies of unit.
QString repeated(const QString &unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// Four people joined by zero-width joiners: one user-perceived character that spans many UTF-16
// units.
const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
// An emoji followed by a skin-tone modifier, one character of four UTF-16 units.
const QString thumbsUpMedium = QString::fromUtf8("\U0001F44D\U0001F3FD");
// Two regional indicators that together make one flag.
const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
// A base letter with two combining marks, one character of three code units.
const QString stackedMarks = QString::fromUtf8("e\u0301\u0323");

} // namespace

class tst_DesktopName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void create_data();
    void create();
    void decodingDoesNotValidate_data();
    void decodingDoesNotValidate();
};

void tst_DesktopName::create_data()
{
    QTest::addColumn<QString>("input");
    // Null when no name is made.
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << QString();
    // Input that is only white space yields no name at all rather than an empty one.
    QTest::newRow("blanks, newline and tab") << QStringLiteral("  \n\t") << QString();
    // U+2028, U+00A0 and U+0085 are all trimmed as white space, so nothing is left and no name is
    // made.
    QTest::newRow("line separator and no-break space only") << QString::fromUtf8("\u2028\u00A0\u0085") << QString();
    QTest::newRow("trimmed at both ends") << QStringLiteral("  Work  ") << QStringLiteral("Work");
    QTest::newRow("newlines around") << QStringLiteral("\r\nMail\n") << QStringLiteral("Mail");
    QTest::newRow("inner blanks stay") << QStringLiteral("Deep   Work") << QStringLiteral("Deep   Work");
    QTest::newRow("inner newline stays") << QStringLiteral(" Deep\nWork ") << QStringLiteral("Deep\nWork");
    QTest::newRow("case stays") << QStringLiteral("mAIL") << QStringLiteral("mAIL");
    // U+200B is not trimmed, so a name made of it alone is kept.
    QTest::newRow("zero-width space is not white space") << QString::fromUtf8("\u200B") << QString::fromUtf8("\u200B");
    QTest::newRow("20 letters") << repeated(QStringLiteral("a"), 20) << repeated(QStringLiteral("a"), 20);
    // The limit applies after trimming: 21 letters fail, while a leading blank plus 20 letters
    // trims to 20 and passes.
    QTest::newRow("21 letters") << repeated(QStringLiteral("a"), 21) << QString();
    QTest::newRow("21 letters with 20 after trimming")
        << QStringLiteral(" ") + repeated(QStringLiteral("a"), 20) << repeated(QStringLiteral("a"), 20);
    // Each family counts as one character however many code units it has, so 20 pass and 21 fail
    // like plain letters.
    QTest::newRow("20 family emoji") << repeated(family, 20) << repeated(family, 20);
    QTest::newRow("21 family emoji") << repeated(family, 21) << QString();
    QTest::newRow("20 emoji with skin tone") << repeated(thumbsUpMedium, 20) << repeated(thumbsUpMedium, 20);
    QTest::newRow("21 emoji with skin tone") << repeated(thumbsUpMedium, 21) << QString();
    QTest::newRow("20 flags") << repeated(flag, 20) << repeated(flag, 20);
    QTest::newRow("21 flags") << repeated(flag, 21) << QString();
    QTest::newRow("20 letters with two combining marks") << repeated(stackedMarks, 20) << repeated(stackedMarks, 20);
    QTest::newRow("21 letters with two combining marks") << repeated(stackedMarks, 21) << QString();
    // CR LF counts as one character, so 10 + 1 + 9 = 20 stays within the limit.
    QTest::newRow("19 letters and a CRLF inside count 20")
        << repeated(QStringLiteral("a"), 10) + QStringLiteral("\r\n") + repeated(QStringLiteral("a"), 9)
        << repeated(QStringLiteral("a"), 10) + QStringLiteral("\r\n") + repeated(QStringLiteral("a"), 9);
}

void tst_DesktopName::create()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);

    const std::optional<DesktopName> name = DesktopName::create(input);
    // A null expected value means create must return nothing; otherwise the stored text must match
    // and still fit the limit.
    QCOMPARE(name.has_value(), !expected.isNull());
    if (name) {
        QCOMPARE(name->rawValue(), expected);
        QVERIFY(DesktopName::graphemeCount(name->rawValue()) <= DesktopName::maximumLength);
    }
}

void tst_DesktopName::decodingDoesNotValidate_data()
{
    QTest::addColumn<QByteArray>("json");
    // Null when decoding fails.
    QTest::addColumn<QString>("expected");

    // Decoding keeps an empty name, a 30-character name and surrounding blanks, none of which
    // create would produce.
    QTest::newRow("empty raw value") << QByteArray(R"({"rawValue":""})") << QStringLiteral("");
    QTest::newRow("30 characters") << QByteArray(R"({"rawValue":"abcdefghijklmnopqrstuvwxyz0123"})")
                                   << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    QTest::newRow("blanks kept") << QByteArray(R"({"rawValue":" a "})") << QStringLiteral(" a ");
    // Only a missing rawValue key or a value that is not a string makes decoding fail.
    QTest::newRow("missing key") << QByteArray(R"({"name":"a"})") << QString();
    QTest::newRow("number") << QByteArray(R"({"rawValue":3})") << QString();
}

void tst_DesktopName::decodingDoesNotValidate()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);

    const std::optional<DesktopName> name = DesktopName::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(name.has_value(), !expected.isNull());
    if (name) {
        QCOMPARE(name->rawValue(), expected);
        // Re-encoding a decoded name and decoding it again must give the same name.
        QCOMPARE(DesktopName::fromJson(name->toJson()), name);
    }
}

QTEST_GUILESS_MAIN(tst_DesktopName)
#include "tst_DesktopName.moc"
