#pragma once

#include "QuilletKit/Permissions/ApplicationActivating.h"

#include <QList>

#include <memory>

namespace QuilletKit {

// Every activation policy set since the tracker was made, and how often the application was asked to come to the
// front and to end.
struct ApplicationActivationTracker
{
    QList<ApplicationActivationPolicy> policies;
    int activations = 0;
    int terminations = 0;
};

// The application's activation kept in this object alone, for a process that runs without the desktop's window
// server (the program itself reaches it through `SystemApplication`). Ending the application leaves its event
// loop, so that the usual shutdown runs. Main thread only.
class SystemApplicationActivation final : public ApplicationActivating
{
public:
    explicit SystemApplicationActivation(ApplicationActivationPolicy policy = ApplicationActivationPolicy::accessory);

    // In memory: starts with `policy`; ending the application does nothing.
    static std::unique_ptr<SystemApplicationActivation> create_null(ApplicationActivationPolicy policy);

    ApplicationActivationPolicy activationPolicy() const override { return m_policy; }
    void setActivationPolicy(ApplicationActivationPolicy policy) override;
    void activateIgnoringOtherApps() override;
    void terminate() override;

    // The object's one tracker; it records from the first call on.
    std::shared_ptr<ApplicationActivationTracker> track_activation();

private:
    ApplicationActivationPolicy m_policy;
    bool m_isNull = false;
    std::shared_ptr<ApplicationActivationTracker> m_tracker;
};

} // namespace QuilletKit
