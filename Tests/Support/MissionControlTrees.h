#pragma once

#include "QuilletKit/MissionControl/MissionControlRawAccessibilityNode.h"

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

} // namespace TestSupport::MissionControlTrees
