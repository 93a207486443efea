/*
 * Tests how SystemAccessibility converts host values into accessibility values and reads the
 * host's accessibility, each time against a fresh simulated desktop. The cases cover value kinds
 * being kept, element handles mapped both ways, deep nesting being cut off, and application and
 * attribute lookups, including their failures.
 */
#include "QuilletKit/System/SystemAccessibility.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QtTest>

#include <limits>

using namespace QuilletKit;
using HostValue = PlatformHost::Value;

// Needed so that HostValue can be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(HostValue)

class tst_SystemAccessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesKeepTheirKind_data();
    void valuesKeepTheirKind();
    void elementsAreHandlesWithTheSystemsIdentity();
    void deeplyNestedValuesAreNotFollowed();
    void applicationsAndAttributesAreReadFromTheSystem();
};

void tst_SystemAccessibility::valuesKeepTheirKind_data()
{
    QTest::addColumn<HostValue>("value");
    QTest::addColumn<AccessibilityValue>("expected");
    // The largest qint64 cannot be held exactly by a double, so this row fails if the conversion
    // goes through one.
    const qint64 largest = std::numeric_limits<qint64>::max();
    QTest::newRow("a whole number") << HostValue(41) << AccessibilityValue::fromInteger(41);
    QTest::newRow("the largest integer, every digit kept")
        << HostValue(largest) << AccessibilityValue::fromInteger(largest);
    // An integral real becomes an integer, here 2 to the 32nd, which lies beyond the 32-bit range.
    QTest::newRow("a whole real") << HostValue(4294967296.0) << AccessibilityValue::fromInteger(4294967296);
    QTest::newRow("a fraction") << HostValue(1.5) << AccessibilityValue::fromReal(1.5);
    // The largest quint64 does not fit a qint64, so it is expected as a real; as a double it
    // rounds to 2 to the 64th.
    QTest::newRow("beyond 64 bits") << HostValue(std::numeric_limits<quint64>::max())
                                    << AccessibilityValue::fromReal(18446744073709551616.0);
    QTest::newRow("a truth value") << HostValue(true) << AccessibilityValue::fromBool(true);
    QTest::newRow("a text") << HostValue(QStringLiteral("mc")) << AccessibilityValue::fromText(QStringLiteral("mc"));
    QTest::newRow("a point") << HostValue::point(QPointF(1, 2)) << AccessibilityValue::fromPoint(QPointF(1, 2));
    QTest::newRow("a size") << HostValue::size(QSizeF(3, 4)) << AccessibilityValue::fromSize(QSizeF(3, 4));
    QTest::newRow("a dictionary of a list")
        << HostValue(PlatformHost::ValueMap{{QStringLiteral("k"), HostValue(PlatformHost::ValueList{HostValue(1)})}})
        << AccessibilityValue::fromDictionary(
               {{QStringLiteral("k"), AccessibilityValue::fromArray({AccessibilityValue::fromInteger(1)})}});
}

void tst_SystemAccessibility::valuesKeepTheirKind()
{
    QFETCH(HostValue, value);
    QFETCH(AccessibilityValue, expected);
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate({}));
    // value() takes the desktop's accessibility to turn host elements into handles; none of these
    // rows holds an element, so only the conversion of kinds is tested.
    QCOMPARE(SystemAccessibility::value(desktop.accessibility(), value), expected);
}

void tst_SystemAccessibility::elementsAreHandlesWithTheSystemsIdentity()
{
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate({}));
    desktop.openMissionControl();
    const PlatformHost::Element thumbnail = desktop.missionControlThumbnails().first().element;
    // Forces a known hash so its text can be compared: 0xABCDEF12 reads back as upper-case
    // hexadecimal without a prefix.
    desktop.faults().setElementHash(thumbnail, 0xABCDEF12);

    const AccessibilityValue value = SystemAccessibility::value(desktop.accessibility(), HostValue(thumbnail));
    const AccessibilityElementHandle handle = value.toElement().value();
    QCOMPARE(handle.hashText(), QStringLiteral("ABCDEF12"));
    // A handle converts back to the same host element and equals a handle made directly from that
    // element; a default handle names no host element.
    QCOMPARE(SystemAccessibility::element(handle), std::optional(thumbnail));
    QCOMPARE(handle, SystemAccessibility::handle(desktop.accessibility(), thumbnail));
    QCOMPARE(SystemAccessibility::element(AccessibilityElementHandle()), std::nullopt);
}

void tst_SystemAccessibility::deeplyNestedValuesAreNotFollowed()
{
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate({}));
    HostValue nested(1);
    // Wraps 1 in 100 lists. The walk below follows first elements while they are arrays, so it
    // counts how many levels value() kept, 33, before the rest came back as a value described
    // otherwise.
    for (int level = 0; level < 100; ++level) {
        nested = HostValue(PlatformHost::ValueList{nested});
    }
    AccessibilityValue value = SystemAccessibility::value(desktop.accessibility(), nested);
    int depth = 0;
    while (const std::optional<QList<AccessibilityValue>> array = value.toArray()) {
        value = array->first();
        ++depth;
    }
    QCOMPARE(depth, 33);
    QVERIFY(value.otherDescription());
}

void tst_SystemAccessibility::applicationsAndAttributesAreReadFromTheSystem()
{
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate({}));
    desktop.openMissionControl();
    const std::optional<AccessibilityElementHandle> application =
        SystemAccessibility::application(desktop, desktop.missionControlBundleIdentifier());
    QVERIFY(application);
    // The handle found for the bundle identifier maps back to a host element that is an
    // application.
    QVERIFY(SystemAccessibility::element(*application).value().isApplication());
    // An identifier with no running application yields no handle.
    QVERIFY(!SystemAccessibility::application(desktop, QStringLiteral("org.example.not-running")));

    const PlatformHost::Accessibility &accessibility = desktop.accessibility();
    const AccessibilityElementHandle thumbnail =
        SystemAccessibility::handle(accessibility, desktop.missionControlThumbnails().first().element);
    // The attribute is read from the host through a handle made from the first thumbnail, and the
    // thumbnail's subrole is expected back as text.
    const AccessibilityAttributeResult subrole =
        SystemAccessibility::copyAttributeValue(accessibility, thumbnail, QStringLiteral("AXSubrole"));
    QCOMPARE(subrole.error, AccessibilityError::success);
    QCOMPARE(subrole.value, std::optional(AccessibilityValue::fromText(QStringLiteral("AXDesktopSpace"))));

    // A handle the system did not make names no element of it.
    const AccessibilityAttributeResult foreign =
        SystemAccessibility::copyAttributeValue(accessibility, AccessibilityElementHandle(), QStringLiteral("AXRole"));
    QCOMPARE(foreign.error, AccessibilityError::invalidElement);
    QVERIFY(!foreign.value);
}

QTEST_GUILESS_MAIN(tst_SystemAccessibility)
#include "tst_SystemAccessibility.moc"
