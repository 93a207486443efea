/*
 * Checks the desktop identity value types: identities built from display and desktop parts or
 * taken as raw text, their round trip through a one-key JSON object, the result type that holds
 * either a resolved identity or a reason, and the strict decoding of a display position. Each test
 * builds values through the public factories and compares them by equality and qHash, so the tests
 * also fix which fields take part in equality.
 */
#include "QuilletKit/DesktopIdentity/DesktopDisplayPosition.h"
#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"
#include "QuilletKit/DesktopIdentity/DesktopIdentityResolution.h"

#include <QJsonDocument>
#include <QtTest>

using namespace QuilletKit;

class tst_DesktopIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValues();
    void identitySurvivesJson();
    void resolution();
    void displayPositionDecoding_data();
    void displayPositionDecoding();
};

void tst_DesktopIdentity::rawValues()
{
    // The display form joins its two parts with colons after a "display:" prefix, and the
    // unassigned form puts its single part after "unassigned:".
    QCOMPARE(DesktopIdentity::onDisplay(QStringLiteral("U"), QStringLiteral("00A1B2")).rawValue(),
             QStringLiteral("display:U:00A1B2"));
    QCOMPARE(DesktopIdentity::unassigned(QStringLiteral("00A1B2")).rawValue(), QStringLiteral("unassigned:00A1B2"));
    // A factory-made identity equals one built from the same raw text, so the factories add
    // nothing beyond the text.
    QCOMPARE(DesktopIdentity::onDisplay(QStringLiteral("U"), QStringLiteral("00A1B2")),
             DesktopIdentity(QStringLiteral("display:U:00A1B2")));
    // Any text is an identity; equality is by raw value alone.
    QCOMPARE(DesktopIdentity(QString()).rawValue(), QString());
    // Raw values compare case-sensitively, so the same hex digits in different case give different
    // identities.
    QVERIFY(DesktopIdentity(QStringLiteral("unassigned:AA")) != DesktopIdentity(QStringLiteral("unassigned:aa")));
    QCOMPARE(qHash(DesktopIdentity(QStringLiteral("x"))), qHash(DesktopIdentity(QStringLiteral("x"))));
}

void tst_DesktopIdentity::identitySurvivesJson()
{
    const DesktopIdentity identity(QStringLiteral("display:37D8832A-2D66-02CA-B9F7-8F30A301B230:0001F3"));
    const QByteArray written = QJsonDocument(identity.toJson()).toJson(QJsonDocument::Compact);
    // Compact encoding fixes the exact stored form: one "rawValue" key holding the text unchanged.
    QCOMPARE(written, QByteArray(R"({"rawValue":"display:37D8832A-2D66-02CA-B9F7-8F30A301B230:0001F3"})"));
    QCOMPARE(DesktopIdentity::fromJson(QJsonDocument::fromJson(written).object()), identity);
    // A null rawValue decodes to an empty optional, not to an identity with empty text.
    QVERIFY(!DesktopIdentity::fromJson(QJsonDocument::fromJson(R"({"rawValue":null})").object()));
}

void tst_DesktopIdentity::resolution()
{
    const DesktopIdentity identity(QStringLiteral("unassigned:0A0B0C"));
    const auto resolved = DesktopIdentityResolution::resolved(identity);
    const auto unresolved = DesktopIdentityResolution::unresolved(QStringLiteral("missing AX hash"));

    QVERIFY(resolved.isResolved());
    QCOMPARE(resolved.identity(), identity);
    QVERIFY(!unresolved.isResolved());
    QCOMPARE(unresolved.reason(), QStringLiteral("missing AX hash"));
    QVERIFY(resolved != unresolved);
    // Two unresolved results with different reasons are unequal, so the reason takes part in
    // equality.
    QVERIFY(unresolved != DesktopIdentityResolution::unresolved(QStringLiteral("other")));
    QCOMPARE(qHash(unresolved), qHash(DesktopIdentityResolution::unresolved(QStringLiteral("missing AX hash"))));
}

void tst_DesktopIdentity::displayPositionDecoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");

    QTest::newRow("both keys") << QByteArray(R"({"displayIdentifier":"D1","index":2})") << true;
    // 2.0 is accepted because the number is integral; 2.5 and a value past the int range are
    // refused in the rows below.
    QTest::newRow("integral written as fraction") << QByteArray(R"({"displayIdentifier":"D1","index":2.0})") << true;
    QTest::newRow("unknown key ignored") << QByteArray(R"({"displayIdentifier":"D1","index":2,"extra":[1]})") << true;
    QTest::newRow("missing index") << QByteArray(R"({"displayIdentifier":"D1"})") << false;
    QTest::newRow("null identifier") << QByteArray(R"({"displayIdentifier":null,"index":2})") << false;
    QTest::newRow("index as text") << QByteArray(R"({"displayIdentifier":"D1","index":"2"})") << false;
    QTest::newRow("fractional index") << QByteArray(R"({"displayIdentifier":"D1","index":2.5})") << false;
    // 4294967298 is 2^32 + 2, so a decoder that truncated to 32 bits would get exactly 2 and match
    // the expected position.
    QTest::newRow("index beyond int") << QByteArray(R"({"displayIdentifier":"D1","index":4294967298})") << false;
    QTest::newRow("identifier as number") << QByteArray(R"({"displayIdentifier":1,"index":2})") << false;
    QTest::newRow("key case matters") << QByteArray(R"({"DisplayIdentifier":"D1","index":2})") << false;
}

void tst_DesktopIdentity::displayPositionDecoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);

    const std::optional<DesktopDisplayPosition> position =
        DesktopDisplayPosition::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(position.has_value(), decodes);
    if (position) {
        // Every decoding row uses identifier D1 and index 2, so one expected value serves them
        // all, and re-encoding must decode back to the same position.
        QCOMPARE(*position, (DesktopDisplayPosition{QStringLiteral("D1"), 2}));
        QCOMPARE(DesktopDisplayPosition::fromJson(position->toJson()), position);
    }
}

QTEST_GUILESS_MAIN(tst_DesktopIdentity)
#include "tst_DesktopIdentity.moc"
