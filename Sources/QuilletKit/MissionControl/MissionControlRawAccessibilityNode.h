#pragma once

#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"
#include "QuilletKit/MissionControl/MissionControlAccessibilityNode.h"

#include <QList>
#include <QMap>
#include <QRectF>
#include <QString>

#include <optional>

namespace QuilletKit {

// One node of Mission Control's accessibility tree as the snapshot reader read it: the plain node's fields plus the
// element itself, its hash text, the printable texts of its attributes and what the reader learnt about the
// reading (whether the children stayed the same while the subtree was read, one diagnostic line). Deliberately not
// comparable: two readings never share elements in a way that equality could express.
struct MissionControlRawAccessibilityNode
{
    // The element's hash as accessibilityHashText() prints it.
    QString elementHashText{};
    AccessibilityElementHandle element{};
    std::optional<QString> role{};
    std::optional<QString> title{};
    std::optional<QString> identifier{};
    std::optional<bool> isSelected{};
    std::optional<QRectF> frame{};
    // Attribute name to printable text; empty when read without attribute diagnostics.
    QMap<QString, QString> attributeTexts{};
    QList<MissionControlRawAccessibilityNode> children{};
    std::optional<QString> displayIdentifier{};
    // Display identifier to the display's name; every node of one reading shares the same map.
    QMap<QString, QString> displayNames{};
    // The children were read before and after the subtree, both reads succeeded and agreed.
    bool childrenReadConsistent = false;
    QString readDiagnostic{};

    // The plain form: same shape and child order, without the element, texts, names and read diagnostics.
    MissionControlAccessibilityNode accessibilityNode() const;
};

} // namespace QuilletKit
