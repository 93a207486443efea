#pragma once

#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"
#include "QuilletKit/MissionControl/MissionControlRawAccessibilityNode.h"

namespace TestSupport {

// An accessibility element for tests, named by a number: every call with the same number makes a new handle on the
// same element (as two reads of one element do), and the number is the element's hash.
QuilletKit::AccessibilityElementHandle testElement(quint64 id);
// The tree with every node's element set to the one its hash text names, as a reader hands elements out.
QuilletKit::MissionControlRawAccessibilityNode withTestElements(QuilletKit::MissionControlRawAccessibilityNode node);

} // namespace TestSupport
