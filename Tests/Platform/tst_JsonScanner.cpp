/*
 * Tests JsonScanner, a pull reader for strict JSON, and reads JsonWriter output back through it.
 * The caller steers the scanner: beginObject/nextKey or beginArray/nextElement, then typed reads
 * such as string, number, numberToken, boolean and null, and finally finish() to confirm nothing
 * follows. Any wrong step sets a failed state that every later call keeps. The helpers build
 * inputs: scansWhole skips one value and checks the end, decodedString reads a lone string
 * literal, and manyKeys builds objects long enough to test duplicate-key detection. The cases
 * cover validity rules, string decoding, shared storage for repeated strings, number parsing, the
 * depth limit and writer round trips.
 */
#include "QuilletKit/Platform/JsonScanner.h"
#include "QuilletKit/Platform/JsonWriter.h"

#include <QJsonDocument>
#include <QtTest>

using namespace QuilletKit;

namespace {

// Walks any document to its end, as a decoder skipping unknown values does.
bool scansWhole(const QByteArray &text)
{
    // skipValue walks the whole value including nested containers; finish then rejects anything
    // left over, such as a second value.
    JsonScanner scanner(text);
    return scanner.skipValue() && scanner.finish();
}

QString decodedString(const QByteArray &literal)
{
    // finish() is required too, so text after the closing quote makes the literal invalid.
    JsonScanner scanner(literal);
    const std::optional<QString> text = scanner.string();
    // Any failure collapses to a marker that no row expects as decoded text.
    return text && scanner.finish() ? *text : QStringLiteral("<invalid>");
}

// An object with `count` keys "k0", "k1", …, and `again` once more at the end.
QByteArray manyKeys(int count, const char *again)
{
    // Each key is followed by its index as the value and a comma, ready for the final key.
    QByteArray text("{");
    for (int i = 0; i < count; ++i) {
        text += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
    }
    // A null `again` gives "end", a key distinct from every "k" key; manyKeys(40, "k7") repeats k7
    // after k0 through k39.
    text += '"' + QByteArray(again ? again : "end") + "\":0}";
    return text;
}

} // namespace

// Runs without a GUI; each slot is one case and the _data slots supply rows.
class tst_JsonScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validity_data();
    void validity();
    void strings_data();
    void strings();
    void longStringsFindEveryCharacterThatNeedsAttention();
    void aRepeatedStringIsSharedOnlyWhenItIsTheSameText_data();
    void aRepeatedStringIsSharedOnlyWhenItIsTheSameText();
    void numbers_data();
    void numbers();
    void wrongTypeFails();
    void nestingIsBounded();
    void writerOutputReadsBack();
    void exactIntegersAndBooleansReadBack();
};

// Strict RFC 8259: stricter than QJsonDocument, which lets "1.", raw control characters, unknown escapes and
// lone surrogates pass.
void tst_JsonScanner::validity_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");

    QTest::newRow("empty object") << QByteArray("{}") << true;
    QTest::newRow("nested") << QByteArray(R"( {"a":[1,-2.5e3,true,false,null,{"b":"c"}],"d":{}} )") << true;
    // A byte order mark before the value is skipped.
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF{}") << true;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("only white space") << QByteArray(" \n") << false;
    QTest::newRow("trailing comma in object") << QByteArray(R"({"a":1,})") << false;
    QTest::newRow("trailing comma in array") << QByteArray("[1,]") << false;
    QTest::newRow("leading comma") << QByteArray("[,1]") << false;
    QTest::newRow("missing colon") << QByteArray(R"({"a" 1})") << false;
    QTest::newRow("unquoted key") << QByteArray("{a:1}") << false;
    QTest::newRow("single quotes") << QByteArray("{'a':1}") << false;
    QTest::newRow("unclosed object") << QByteArray(R"({"a":1)") << false;
    QTest::newRow("unclosed string") << QByteArray(R"({"a":"b)") << false;
    QTest::newRow("garbage after the value") << QByteArray("{} x") << false;
    QTest::newRow("two values") << QByteArray("{}{}") << false;
    QTest::newRow("bad literal") << QByteArray("[nul]") << false;
    QTest::newRow("key given twice") << QByteArray(R"({"a":1,"a":1})") << false;
    // The escape spells the same key "ab", so duplicates are caught after decoding, not by raw
    // bytes.
    QTest::newRow("key given twice, once escaped") << QByteArray(R"({"ab":1,"a\u0062":2})") << false;
    QTest::newRow("key given twice deep down") << QByteArray(R"([{"x":{"a":[],"b":0,"a":null}}])") << false;
    // Duplicates are checked per object, so the same key in different objects is fine.
    QTest::newRow("same key in sibling and nested objects")
        << QByteArray(R"({"a":{"a":1},"b":[{"a":1},{"a":2}]})") << true;
    QTest::newRow("key given twice among many") << manyKeys(40, "k7") << false;
    // An unescaped key is held by the scanner itself: it must still be there when its twin comes.
    QTest::newRow("key given twice, escaped first") << QByteArray(R"({"a\u0062":1,"x":[1,{"y":2}],"ab":2})") << false;
    // The escaped spelling of "esc" comes first, followed by forty plain keys and then a plain
    // "esc"; mid(1) drops manyKeys' opening brace so the two pieces join into one object.
    QTest::newRow("key given twice among many, escaped first")
        << QByteArray(R"({"e\u0073c":0,)") + manyKeys(40, "esc").mid(1) << false;
    // The escape spells "k7", which already stands among the earlier keys.
    QTest::newRow("key given twice among many, escaped last") << manyKeys(40, "k\\u0037") << false;
    QTest::newRow("many distinct keys") << manyKeys(40, nullptr) << true;
    QTest::newRow("capital literal") << QByteArray("[True]") << false;
    QTest::newRow("leading zero") << QByteArray("[01]") << false;
    QTest::newRow("bare dot") << QByteArray("[1.]") << false;
    QTest::newRow("plus sign") << QByteArray("[+1]") << false;
    QTest::newRow("hex") << QByteArray("[0x10]") << false;
    QTest::newRow("infinity") << QByteArray("[Infinity]") << false;
    // 1e400 lies beyond the range of a double, so it is rejected rather than read as infinity.
    QTest::newRow("number too large") << QByteArray("[1e400]") << false;
    QTest::newRow("raw control character in string") << QByteArray("[\"a\tb\"]") << false;
    QTest::newRow("bad escape") << QByteArray(R"(["\x41"])") << false;
    QTest::newRow("short unicode escape") << QByteArray(R"(["\u12"])") << false;
    QTest::newRow("lone low surrogate") << QByteArray(R"(["\udc00"])") << false;
    QTest::newRow("high surrogate without low") << QByteArray(R"(["\ud83d"])") << false;
    QTest::newRow("invalid UTF-8") << QByteArray("[\"\xC3\x28\"]") << false;
    QTest::newRow("overlong UTF-8") << QByteArray("[\"\xC0\xAF\"]") << false;
    QTest::newRow("UTF-8 surrogate") << QByteArray("[\"\xED\xA0\x80\"]") << false;
    QTest::newRow("truncated UTF-8") << QByteArray("[\"\xE2\x82\"]") << false;
    // The explicit length keeps the NUL byte, which would otherwise end a C string.
    QTest::newRow("NUL byte outside string") << QByteArray("[1,\0]", 5) << false;
}

void tst_JsonScanner::validity()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);

    QCOMPARE(scansWhole(text), valid);
}

void tst_JsonScanner::strings_data()
{
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray(R"("Mail")") << QStringLiteral("Mail");
    // The escaped solidus decodes to a plain slash.
    QTest::newRow("escapes") << QByteArray(R"("a\"b\\c\/d\b\f\n\r\t")") << QStringLiteral("a\"b\\c/d\b\f\n\r\t");
    QTest::newRow("unicode escape") << QByteArray(R"("\u00e9\u20AC")") << QString::fromUtf8("\u00E9\u20AC");
    // An escaped surrogate pair joins into one code point beyond the Basic Multilingual Plane.
    QTest::newRow("surrogate pair") << QByteArray(R"("\ud83d\ude00")") << QString::fromUtf8("\U0001F600");
    QTest::newRow("raw UTF-8") << QByteArray("\"\xF0\x9F\x98\x80 \xC3\xA9\"") << QString::fromUtf8("\U0001F600 \u00E9");
    QTest::newRow("escaped NUL") << QByteArray(R"("a\u0000b")")
                                 << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
}

void tst_JsonScanner::strings()
{
    QFETCH(QByteArray, literal);
    QFETCH(QString, expected);
    QCOMPARE(decodedString(literal), expected);
}

void tst_JsonScanner::longStringsFindEveryCharacterThatNeedsAttention()
{
    // Plain text is taken many bytes at a time: whatever stands at any place in a long string, and wherever the
    // string ends, is still seen.
    const QByteArray plain = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLM";
    // Lengths 0 to 49 put the end of the string at every position within the chunks read at once;
    // the unclosed form must always fail.
    for (int length = 0; length <= plain.size(); ++length) {
        QCOMPARE(decodedString('"' + plain.left(length) + '"'), QString::fromLatin1(plain.left(length)));
        QCOMPARE(decodedString('"' + plain.left(length)), QStringLiteral("<invalid>"));
    }
    // At each position: an escape and two-byte UTF-8 decode; DEL (0x7F) is allowed, since only
    // characters below 0x20 are control characters here; tab and NUL are rejected raw; 0xFF is
    // never valid UTF-8.
    for (int at = 0; at < plain.size(); ++at) {
        const auto with = [&plain, at](const QByteArray &inserted) -> QByteArray {
            return '"' + plain.left(at) + inserted + plain.mid(at) + '"';
        };
        const QString before = QString::fromLatin1(plain.left(at));
        const QString after = QString::fromLatin1(plain.mid(at));
        QCOMPARE(decodedString(with("\\n")), before + u'\n' + after);
        QCOMPARE(decodedString(with("\xC3\xA9")), before + QChar(0xE9) + after);
        QCOMPARE(decodedString(with("\x7F")), before + QChar(0x7F) + after);
        QCOMPARE(decodedString(with("\t")), QStringLiteral("<invalid>"));
        QCOMPARE(decodedString(with(QByteArray(1, '\0'))), QStringLiteral("<invalid>"));
        QCOMPARE(decodedString(with("\xFF")), QStringLiteral("<invalid>"));
        // A quote inside ends the string early: what follows is not JSON.
        QCOMPARE(decodedString(with("\"")), at == plain.size() ? before : QStringLiteral("<invalid>"));
    }
}

void tst_JsonScanner::aRepeatedStringIsSharedOnlyWhenItIsTheSameText_data()
{
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("shared");

    QTest::newRow("same text") << QByteArray(R"("slot-teal")") << QStringLiteral("slot-teal")
                               << QStringLiteral("slot-teal") << true;
    QTest::newRow("other text") << QByteArray(R"("slot-red")") << QStringLiteral("slot-teal")
                                << QStringLiteral("slot-red") << false;
    QTest::newRow("same length") << QByteArray(R"("slot-rad")") << QStringLiteral("slot-red")
                                 << QStringLiteral("slot-rad") << false;
    // Two UTF-8 bytes read one by one spell a different text of the same length.
    QTest::newRow("UTF-8 against its Latin-1 reading")
        << QByteArray("\"\xC3\xA9\"") << QString::fromLatin1("\xC3\xA9") << QString(QChar(0xE9)) << false;
    // The escaped literal decodes to equal text, yet the expected result still gets its own
    // storage.
    QTest::newRow("escaped") << QByteArray(R"("slot\u002dteal")") << QStringLiteral("slot-teal")
                             << QStringLiteral("slot-teal") << false;
}

void tst_JsonScanner::aRepeatedStringIsSharedOnlyWhenItIsTheSameText()
{
    QFETCH(QByteArray, literal);
    QFETCH(QString, previous);
    QFETCH(QString, expected);
    QFETCH(bool, shared);

    JsonScanner scanner(literal);
    // Passing the previous QString lets the scanner return that same QString instead of building a
    // new one.
    const std::optional<QString> text = scanner.string(previous);
    QVERIFY(text);
    QVERIFY(scanner.finish());
    QCOMPARE(*text, expected);
    // Equal data pointers mean the returned QString shares the previous one's storage.
    QCOMPARE(text->constData() == previous.constData(), shared);
}

void tst_JsonScanner::numbers_data()
{
    QTest::addColumn<QByteArray>("literal");
    QTest::addColumn<double>("expected");

    QTest::newRow("integer") << QByteArray("14") << 14.0;
    // Negative zero compares equal to 0.0, so this row only checks that "-0" parses.
    QTest::newRow("negative zero") << QByteArray("-0") << 0.0;
    QTest::newRow("fraction") << QByteArray("1765547123.123456") << 1765547123.123456;
    // A capital E and an explicit plus sign in the exponent are both allowed.
    QTest::newRow("exponent") << QByteArray("1E+2") << 100.0;
    QTest::newRow("negative exponent") << QByteArray("25e-1") << 2.5;
}

void tst_JsonScanner::numbers()
{
    QFETCH(QByteArray, literal);
    QFETCH(double, expected);
    JsonScanner scanner(literal);
    QCOMPARE(scanner.number(), expected);
    QVERIFY(scanner.finish());
}

void tst_JsonScanner::wrongTypeFails()
{
    JsonScanner scanner(QByteArrayView(R"({"a":"text","b":1})"));
    // After beginObject, nextKey returns the raw key and leaves the scanner at its value.
    QVERIFY(scanner.beginObject());
    QCOMPARE(scanner.nextKey(), QByteArray("a"));
    // The value is a string, so null() fails, and number() then fails too because the failure is
    // already set.
    QVERIFY(!scanner.null());
    QVERIFY(!scanner.number());
    QVERIFY(scanner.failed());
    // The failure sticks.
    QVERIFY(!scanner.nextKey());
    QVERIFY(!scanner.finish());
}

void tst_JsonScanner::nestingIsBounded()
{
    const int limit = JsonScanner::maximumDepth;
    // Exactly maximumDepth nested arrays pass; one more fails.
    QVERIFY(scansWhole(QByteArray(limit, '[') + QByteArray(limit, ']')));
    QVERIFY(!scansWhole(QByteArray(limit + 1, '[') + QByteArray(limit + 1, ']')));
    // Far deeper than any stack would allow, had the scanner recursed.
    QVERIFY(!scansWhole(QByteArray(1'000'000, '[')));
}

void tst_JsonScanner::writerOutputReadsBack()
{
    const QString awkward = QStringLiteral("quote\" backslash\\ tab\t nl\n cr\r bell") + QChar(7) +
                            QString::fromUtf8(" \u00E9 \u2028 \U0001F600");
    JsonWriter writer;
    // 0.1 + 0.2 has no short exact form, so reading back the same double shows that the writer
    // prints enough digits to round-trip.
    writer.raw("[").string(awkward).raw(",").number(0.1 + 0.2).raw(",").number(1765547123.25).raw(",").integer(-7);
    // The lone high surrogate exercises what the writer does with text that has no UTF-8 form.
    writer.raw(",").string(QString(QChar(0xD800))).raw("]");

    JsonScanner scanner(writer.bytes());
    QVERIFY(scanner.beginArray());
    QVERIFY(scanner.nextElement());
    QCOMPARE(scanner.string(), awkward);
    QVERIFY(scanner.nextElement());
    QCOMPARE(scanner.number(), 0.1 + 0.2);
    QVERIFY(scanner.nextElement());
    QCOMPARE(scanner.number(), 1765547123.25);
    QVERIFY(scanner.nextElement());
    QCOMPARE(scanner.number(), -7.0);
    QVERIFY(scanner.nextElement());
    // A lone surrogate has no UTF-8 form and is written as the replacement character.
    QCOMPARE(scanner.string(), QString(QChar(0xFFFD)));
    // No element follows the last one, so nextElement is false and the closing bracket is
    // consumed.
    QVERIFY(!scanner.nextElement());
    QVERIFY(scanner.finish());
    // The writer's output is also accepted by QJsonDocument.
    QVERIFY(!QJsonDocument::fromJson(writer.bytes()).isNull());
}

// Beyond a double's 53 bits: the number's text comes back exactly as written.
void tst_JsonScanner::exactIntegersAndBooleansReadBack()
{
    JsonWriter writer;
    // The largest 64-bit unsigned value needs more than a double's 53 bits, so it is read back as
    // text through numberToken.
    writer.raw("[").unsignedInteger(18446744073709551615ULL).raw(",").unsignedInteger(0).raw(",true,false]");

    JsonScanner scanner(writer.bytes());
    QVERIFY(scanner.beginArray());
    QVERIFY(scanner.nextElement());
    QCOMPARE(scanner.numberToken(), QByteArrayView("18446744073709551615"));
    QVERIFY(scanner.nextElement());
    QCOMPARE(scanner.numberToken(), QByteArrayView("0"));
    QVERIFY(scanner.nextElement());
    QCOMPARE(scanner.boolean(), true);
    QVERIFY(scanner.nextElement());
    QCOMPARE(scanner.boolean(), false);
    QVERIFY(!scanner.nextElement());
    QVERIFY(scanner.finish());

    // A token is valid exactly where a number is.
    JsonScanner outOfRange(QByteArrayView("1e400"));
    // numberToken applies the same range check as number, so 1e400 fails.
    QVERIFY(!outOfRange.numberToken());
    JsonScanner notABoolean(QByteArrayView("1"));
    // boolean() on a number fails and sets the sticky failed state.
    QVERIFY(!notABoolean.boolean());
    QVERIFY(notABoolean.failed());
}

QTEST_GUILESS_MAIN(tst_JsonScanner)
#include "tst_JsonScanner.moc"
