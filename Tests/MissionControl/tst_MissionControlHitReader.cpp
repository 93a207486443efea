/*
 * Tests MissionControlHitReader. For each call the reader asks an accessibility source which
 * element lies at a point. It records that element's frame and a chain of ancestors in a
 * diagnostic, and sorts the hit into a kind by its identifier. When a Space's strip item belongs
 * to a full-screen Space, the reader resolves it to the desktop or background beneath the point.
 * The scripted tests give create_null a tree keyed by process number, a list of hit elements that
 * successive calls answer in order, and a ScriptedSpaces inventory that counts its reads. The
 * system tests drive a SimulatedDesktop through the system accessibility API and its window server
 * instead.
 */
#include "QuilletKit/MissionControl/MissionControlHitReader.h"

#include "QuilletKit/System/SystemDesktopSpaceAPI.h"
#include "QuilletKit/System/SystemMissionControlHitAccessibilityAPI.h"

#include "Support/LogCapture.h"

#include "PlatformHost/SimulatedDesktop.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace QuilletKit;

namespace {

using Attributes = QHash<QString, AccessibilityValue>;
using Tree = QHash<qint32, Attributes>;
using SpaceIDs = std::optional<QSet<quint64>>;
using Kind = MissionControlPointerHit::Value;

AccessibilityValue text(const QString &value)
{
    return AccessibilityValue::fromText(value);
}

// A reference to another element is a null element carrying a process number, the same number that
// keys the scripted tree, so parents and children are found through it.
AccessibilityValue element(qint32 processIdentifier)
{
    return AccessibilityValue::fromElement(MissionControlHitReader::nullElement(processIdentifier));
}

// The attribute map always holds an identifier and a role. A frame becomes separate position and
// size attributes, which the reader must join, and a parent becomes an element reference. Without
// a frame the element has neither position nor size.
Attributes node(const QString &identifier, const QString &role, std::optional<QRectF> frame = std::nullopt,
                std::optional<qint32> parent = std::nullopt)
{
    Attributes attributes{{QStringLiteral("AXIdentifier"), text(identifier)}, {QStringLiteral("AXRole"), text(role)}};
    if (frame) {
        attributes.insert(QStringLiteral("AXPosition"), AccessibilityValue::fromPoint(frame->topLeft()));
        attributes.insert(QStringLiteral("AXSize"), AccessibilityValue::fromSize(frame->size()));
    }
    if (parent) {
        attributes.insert(QStringLiteral("AXParent"), element(*parent));
    }
    return attributes;
}

// For example, space(2) gives "mc.spaces.list.space.2", the identifier of that Space's button in
// the strip.
QString space(int id)
{
    return QStringLiteral("mc.spaces.list.space.%1").arg(id);
}

// One display of Mission Control, numbered by process: the display (20), its strip (21) and the strip's buttons,
// among them the placeholder of full-screen Space 9 (24) and of full-screen Space 8 (25), and a window (30).
// At (400, 80) lie Space 2 (23), the Space 8 placeholder and Space 3 (26), whose frame cannot be read.
Tree strip()
{
    // Space 2 and the Space 8 placeholder share this frame, spanning x from 320 to 520 and y from
    // 20 to 140, so both contain (400, 80).
    const QRectF underThePoint(320, 20, 200, 120);
    Tree tree{
        {20, node(QStringLiteral("mc.display"), QStringLiteral("AXGroup"), QRectF(0, 0, 1920, 1080))},
        {21, node(QStringLiteral("mc.spaces.list"), QStringLiteral("AXList"), QRectF(0, 20, 1920, 120), 20)},
        {22, node(space(1), QStringLiteral("AXButton"), QRectF(100, 20, 200, 120), 21)},
        {23, node(space(2), QStringLiteral("AXButton"), underThePoint, 21)},
        {24, node(space(9), QStringLiteral("AXButton"), QRectF(540, 20, 200, 120), 21)},
        {25, node(space(8), QStringLiteral("AXButton"), underThePoint, 21)},
        {26, node(space(3), QStringLiteral("AXButton"), std::nullopt, 21)},
        {30, node(QStringLiteral("mc.windows.space.1.window.41"), QStringLiteral("AXButton"), QRectF(10, 200, 300, 200),
                  20)},
    };
    // The children are listed out of frame order, with the Space 8 placeholder (25) and the
    // frameless Space 3 (26) before Space 2 (23). Resolving the Space 9 placeholder at (400, 80)
    // must therefore pass over both to reach Space 2.
    tree[21].insert(QStringLiteral("AXChildren"), AccessibilityValue::fromElements({
                                                      MissionControlHitReader::nullElement(22),
                                                      MissionControlHitReader::nullElement(24),
                                                      MissionControlHitReader::nullElement(26),
                                                      MissionControlHitReader::nullElement(25),
                                                      MissionControlHitReader::nullElement(23),
                                                  }));
    // Space 3 gains a position but still has no size, so a frame still cannot be read for it, and
    // resolution is expected to skip it.
    tree[26].insert(QStringLiteral("AXPosition"), AccessibilityValue::fromPoint(QPointF(320, 20)));
    // The title and subrole appear only in the window's diagnostic chain entry, as
    // "subrole=AXWindow" and "title=Notes".
    tree[30].insert(QStringLiteral("AXTitle"), text(QStringLiteral("Notes")));
    tree[30].insert(QStringLiteral("AXSubrole"), text(QStringLiteral("AXWindow")));
    return tree;
}

// Builds an expected hit; pickup defaults to false because only rows that add a window number
// expect a drag pickup.
MissionControlHitAttributes answer(std::optional<QString> identifier, std::optional<QString> role,
                                   std::optional<QRectF> frame, const QString &diagnostic, bool pickup = false)
{
    return MissionControlHitAttributes{std::move(identifier), std::move(role), frame, diagnostic, pickup};
}

// The window server's Spaces inventory: one desktop and the given full-screen Spaces, or no inventory at all. It
// counts how often it is read.
class ScriptedSpaces final : public DesktopSpaceAPI
{
public:
    // An empty optional makes the inventory unreadable. A set, even an empty one, yields one
    // desktop plus one full-screen Space per id.
    explicit ScriptedSpaces(SpaceIDs fullScreenSpaceIDs)
        : m_fullScreenSpaceIDs(std::move(fullScreenSpaceIDs))
    {}

    // The read is counted before the check, so a failed read counts too; the tests use this count
    // to show the inventory is read only for hits on Space items. Each entry gets a fresh uuid:
    // first one of type 0 with id 1, then one of type 4 for each given id.
    std::optional<DesktopSpaceInventory> copyManagedDisplaySpaces() override
    {
        ++reads;
        if (!m_fullScreenSpaceIDs) {
            return std::nullopt;
        }
        const auto space = [](qlonglong type, quint64 id) {
            return QVariantMap{{QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                               {QStringLiteral("type"), type},
                               {QStringLiteral("ManagedSpaceID"), qulonglong(id)}};
        };
        QVariantList spaces{space(0, 1)};
        for (quint64 id : std::as_const(*m_fullScreenSpaceIDs)) {
            spaces.append(space(4, id));
        }
        return DesktopSpaceInventory{QVariantMap{{QStringLiteral("Display Identifier"), QStringLiteral("Main")},
                                                 {QStringLiteral("Spaces"), spaces}}};
    }
    // Every inventory names its only display "Main", and the active menu-bar display is always
    // that one.
    std::optional<QString> copyActiveMenuBarDisplayIdentifier() override { return QStringLiteral("Main"); }

    // Left public so a test holding the shared pointer can read the count after the reader has
    // used it.
    int reads = 0;

private:
    SpaceIDs m_fullScreenSpaceIDs;
};

// This overload keeps no handle on the ScriptedSpaces, so tests that check the read count build
// one themselves.
ActiveDesktopReader spaceReader(SpaceIDs fullScreenSpaceIDs)
{
    return ActiveDesktopReader(std::make_shared<ScriptedSpaces>(std::move(fullScreenSpaceIDs)));
}

// The window server of the simulated desktop.
ActiveDesktopReader spaceReader(PlatformHost::SimulatedDesktop &desktop)
{
    // Reads the simulated window server, so the full-screen Spaces are those the scenario
    // generated.
    return ActiveDesktopReader(std::make_shared<SystemDesktopSpaceAPI>(desktop.windowServer()));
}

} // namespace

// Lets trees, optional id sets, expected hits and kinds serve as table columns.
Q_DECLARE_METATYPE(Tree)
Q_DECLARE_METATYPE(SpaceIDs)
Q_DECLARE_METATYPE(MissionControlHitAttributes)
Q_DECLARE_METATYPE(Kind)

namespace QTest {
// QCOMPARE prints this when two hits differ: the log token, then the frame as x,y,width,height or
// "nil", then the pickup flag. QTest frees the qstrdup copy.
template<>
char *toString(const MissionControlHitAttributes &hit)
{
    const QString frame = hit.frame ? QStringLiteral("%1,%2,%3,%4")
                                          .arg(hit.frame->x())
                                          .arg(hit.frame->y())
                                          .arg(hit.frame->width())
                                          .arg(hit.frame->height())
                                    : QStringLiteral("nil");
    return qstrdup(
        QStringLiteral("%1 frame=%2 pickup=%3")
            .arg(hit.logToken(), frame, hit.nativeWindowPickup ? QStringLiteral("yes") : QStringLiteral("no"))
            .toUtf8()
            .constData());
}
} // namespace QTest

class tst_MissionControlHitReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hitsAreClassifiedAndPlaceholdersResolved_data();
    void hitsAreClassifiedAndPlaceholdersResolved();
    void windowPickupNeedsAWindowNumberInRange_data();
    void windowPickupNeedsAWindowNumberInRange();
    void theChainStopsAtTheEighthLevel();
    void kindsFollowTheIdentifier_data();
    void kindsFollowTheIdentifier();

    // The last three tests run against a simulated desktop instead of a scripted tree.
    void withoutWindowManagerNothingIsHit();
    void theSystemWindowManagerAnswersForMissionControl();
    void aPlaceholderOverADesktopResolvesToThatDesktopOnTheSystem();
};

void tst_MissionControlHitReader::hitsAreClassifiedAndPlaceholdersResolved_data()
{
    QTest::addColumn<Tree>("tree");
    QTest::addColumn<QList<qint32>>("hits");
    QTest::addColumn<SpaceIDs>("fullScreenSpaceIDs");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<MissionControlHitAttributes>("expected");
    QTest::addColumn<Kind>("kind");
    // Only an item of a Space can be a full-screen placeholder; no other hit needs the window server.
    QTest::addColumn<bool>("asksForFullScreenSpaces");

    // Both placeholders, 24 and 25, count as full-screen under {8, 9}, while Spaces 1, 2 and 3 are
    // desktops. The point (400, 80) lies inside Space 2's frame.
    const SpaceIDs fullScreen = QSet<quint64>{8, 9};
    const QPointF point(400, 80);
    // A diagnostic gives the hit error, the hit frame, then a chain from the hit (0) up through
    // its parents, each with role, subrole, id and title, or "nil" where missing. The window's
    // parent is the display, which has no parent, so the chain has two entries.
    const QString windowChain = QStringLiteral("hitError=0 hitFrame={{10, 200}, {300, 200}} chain=["
                                               "0:role=AXButton,subrole=AXWindow,id=mc.windows.space.1.window.41,"
                                               "title=Notes | 1:role=AXGroup,subrole=nil,id=mc.display,title=nil]");

    // With no element at the point, the diagnostic is the hit error alone, the kind is other, and
    // the inventory is never read.
    QTest::newRow("nothing at the point")
        << strip() << QList<qint32>{} << fullScreen << point
        << answer(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("hitError=-25212")) << Kind::other << false;
    QTest::newRow("the display's background, without a parent")
        << strip() << QList<qint32>{20} << fullScreen << point
        << answer(QStringLiteral("mc.display"), QStringLiteral("AXGroup"), QRectF(0, 0, 1920, 1080),
                  QStringLiteral("hitError=0 hitFrame={{0, 0}, {1920, 1080}} "
                                 "chain=[0:role=AXGroup,subrole=nil,id=mc.display,title=nil]"))
        << Kind::background << false;
    // The window's identifier holds a space marker, so the inventory is read once even though the
    // text after the last marker, "1.window.41", is not a bare number. With the inventory
    // unreadable, the next row expects the same answer.
    QTest::newRow("a window, with its ancestors")
        << strip() << QList<qint32>{30} << fullScreen << point
        << answer(QStringLiteral("mc.windows.space.1.window.41"), QStringLiteral("AXButton"), QRectF(10, 200, 300, 200),
                  windowChain)
        << Kind::applicationWindow << true;
    QTest::newRow("a window while the full-screen Spaces are unknown")
        << strip() << QList<qint32>{30} << SpaceIDs() << point
        << answer(QStringLiteral("mc.windows.space.1.window.41"), QStringLiteral("AXButton"), QRectF(10, 200, 300, 200),
                  windowChain)
        << Kind::applicationWindow << true;

    const QString desktopChain = QStringLiteral("hitError=0 hitFrame={{540, 20}, {200, 120}} chain=["
                                                "0:role=AXButton,subrole=nil,id=mc.spaces.list.space.9,title=nil | "
                                                "1:role=AXList,subrole=nil,id=mc.spaces.list,title=nil | "
                                                "2:role=AXGroup,subrole=nil,id=mc.display,title=nil]");
    // Space 9 is not in {8}, so the hit stands as itself with a three-level chain; any Space
    // identifier gets the applicationWindow kind.
    QTest::newRow("a Space that is not full-screen is no placeholder")
        << strip() << QList<qint32>{24} << SpaceIDs(QSet<quint64>{8}) << point
        << answer(space(9), QStringLiteral("AXButton"), QRectF(540, 20, 200, 120), desktopChain)
        << Kind::applicationWindow << true;
    // With no readable inventory, no id counts as full-screen, so nothing is resolved.
    QTest::newRow("no placeholder while the full-screen Spaces are unknown")
        << strip() << QList<qint32>{24} << SpaceIDs() << point
        << answer(space(9), QStringLiteral("AXButton"), QRectF(540, 20, 200, 120), desktopChain)
        << Kind::applicationWindow << true;

    // The placeholder carries a window number: the pickup survives the resolution.
    Tree withWindow = strip();
    withWindow[24].insert(QStringLiteral("wid"), AccessibilityValue::fromInteger(77));
    // Among the strip's children, Space 1 (x 100 to 300) misses x = 400, Space 3 has no frame and
    // 25 is itself a placeholder, so Space 2 is chosen. The answer takes Space 2's identifier,
    // role and frame, names the covering placeholder in the diagnostic, and keeps the pickup from
    // window number 77.
    QTest::newRow("a placeholder over a desktop resolves to the desktop, skipping placeholders and frameless ones")
        << withWindow << QList<qint32>{24} << fullScreen << point
        << answer(space(2), QStringLiteral("AXButton"), QRectF(320, 20, 200, 120),
                  QStringLiteral("coveredBy=mc.spaces.list.space.9 resolved=desktop-preview"), true)
        << Kind::applicationWindow << true;
    // At (1000, 500) no sibling contains the point, so the answer falls back to the background:
    // the display's identifier and role with no frame. The pickup still survives.
    QTest::newRow("a placeholder over nothing resolves to the background")
        << withWindow << QList<qint32>{24} << fullScreen << QPointF(1000, 500)
        << answer(QStringLiteral("mc.display"), QStringLiteral("AXGroup"), std::nullopt,
                  QStringLiteral("excludedFullScreenPlaceholder=mc.spaces.list.space.9 resolved=background"), true)
        << Kind::background << true;
    // Space 2 ends at x = 320 + 200 = 520, so a point at x = 520 lies outside it and the answer
    // falls back to the background; without a window number there is no pickup.
    QTest::newRow("a desktop's far edge is not part of it")
        << strip() << QList<qint32>{24} << fullScreen << QPointF(520, 80)
        << answer(QStringLiteral("mc.display"), QStringLiteral("AXGroup"), std::nullopt,
                  QStringLiteral("excludedFullScreenPlaceholder=mc.spaces.list.space.9 resolved=background"))
        << Kind::background << true;

    // Without a parent the siblings cannot be reached, so every field is empty except the
    // diagnostic, the kind is other, and the inventory was still read once.
    Tree orphan = strip();
    orphan[24].remove(QStringLiteral("AXParent"));
    QTest::newRow("a placeholder without parent")
        << orphan << QList<qint32>{24} << fullScreen << point
        << answer(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("preview-parent=unavailable")) << Kind::other
        << true;
    Tree textParent = strip();
    // A parent given as text instead of an element is treated the same as no parent.
    textParent[24].insert(QStringLiteral("AXParent"), text(QStringLiteral("mc.spaces.list")));
    QTest::newRow("a placeholder whose parent is no element")
        << textParent << QList<qint32>{24} << fullScreen << point
        << answer(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("preview-parent=unavailable")) << Kind::other
        << true;
    Tree badChildren = strip();
    // One non-element among the siblings rejects the whole list, even though element 23 would
    // match the point.
    badChildren[21].insert(QStringLiteral("AXChildren"),
                           AccessibilityValue::fromArray({element(23), text(QStringLiteral("not an element"))}));
    QTest::newRow("a placeholder whose siblings are not all elements")
        << badChildren << QList<qint32>{24} << fullScreen << point
        << answer(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("preview-children=unavailable"))
        << Kind::other << true;

    // An integer identifier yields no identifier, so the kind is other and the inventory is never
    // read. Removing the parent also cuts the chain to a single entry.
    Tree numbered = strip();
    numbered[30].insert(QStringLiteral("AXIdentifier"), AccessibilityValue::fromInteger(30));
    numbered[30].remove(QStringLiteral("AXParent"));
    QTest::newRow("an identifier that is no text counts as none")
        << numbered << QList<qint32>{30} << fullScreen << point
        << answer(std::nullopt, QStringLiteral("AXButton"), QRectF(10, 200, 300, 200),
                  QStringLiteral("hitError=0 hitFrame={{10, 200}, {300, 200}} "
                                 "chain=[0:role=AXButton,subrole=AXWindow,id=nil,title=Notes]"))
        << Kind::other << false;
}

// Each row gets a fresh ScriptedSpaces, so the read count is exactly 0 or 1. No row may log a
// pickup message, including those whose window number 77 is valid.
void tst_MissionControlHitReader::hitsAreClassifiedAndPlaceholdersResolved()
{
    QFETCH(Tree, tree);
    QFETCH(QList<qint32>, hits);
    QFETCH(SpaceIDs, fullScreenSpaceIDs);
    QFETCH(QPointF, point);
    QFETCH(MissionControlHitAttributes, expected);
    QFETCH(Kind, kind);
    QFETCH(bool, asksForFullScreenSpaces);

    TestSupport::LogCapture log;
    const auto spaces = std::make_shared<ScriptedSpaces>(fullScreenSpaceIDs);
    const MissionControlHitReader reader =
        MissionControlHitReader::create_null(tree, hits, ActiveDesktopReader(spaces));
    const MissionControlHitAttributes hit = reader.hit(point);
    QCOMPARE(hit, expected);
    QCOMPARE(Kind(hit.kind()), kind);
    QCOMPARE(spaces->reads, asksForFullScreenSpaces ? 1 : 0);
    QVERIFY(log.linesOf(QStringLiteral("MissionControlNativeWindowPickup")).isEmpty());
}

// A window number gives a pickup only when it is numeric and lies from 1 up to but below 2^32. A
// real value counts when it lies in that range, so 4294967295.5 passes while 0.5, 1e30 and NaN
// fail. Numbers out of range are refused silently; only a value that is not a number at all, such
// as text or an element, logs a message.
void tst_MissionControlHitReader::windowPickupNeedsAWindowNumberInRange_data()
{
    QTest::addColumn<std::optional<AccessibilityValue>>("windowNumber");
    QTest::addColumn<bool>("pickup");
    QTest::addColumn<bool>("reported");

    using Value = std::optional<AccessibilityValue>;
    QTest::newRow("no window number") << Value() << false << false;
    QTest::newRow("0") << Value(AccessibilityValue::fromInteger(0)) << false << false;
    QTest::newRow("negative") << Value(AccessibilityValue::fromInteger(-41)) << false << false;
    QTest::newRow("1") << Value(AccessibilityValue::fromInteger(1)) << true << false;
    QTest::newRow("2^32 - 1") << Value(AccessibilityValue::fromInteger(4294967295)) << true << false;
    QTest::newRow("2^32") << Value(AccessibilityValue::fromInteger(4294967296)) << false << false;
    QTest::newRow("largest 64-bit") << Value(AccessibilityValue::fromInteger(std::numeric_limits<qint64>::max()))
                                    << false << false;
    QTest::newRow("fraction below 2^32") << Value(AccessibilityValue::fromReal(4294967295.5)) << true << false;
    QTest::newRow("fraction below 1") << Value(AccessibilityValue::fromReal(0.5)) << false << false;
    QTest::newRow("real far beyond 64 bits") << Value(AccessibilityValue::fromReal(1e30)) << false << false;
    QTest::newRow("not a number") << Value(AccessibilityValue::fromReal(std::nan(""))) << false << false;
    QTest::newRow("text") << Value(text(QStringLiteral("41"))) << false << true;
    QTest::newRow("an element") << Value(element(5)) << false << true;
}

void tst_MissionControlHitReader::windowPickupNeedsAWindowNumberInRange()
{
    QFETCH(std::optional<AccessibilityValue>, windowNumber);
    QFETCH(bool, pickup);
    QFETCH(bool, reported);

    Tree tree = strip();
    if (windowNumber) {
        tree[30].insert(QStringLiteral("wid"), *windowNumber);
    }
    TestSupport::LogCapture log;
    // An empty set of full-screen Spaces rules out any resolution, and (20, 210) lies inside the
    // window's frame, so only the window number decides the pickup.
    const MissionControlHitAttributes hit =
        MissionControlHitReader::create_null(tree, {30}, spaceReader(QSet<quint64>{})).hit(QPointF(20, 210));

    QCOMPARE(hit.nativeWindowPickup, pickup);
    QCOMPARE(hit.identifier, QStringLiteral("mc.windows.space.1.window.41"));
    const QStringList expectedLog =
        reported
            ? QStringList{QStringLiteral("MissionControlNativeWindowPickup: Invalid native window ID; no drag pickup")}
            : QStringList();
    QCOMPARE(log.linesOf(QStringLiteral("MissionControlNativeWindowPickup")), expectedLog);
}

// Successive hit calls answer 100 and then 200 from the list. Each chain stops after index 7,
// giving eight entries and seven separators, both for the ten-level nest and for the element that
// is its own parent, which repeats until the cap instead of looping forever.
void tst_MissionControlHitReader::theChainStopsAtTheEighthLevel()
{
    // Ten nested groups, and one element that is its own parent.
    Tree tree;
    // Group 100 + level has parent 101 + level, so 100 leads up through 109, and 109 has no
    // parent.
    for (qint32 level = 0; level < 10; ++level) {
        tree.insert(100 + level, node(QStringLiteral("chain.%1").arg(level), QStringLiteral("AXGroup"), std::nullopt,
                                      level < 9 ? std::optional<qint32>(101 + level) : std::nullopt));
    }
    tree.insert(200, node(QStringLiteral("loop"), QStringLiteral("AXGroup"), std::nullopt, 200));

    const MissionControlHitReader reader =
        MissionControlHitReader::create_null(tree, {100, 200}, spaceReader(SpaceIDs()));
    for (const QString &expectedLast : {QStringLiteral("7:role=AXGroup,subrole=nil,id=chain.7,title=nil]"),
                                        QStringLiteral("7:role=AXGroup,subrole=nil,id=loop,title=nil]")}) {
        const QString diagnostic = reader.hit(QPointF(1, 1)).diagnostic;
        QCOMPARE(diagnostic.count(QStringLiteral(" | ")), 7);
        QVERIFY2(diagnostic.endsWith(expectedLast), qPrintable(diagnostic));
    }
}

// Only the exact identifier "mc.display" is background; a suffix such as ".1" makes it other. Any
// identifier with a space marker is applicationWindow, even one that starts with "mc.display". The
// strip and a missing identifier are other.
void tst_MissionControlHitReader::kindsFollowTheIdentifier_data()
{
    QTest::addColumn<std::optional<QString>>("identifier");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("none") << std::optional<QString>() << Kind::other;
    QTest::newRow("the display") << std::optional(QStringLiteral("mc.display")) << Kind::background;
    QTest::newRow("a numbered display") << std::optional(QStringLiteral("mc.display.1")) << Kind::other;
    QTest::newRow("a desktop") << std::optional(space(3)) << Kind::applicationWindow;
    QTest::newRow("Space content wins over the display")
        << std::optional(QStringLiteral("mc.display.space.1")) << Kind::applicationWindow;
    QTest::newRow("the strip") << std::optional(QStringLiteral("mc.spaces.list")) << Kind::other;
}

void tst_MissionControlHitReader::kindsFollowTheIdentifier()
{
    QFETCH(std::optional<QString>, identifier);
    QFETCH(Kind, kind);
    // Role, frame and diagnostic are left empty, so the kind here can depend on the identifier
    // alone.
    QCOMPARE(Kind(answer(identifier, std::nullopt, std::nullopt, QString()).kind()), kind);
}

// With the window manager application terminated, the reader answers with only
// "windowManager=missing". Its log token prints the missing identifier and role as nil, followed
// by that diagnostic.
void tst_MissionControlHitReader::withoutWindowManagerNothingIsHit()
{
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate({}));
    desktop.openMissionControl();
    for (const PlatformHost::RunningApplication &application : desktop.workspace().runningApplications()) {
        if (application.bundleIdentifier == QStringLiteral("com.apple.WindowManager")) {
            desktop.terminateApplication(application.pid);
        }
    }
    const MissionControlHitReader reader(std::make_shared<SystemMissionControlHitAccessibilityAPI>(desktop),
                                         spaceReader(desktop));

    const MissionControlHitAttributes hit =
        reader.hit(desktop.missionControlThumbnails().first().accessibilityFrame.center());
    QCOMPARE(hit, answer(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("windowManager=missing")));
    QCOMPARE(Kind(hit.kind()), Kind::other);
    QCOMPARE(hit.logToken(), QStringLiteral("identifier=nil role=nil windowManager=missing"));
}

// With two desktops of one window each, the centre of the second thumbnail hits Space 2 with
// exactly the thumbnail's frame and no pickup. Its chain runs through the strip, the Spaces group,
// the display and the root up to the owning application at index 5.
void tst_MissionControlHitReader::theSystemWindowManagerAnswersForMissionControl()
{
    PlatformHost::GeneratorOptions options;
    options.desktopsPerDisplay = 2;
    options.windowsPerDesktop = 1;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(options));
    desktop.openMissionControl();
    const MissionControlHitReader reader(std::make_shared<SystemMissionControlHitAccessibilityAPI>(desktop),
                                         spaceReader(desktop));

    const PlatformHost::MissionControlThumbnail second = desktop.missionControlThumbnails().at(1);
    const MissionControlHitAttributes onDesktop = reader.hit(second.accessibilityFrame.center());
    QCOMPARE(onDesktop.identifier, space(2));
    QCOMPARE(onDesktop.frame, second.accessibilityFrame);
    QVERIFY(!onDesktop.nativeWindowPickup);
    QVERIFY2(onDesktop.diagnostic.endsWith(QStringLiteral(
                 "1:role=AXList,subrole=nil,id=mc.spaces.list,title=nil | "
                 "2:role=AXGroup,subrole=nil,id=mc.spaces,title=nil | "
                 "3:role=AXGroup,subrole=nil,id=mc.display,title=nil | 4:role=AXGroup,subrole=nil,id=mc,title=nil | "
                 "5:role=AXApplication,subrole=nil,id=nil,title=Dock]")),
             qPrintable(onDesktop.diagnostic));

    // The current desktop's window, with its window number.
    const QList<PlatformHost::Element> windows =
        desktop.elementsWithIdentifier(QStringLiteral("mc.windows.space.1.window.100"));
    QCOMPARE(windows.size(), 1);
    std::optional<PlatformHost::Value> position;
    desktop.accessibility().copyAttributeValue(windows.first(), QStringLiteral("AXPosition"), &position);
    // Offsetting the window's top-left corner by (5, 5) lands inside the window, whose simulated
    // element carries a window number, so the hit gives a pickup.
    const MissionControlHitAttributes onWindow = reader.hit(position->toPoint().value() + QPointF(5, 5));
    QCOMPARE(onWindow.identifier, QStringLiteral("mc.windows.space.1.window.100"));
    QVERIFY(onWindow.nativeWindowPickup);
    QCOMPARE(Kind(onWindow.kind()), Kind::applicationWindow);

    // A point far outside every screen yields only the hit error, as an empty hit list does in the
    // scripted tests.
    const MissionControlHitAttributes offScreen = reader.hit(QPointF(-5000, -5000));
    QCOMPARE(offScreen.diagnostic, QStringLiteral("hitError=-25212"));
}

// With placeholders laid over the desktops, the full-screen Space's button (space.3, after the two
// desktops) covers the centre of the second thumbnail. The reader must resolve it to Space 2, with
// that thumbnail's frame and no pickup.
void tst_MissionControlHitReader::aPlaceholderOverADesktopResolvesToThatDesktopOnTheSystem()
{
    PlatformHost::GeneratorOptions options;
    options.desktopsPerDisplay = 2;
    options.fullScreenSpacesPerDisplay = 1;
    options.placeholdersCoverDesktops = true;
    PlatformHost::SimulatedDesktop desktop(PlatformHost::Scenario::generate(options));
    desktop.openMissionControl();
    const MissionControlHitReader reader(std::make_shared<SystemMissionControlHitAccessibilityAPI>(desktop),
                                         spaceReader(desktop));

    const PlatformHost::MissionControlThumbnail second = desktop.missionControlThumbnails().at(1);
    const MissionControlHitAttributes hit = reader.hit(second.accessibilityFrame.center());
    QCOMPARE(hit, answer(space(2), QStringLiteral("AXButton"), second.accessibilityFrame,
                         QStringLiteral("coveredBy=mc.spaces.list.space.3 resolved=desktop-preview")));
}

// Runs the tests without a GUI application; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(tst_MissionControlHitReader)
#include "tst_MissionControlHitReader.moc"
