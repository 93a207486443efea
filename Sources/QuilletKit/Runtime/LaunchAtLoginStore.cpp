/*
 * Keeps the settings switch in step with the system's login-item registration. A flip is stored
 * and announced first, then passed to the controller. A refused flip is undone by a nested call,
 * which the updating flag stops from reaching the controller again.
 */
#include "QuilletKit/Runtime/LaunchAtLoginStore.h"

#include <QPointer>
#include <QThread>

namespace QuilletKit {

LaunchAtLoginStore::LaunchAtLoginStore(std::unique_ptr<LaunchAtLoginControlling> controller, QObject *parent)
    : QObject(parent)
    , m_boundary(QStringLiteral("LaunchAtLoginStore"))
    , m_controller(std::move(controller))
{
    Q_ASSERT(m_controller);
    m_isEnabled = m_controller->currentStatus();
}

LaunchAtLoginStore::~LaunchAtLoginStore() = default;

void LaunchAtLoginStore::setEnabled(bool enabled)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const bool oldValue = m_isEnabled;
    if (enabled == oldValue) {
        return;
    }
    m_isEnabled = enabled;
    // A slot connected to enabledChanged may destroy the store, so every step after an emit checks
    // the guard first.
    QPointer<LaunchAtLoginStore> guard(this);
    Q_EMIT enabledChanged();
    // While the updating flag is set, the nested undo call stops here, so the system is not asked
    // to switch back.
    if (!guard || m_isUpdatingState) {
        return;
    }
    // The system's own reason is left to the controller: the store's line only says which switch failed.
    if (m_controller->setEnabled(enabled)) {
        return;
    }
    m_boundary.report(QStringLiteral("Failed to update launch at login registration"));
    setUpdatingState(true);
    if (!guard) {
        return;
    }
    setEnabled(oldValue);
    if (!guard) {
        return;
    }
    setUpdatingState(false);
}

void LaunchAtLoginStore::setUpdatingState(bool updating)
{
    if (m_isUpdatingState == updating) {
        return;
    }
    m_isUpdatingState = updating;
    Q_EMIT updatingStateChanged();
}

} // namespace QuilletKit
