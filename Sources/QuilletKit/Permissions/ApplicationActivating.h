#pragma once

namespace QuilletKit {

// How the application presents itself: `regular` while it shows a window the user must deal with, `accessory`
// while it lives in the status area only.
enum class ApplicationActivationPolicy { regular, accessory, prohibited };

// The application's own process, as a window that asks the user for something sees it: its activation policy,
// bringing it to the front, and ending it.
class ApplicationActivating
{
public:
    virtual ~ApplicationActivating() = default;

    virtual ApplicationActivationPolicy activationPolicy() const = 0;
    virtual void setActivationPolicy(ApplicationActivationPolicy policy) = 0;
    // Makes the application the active one, ignoring other applications.
    virtual void activateIgnoringOtherApps() = 0;
    virtual void terminate() = 0;
};

} // namespace QuilletKit
