/*
 * Builds and inspects AccessibilityValue, a tagged union held in a std::variant. Each static
 * factory wraps one alternative, and kind() maps whichever alternative is held to its Kind tag.
 * Most accessors return a value only when the held alternative is exactly the requested type,
 * never converting between kinds. The exceptions are toBool, which reads any of the three number
 * kinds as a truth value, and toElements, which unwraps an array entry by entry.
 */
#include "QuilletKit/MissionControl/AccessibilityValue.h"

namespace QuilletKit {

namespace {

// Exact-type extraction shared by most accessors: it returns a copy of the alternative when the
// variant holds exactly T and none otherwise, so toReal on an integer value gives none rather than
// converting.
template<typename T, typename Data>
std::optional<T> alternative(const Data &data)
{
    if (const T *value = std::get_if<T>(&data)) {
        return *value;
    }
    return std::nullopt;
}

} // namespace

AccessibilityValue::AccessibilityValue(Data data)
    : m_data(std::move(data))
{}

AccessibilityValue AccessibilityValue::fromElement(AccessibilityElementHandle element)
{
    return AccessibilityValue(Data(std::move(element)));
}

AccessibilityValue AccessibilityValue::fromText(QString text)
{
    return AccessibilityValue(Data(std::move(text)));
}

AccessibilityValue AccessibilityValue::fromBool(bool value)
{
    return AccessibilityValue(Data(value));
}

AccessibilityValue AccessibilityValue::fromInteger(qint64 value)
{
    // The argument's exact type picks the variant alternative, so an integer is stored as qint64
    // and reports Kind::integer, not real or boolean.
    return AccessibilityValue(Data(value));
}

AccessibilityValue AccessibilityValue::fromReal(double value)
{
    return AccessibilityValue(Data(value));
}

AccessibilityValue AccessibilityValue::fromPoint(QPointF point)
{
    return AccessibilityValue(Data(point));
}

AccessibilityValue AccessibilityValue::fromSize(QSizeF size)
{
    return AccessibilityValue(Data(size));
}

AccessibilityValue AccessibilityValue::fromRect(QRectF rect)
{
    return AccessibilityValue(Data(rect));
}

AccessibilityValue AccessibilityValue::fromArray(QList<AccessibilityValue> values)
{
    return AccessibilityValue(Data(std::move(values)));
}

AccessibilityValue AccessibilityValue::fromElements(const QList<AccessibilityElementHandle> &elements)
{
    // Each handle is wrapped as an element value inside an array, which is the shape toElements()
    // later unwraps.
    QList<AccessibilityValue> values;
    values.reserve(elements.size());
    for (const AccessibilityElementHandle &element : elements) {
        values.append(fromElement(element));
    }
    return fromArray(std::move(values));
}

AccessibilityValue AccessibilityValue::fromDictionary(QMap<QString, AccessibilityValue> entries)
{
    return AccessibilityValue(Data(std::move(entries)));
}

AccessibilityValue AccessibilityValue::other(QString description)
{
    return AccessibilityValue(Data(Other{std::move(description)}));
}

AccessibilityValue::Kind AccessibilityValue::kind() const
{
    // Every alternative except Other has its own branch, so the final else is reached only by
    // Other, including a default-constructed value, which holds the variant's first alternative.
    return std::visit(
        [](const auto &value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, AccessibilityElementHandle>) {
                return Kind::element;
            } else if constexpr (std::is_same_v<T, QString>) {
                return Kind::text;
            } else if constexpr (std::is_same_v<T, bool>) {
                return Kind::boolean;
            } else if constexpr (std::is_same_v<T, qint64>) {
                return Kind::integer;
            } else if constexpr (std::is_same_v<T, double>) {
                return Kind::real;
            } else if constexpr (std::is_same_v<T, QPointF>) {
                return Kind::point;
            } else if constexpr (std::is_same_v<T, QSizeF>) {
                return Kind::size;
            } else if constexpr (std::is_same_v<T, QRectF>) {
                return Kind::rect;
            } else if constexpr (std::is_same_v<T, QList<AccessibilityValue>>) {
                return Kind::array;
            } else if constexpr (std::is_same_v<T, QMap<QString, AccessibilityValue>>) {
                return Kind::dictionary;
            } else {
                return Kind::other;
            }
        },
        m_data);
}

bool AccessibilityValue::isNumber() const
{
    const Kind k = kind();
    // Booleans count as numbers here, matching toBool(), which accepts all three kinds.
    return k == Kind::boolean || k == Kind::integer || k == Kind::real;
}

std::optional<AccessibilityElementHandle> AccessibilityValue::toElement() const
{
    return alternative<AccessibilityElementHandle>(m_data);
}

std::optional<QString> AccessibilityValue::toText() const
{
    return alternative<QString>(m_data);
}

std::optional<bool> AccessibilityValue::toBool() const
{
    if (const bool *value = std::get_if<bool>(&m_data)) {
        return *value;
    }
    // Integers and reals become true when they are non-zero: 2 gives true and 0 gives false. A
    // real -0.0 compares equal to 0.0 and so also gives false.
    if (const qint64 *value = std::get_if<qint64>(&m_data)) {
        return *value != 0;
    }
    if (const double *value = std::get_if<double>(&m_data)) {
        return *value != 0.0;
    }
    // Text, geometry, element and container values give none rather than a truth value.
    return std::nullopt;
}

std::optional<qint64> AccessibilityValue::toInteger() const
{
    return alternative<qint64>(m_data);
}

std::optional<double> AccessibilityValue::toReal() const
{
    return alternative<double>(m_data);
}

std::optional<QPointF> AccessibilityValue::toPoint() const
{
    return alternative<QPointF>(m_data);
}

std::optional<QSizeF> AccessibilityValue::toSize() const
{
    return alternative<QSizeF>(m_data);
}

std::optional<QRectF> AccessibilityValue::toRect() const
{
    return alternative<QRectF>(m_data);
}

std::optional<QList<AccessibilityValue>> AccessibilityValue::toArray() const
{
    return alternative<QList<AccessibilityValue>>(m_data);
}

std::optional<QList<AccessibilityElementHandle>> AccessibilityValue::toElements() const
{
    // A non-array value gives none, while an empty array gives an empty list.
    const auto *values = std::get_if<QList<AccessibilityValue>>(&m_data);
    if (!values) {
        return std::nullopt;
    }
    QList<AccessibilityElementHandle> elements;
    elements.reserve(values->size());
    for (const AccessibilityValue &value : *values) {
        const auto *element = std::get_if<AccessibilityElementHandle>(&value.m_data);
        // One non-element entry rejects the whole array rather than skipping that entry: [element,
        // text] gives none, not a one-element list.
        if (!element) {
            return std::nullopt;
        }
        elements.append(*element);
    }
    return elements;
}

std::optional<QMap<QString, AccessibilityValue>> AccessibilityValue::toDictionary() const
{
    return alternative<QMap<QString, AccessibilityValue>>(m_data);
}

std::optional<QString> AccessibilityValue::otherDescription() const
{
    // Only uninterpreted values carry a description; every interpreted kind gives none here, even
    // when it could be printed.
    if (const Other *value = std::get_if<Other>(&m_data)) {
        return value->description;
    }
    return std::nullopt;
}

} // namespace QuilletKit
