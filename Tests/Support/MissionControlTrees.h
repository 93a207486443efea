#pragma once

#include "QuilletKit/MissionControl/MissionControlRawAccessibilityNode.h"
#include "QuilletKit/MissionControl/StubbedDockAccessibilityAPI.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

// Small builders for Mission Control accessibility trees in raw form (convert with accessibilityNode() where a plain
// tree is wanted). Every node is built as read consistently; tests flip what they need.
namespace TestSupport::MissionControlTrees {

using RawNode = QuilletKit::MissionControlRawAccessibilityNode;

RawNode node(const QString &role, std::optional<QString> identifier = std::nullopt,
             std::optional<QRectF> frame = std::nullopt, QList<RawNode> children = {});
// A desktop thumbnail: an "AXButton" (or the given role) with the given element hash text.
RawNode thumbnail(const QString &hashText, const QRectF &frame, std::optional<QString> displayIdentifier = std::nullopt,
                  const QString &role = QStringLiteral("AXButton"));
// "mc" > "mc.spaces" > "mc.spaces.list" > thumbnails, for one display.
RawNode singleStripTree(QList<RawNode> thumbnails, std::optional<QRectF> listFrame = std::nullopt);
// An "mc.display" group holding a strip of thumbnails; its descendants carry the display identifier.
RawNode displayWithStrip(const QString &displayIdentifier, QList<RawNode> thumbnails,
                         std::optional<QRectF> listFrame = std::nullopt);
RawNode missionControl(QList<RawNode> children);

// A Mission Control tree of realistic shape and any size: per display an "mc.display" group with a strip of
// `desktopsPerDisplay` thumbnails, each desktop's content shown as `windowsPerDesktop` window groups of a few
// nodes each. Thumbnail hash texts are unique across the tree.
RawNode generatedTree(int displays, int desktopsPerDisplay, int windowsPerDesktop);

// The tree as the in-memory accessibility side serves it: frames turned back into accessibility coordinates against
// `firstScreenTop` (the maximum y of the first screen frame the reader will flip against), every node's role,
// title, identifier, selection and children as attributes. A node whose hash text is not "000000" becomes the
// element with that hexadecimal identifier, so that the reader reports the same hash text; the others get
// identifiers of their own. With `listChildrenReportCentres`, as on the window manager, the children of
// "mc.spaces.list" report their centre as their position.
QuilletKit::StubbedDockAccessibilityAPI::AttributeReading
accessibilityReading(const RawNode &tree, qreal firstScreenTop, bool listChildrenReportCentres = false);

} // namespace TestSupport::MissionControlTrees
