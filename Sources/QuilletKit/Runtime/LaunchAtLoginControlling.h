#pragma once

#include <QString>

namespace QuilletKit {

// The operating system's login-item registration of this application: whether it starts at login, and the
// switch that changes it. Calls run synchronously on the caller's thread.
class LaunchAtLoginControlling
{
public:
    virtual ~LaunchAtLoginControlling() = default;

    // Anything short of a complete, usable registration reads as false.
    virtual bool currentStatus() const = 0;
    // Registers (true) or unregisters (false). On failure returns false and, when asked, says why.
    virtual bool setEnabled(bool enabled, QString *errorString = nullptr) = 0;
};

} // namespace QuilletKit
