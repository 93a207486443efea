/*
 * Implements handle identity and hash printing. Equality compares the shared reference pointers
 * first and only then asks the reference whether both name the same element. qHash hashes the
 * reference's identity hash, so handles that compare equal fall in the same bucket. Both hash-text
 * functions share one hand-written hexadecimal formatter that fills a 16-character buffer from its
 * end.
 */
#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"

#include <QHashFunctions>

#include <algorithm>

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
    // The same pointer, including two null handles, is equal without a virtual call.
    if (a.m_reference == b.m_reference) {
        return true;
    }
    // A null handle never equals a non-null one.
    if (!a.m_reference || !b.m_reference) {
        return false;
    }
    return a.m_reference->refersToSameElement(*b.m_reference);
}

size_t qHash(const AccessibilityElementHandle &handle, size_t seed)
{
    return ::qHash(handle.identityHash(), seed);
}

namespace {

// Formatted by hand: a reading prints several hash texts per element, and QString::arg dominated the reading. Fills
// the end of `buffer` and answers how many characters it wrote.
int formatHashText(quint64 hash, char16_t (&buffer)[16])
{
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    int length = 0;
    do {
        // Writes the lowest nibble into the rightmost free slot, so the digits end up in reading
        // order; a 64-bit hash has at most 16 nibbles, which is why 16 characters suffice.
        // Example: 0xA3F1 writes 1, F, 3, A, then two padding zeros, giving "00A3F1" with length
        // 6. The do-while makes 0 print at least one digit before padding, so it becomes "000000".
        buffer[15 - length++] = digits[hash & 0xF];
        hash >>= 4;
    } while (hash != 0);
    while (length < 6) {
        buffer[15 - length++] = u'0';
    }
    return length;
}

} // namespace

QString accessibilityHashText(quint64 hash)
{
    char16_t buffer[16];
    const int length = formatHashText(hash, buffer);
    return QString(reinterpret_cast<const QChar *>(buffer + 16 - length), length);
}

char16_t *writeAccessibilityHashText(quint64 hash, char16_t *out)
{
    char16_t buffer[16];
    const int length = formatHashText(hash, buffer);
    // Copies only the written tail, so `out` needs room for up to 16 characters and receives no
    // terminator.
    return std::copy(buffer + 16 - length, buffer + 16, out);
}

} // namespace QuilletKit
