#pragma once

#include "QuilletKit/Permissions/ApplicationActivating.h"

#include <QList>

#include <memory>

namespace QuilletKit {

// Every activation policy set since the tracker was made, and how often the application was asked to end.
struct ApplicationActivationTracker
{
    QList<ApplicationActivationPolicy> policies;
    int terminations = 0;
};

// The running application. A Linux desktop keeps no activation policy for a process: a tray application simply
// has no window in the task bar. The policy is therefore this object's own record, and the composition root makes
// one per process and hands it to everyone who asks. Ending the application leaves its event loop, so that the
// usual shutdown runs. Main thread only.
class SystemApplicationActivation final : public ApplicationActivating
{
public:
    explicit SystemApplicationActivation(ApplicationActivationPolicy policy = ApplicationActivationPolicy::accessory);

    // In memory: starts with `policy`; ending the application does nothing.
    static std::unique_ptr<SystemApplicationActivation> create_null(ApplicationActivationPolicy policy);

    ApplicationActivationPolicy activationPolicy() const override { return m_policy; }
    void setActivationPolicy(ApplicationActivationPolicy policy) override;
    void terminate() override;

    // The object's one tracker; it records from the first call on.
    std::shared_ptr<ApplicationActivationTracker> track_activation();

private:
    ApplicationActivationPolicy m_policy;
    bool m_isNull = false;
    std::shared_ptr<ApplicationActivationTracker> m_tracker;
};

} // namespace QuilletKit
