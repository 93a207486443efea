/*
 * Builds the plain accessibility tree from a raw reading by copying each node's own fields and
 * recursing depth-first into the children, one call per node.
 */
#include "QuilletKit/MissionControl/MissionControlRawAccessibilityNode.h"

namespace QuilletKit {

MissionControlAccessibilityNode MissionControlRawAccessibilityNode::accessibilityNode() const
{
    MissionControlAccessibilityNode node{
        .role = role,
        .title = title,
        .identifier = identifier,
        .isSelected = isSelected,
        .frame = frame,
        .children = {},
        .displayIdentifier = displayIdentifier,
    };
    // Reserving first lets the appends fill the list without regrowing.
    node.children.reserve(children.size());
    for (const MissionControlRawAccessibilityNode &child : children) {
        node.children.append(child.accessibilityNode());
    }
    return node;
}

} // namespace QuilletKit
