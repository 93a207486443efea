#pragma once

#include "PlatformHost/Element.h"
#include "PlatformHost/RunningApplication.h"

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <variant>

namespace PlatformHost {

class Value;
using ValueList = QList<Value>;
using ValueMap = QMap<QString, Value>;

// What a type-identifier check of the platform tells apart. Booleans are numbers too (`isNumber()`), as the
// platform's number objects are, but keep their own identifier.
enum class TypeId {
    Null,
    Boolean,
    Number,
    String,
    Array,
    Dictionary,
    Element,
    AXValue,
    Uuid,
    Application,
};

// The kinds of geometric accessibility value, with the platform's numbers.
enum class AXValueType {
    Illegal = 0,
    Point = 1,
    Size = 2,
    Rect = 3,
};

// A dynamic value as the platform hands it out: null, boolean, number, text, array, dictionary with text keys,
// accessibility element, geometric accessibility value (point, size, rectangle), UUID or running application.
// Answers are served as these so that a caller has to check the kind before it uses a value, exactly as it must
// with the real services; every accessor answers none for a value of another kind. Copies are cheap: arrays and
// dictionaries are shared and immutable.
class Value
{
public:
    Value() = default;
    Value(bool value);
    Value(int value);
    Value(uint value);
    Value(qint64 value);
    // Stored as a signed integer when it fits, else as a floating-point number.
    Value(quint64 value);
    Value(double value);
    Value(const QString &value);
    Value(const char *) = delete; // would silently become a boolean
    Value(ValueList value);
    Value(ValueMap value);
    Value(const Element &value);
    Value(const RunningApplication &value);
    Value(const QUuid &value);

    static Value point(const QPointF &point);
    static Value size(const QSizeF &size);
    static Value rect(const QRectF &rect);

    TypeId typeId() const;
    bool isNull() const { return typeId() == TypeId::Null; }
    bool isNumber() const;
    bool isBoolean() const { return typeId() == TypeId::Boolean; }

    // A number's truth value: non-zero is true.
    std::optional<bool> toBool() const;
    // Integers as stored; finite floating-point numbers truncated towards zero when in range; booleans 0 or 1.
    std::optional<qint64> toInt64() const;
    // As `toInt64`, for values from 0 up; a negative number has no unsigned form here.
    std::optional<quint64> toUInt64() const;
    std::optional<double> toDouble() const;
    std::optional<QString> toString() const;
    std::optional<ValueList> toList() const;
    std::optional<ValueMap> toMap() const;
    std::optional<Element> toElement() const;
    std::optional<RunningApplication> toApplication() const;
    std::optional<QUuid> toUuid() const;

    AXValueType axValueType() const;
    std::optional<QPointF> toPoint() const;
    std::optional<QSizeF> toSize() const;
    std::optional<QRectF> toRect() const;

    // A short text for test failures and log lines; not a format anyone parses.
    QString debugText() const;

    friend bool operator==(const Value &a, const Value &b);

private:
    struct Point
    {
        QPointF point;
    };
    struct Size
    {
        QSizeF size;
    };
    struct Rect
    {
        QRectF rect;
    };
    using Storage =
        std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<const ValueList>,
                     std::shared_ptr<const ValueMap>, Element, RunningApplication, QUuid, Point, Size, Rect>;

    Storage m_storage;
};

} // namespace PlatformHost
