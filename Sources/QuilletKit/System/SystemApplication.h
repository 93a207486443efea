#pragma once

#include "QuilletKit/Permissions/ApplicationActivating.h"
#include "QuilletKit/Platform/WindowServerAPI.h"

namespace PlatformHost {
class Application;
}

namespace QuilletKit {

// Our application as the desktop runs it: its activation and activation policy, and where the window server keeps
// its windows. A window is known to the window server from the moment it asks for a level or a place in front,
// so asking makes its native window if it has none yet. Ending the application leaves its event loop, so that the
// usual shutdown runs. Main thread only.
class SystemApplication final
    : public ApplicationActivating
    , public WindowServerAPI
{
public:
    // `application` must outlive this object.
    explicit SystemApplication(PlatformHost::Application &application);

    ApplicationActivationPolicy activationPolicy() const override;
    void setActivationPolicy(ApplicationActivationPolicy policy) override;
    void activateIgnoringOtherApps() override;
    void terminate() override;

    void setLevel(QWidget *window, int level) override;
    void setCollectionBehavior(QWidget *window, quint64 behavior) override;
    void makeKeyAndOrderFront(QWidget *window) override;

private:
    PlatformHost::Application &m_application;
};

} // namespace QuilletKit
