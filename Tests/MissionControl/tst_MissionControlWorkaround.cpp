/*
 * Tests that MissionControlWorkaround values parse only from their exact raw strings and that each
 * has a versioned preference key.
 */
#include "QuilletKit/MissionControl/MissionControlWorkaround.h"

#include <QtTest>

using namespace QuilletKit;

// Registers the optional enum with the meta-type system so that it can be a QTest data column.
Q_DECLARE_METATYPE(std::optional<MissionControlWorkaround>)

class tst_MissionControlWorkaround : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawValuesRoundTripExactly_data();
    void rawValuesRoundTripExactly();
    void preferenceKeysCarryTheVersionPrefix();
};

void tst_MissionControlWorkaround::rawValuesRoundTripExactly_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<std::optional<MissionControlWorkaround>>("expected");
    QTest::newRow("native drop") << QStringLiteral("nativeDesktopDrop")
                                 << std::optional(MissionControlWorkaround::nativeDesktopDrop);
    QTest::newRow("empty desktop click") << QStringLiteral("emptyDesktopClick")
                                         << std::optional(MissionControlWorkaround::emptyDesktopClick);
    QTest::newRow("dock app opening") << QStringLiteral("dockAppOpening")
                                      << std::optional(MissionControlWorkaround::dockAppOpening);
    // Parsing is case-sensitive: an otherwise matching string with different letter case gives no
    // value.
    QTest::newRow("other letter case") << QStringLiteral("DockAppOpening") << std::optional<MissionControlWorkaround>();
    QTest::newRow("empty") << QString() << std::optional<MissionControlWorkaround>();
}

void tst_MissionControlWorkaround::rawValuesRoundTripExactly()
{
    QFETCH(QString, raw);
    QFETCH(std::optional<MissionControlWorkaround>, expected);
    QCOMPARE(fromRaw<MissionControlWorkaround>(raw), expected);
}

void tst_MissionControlWorkaround::preferenceKeysCarryTheVersionPrefix()
{
    QStringList keys;
    // Keys are collected in the order of allMissionControlWorkarounds, so the comparison fails if
    // that order changes or a value is added.
    for (MissionControlWorkaround workaround : allMissionControlWorkarounds) {
        keys << preferenceKey(workaround);
    }
    // Each key is the prefix "missionControl.v27." followed by the value's raw string.
    QCOMPARE(keys, (QStringList{QStringLiteral("missionControl.v27.nativeDesktopDrop"),
                                QStringLiteral("missionControl.v27.emptyDesktopClick"),
                                QStringLiteral("missionControl.v27.dockAppOpening")}));
}

QTEST_GUILESS_MAIN(tst_MissionControlWorkaround)
#include "tst_MissionControlWorkaround.moc"
