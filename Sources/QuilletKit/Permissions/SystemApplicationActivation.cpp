/*
 * Keeps the activation policy in a member and, once a tracker has been asked for, records every
 * policy change, activation request and termination in it. Activation has no other effect here;
 * termination quits the Qt event loop unless the object was made by create_null.
 */
#include "QuilletKit/Permissions/SystemApplicationActivation.h"

#include <QCoreApplication>

namespace QuilletKit {

SystemApplicationActivation::SystemApplicationActivation(ApplicationActivationPolicy policy)
    : m_policy(policy)
{}

std::unique_ptr<SystemApplicationActivation>
SystemApplicationActivation::create_null(ApplicationActivationPolicy policy)
{
    auto activation = std::make_unique<SystemApplicationActivation>(policy);
    activation->m_isNull = true;
    return activation;
}

void SystemApplicationActivation::setActivationPolicy(ApplicationActivationPolicy policy)
{
    if (m_tracker) {
        m_tracker->policies.append(policy);
    }
    m_policy = policy;
}

void SystemApplicationActivation::activateIgnoringOtherApps()
{
    if (m_tracker) {
        ++m_tracker->activations;
    }
}

void SystemApplicationActivation::terminate()
{
    if (m_tracker) {
        ++m_tracker->terminations;
    }
    if (!m_isNull) {
        QCoreApplication::quit();
    }
}

std::shared_ptr<ApplicationActivationTracker> SystemApplicationActivation::track_activation()
{
    if (!m_tracker) {
        m_tracker = std::make_shared<ApplicationActivationTracker>();
    }
    return m_tracker;
}

} // namespace QuilletKit
