#include "QuilletKit/System/SystemAccessibilityTrust.h"

#include "PlatformHost/Accessibility.h"

namespace QuilletKit {

SystemAccessibilityTrust::SystemAccessibilityTrust(PlatformHost::Accessibility &accessibility)
    : m_accessibility(accessibility)
{}

bool SystemAccessibilityTrust::isProcessTrusted()
{
    return m_accessibility.isProcessTrusted();
}

void SystemAccessibilityTrust::requestPrompt()
{
    const PlatformHost::ValueMap options{
        {PlatformHost::Accessibility::trustedCheckOptionPrompt(), PlatformHost::Value(true)}};
    m_accessibility.isProcessTrustedWithOptions(options);
}

} // namespace QuilletKit
