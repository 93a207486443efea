#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"

#include <QHashFunctions>

namespace QuilletKit {

AccessibilityElementHandle::AccessibilityElementHandle(std::shared_ptr<const Reference> reference)
    : m_reference(std::move(reference))
{}

quint64 AccessibilityElementHandle::identityHash() const
{
    return m_reference ? m_reference->identityHash() : 0;
}

QString AccessibilityElementHandle::hashText() const
{
    return accessibilityHashText(identityHash());
}

bool operator==(const AccessibilityElementHandle &a, const AccessibilityElementHandle &b)
{
    if (a.m_reference == b.m_reference) {
        return true;
    }
    if (!a.m_reference || !b.m_reference) {
        return false;
    }
    return a.m_reference->refersToSameElement(*b.m_reference);
}

size_t qHash(const AccessibilityElementHandle &handle, size_t seed)
{
    return ::qHash(handle.identityHash(), seed);
}

QString accessibilityHashText(quint64 hash)
{
    return QStringLiteral("%1").arg(hash, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace QuilletKit
