#pragma once

#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace QuilletKit {

// Child indices from a tree's root down to a node; the root's path is empty. A standard vector rather than a QList:
// QList<int> compares two empty lists with a memcmp on a null pointer.
using AccessibilityPath = std::vector<int>;

// One child of a desktop strip that looks like a desktop thumbnail ("AXButton" or "AXGroup" with a usable frame).
// Made from a plain tree it carries no accessibility identifier, hash text, element or attribute texts.
struct ThumbnailCandidate
{
    std::optional<QString> role{};
    std::optional<QString> title{};
    std::optional<bool> isSelected{};
    // Screen coordinates, y up; always usable.
    QRectF frame{};
    std::optional<QString> axIdentifier{};
    std::optional<QString> elementHashText{};
    QMap<QString, QString> rawAttributeTexts{};
    // The child's path in the whole tree.
    AccessibilityPath path{};
    // Null when made from a plain tree.
    AccessibilityElementHandle element{};
    // The display whose strip holds the child.
    std::optional<QString> displayIdentifier{};
};

} // namespace QuilletKit
