/*
 * Gives raw nodes test elements whose identity is only a number: two handles made from one number
 * refer to the same element, and each reports that number as its hash.
 */
#include "Support/TestElements.h"

#include <memory>

namespace TestSupport {

namespace {

class TestElementReference final : public QuilletKit::AccessibilityElementHandle::Reference
{
public:
    explicit TestElementReference(quint64 id)
        : m_id(id)
    {}

    bool refersToSameElement(const Reference &other) const override
    {
        // A reference of any other type never matches, even with an equal hash.
        const auto *test = dynamic_cast<const TestElementReference *>(&other);
        return test && test->m_id == m_id;
    }
    quint64 identityHash() const override { return m_id; }

private:
    quint64 m_id;
};

} // namespace

QuilletKit::AccessibilityElementHandle testElement(quint64 id)
{
    return QuilletKit::AccessibilityElementHandle(std::make_shared<TestElementReference>(id));
}

QuilletKit::MissionControlRawAccessibilityNode withTestElements(QuilletKit::MissionControlRawAccessibilityNode node)
{
    // The hash text is read as hexadecimal, and each child subtree is rebuilt the same way.
    node.element = testElement(node.elementHashText.toULongLong(nullptr, 16));
    for (QuilletKit::MissionControlRawAccessibilityNode &child : node.children) {
        child = withTestElements(std::move(child));
    }
    return node;
}

} // namespace TestSupport
