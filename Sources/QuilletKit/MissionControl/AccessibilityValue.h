#pragma once

#include "QuilletKit/MissionControl/AccessibilityElementHandle.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <variant>

namespace QuilletKit {

// The error codes of the accessibility interface that the kit tells apart; any other code is passed through as is
// and only ever printed.
namespace AccessibilityError {
inline constexpr int success = 0;
inline constexpr int failure = -25200;
inline constexpr int invalidElement = -25202;
inline constexpr int cannotComplete = -25204;
inline constexpr int attributeUnsupported = -25205;
inline constexpr int notImplemented = -25208;
inline constexpr int apiDisabled = -25211;
inline constexpr int noValue = -25212;
} // namespace AccessibilityError

// One attribute value read from an accessibility element: an element, a text, a number (boolean, integer or
// real), a geometry value (point, size, rectangle), an array or a text-keyed dictionary of values, or something
// else that the kit does not interpret (a URL, a date, ...), kept only as a description.
class AccessibilityValue
{
public:
    enum class Kind {
        element,
        text,
        boolean,
        integer,
        real,
        point,
        size,
        rect,
        array,
        dictionary,
        other,
    };

    // An uninterpreted value without description.
    AccessibilityValue() = default;

    static AccessibilityValue fromElement(AccessibilityElementHandle element);
    static AccessibilityValue fromText(QString text);
    static AccessibilityValue fromBool(bool value);
    static AccessibilityValue fromInteger(qint64 value);
    static AccessibilityValue fromReal(double value);
    static AccessibilityValue fromPoint(QPointF point);
    static AccessibilityValue fromSize(QSizeF size);
    static AccessibilityValue fromRect(QRectF rect);
    static AccessibilityValue fromArray(QList<AccessibilityValue> values);
    static AccessibilityValue fromElements(const QList<AccessibilityElementHandle> &elements);
    static AccessibilityValue fromDictionary(QMap<QString, AccessibilityValue> entries);
    static AccessibilityValue other(QString description);

    Kind kind() const;
    bool isNumber() const;

    std::optional<AccessibilityElementHandle> toElement() const;
    std::optional<QString> toText() const;
    // A number's truth value: a boolean as is, any other number true when it is not zero.
    std::optional<bool> toBool() const;
    std::optional<qint64> toInteger() const;
    std::optional<double> toReal() const;
    std::optional<QPointF> toPoint() const;
    std::optional<QSizeF> toSize() const;
    std::optional<QRectF> toRect() const;
    std::optional<QList<AccessibilityValue>> toArray() const;
    // An array whose every entry is an element (an empty array included); none otherwise.
    std::optional<QList<AccessibilityElementHandle>> toElements() const;
    std::optional<QMap<QString, AccessibilityValue>> toDictionary() const;
    // The description of an uninterpreted value.
    std::optional<QString> otherDescription() const;

    bool operator==(const AccessibilityValue &) const = default;

private:
    struct Other
    {
        QString description;
        bool operator==(const Other &) const = default;
    };
    using Data = std::variant<Other, AccessibilityElementHandle, QString, bool, qint64, double, QPointF, QSizeF, QRectF,
                              QList<AccessibilityValue>, QMap<QString, AccessibilityValue>>;

    explicit AccessibilityValue(Data data);

    Data m_data;
};

// The answer of one attribute read: the interface's error code and, on success, the value when the attribute has
// one. A code of 0 without a value is possible and counts as no value.
struct AccessibilityAttributeResult
{
    int error = AccessibilityError::success;
    std::optional<AccessibilityValue> value;

    bool operator==(const AccessibilityAttributeResult &) const = default;
};

} // namespace QuilletKit
