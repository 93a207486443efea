#pragma once

#include <QString>

#include <memory>

namespace QuilletKit {

// One element of another process's accessibility tree, as an accessibility interface handed it out.
//
// The kit never looks inside a handle: it keeps it (a raw tree node retains its element), compares two handles
// for identity and prints the element's hash. Whatever platform element stands behind it lives in a `Reference`
// that the interface which made the handle supplies and alone unwraps again (with a `dynamic_cast` of
// `reference()`). Copies share the reference; the element stays retained while any copy lives.
//
// Equality is element identity: two handles are equal when both are null, or when they refer to the same element,
// also when the interface made two references for it in separate calls (as a child read twice). The identity hash
// is stable for an element while it lives and agrees with equality, so handles can key hash containers. The hash an
// element's hash text shows in identity keys is the one its accessibility interface reports (`hash(element)`),
// which may differ: the platform lets two distinct elements report one hash.
class AccessibilityElementHandle
{
public:
    class Reference
    {
    public:
        virtual ~Reference() = default;
        // Must be symmetric; a reference of another implementation is never the same element.
        virtual bool refersToSameElement(const Reference &other) const = 0;
        virtual quint64 identityHash() const = 0;
    };

    AccessibilityElementHandle() = default;
    explicit AccessibilityElementHandle(std::shared_ptr<const Reference> reference);

    bool isNull() const { return !m_reference; }
    // 0 for a null handle.
    quint64 identityHash() const;
    // The identity hash printed as accessibilityHashText() prints a hash.
    QString hashText() const;
    const Reference *reference() const { return m_reference.get(); }

    friend bool operator==(const AccessibilityElementHandle &a, const AccessibilityElementHandle &b);

private:
    std::shared_ptr<const Reference> m_reference;
};

size_t qHash(const AccessibilityElementHandle &handle, size_t seed = 0);

// An element hash as it appears in identity keys and diagnostics: upper-case hexadecimal, zero-padded to at least
// six digits, no prefix (0xA3F1 is "00A3F1").
QString accessibilityHashText(quint64 hash);
// Writes accessibilityHashText(hash), at most 16 characters, from `out` on and answers where it ended: for texts
// that print many hashes without a string for each.
char16_t *writeAccessibilityHashText(quint64 hash, char16_t *out);

} // namespace QuilletKit
