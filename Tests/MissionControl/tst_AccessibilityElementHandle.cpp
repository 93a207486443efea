/*
 * Checks that accessibility element handles are equal and hash alike when they refer to the same
 * element, even when built from separate references, and that the hash text is upper-case
 * hexadecimal padded to at least six digits. It also checks that a value turns into an element
 * list only when it is an array holding nothing but elements. FakeReference gives each element a
 * numeric id that serves as both its identity and its hash.
 */
#include "QuilletKit/MissionControl/AccessibilityValue.h"

#include <QtTest>

using namespace QuilletKit;

class tst_AccessibilityElementHandle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void equalityIsElementIdentity();
    void hashTextIsUpperCaseHexOfAtLeastSixDigits_data();
    void hashTextIsUpperCaseHexOfAtLeastSixDigits();
    void childListsAreArraysOfElementsOnly();
};

namespace {

// Two references made in separate reads for one element, as an interface hands them out.
class FakeReference final : public AccessibilityElementHandle::Reference
{
public:
    // The id is both the identity used for equality and the value returned as the hash.
    explicit FakeReference(quint64 id)
        : m_id(id)
    {}
    // Matches only another FakeReference with the same id; any other kind of reference is never
    // the same element.
    bool refersToSameElement(const Reference &other) const override
    {
        const auto *fake = dynamic_cast<const FakeReference *>(&other);
        return fake && fake->m_id == m_id;
    }
    // Returning the id lets hashText() on a handle be compared with accessibilityHashText() of the
    // same number.
    quint64 identityHash() const override { return m_id; }

private:
    quint64 m_id;
};

// Makes a new reference on each call, so equality can only come from the ids and never from
// sharing one object.
AccessibilityElementHandle element(quint64 id)
{
    return AccessibilityElementHandle(std::make_shared<FakeReference>(id));
}

} // namespace

void tst_AccessibilityElementHandle::equalityIsElementIdentity()
{
    QCOMPARE(element(7), element(7));
    QVERIFY(element(7) != element(8));
    // Two empty handles are equal, but an empty handle never equals one holding a reference, even
    // with id 0, checked in both orders.
    QCOMPARE(AccessibilityElementHandle(), AccessibilityElementHandle());
    QVERIFY(AccessibilityElementHandle() != element(0));
    QVERIFY(element(0) != AccessibilityElementHandle());
    // Equal handles must hash alike for QSet lookups to find them.
    QCOMPARE(qHash(element(7)), qHash(element(7)));

    QSet<AccessibilityElementHandle> seen{element(1), element(2)};
    QVERIFY(seen.contains(element(2)));
    QVERIFY(!seen.contains(element(3)));
}

void tst_AccessibilityElementHandle::hashTextIsUpperCaseHexOfAtLeastSixDigits_data()
{
    QTest::addColumn<quint64>("hash");
    QTest::addColumn<QString>("expected");
    // Zero pads to six zeros.
    QTest::newRow("zero") << quint64(0) << QStringLiteral("000000");
    // 0xA3F1 has four digits and gains two leading zeros.
    QTest::newRow("padded") << quint64(0xA3F1) << QStringLiteral("00A3F1");
    QTest::newRow("six digits") << quint64(0x04B2C0) << QStringLiteral("04B2C0");
    // Values longer than six digits are kept whole and never cut.
    QTest::newRow("longer than six") << quint64(0x600001A2B3C4ull) << QStringLiteral("600001A2B3C4");
    // The largest value gives sixteen F digits.
    QTest::newRow("largest") << std::numeric_limits<quint64>::max() << QStringLiteral("FFFFFFFFFFFFFFFF");
}

void tst_AccessibilityElementHandle::hashTextIsUpperCaseHexOfAtLeastSixDigits()
{
    QFETCH(quint64, hash);
    QFETCH(QString, expected);
    QCOMPARE(accessibilityHashText(hash), expected);
    QCOMPARE(element(hash).hashText(), expected);
}

void tst_AccessibilityElementHandle::childListsAreArraysOfElementsOnly()
{
    const QList<AccessibilityElementHandle> children{element(1), element(2)};
    // A list of elements survives the round trip, and an empty array gives an empty list rather
    // than no answer.
    QCOMPARE(AccessibilityValue::fromElements(children).toElements(), std::optional(children));
    QCOMPARE(AccessibilityValue::fromArray({}).toElements(), std::optional(QList<AccessibilityElementHandle>()));

    const auto mixed = AccessibilityValue::fromArray(
        {AccessibilityValue::fromElement(element(1)), AccessibilityValue::fromText(QStringLiteral("x"))});
    // One text entry makes the whole array fail to convert.
    QCOMPARE(mixed.toElements(), std::optional<QList<AccessibilityElementHandle>>());
    // A single element that is not inside an array does not count as a list.
    QCOMPARE(AccessibilityValue::fromElement(element(1)).toElements(),
             std::optional<QList<AccessibilityElementHandle>>());
}

// No widgets are used, so no GUI application is created.
QTEST_GUILESS_MAIN(tst_AccessibilityElementHandle)
#include "tst_AccessibilityElementHandle.moc"
