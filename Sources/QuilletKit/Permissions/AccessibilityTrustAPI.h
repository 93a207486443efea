#pragma once

namespace QuilletKit {

// The operating system's accessibility trust calls: whether this process is trusted, and the same check asked
// with the option that makes the system show its own trust prompt.
class AccessibilityTrustAPI
{
public:
    virtual ~AccessibilityTrustAPI() = default;

    virtual bool isProcessTrusted() = 0;
    // The system answers the trust state as well; nobody needs it, since the user has not decided yet.
    virtual void requestPrompt() = 0;
};

} // namespace QuilletKit
