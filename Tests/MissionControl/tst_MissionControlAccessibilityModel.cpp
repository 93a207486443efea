/*
 * Checks the value types of the Mission Control accessibility model. It covers how a raw
 * accessibility tree reduces to the plain node tree and how a strip snapshot fills its desktop
 * keys and frames. It also covers how thumbnail frame results, slots and nodes compare, and which
 * identifiers mark a full-screen placeholder. Each test builds its inputs by hand through two
 * local helpers and shares no state with the others. Each data-driven test pairs a _data function,
 * which adds named columns and rows, with a test function that fetches those columns by name.
 */
#include "QuilletKit/MissionControl/MissionControlAccessibilityNode.h"
#include "QuilletKit/MissionControl/MissionControlPointerHit.h"
#include "QuilletKit/MissionControl/MissionControlRawAccessibilityNode.h"
#include "QuilletKit/MissionControl/MissionControlStripSnapshot.h"
#include "QuilletKit/MissionControl/MissionControlThumbnailFrameResult.h"

#include <QtTest>

using namespace QuilletKit;

using OptionalTexts = QList<std::optional<QString>>;
// These declarations let QTest::addColumn and QFETCH carry optional texts, lists of them and frame
// results as table cells; without them the data-driven tests would not compile.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(OptionalTexts)
Q_DECLARE_METATYPE(std::optional<OptionalTexts>)
Q_DECLARE_METATYPE(MissionControlThumbnailFrameResult)

class tst_MissionControlAccessibilityModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawTreeReducesToPlainTreeOfTheSameShape();
    void snapshotStoresSlotKeysUnlessGivenKeys_data();
    void snapshotStoresSlotKeysUnlessGivenKeys();
    void frameResultsCompareByCaseAndContent_data();
    void frameResultsCompareByCaseAndContent();
    void fullScreenPlaceholderNeedsAKnownTrailingSpaceID_data();
    void fullScreenPlaceholderNeedsAKnownTrailingSpaceID();
    void slotsAndNodesCompareTheirFramesExactly();
};

namespace {

// Sets the reading-only fields (attribute texts, display names, the consistency flag and a
// diagnostic built from the hash) to fixed values, and leaves title, selection and display
// identifier to the caller; the expected plain tree in the shape test carries none of the fixed
// values.
MissionControlRawAccessibilityNode rawNode(const QString &hash, std::optional<QString> role,
                                           std::optional<QString> identifier, std::optional<QRectF> frame,
                                           QList<MissionControlRawAccessibilityNode> children = {})
{
    MissionControlRawAccessibilityNode node;
    node.elementHashText = hash;
    node.role = std::move(role);
    node.identifier = std::move(identifier);
    node.frame = frame;
    node.children = std::move(children);
    node.attributeTexts = {{QStringLiteral("AXRole"), QStringLiteral("'x'")}};
    node.displayNames = {{QStringLiteral("D1"), QStringLiteral("Built-in")}};
    node.childrenReadConsistent = true;
    node.readDiagnostic = QStringLiteral("hash=") + hash;
    return node;
}

// Every slot is 100 wide and 60 high at y = 0 and differs only in x and key; its first member is
// left empty and its last is true.
MissionControlStripSlot slot(std::optional<QString> key, qreal x)
{
    return {std::nullopt, std::move(key), QRectF(x, 0, 100, 60), true};
}

} // namespace

// The raw tree has three levels: a root group, a list, and under the list an empty group followed
// by a button, which alone carries a title, a selection and a display identifier. The plain tree
// must keep that shape and child order.
void tst_MissionControlAccessibilityModel::rawTreeReducesToPlainTreeOfTheSameShape()
{
    auto button = rawNode(QStringLiteral("00000B"), QStringLiteral("AXButton"), std::nullopt, QRectF(10, 20, 30, 40));
    button.title = QStringLiteral("Desktop 2");
    button.isSelected = true;
    button.displayIdentifier = QStringLiteral("D1");
    auto list =
        rawNode(QStringLiteral("00000A"), QStringLiteral("AXList"), QStringLiteral("mc.spaces.list"), std::nullopt,
                {rawNode(QStringLiteral("000001"), QStringLiteral("AXGroup"), std::nullopt, std::nullopt), button});
    const auto root = rawNode(QStringLiteral("0000FF"), QStringLiteral("AXGroup"), QStringLiteral("mc"),
                              QRectF(0, 0, 1512, 982), {list});

    // One call converts the whole tree; the expected value below shows that nodes two levels down
    // are converted too.
    const MissionControlAccessibilityNode plain = root.accessibilityNode();

    const MissionControlAccessibilityNode expectedButton{
        .role = QStringLiteral("AXButton"),
        .title = QStringLiteral("Desktop 2"),
        .identifier = std::nullopt,
        .isSelected = true,
        .frame = QRectF(10, 20, 30, 40),
        .children = {},
        .displayIdentifier = QStringLiteral("D1"),
    };
    // Members left out of the designated initializers take their defaults, so the empty group
    // child is written as a role alone: its identifier and frame must come out empty because the
    // raw child had none.
    const MissionControlAccessibilityNode expected{
        .role = QStringLiteral("AXGroup"),
        .identifier = QStringLiteral("mc"),
        .frame = QRectF(0, 0, 1512, 982),
        .children = {{.role = QStringLiteral("AXList"),
                      .identifier = QStringLiteral("mc.spaces.list"),
                      .children = {{.role = QStringLiteral("AXGroup")}, expectedButton}}},
    };
    QCOMPARE(plain, expected);
}

// The rows give the rule: with no keys given, the snapshot takes each slot's key in slot order,
// keeping an absent key as nullopt. A given list is stored exactly as given, even when it is empty
// or, like the one-key row, shorter than the three slots.
void tst_MissionControlAccessibilityModel::snapshotStoresSlotKeysUnlessGivenKeys_data()
{
    QTest::addColumn<std::optional<OptionalTexts>>("given");
    QTest::addColumn<OptionalTexts>("expected");

    const QString a = QStringLiteral("display:D1:00000A");
    const QString c = QStringLiteral("unassigned:00000C");
    QTest::newRow("none given: the slots' keys, an absent one included")
        << std::optional<OptionalTexts>() << OptionalTexts{a, std::nullopt, c};
    QTest::newRow("an empty list is kept although slots exist")
        << std::optional<OptionalTexts>(OptionalTexts{}) << OptionalTexts{};
    QTest::newRow("a list of another length is kept unchanged")
        << std::optional<OptionalTexts>(OptionalTexts{c}) << OptionalTexts{c};
}

void tst_MissionControlAccessibilityModel::snapshotStoresSlotKeysUnlessGivenKeys()
{
    QFETCH(std::optional<OptionalTexts>, given);
    QFETCH(OptionalTexts, expected);
    const QList<MissionControlStripSlot> slots{slot(QStringLiteral("display:D1:00000A"), 0), slot(std::nullopt, 120),
                                               slot(QStringLiteral("unassigned:00000C"), 240)};

    // Only the last argument changes between rows; the slots and the other arguments are fixed, so
    // the stored keys depend on it alone.
    const MissionControlStripSnapshot snapshot(slots, 3, true, std::nullopt, std::nullopt, given);

    QCOMPARE(snapshot.desktopHashes, expected);
    // frames() lists each slot's frame in slot order, whatever keys were stored.
    QCOMPARE(snapshot.frames(),
             (QList<QRectF>{QRectF(0, 0, 100, 60), QRectF(120, 0, 100, 60), QRectF(240, 0, 100, 60)}));
    // A snapshot built from no slots yields no frames.
    QVERIFY(MissionControlStripSnapshot({}, 0, false).frames().isEmpty());
}

// Two results are equal only when they are the same case with the same content. An empty frame
// list differs from an unavailable result with an empty message, and the order and count of frames
// both matter.
void tst_MissionControlAccessibilityModel::frameResultsCompareByCaseAndContent_data()
{
    QTest::addColumn<MissionControlThumbnailFrameResult>("a");
    QTest::addColumn<MissionControlThumbnailFrameResult>("b");
    QTest::addColumn<bool>("equal");

    using Result = MissionControlThumbnailFrameResult;
    const QRectF one(0, 0, 10, 10);
    const QRectF two(20, 0, 10, 10);
    QTest::newRow("same message") << Result::unavailable(QStringLiteral("no strip"))
                                  << Result::unavailable(QStringLiteral("no strip")) << true;
    QTest::newRow("other message") << Result::unavailable(QStringLiteral("no strip"))
                                   << Result::unavailable(QStringLiteral("count")) << false;
    QTest::newRow("no frames both") << Result::fromFrames({}) << Result::fromFrames({}) << true;
    QTest::newRow("no frames against empty message")
        << Result::fromFrames({}) << Result::unavailable(QString()) << false;
    QTest::newRow("same frames") << Result::fromFrames({one, two}) << Result::fromFrames({one, two}) << true;
    QTest::newRow("frames in other order") << Result::fromFrames({one, two}) << Result::fromFrames({two, one}) << false;
    QTest::newRow("one frame more") << Result::fromFrames({one}) << Result::fromFrames({one, two}) << false;
    // QRectF's own equality would call these the same.
    QTest::newRow("frames a hair apart") << Result::fromFrames({QRectF(1000, 0, 10, 10)})
                                         << Result::fromFrames({QRectF(1000.0000000001, 0, 10, 10)}) << false;
}

// Each pair is compared in both directions, so equality must be symmetric, also across the two
// cases.
void tst_MissionControlAccessibilityModel::frameResultsCompareByCaseAndContent()
{
    QFETCH(MissionControlThumbnailFrameResult, a);
    QFETCH(MissionControlThumbnailFrameResult, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    QCOMPARE(b == a, equal);
}

// QRectF's == tolerates tiny differences, as the first QVERIFY shows, yet a slot and a node must
// see 1000 against 1000.0000000001. A difference in a child's frame makes the parents unequal, and
// so does a child frame that is set on one side and reset on the other.
void tst_MissionControlAccessibilityModel::slotsAndNodesCompareTheirFramesExactly()
{
    const QRectF frame(1000, 0, 100, 60);
    const QRectF hairApart(1000.0000000001, 0, 100, 60);
    QVERIFY(frame == hairApart);

    MissionControlStripSlot a{std::nullopt, QStringLiteral("unassigned:A"), frame, true};
    MissionControlStripSlot b = a;
    QVERIFY(a == b);
    b.frame = hairApart;
    QVERIFY(a != b);

    MissionControlAccessibilityNode child;
    child.frame = frame;
    MissionControlAccessibilityNode parent;
    parent.children = {child};
    MissionControlAccessibilityNode other = parent;
    QVERIFY(parent == other);
    other.children.first().frame = hairApart;
    QVERIFY(parent != other);
    other.children.first().frame.reset();
    QVERIFY(parent != other);
}

// The rows trace the rule. Only the text after the last "space." marker counts, and it must be
// digits alone, with no sign, blank or trailing letter. Those digits must form a value that fits
// in 64 bits and is in the given set. For example, "mc.space.42.space.9" yields 9, which is not in
// the set, so it is false, while "x.space.9.space.42" yields 42 and is true.
void tst_MissionControlAccessibilityModel::fullScreenPlaceholderNeedsAKnownTrailingSpaceID_data()
{
    QTest::addColumn<std::optional<QString>>("identifier");
    QTest::addColumn<bool>("expected");

    QTest::newRow("no identifier") << std::optional<QString>() << false;
    QTest::newRow("no space marker") << std::optional<QString>(QStringLiteral("mc.display")) << false;
    QTest::newRow("ends in the marker") << std::optional<QString>(QStringLiteral("mc.space.")) << false;
    QTest::newRow("known id") << std::optional<QString>(QStringLiteral("mc.space.42")) << true;
    QTest::newRow("unknown id") << std::optional<QString>(QStringLiteral("mc.space.7")) << false;
    QTest::newRow("digits then a letter") << std::optional<QString>(QStringLiteral("mc.space.42a")) << false;
    QTest::newRow("signed") << std::optional<QString>(QStringLiteral("mc.space.+42")) << false;
    QTest::newRow("blank") << std::optional<QString>(QStringLiteral("mc.space. 42")) << false;
    QTest::newRow("largest id") << std::optional<QString>(QStringLiteral("mc.space.18446744073709551615")) << true;
    QTest::newRow("past the largest id wraps to nothing")
        << std::optional<QString>(QStringLiteral("mc.space.18446744073709551658")) << false;
    QTest::newRow("only the last marker counts")
        << std::optional<QString>(QStringLiteral("mc.space.42.space.9")) << false;
    QTest::newRow("last marker with known id") << std::optional<QString>(QStringLiteral("x.space.9.space.42")) << true;
}

void tst_MissionControlAccessibilityModel::fullScreenPlaceholderNeedsAKnownTrailingSpaceID()
{
    QFETCH(std::optional<QString>, identifier);
    QFETCH(bool, expected);
    // The set holds 42 and the largest quint64, so the "largest id" row tests the top of the
    // range; one past it, "18446744073709551658", yields no id.
    const QSet<quint64> fullScreen{42, std::numeric_limits<quint64>::max()};
    QCOMPARE(MissionControlPointerHit::isFullScreenPlaceholder(identifier, fullScreen), expected);
}

// Runs the tests without a GUI application; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(tst_MissionControlAccessibilityModel)
#include "tst_MissionControlAccessibilityModel.moc"
