#pragma once

#include "QuilletKit/MissionControl/MissionControlAccessibilityNode.h"
#include "QuilletKit/MissionControl/MissionControlRawAccessibilityNode.h"
#include "QuilletKit/MissionControl/ThumbnailCandidate.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>

namespace QuilletKit {

struct IndexedAccessibilityNode
{
    MissionControlAccessibilityNode node;
    AccessibilityPath path;
};

// One plain tree inspected for its desktop strip.
struct StripSnapshotInspection
{
    MissionControlAccessibilityNode root;
    // Every thumbnail child of every strip root, in tree order, before de-duplication.
    QList<ThumbnailCandidate> allCandidates;
    // The frames of selectedCandidates, in the same order.
    QList<QRectF> deduplicatedFrames;
    // De-duplicated, in strip order.
    QList<ThumbnailCandidate> selectedCandidates;
};

// Answers what the rest of the Mission Control side asks about one accessibility tree: where the desktop strips are,
// which of their children are desktop thumbnails, in which order they stand, which are fully visible, which identity
// key each desktop has, and whether Mission Control is on screen at all. Pure functions over values, safe on any
// thread; nothing is cached between calls. Only desktopHashes() logs.
//
// A strip root is an "AXList" whose parent is identified "mc.spaces", or a group identified "mc.spaces" that has no
// "AXList" child. A thumbnail child is a child of a strip root with the role "AXButton" or "AXGroup" and a usable
// frame (present, finite, not the null or infinite rectangle, width and height of positive magnitude).
namespace MissionControlThumbnailInspection {

// The node's subtree in pre-order, the node itself first with `path`.
QList<IndexedAccessibilityNode> flattenedNodes(const MissionControlAccessibilityNode &tree,
                                               const AccessibilityPath &path = {});
// The node at `path` inside `tree` (the tree itself for the empty path); null when an index is out of range.
const MissionControlAccessibilityNode *node(const AccessibilityPath &path, const MissionControlAccessibilityNode &tree);

// Every thumbnail child of every strip root, in tree order; neither sorted nor de-duplicated.
QList<ThumbnailCandidate> extractDesktopFrameCandidates(const MissionControlRawAccessibilityNode &tree);
// None without a tree or without a strip root; with strip roots but no thumbnail child, an inspection with empty lists.
std::optional<StripSnapshotInspection>
inspectCurrentStripSnapshot(const std::optional<MissionControlAccessibilityNode> &snapshot);

// Strip order: by display identifier text (none first), then left to right, then top to bottom.
bool sortCandidatesByFrame(const ThumbnailCandidate &a, const ThumbnailCandidate &b);
// Only a thumbnail inside the list "mc.spaces.list" can be partly hidden: then it must lie inside the list's frame.
bool isFullyVisible(const ThumbnailCandidate &candidate, const MissionControlAccessibilityNode &tree);

// "display:<display identifier>:<hash text>", or "unassigned:<hash text>" without a display.
QString identityKey(const std::optional<QString> &displayIdentifier, const QString &hashText);
// The identity keys of the strip's desktops in strip order. Empty (and one line logged under
// "MissionControlDesktopInventory") when they cannot be trusted: a node on the way to a strip changed while it was
// read, a strip without thumbnails, a thumbnail without role or usable frame, a thumbnail without display among
// several strips, or two desktops of one display with the same key. Empty without a log line when there is no strip.
QList<std::optional<QString>> desktopHashes(const MissionControlRawAccessibilityNode &tree);
// One "path=[…] <read diagnostic>" line for every strip root, its ancestors and its direct children.
QStringList inventoryReadDiagnostics(const MissionControlRawAccessibilityNode &tree);

// Some node is a group identified "mc" or "mc.display": Mission Control is on screen.
bool hasMissionControlRoot(const MissionControlAccessibilityNode &tree);
// Some node anywhere is an "AXButton" or "AXGroup" with a usable frame.
bool hasDesktopThumbnailCandidate(const MissionControlAccessibilityNode &tree);
int flattenedNodeCount(const MissionControlAccessibilityNode &tree);

// "root", or the indices joined by "." ("0.3.1").
QString pathKey(const AccessibilityPath &path);
// The four values rounded half away from zero, joined by ":" ("100:21:300:169").
QString frameKey(const QRectF &frame);
// "nil", or the four rounded values joined by "," ("100,21,300,169").
QString frameText(const std::optional<QRectF> &frame);
// The paths in order, later repetitions dropped.
QList<AccessibilityPath> uniquePaths(const QList<AccessibilityPath> &paths);
// The longest common prefix; none for no paths.
std::optional<AccessibilityPath> commonAncestorPath(const QList<AccessibilityPath> &paths);

} // namespace MissionControlThumbnailInspection

} // namespace QuilletKit
