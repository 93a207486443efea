#pragma once

#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"
#include "QuilletKit/MissionControl/AccessibilityValue.h"

#include "PlatformHost/Element.h"

#include <optional>

namespace PlatformHost {
class Accessibility;
class SimulatedDesktop;
class Value;
} // namespace PlatformHost

// What the kit's accessibility interfaces share when they talk to the operating system: its elements wrapped in
// handles and its dynamic values read into the kit's values.
namespace QuilletKit::SystemAccessibility {

// A handle on an element of the system, identified and hashed as the system does.
AccessibilityElementHandle handle(const PlatformHost::Accessibility &accessibility,
                                  const PlatformHost::Element &element);
// The system element behind a handle made by handle(); none for a null handle or one made elsewhere.
std::optional<PlatformHost::Element> element(const AccessibilityElementHandle &handle);
// The application element of the running application with this bundle identifier; none while none runs. Looked up
// afresh on every call: the application may have restarted since.
std::optional<AccessibilityElementHandle> application(PlatformHost::SimulatedDesktop &desktop,
                                                      const QString &bundleIdentifier);
// An attribute read on the element behind a handle made by handle(), its value read as value() reads one; the error
// "invalid element" for any other handle.
AccessibilityAttributeResult copyAttributeValue(const PlatformHost::Accessibility &accessibility,
                                                const AccessibilityElementHandle &element, const QString &attribute);
// Every kind the kit reads keeps its kind (an integral number stays an integer); elements inside arrays and
// dictionaries become handles; kinds the kit does not read are kept as uninterpreted descriptions.
AccessibilityValue value(const PlatformHost::Accessibility &accessibility, const PlatformHost::Value &value);

} // namespace QuilletKit::SystemAccessibility
