/*
 * Implements the inspection functions over the two accessibility tree forms, raw and plain,
 * through one iterative pre-order walk that both forms share. Strip roots are found first; their
 * thumbnail children then become candidates, which are de-duplicated by display and rounded frame,
 * sorted into strip order, and either turned into frames or into identity keys. Identity keys are
 * only returned after every node on the way to each strip, and every strip child, passes the
 * inventory checks. No state is shared between calls apart from the constant role and identifier
 * texts.
 */
#include "QuilletKit/MissionControl/MissionControlThumbnailInspection.h"

#include "QuilletKit/Platform/Degradation.h"
#include "QuilletKit/Platform/ScreenGeometry.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace QuilletKit::MissionControlThumbnailInspection {

namespace {

// These texts are compared exactly against node roles and identifiers. "mc.spaces" marks the strip
// container, and "mc.spaces.list" marks the list whose frame clips thumbnails in isFullyVisible.
const QString roleButton = QStringLiteral("AXButton");
const QString roleGroup = QStringLiteral("AXGroup");
const QString roleList = QStringLiteral("AXList");
const QString identifierRoot = QStringLiteral("mc");
const QString identifierDisplay = QStringLiteral("mc.display");
const QString identifierSpaces = QStringLiteral("mc.spaces");
const QString identifierSpacesList = QStringLiteral("mc.spaces.list");

// Visits the tree in pre-order with each node's path and parent (null for the root). Iterative, so that the depth
// of a tree costs heap, not stack. The visitor returns false to stop the walk.
template<typename Node, typename Visitor>
void walkPreOrder(const Node &root, Visitor &&visit)
{
    // Each stack entry holds a node and the index of its next unvisited child. The stack is always
    // one entry longer than the path, so popping a frame also pops the index that led to it.
    struct Frame
    {
        const Node *node;
        qsizetype nextChild;
    };
    AccessibilityPath path;
    // The root is visited with an empty path and no parent; if the visitor stops here, no child is
    // visited.
    if (!visit(root, path, static_cast<const Node *>(nullptr))) {
        return;
    }
    std::vector<Frame> stack{{&root, 0}};
    while (!stack.empty()) {
        // `top` is only used before the push_back below, which can reallocate the vector and leave
        // the reference dangling.
        Frame &top = stack.back();
        // Children exhausted: drop the frame and its path index. For a root with two leaf children
        // the path goes [] → [0] → [] → [1] → []; when the root's own frame pops, the path is
        // already empty, hence the guard.
        if (top.nextChild >= top.node->children.size()) {
            stack.pop_back();
            if (!path.empty()) {
                path.pop_back();
            }
            continue;
        }
        const Node *parent = top.node;
        const Node &child = parent->children.at(top.nextChild);
        // The index is pushed before the visit so the visitor sees the child's own path, and
        // advanced before it so this frame resumes at the next sibling.
        path.push_back(int(top.nextChild));
        ++top.nextChild;
        if (!visit(child, path, parent)) {
            return;
        }
        // Descending only after the visit is what makes the order pre-order.
        stack.push_back({&child, 0});
    }
}

// An empty path yields the tree itself; any negative or too-large index yields null instead of an
// out-of-range access.
template<typename Node>
const Node *nodeAt(const AccessibilityPath &path, const Node &tree)
{
    const Node *current = &tree;
    for (int index : path) {
        if (index < 0 || index >= current->children.size()) {
            return nullptr;
        }
        current = &current->children.at(index);
    }
    return current;
}

bool hasIdentifier(const std::optional<QString> &identifier, const QString &expected)
{
    return identifier && *identifier == expected;
}

bool isInfiniteRect(const QRectF &frame)
{
    // The platform's infinite rectangle: origin at minus half the largest double, size the largest double.
    constexpr double largest = std::numeric_limits<double>::max();
    return frame.x() == -largest / 2 && frame.y() == -largest / 2 && frame.width() == largest &&
           frame.height() == largest;
}

// Width and height are checked by magnitude, so a frame with width -300 counts as usable here,
// while hasFiniteFrameOfPositiveSize rejects it.
bool isUsableThumbnailFrame(const std::optional<QRectF> &frame)
{
    if (!frame) {
        return false;
    }
    if (!std::isfinite(frame->x()) || !std::isfinite(frame->y()) || !std::isfinite(frame->width()) ||
        !std::isfinite(frame->height())) {
        return false;
    }
    return !isInfiniteRect(*frame) && std::abs(frame->width()) > 0 && std::abs(frame->height()) > 0;
}

template<typename Node>
bool isThumbnailChild(const Node &node)
{
    // The parent is not checked here; callers decide where the node stands.
    // hasDesktopThumbnailCandidate applies it to every node of the tree.
    return node.role && (*node.role == roleButton || *node.role == roleGroup) && isUsableThumbnailFrame(node.frame);
}

// The paths of the strip roots in pre-order. Works on either form of the tree: the raw form converts to the plain
// form node by node, so a path means the same node in both.
template<typename Node>
QList<AccessibilityPath> stripRootPaths(const Node &tree)
{
    QList<AccessibilityPath> paths;
    walkPreOrder(tree, [&](const Node &node, const AccessibilityPath &path, const Node *parent) {
        // A node without a role is not a strip root, but returning true still lets the walk reach
        // its children.
        if (!node.role) {
            return true;
        }
        if (*node.role == roleList && parent && hasIdentifier(parent->identifier, identifierSpaces)) {
            paths.append(path);
        } else if (*node.role == roleGroup && hasIdentifier(node.identifier, identifierSpaces)) {
            // A group that holds a list is skipped because the walk reaches that list on its own
            // and records it as a root, so one strip never yields two roots.
            const bool holdsList = std::any_of(node.children.cbegin(), node.children.cend(),
                                               [](const Node &child) { return child.role && *child.role == roleList; });
            if (!holdsList) {
                paths.append(path);
            }
        }
        return true;
    });
    return paths;
}

AccessibilityPath childPath(const AccessibilityPath &parent, int index)
{
    AccessibilityPath path = parent;
    path.push_back(index);
    return path;
}

// Shared by frameKey and frameText so both round the four values the same way and differ only in
// the separator.
QString keyText(const QRectF &frame, QLatin1Char separator)
{
    using ScreenGeometry::roundedText;
    return roundedText(frame.x()) + separator + roundedText(frame.y()) + separator + roundedText(frame.width()) +
           separator + roundedText(frame.height());
}

QList<ThumbnailCandidate> deduplicatedCandidates(const QList<ThumbnailCandidate> &candidates)
{
    QList<ThumbnailCandidate> kept;
    QHash<QString, qsizetype> indexByKey;
    for (const ThumbnailCandidate &candidate : candidates) {
        // Candidates merge when they share a display and their rounded frames match; frames at x
        // 100.2 and 100.4 with the same other values both give "…100:21:300:169".
        const QString key =
            candidate.displayIdentifier.value_or(QString()) + QLatin1Char(':') + frameKey(candidate.frame);
        const auto found = indexByKey.constFind(key);
        if (found == indexByKey.cend()) {
            indexByKey.insert(key, kept.size());
            kept.append(candidate);
            continue;
        }
        ThumbnailCandidate &stored = kept[*found];
        // A deeper path replaces the stored candidate; at equal depth a button replaces a
        // non-button; otherwise the first one seen stays. The stored one keeps its slot until the
        // sort below.
        const bool deeper = candidate.path.size() > stored.path.size();
        const bool buttonOverOther =
            candidate.path.size() == stored.path.size() && candidate.role == roleButton && stored.role != roleButton;
        if (deeper || buttonOverOther) {
            stored = candidate;
        }
    }
    // Stable, so candidates that compare equal keep tree order.
    std::stable_sort(kept.begin(), kept.end(), sortCandidatesByFrame);
    return kept;
}

// Stricter than isUsableThumbnailFrame: negative sizes fail here.
bool hasFiniteFrameOfPositiveSize(const std::optional<QRectF> &frame)
{
    return frame && std::isfinite(frame->x()) && std::isfinite(frame->y()) && std::isfinite(frame->width()) &&
           std::isfinite(frame->height()) && frame->width() > 0 && frame->height() > 0;
}

// Whether one strip's identities can be trusted: every node from the root to the strip read its children
// consistently, and every child of the strip is a thumbnail with a usable frame (and a display when several
// strips share the tree).
bool isInventoryComplete(const MissionControlRawAccessibilityNode &tree, const AccessibilityPath &stripPath,
                         bool severalStrips)
{
    const MissionControlRawAccessibilityNode *current = &tree;
    if (!current->childrenReadConsistent) {
        return false;
    }
    // The path must be in range; desktopHashes only calls this after nodeAt has found the strip
    // root on the same path.
    for (int index : stripPath) {
        current = &current->children.at(index);
        if (!current->childrenReadConsistent) {
            return false;
        }
    }
    // A strip with no children is treated as an incomplete read rather than an empty inventory.
    if (current->children.isEmpty()) {
        return false;
    }
    return std::all_of(current->children.cbegin(), current->children.cend(),
                       [severalStrips](const MissionControlRawAccessibilityNode &child) {
                           const bool thumbnailRole =
                               child.role && (*child.role == roleButton || *child.role == roleGroup);
                           return thumbnailRole && hasFiniteFrameOfPositiveSize(child.frame) &&
                                  (!severalStrips || child.displayIdentifier);
                       });
}

// The empty path is a prefix of every path, and every path is a prefix of itself.
bool isPrefix(const AccessibilityPath &prefix, const AccessibilityPath &path)
{
    return prefix.size() <= path.size() && std::equal(prefix.cbegin(), prefix.cend(), path.cbegin());
}

// Gives "[0, 3, 1]", or "[]" for the root.
QString bracketedPath(const AccessibilityPath &path)
{
    QStringList indices;
    indices.reserve(path.size());
    for (int index : path) {
        indices.append(QString::number(index));
    }
    return QLatin1Char('[') + indices.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

// Each walk path is relative to `tree`, so it is appended to `path` to give the absolute path.
// Every entry stores its node by value, children included.
QList<IndexedAccessibilityNode> flattenedNodes(const MissionControlAccessibilityNode &tree,
                                               const AccessibilityPath &path)
{
    QList<IndexedAccessibilityNode> nodes;
    walkPreOrder(tree, [&](const MissionControlAccessibilityNode &node, const AccessibilityPath &relative,
                           const MissionControlAccessibilityNode *) {
        AccessibilityPath absolute = path;
        absolute.insert(absolute.end(), relative.cbegin(), relative.cend());
        nodes.append({node, std::move(absolute)});
        return true;
    });
    return nodes;
}

const MissionControlAccessibilityNode *node(const AccessibilityPath &path, const MissionControlAccessibilityNode &tree)
{
    return nodeAt(path, tree);
}

// Raw-only fields (element, hash text, attribute texts) are carried over here;
// inspectCurrentStripSnapshot fills only the fields the plain form has.
QList<ThumbnailCandidate> extractDesktopFrameCandidates(const MissionControlRawAccessibilityNode &tree)
{
    QList<ThumbnailCandidate> candidates;
    for (const AccessibilityPath &rootPath : stripRootPaths(tree)) {
        const MissionControlRawAccessibilityNode *stripRoot = nodeAt(rootPath, tree);
        if (!stripRoot) {
            continue;
        }
        for (qsizetype i = 0; i < stripRoot->children.size(); ++i) {
            const MissionControlRawAccessibilityNode &child = stripRoot->children.at(i);
            if (!isThumbnailChild(child)) {
                continue;
            }
            candidates.append({
                .role = child.role,
                .title = child.title,
                .isSelected = child.isSelected,
                .frame = *child.frame,
                .axIdentifier = child.identifier,
                .elementHashText = child.elementHashText,
                .rawAttributeTexts = child.attributeTexts,
                .path = childPath(rootPath, int(i)),
                .element = child.element,
                .displayIdentifier = child.displayIdentifier,
            });
        }
    }
    return candidates;
}

std::optional<StripSnapshotInspection>
inspectCurrentStripSnapshot(const std::optional<MissionControlAccessibilityNode> &snapshot)
{
    if (!snapshot) {
        return std::nullopt;
    }
    const QList<AccessibilityPath> rootPaths = stripRootPaths(*snapshot);
    if (rootPaths.isEmpty()) {
        return std::nullopt;
    }
    StripSnapshotInspection inspection{
        .root = *snapshot, .allCandidates = {}, .deduplicatedFrames = {}, .selectedCandidates = {}};
    for (const AccessibilityPath &rootPath : rootPaths) {
        // rootPaths come from walking this same snapshot, so each one resolves to a node.
        const MissionControlAccessibilityNode *stripRoot = nodeAt(rootPath, *snapshot);
        for (qsizetype i = 0; i < stripRoot->children.size(); ++i) {
            const MissionControlAccessibilityNode &child = stripRoot->children.at(i);
            if (!isThumbnailChild(child)) {
                continue;
            }
            inspection.allCandidates.append({
                .role = child.role,
                .title = child.title,
                .isSelected = child.isSelected,
                .frame = *child.frame,
                .path = childPath(rootPath, int(i)),
                .displayIdentifier = child.displayIdentifier,
            });
        }
    }
    // De-duplication also sorts, so deduplicatedFrames follow strip order and match
    // selectedCandidates index for index.
    inspection.selectedCandidates = deduplicatedCandidates(inspection.allCandidates);
    inspection.deduplicatedFrames.reserve(inspection.selectedCandidates.size());
    for (const ThumbnailCandidate &candidate : std::as_const(inspection.selectedCandidates)) {
        inspection.deduplicatedFrames.append(candidate.frame);
    }
    return inspection;
}

// For two thumbnails of one display at the same minX, with minY 500 and 100, the one at 500 sorts
// first. Exact ties return false both ways, so a stable sort keeps tree order.
bool sortCandidatesByFrame(const ThumbnailCandidate &a, const ThumbnailCandidate &b)
{
    const QString displayA = a.displayIdentifier.value_or(QString());
    const QString displayB = b.displayIdentifier.value_or(QString());
    if (displayA != displayB) {
        return displayA < displayB;
    }
    const qreal minXA = ScreenGeometry::minX(a.frame);
    const qreal minXB = ScreenGeometry::minX(b.frame);
    if (minXA != minXB) {
        return minXA < minXB;
    }
    return ScreenGeometry::minY(a.frame) > ScreenGeometry::minY(b.frame);
}

// The root path has no parent, and any parent other than the spaces list cannot clip, so both
// cases count as visible. A spaces list without a frame makes its thumbnails count as not visible.
bool isFullyVisible(const ThumbnailCandidate &candidate, const MissionControlAccessibilityNode &tree)
{
    if (candidate.path.empty()) {
        return true;
    }
    const AccessibilityPath parentPath(candidate.path.cbegin(), candidate.path.cend() - 1);
    const MissionControlAccessibilityNode *parent = nodeAt(parentPath, tree);
    if (!parent || !hasIdentifier(parent->identifier, identifierSpacesList)) {
        return true;
    }
    return parent->frame && ScreenGeometry::containsRect(*parent->frame, candidate.frame);
}

QString identityKey(const std::optional<QString> &displayIdentifier, const QString &hashText)
{
    if (displayIdentifier) {
        return QStringLiteral("display:") + *displayIdentifier + QLatin1Char(':') + hashText;
    }
    return QStringLiteral("unassigned:") + hashText;
}

QList<std::optional<QString>> desktopHashes(const MissionControlRawAccessibilityNode &tree)
{
    // One boundary per call; both failure reports below go under this name.
    const auto boundary = Degradation::boundary(QStringLiteral("MissionControlDesktopInventory"));
    const QList<AccessibilityPath> rootPaths = stripRootPaths(tree);
    if (rootPaths.isEmpty()) {
        return {};
    }

    qsizetype expectedDesktops = 0;
    for (const AccessibilityPath &rootPath : rootPaths) {
        const MissionControlRawAccessibilityNode *stripRoot = nodeAt(rootPath, tree);
        if (!stripRoot) {
            return {};
        }
        // Counts every child of every strip. The number of keys must later equal it, so a child
        // that is not extracted as a thumbnail, or that lacks hash text, makes the whole result
        // empty.
        expectedDesktops += stripRoot->children.size();
        if (!isInventoryComplete(tree, rootPath, rootPaths.size() > 1)) {
            boundary.report(QStringLiteral("Desktop inventory is incomplete; preserved saved styles"));
            return {};
        }
    }

    QList<ThumbnailCandidate> candidates = extractDesktopFrameCandidates(tree);
    // Sorted so that the keys come out in strip order. Keys are not de-duplicated; a duplicate
    // fails the check below instead.
    std::stable_sort(candidates.begin(), candidates.end(), sortCandidatesByFrame);
    QList<std::optional<QString>> keys;
    QSet<QString> distinct;
    for (const ThumbnailCandidate &candidate : std::as_const(candidates)) {
        if (!candidate.elementHashText) {
            continue;
        }
        const QString key = identityKey(candidate.displayIdentifier, *candidate.elementHashText);
        keys.append(key);
        distinct.insert(key);
    }
    // Two desktops of one display with equal hash text give equal keys: two keys but one distinct,
    // so the result is empty.
    if (keys.size() != expectedDesktops || distinct.size() != keys.size()) {
        boundary.report(QStringLiteral("Desktop identities are ambiguous within a display; preserved saved styles"));
        return {};
    }
    return keys;
}

QStringList inventoryReadDiagnostics(const MissionControlRawAccessibilityNode &tree)
{
    const QList<AccessibilityPath> rootPaths = stripRootPaths(tree);
    if (rootPaths.isEmpty()) {
        // Without a strip root there are no rows to list, so the fixed line and the root's own
        // read diagnostic are returned.
        return {QStringLiteral("AX inventory rows unavailable"), tree.readDiagnostic};
    }
    QStringList lines;
    walkPreOrder(tree, [&](const MissionControlRawAccessibilityNode &node, const AccessibilityPath &path,
                           const MissionControlRawAccessibilityNode *) {
        const bool kept = std::any_of(rootPaths.cbegin(), rootPaths.cend(), [&path](const AccessibilityPath &root) {
            // The first test keeps the root and its ancestors, the second keeps its direct
            // children. For a root at [0, 2] this keeps [], [0], [0, 2] and [0, 2, 5], but not [0,
            // 2, 5, 1] or [1].
            return isPrefix(path, root) || (path.size() == root.size() + 1 && isPrefix(root, path));
        });
        if (kept) {
            lines.append(QStringLiteral("path=") + bracketedPath(path) + QLatin1Char(' ') + node.readDiagnostic);
        }
        return true;
    });
    return lines;
}

bool hasMissionControlRoot(const MissionControlAccessibilityNode &tree)
{
    bool found = false;
    walkPreOrder(tree, [&found](const MissionControlAccessibilityNode &node, const AccessibilityPath &,
                                const MissionControlAccessibilityNode *) {
        // `found` is overwritten at each node, but the walk stops at the first match, so it stays
        // true once set.
        found = node.role == roleGroup &&
                (hasIdentifier(node.identifier, identifierRoot) || hasIdentifier(node.identifier, identifierDisplay));
        return !found;
    });
    return found;
}

bool hasDesktopThumbnailCandidate(const MissionControlAccessibilityNode &tree)
{
    bool found = false;
    walkPreOrder(tree, [&found](const MissionControlAccessibilityNode &node, const AccessibilityPath &,
                                const MissionControlAccessibilityNode *) {
        found = isThumbnailChild(node);
        return !found;
    });
    return found;
}

int flattenedNodeCount(const MissionControlAccessibilityNode &tree)
{
    int count = 0;
    // The count includes the root.
    walkPreOrder(tree, [&count](const MissionControlAccessibilityNode &, const AccessibilityPath &,
                                const MissionControlAccessibilityNode *) {
        ++count;
        return true;
    });
    return count;
}

QString pathKey(const AccessibilityPath &path)
{
    if (path.empty()) {
        return QStringLiteral("root");
    }
    QStringList indices;
    indices.reserve(path.size());
    for (int index : path) {
        indices.append(QString::number(index));
    }
    return indices.join(QLatin1Char('.'));
}

QString frameKey(const QRectF &frame)
{
    return keyText(frame, QLatin1Char(':'));
}

QString frameText(const std::optional<QRectF> &frame)
{
    if (!frame) {
        return QStringLiteral("nil");
    }
    return keyText(*frame, QLatin1Char(','));
}

// Paths are compared through pathKey, which gives distinct texts for distinct paths, so only exact
// repeats are dropped.
QList<AccessibilityPath> uniquePaths(const QList<AccessibilityPath> &paths)
{
    QList<AccessibilityPath> unique;
    QSet<QString> seen;
    for (const AccessibilityPath &path : paths) {
        const QString key = pathKey(path);
        if (!seen.contains(key)) {
            seen.insert(key);
            unique.append(path);
        }
    }
    return unique;
}

std::optional<AccessibilityPath> commonAncestorPath(const QList<AccessibilityPath> &paths)
{
    if (paths.isEmpty()) {
        return std::nullopt;
    }
    // The common prefix starts as the first path and shrinks against each path in turn. For [0, 2,
    // 1], [0, 2, 4] and [0, 3] it goes [0, 2, 1] → [0, 2] → [0]. Paths with no shared first index
    // give the empty path (the root), not none.
    AccessibilityPath common = paths.first();
    for (const AccessibilityPath &path : paths) {
        size_t shared = 0;
        while (shared < common.size() && shared < path.size() && common.at(shared) == path.at(shared)) {
            ++shared;
        }
        common.resize(shared);
    }
    return common;
}

} // namespace QuilletKit::MissionControlThumbnailInspection
