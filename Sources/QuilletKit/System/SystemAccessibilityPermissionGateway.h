#pragma once

#include "QuilletKit/Permissions/AccessibilityPermissionGateway.h"

#include <QList>

#include <atomic>
#include <memory>

namespace PlatformHost {
class Accessibility;
}

namespace QuilletKit {

class AccessibilityTrustAPI;

// How many trust prompts were asked for since the tracker was made. Thread-safe.
class AccessibilityPromptTracker
{
public:
    int count() const { return m_count.load(); }
    void record() { ++m_count; }

private:
    std::atomic<int> m_count = 0;
};

// The trust state as the operating system's accessibility service answers it.
class SystemAccessibilityPermissionGateway final : public AccessibilityPermissionGateway
{
public:
    explicit SystemAccessibilityPermissionGateway(PlatformHost::Accessibility &accessibility);
    explicit SystemAccessibilityPermissionGateway(std::shared_ptr<AccessibilityTrustAPI> accessibility);
    ~SystemAccessibilityPermissionGateway() override;

    // Answers `trusted` for ever.
    static std::unique_ptr<SystemAccessibilityPermissionGateway> create_null(bool trusted);
    // Answers the readings in order, the last one for ever; with none, "not trusted".
    static std::unique_ptr<SystemAccessibilityPermissionGateway> create_null(const QList<bool> &trustReadings);

    bool isTrusted() override;
    void requestTrustPrompt() override;

    // The gateway's one tracker; it counts prompt requests from the first call on.
    std::shared_ptr<AccessibilityPromptTracker> track_promptRequests();

private:
    std::shared_ptr<AccessibilityTrustAPI> m_accessibility;
    std::shared_ptr<AccessibilityPromptTracker> m_promptTracker;
};

} // namespace QuilletKit
