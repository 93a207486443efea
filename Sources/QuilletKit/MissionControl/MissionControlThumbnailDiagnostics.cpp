/*
 * Produces text lines that show where the selected thumbnail candidates sit in an accessibility
 * tree. stripTreeDiagnostics lists the selected slots, then the subtree under their common
 * ancestor and the context subtree one level above it. The context subtree is cut to its root and
 * direct children when it is large. upperBandDiagnostics lists framed nodes near the highest edge.
 * Both use diagnosticLine, which flags a node whose path or frame matches a selected candidate or
 * whose own selected attribute is true. appendSubtreeDiagnostics walks depth-first while pushing
 * and popping one shared path vector.
 */
#include "QuilletKit/MissionControl/MissionControlThumbnailDiagnostics.h"

#include "QuilletKit/MissionControl/MissionControlDiagnosticText.h"
#include "QuilletKit/Platform/ScreenGeometry.h"

#include <algorithm>

namespace QuilletKit {

namespace Inspection = MissionControlThumbnailInspection;
namespace Text = MissionControlDiagnosticText;

namespace {

// A context subtree larger than this is listed as its root and direct children only.
constexpr int contextListingLimit = 20;
// The upper band: framed nodes whose top edge lies at most this far below the highest top edge.
constexpr qreal upperBandDepth = 140;
// Caps the number of upper-band lines, taken after sorting.
constexpr int upperBandLineLimit = 20;

} // namespace

MissionControlThumbnailDiagnostics::MissionControlThumbnailDiagnostics(ActiveDesktopReader spaceReader,
                                                                       bool excludesFullScreenSpacePlaceholders)
    : m_spaceReader(std::move(spaceReader))
    , m_excludesFullScreenSpacePlaceholders(excludesFullScreenSpacePlaceholders)
{}

QStringList MissionControlThumbnailDiagnostics::stripTreeDiagnostics(const StripSnapshotInspection &inspection) const
{
    // Frame keys are collected from every selected candidate, while path keys are collected only
    // after uniquePaths, so duplicate paths count once in selectedNodes.
    QList<AccessibilityPath> candidatePaths;
    SelectedKeys selected;
    for (const ThumbnailCandidate &candidate : inspection.selectedCandidates) {
        candidatePaths.append(candidate.path);
        selected.frames.insert(Inspection::frameKey(candidate.frame));
    }
    const QList<AccessibilityPath> selectedPaths = Inspection::uniquePaths(candidatePaths);
    for (const AccessibilityPath &path : selectedPaths) {
        selected.paths.insert(Inspection::pathKey(path));
    }

    // The summary counts all candidates, the deduplicated frames and the distinct selected path
    // and frame keys.
    QStringList lines{QStringLiteral("snapshot=available"),
                      QStringLiteral("summary candidates=%1 deduplicated=%2 selectedNodes=%3 selectedFrames=%4")
                          .arg(inspection.allCandidates.size())
                          .arg(inspection.deduplicatedFrames.size())
                          .arg(selected.paths.size())
                          .arg(selected.frames.size())};
    for (int i = 0; i < inspection.selectedCandidates.size(); ++i) {
        const ThumbnailCandidate &candidate = inspection.selectedCandidates.at(i);
        lines.append(QStringLiteral("selected-slot index=") + QString::number(i) + QStringLiteral(" path=") +
                     Inspection::pathKey(candidate.path) + QStringLiteral(" role=") + Text::orNil(candidate.role) +
                     QStringLiteral(" title=") + Text::quoted(candidate.title) + QStringLiteral(" selected=") +
                     Text::truth(candidate.isSelected) + QStringLiteral(" frame=") +
                     Inspection::frameText(candidate.frame));
    }

    // Without a common ancestor, or when its path no longer resolves in the tree, both roots are
    // reported as nil and the walk stops.
    const std::optional<AccessibilityPath> commonPath = Inspection::commonAncestorPath(selectedPaths);
    const MissionControlAccessibilityNode *common =
        commonPath ? Inspection::node(*commonPath, inspection.root) : nullptr;
    if (!common) {
        lines << QStringLiteral("selected-root=nil") << QStringLiteral("context-root=nil");
        return lines;
    }
    lines.append(QStringLiteral("selected-root path=") + Inspection::pathKey(*commonPath));
    // The walk needs a mutable path, which it extends and restores at each child.
    AccessibilityPath walkPath = *commonPath;
    appendSubtreeDiagnostics(lines, QStringLiteral("selected-root"), *common, walkPath, 0, selected);

    // An empty common path means the common ancestor is the tree root itself, which has no parent
    // to serve as context.
    if (commonPath->empty()) {
        lines.append(QStringLiteral("context-root=nil"));
        return lines;
    }
    // Dropping the last index gives the parent's path. Example: the common path [0, 2, 1] gives
    // the context path [0, 2].
    const AccessibilityPath contextPath(commonPath->cbegin(), commonPath->cend() - 1);
    const MissionControlAccessibilityNode *context = Inspection::node(contextPath, inspection.root);
    if (!context) {
        lines.append(QStringLiteral("context-root=nil"));
        return lines;
    }
    lines.append(QStringLiteral("context-root path=") + Inspection::pathKey(contextPath));
    lines.append(contextDiagnostics(*context, contextPath, selected));
    return lines;
}

QStringList MissionControlThumbnailDiagnostics::upperBandDiagnostics(const MissionControlAccessibilityNode &root) const
{
    QList<IndexedAccessibilityNode> entries = Inspection::flattenedNodes(root);
    // Nodes without a frame cannot be placed in the band, so they are dropped before the highest
    // edge is found.
    entries.removeIf([](const IndexedAccessibilityNode &entry) { return !entry.node.frame; });
    if (entries.isEmpty()) {
        return {};
    }
    // The reference edge is the largest maxY among framed nodes, seeded from the first entry.
    qreal top = ScreenGeometry::maxY(*entries.first().node.frame);
    for (const IndexedAccessibilityNode &entry : std::as_const(entries)) {
        top = std::max(top, ScreenGeometry::maxY(*entry.node.frame));
    }
    entries.removeIf([top](const IndexedAccessibilityNode &entry) {
        // Example with the largest maxY at 900: a node whose maxY is 760 stays, since the
        // difference is exactly 140, and one at 759 is dropped. The negated form also drops a node
        // whose difference is NaN, because comparisons with NaN are false.
        return !(top - ScreenGeometry::maxY(*entry.node.frame) <= upperBandDepth);
    });
    // Sorts by descending minY, then by ascending minX. The stable sort keeps flattened tree order
    // for nodes that tie on both.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const IndexedAccessibilityNode &a, const IndexedAccessibilityNode &b) {
                         const qreal aMinY = ScreenGeometry::minY(*a.node.frame);
                         const qreal bMinY = ScreenGeometry::minY(*b.node.frame);
                         if (aMinY != bMinY) {
                             return aMinY > bMinY;
                         }
                         return ScreenGeometry::minX(*a.node.frame) < ScreenGeometry::minX(*b.node.frame);
                     });

    QStringList lines;
    // At most upperBandLineLimit entries are printed; a shorter list is printed whole.
    for (const IndexedAccessibilityNode &entry :
         entries.first(std::min<qsizetype>(entries.size(), upperBandLineLimit))) {
        const MissionControlAccessibilityNode &node = entry.node;
        lines.append(QStringLiteral("[upper-band] path=") + Inspection::pathKey(entry.path) + QStringLiteral(" role=") +
                     Text::orNil(node.role) + QStringLiteral(" title=") + Text::quoted(node.title) +
                     QStringLiteral(" selected=") + Text::truth(node.isSelected) + QStringLiteral(" candidate=") +
                     (Inspection::hasDesktopThumbnailCandidate(node) ? QStringLiteral("yes") : QStringLiteral("no")) +
                     QStringLiteral(" frame=") + Inspection::frameText(node.frame) + QStringLiteral(" children=") +
                     QString::number(node.children.size()));
    }
    return lines;
}

QStringList MissionControlThumbnailDiagnostics::contextDiagnostics(const MissionControlAccessibilityNode &node,
                                                                   const AccessibilityPath &path,
                                                                   const SelectedKeys &selected)
{
    QStringList lines;
    AccessibilityPath walkPath = path;
    // Example: a context subtree of 25 nodes exceeds the limit of 20, so only its root at depth 0
    // and its direct children at depth 1 are listed. A subtree of 20 nodes or fewer is walked in
    // full.
    if (Inspection::flattenedNodeCount(node) > contextListingLimit) {
        lines.append(diagnosticLine(QStringLiteral("context-root"), node, path, 0, selected));
        for (int i = 0; i < node.children.size(); ++i) {
            // The child's index is pushed for its line and popped straight after, so walkPath ends
            // up as the context path again.
            walkPath.push_back(i);
            lines.append(diagnosticLine(QStringLiteral("context-child"), node.children.at(i), walkPath, 1, selected));
            walkPath.pop_back();
        }
        return lines;
    }
    appendSubtreeDiagnostics(lines, QStringLiteral("context-root"), node, walkPath, 0, selected);
    return lines;
}

void MissionControlThumbnailDiagnostics::appendSubtreeDiagnostics(QStringList &lines, const QString &scope,
                                                                  const MissionControlAccessibilityNode &node,
                                                                  AccessibilityPath &path, int depth,
                                                                  const SelectedKeys &selected)
{
    // Preorder: each node's line comes before its children's, at a depth one greater per level.
    lines.append(diagnosticLine(scope, node, path, depth, selected));
    for (int i = 0; i < node.children.size(); ++i) {
        // Pushing before the recursive call and popping after it keeps `path` equal to this node's
        // path between children; skipping the pop would shift every later sibling's path.
        path.push_back(i);
        appendSubtreeDiagnostics(lines, scope, node.children.at(i), path, depth + 1, selected);
        path.pop_back();
    }
}

QString MissionControlThumbnailDiagnostics::diagnosticLine(const QString &scope,
                                                           const MissionControlAccessibilityNode &node,
                                                           const AccessibilityPath &path, int depth,
                                                           const SelectedKeys &selected)
{
    const QString pathText = Inspection::pathKey(path);
    QStringList flags;
    // row-slot means the node's path is one of the selected candidates' paths; row-frame means
    // only its frame key equals a selected candidate's frame key.
    if (selected.paths.contains(pathText)) {
        flags.append(QStringLiteral("row-slot"));
    }
    if (node.frame && selected.frames.contains(Inspection::frameKey(*node.frame))) {
        flags.append(QStringLiteral("row-frame"));
    }
    // Comparing the optional with true leaves out both false and a missing value.
    if (node.isSelected == true) {
        flags.append(QStringLiteral("ax-selected"));
    }
    return scope + QStringLiteral(" path=") + pathText + QStringLiteral(" depth=") + QString::number(depth) +
           QStringLiteral(" flags=") + (flags.isEmpty() ? QStringLiteral("none") : flags.join(QLatin1Char(','))) +
           QStringLiteral(" role=") + Text::orNil(node.role) + QStringLiteral(" title=") + Text::quoted(node.title) +
           QStringLiteral(" selected=") + Text::truth(node.isSelected) + QStringLiteral(" frame=") +
           Inspection::frameText(node.frame) + QStringLiteral(" children=") + QString::number(node.children.size());
}

} // namespace QuilletKit
