/*
 * Holds whether the granted confirmation should show and emits grantedChanged only when the value
 * really changes, so repeated equal writes cause no page switch.
 */
#include "QuilletKit/Permissions/AccessibilityGateViewState.h"

namespace QuilletKit {

AccessibilityGateViewState::AccessibilityGateViewState(QObject *parent)
    : QObject(parent)
{}

AccessibilityGateViewState::~AccessibilityGateViewState() = default;

void AccessibilityGateViewState::setGranted(bool granted)
{
    if (m_isGranted == granted) {
        return;
    }
    m_isGranted = granted;
    Q_EMIT grantedChanged();
}

} // namespace QuilletKit
