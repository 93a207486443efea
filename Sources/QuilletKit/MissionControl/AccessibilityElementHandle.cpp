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
    // Formatted by hand: a reading prints several hash texts per element, and QString::arg dominated the reading.
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    char16_t buffer[16];
    int length = 0;
    do {
        buffer[15 - length++] = digits[hash & 0xF];
        hash >>= 4;
    } while (hash != 0);
    while (length < 6) {
        buffer[15 - length++] = u'0';
    }
    return QString(reinterpret_cast<const QChar *>(buffer + 16 - length), length);
}

} // namespace QuilletKit
