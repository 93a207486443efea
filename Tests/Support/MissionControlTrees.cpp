/*
 * Builds raw Mission Control accessibility nodes for tests and turns a finished tree into the
 * attribute table the stubbed accessibility API serves. node() is the base that every other
 * builder calls; the strip, display and generated builders nest its results under a root "mc"
 * group. accessibilityReading() walks the tree once, depth first, giving each node an identifier
 * and recording its attributes under it.
 */
#include "Support/MissionControlTrees.h"

#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"

namespace TestSupport::MissionControlTrees {

RawNode node(const QString &role, std::optional<QString> identifier, std::optional<QRectF> frame,
             QList<RawNode> children)
{
    RawNode raw;
    // accessibilityReading gives a node whose hash text parses to zero an identifier of its own
    // instead of using the hash.
    raw.elementHashText = QStringLiteral("000000");
    raw.role = role;
    raw.identifier = std::move(identifier);
    raw.frame = frame;
    raw.children = std::move(children);
    raw.childrenReadConsistent = true;
    raw.readDiagnostic = QStringLiteral("role=") + role;
    return raw;
}

RawNode thumbnail(const QString &hashText, const QRectF &frame, std::optional<QString> displayIdentifier,
                  const QString &role)
{
    RawNode raw = node(role, std::nullopt, frame);
    raw.elementHashText = hashText;
    raw.displayIdentifier = std::move(displayIdentifier);
    raw.readDiagnostic = QStringLiteral("hash=") + hashText;
    return raw;
}

RawNode singleStripTree(QList<RawNode> thumbnails, std::optional<QRectF> listFrame)
{
    return missionControl(
        {node(QStringLiteral("AXGroup"), QStringLiteral("mc.spaces"), std::nullopt,
              {node(QStringLiteral("AXList"), QStringLiteral("mc.spaces.list"), listFrame, std::move(thumbnails))})});
}

RawNode displayWithStrip(const QString &displayIdentifier, QList<RawNode> thumbnails, std::optional<QRectF> listFrame)
{
    RawNode list = node(QStringLiteral("AXList"), QStringLiteral("mc.spaces.list"), listFrame, std::move(thumbnails));
    RawNode spaces = node(QStringLiteral("AXGroup"), QStringLiteral("mc.spaces"), std::nullopt, {list});
    RawNode display = node(QStringLiteral("AXGroup"), QStringLiteral("mc.display"), std::nullopt, {spaces});
    display.displayIdentifier = displayIdentifier;
    // The nested groups are copies held inside display, so their identifiers are set through the
    // children paths; setting them on list or spaces above would not reach the tree.
    display.children[0].displayIdentifier = displayIdentifier;
    display.children[0].children[0].displayIdentifier = displayIdentifier;
    return display;
}

RawNode missionControl(QList<RawNode> children)
{
    return node(QStringLiteral("AXGroup"), QStringLiteral("mc"), QRectF(0, 0, 1512, 982), std::move(children));
}

RawNode generatedTree(int displays, int desktopsPerDisplay, int windowsPerDesktop)
{
    // Hash texts come from one counter across all displays, which keeps them unique in the tree.
    quint64 nextHash = 0x100000;
    QList<RawNode> displayNodes;
    for (int d = 0; d < displays; ++d) {
        // Display identifiers end in the display number padded to twelve digits, e.g. display 3
        // ends in "000000000003".
        const QString display = QStringLiteral("00000000-0000-0000-0000-%1").arg(d, 12, 10, QLatin1Char('0'));
        const qreal originX = d * 1512.0;
        QList<RawNode> thumbnails;
        QList<RawNode> spaces;
        for (int t = 0; t < desktopsPerDisplay; ++t) {
            // The strip width is split evenly: with 4 desktops step is 368, so thumbnail 1 starts
            // at originX + 388 and is 358 wide, leaving 10 between neighbours.
            const qreal step = 1472.0 / desktopsPerDisplay;
            const QRectF frame(originX + 20 + t * step, 840, step - 10, 90);
            thumbnails.append(thumbnail(QuilletKit::accessibilityHashText(nextHash++), frame, display));
            QList<RawNode> windows;
            for (int w = 0; w < windowsPerDesktop; ++w) {
                const QRectF windowFrame(originX + 100 + w * 10, 100 + w * 10, 600, 400);
                // The title covers the bottom 20 of the 400-high window frame; the close button is
                // a 12 by 12 square at the frame's top left.
                RawNode title = node(QStringLiteral("AXStaticText"), std::nullopt, windowFrame.adjusted(0, 380, 0, 0));
                RawNode close =
                    node(QStringLiteral("AXButton"), std::nullopt, QRectF(windowFrame.topLeft(), QSizeF(12, 12)));
                RawNode window =
                    node(QStringLiteral("AXGroup"), QStringLiteral("mc.display.space.%1.window.%2").arg(t).arg(w),
                         windowFrame, {title, close});
                window.displayIdentifier = display;
                windows.append(window);
            }
            RawNode space =
                node(QStringLiteral("AXGroup"), QStringLiteral("mc.space.%1").arg(t), std::nullopt, std::move(windows));
            space.displayIdentifier = display;
            spaces.append(space);
        }
        RawNode strip = displayWithStrip(display, std::move(thumbnails), QRectF(originX, 830, 1512, 110));
        // displayWithStrip leaves the display group without a frame, so it gets one display-wide
        // rectangle here, and the desktop groups are appended after its "mc.spaces" child.
        strip.frame = QRectF(originX, 0, 1512, 982);
        strip.children.append(spaces);
        displayNodes.append(strip);
    }
    return missionControl(std::move(displayNodes));
}

namespace {

using QuilletKit::AccessibilityValue;
using QuilletKit::StubbedDockAccessibilityAPI;

struct ReadingBuilder
{
    qreal firstScreenTop = 0;
    bool listChildrenReportCentres = false;
    // Nodes without a usable hash get identifiers counted up from this value, in visiting order.
    qint32 nextContainerID = 0x70000000;
    StubbedDockAccessibilityAPI::AttributeTable table;

    qint32 add(const RawNode &node, bool childOfList)
    {
        bool isHash = false;
        const qint32 parsed = node.elementHashText.toInt(&isHash, 16);
        // A hash text that is not hexadecimal or that parses to zero falls back to the next
        // container identifier; toInt also fails for hexadecimal values beyond the qint32 range,
        // so those fall back too.
        const qint32 id = isHash && parsed != 0 ? parsed : nextContainerID++;

        QMap<QString, AccessibilityValue> attributes;
        if (node.role) {
            attributes.insert(QStringLiteral("AXRole"), AccessibilityValue::fromText(*node.role));
        }
        if (node.title) {
            attributes.insert(QStringLiteral("AXTitle"), AccessibilityValue::fromText(*node.title));
        }
        if (node.identifier) {
            attributes.insert(QStringLiteral("AXIdentifier"), AccessibilityValue::fromText(*node.identifier));
        }
        if (node.isSelected) {
            attributes.insert(QStringLiteral("AXSelected"), AccessibilityValue::fromBool(*node.isSelected));
        }
        if (node.frame) {
            const QRectF frame = *node.frame;
            // Frames are flipped, so the accessibility y is firstScreenTop minus the frame's
            // bottom. For example, a thumbnail at y 840 with height 90 against 982 reports y 52;
            // with centres reported, a 358-wide one moves right by 179 and down by 45.
            QPointF position(frame.x(), firstScreenTop - (frame.y() + frame.height()));
            if (childOfList && listChildrenReportCentres) {
                position += QPointF(frame.width() / 2, frame.height() / 2);
            }
            attributes.insert(QStringLiteral("AXPosition"), AccessibilityValue::fromPoint(position));
            attributes.insert(QStringLiteral("AXSize"), AccessibilityValue::fromSize(frame.size()));
        }
        // Only the direct children of the node with identifier "mc.spaces.list" are treated as
        // list children.
        const bool isList = node.identifier == QLatin1String("mc.spaces.list");
        QList<QuilletKit::AccessibilityElementHandle> children;
        for (const RawNode &child : node.children) {
            // Children are numbered and inserted before their parent, so container identifiers are
            // handed out depth first in child order.
            children.append(StubbedDockAccessibilityAPI::element(add(child, isList)));
        }
        attributes.insert(QStringLiteral("AXChildren"), AccessibilityValue::fromElements(children));
        table.insert(id, attributes);
        return id;
    }
};

} // namespace

StubbedDockAccessibilityAPI::AttributeReading accessibilityReading(const RawNode &tree, qreal firstScreenTop,
                                                                   bool listChildrenReportCentres)
{
    // Each reading starts its own counter and table, so building the same tree again yields the
    // same identifiers.
    ReadingBuilder builder{firstScreenTop, listChildrenReportCentres, 0x70000000, {}};
    const qint32 root = builder.add(tree, false);
    return {root, builder.table};
}

} // namespace TestSupport::MissionControlTrees
