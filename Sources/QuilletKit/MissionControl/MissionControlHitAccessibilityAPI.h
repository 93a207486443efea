#pragma once

#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"
#include "QuilletKit/MissionControl/AccessibilityValue.h"

#include <QString>

#include <optional>

namespace QuilletKit {

// The three requests the Mission Control hit reader makes, as the accessibility interface shapes them.
class MissionControlHitAccessibilityAPI
{
public:
    virtual ~MissionControlHitAccessibilityAPI() = default;

    // The window manager's application element; none while it does not run.
    virtual std::optional<AccessibilityElementHandle> application() = 0;
    virtual int copyElementAtPosition(const AccessibilityElementHandle &application, float x, float y,
                                      AccessibilityElementHandle *element) = 0;
    virtual AccessibilityAttributeResult copyAttributeValue(const AccessibilityElementHandle &element,
                                                            const QString &attribute) = 0;
};

} // namespace QuilletKit
