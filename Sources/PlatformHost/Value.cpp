#include "PlatformHost/Value.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace PlatformHost {

namespace {

// 2^63, the first magnitude a signed 64-bit integer cannot hold.
constexpr double twoToThe63 = 9223372036854775808.0;

// Lets std::visit take a set of lambdas as one visitor, with each lambda's call operator as an
// overload.
template<typename... Handlers>
struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};

} // namespace

Value::Value(bool value)
    : m_storage(value)
{}

Value::Value(int value)
    : m_storage(qint64(value))
{}

// Every uint fits in qint64, so no range check is needed, unlike in the quint64 constructor.
Value::Value(uint value)
    : m_storage(qint64(value))
{}

Value::Value(qint64 value)
    : m_storage(value)
{}

// For example, 2^63 exceeds qint64's maximum of 2^63 − 1 and is kept as the double
// 9223372036854775808.0; typeId answers Number either way.
Value::Value(quint64 value)
{
    if (value <= quint64(std::numeric_limits<qint64>::max())) {
        m_storage = qint64(value);
    } else {
        m_storage = double(value);
    }
}

Value::Value(double value)
    : m_storage(value)
{}

Value::Value(const QString &value)
    : m_storage(value)
{}

// Wrapped as shared const, so copies of the Value share one list and none of them can change it.
Value::Value(ValueList value)
    : m_storage(std::make_shared<const ValueList>(std::move(value)))
{}

Value::Value(ValueMap value)
    : m_storage(std::make_shared<const ValueMap>(std::move(value)))
{}

Value::Value(const Element &value)
    : m_storage(value)
{}

Value::Value(const RunningApplication &value)
    : m_storage(value)
{}

Value::Value(const QUuid &value)
    : m_storage(value)
{}

// Geometry is built only through these factories, which wrap the Qt type in a private struct so
// that each kind is its own alternative of the variant.
Value Value::point(const QPointF &point)
{
    Value value;
    value.m_storage = Point{point};
    return value;
}

Value Value::size(const QSizeF &size)
{
    Value value;
    value.m_storage = Size{size};
    return value;
}

Value Value::rect(const QRectF &rect)
{
    Value value;
    value.m_storage = Rect{rect};
    return value;
}

// Two storage alternatives map to Number (qint64 and double) and three map to AXValue, so the type
// identifier alone cannot tell them apart; axValueType separates the geometric ones.
TypeId Value::typeId() const
{
    return std::visit(Overloaded{
                          [](std::monostate) { return TypeId::Null; },
                          [](bool) { return TypeId::Boolean; },
                          [](qint64) { return TypeId::Number; },
                          [](double) { return TypeId::Number; },
                          [](const QString &) { return TypeId::String; },
                          [](const std::shared_ptr<const ValueList> &) { return TypeId::Array; },
                          [](const std::shared_ptr<const ValueMap> &) { return TypeId::Dictionary; },
                          [](const Element &) { return TypeId::Element; },
                          [](const RunningApplication &) { return TypeId::Application; },
                          [](const QUuid &) { return TypeId::Uuid; },
                          [](const Point &) { return TypeId::AXValue; },
                          [](const Size &) { return TypeId::AXValue; },
                          [](const Rect &) { return TypeId::AXValue; },
                      },
                      m_storage);
}

bool Value::isNumber() const
{
    const TypeId id = typeId();
    return id == TypeId::Number || id == TypeId::Boolean;
}

// Only booleans and numbers convert: 0, 0.0 and false give false, and so does -0.0, since it
// compares equal to 0.0. Text such as "1" answers none.
std::optional<bool> Value::toBool() const
{
    if (const bool *value = std::get_if<bool>(&m_storage)) {
        return *value;
    }
    if (const qint64 *value = std::get_if<qint64>(&m_storage)) {
        return *value != 0;
    }
    if (const double *value = std::get_if<double>(&m_storage)) {
        return *value != 0.0;
    }
    return std::nullopt;
}

std::optional<qint64> Value::toInt64() const
{
    if (const bool *value = std::get_if<bool>(&m_storage)) {
        return *value ? 1 : 0;
    }
    if (const qint64 *value = std::get_if<qint64>(&m_storage)) {
        return *value;
    }
    if (const double *value = std::get_if<double>(&m_storage)) {
        // Truncation goes towards zero, so -2.7 gives -2 and 2.7 gives 2. The upper bound is
        // exclusive because 2^63 itself overflows qint64, while -2^63 is its minimum. NaN and
        // infinities fail isfinite and answer none.
        const double truncated = std::trunc(*value);
        if (std::isfinite(truncated) && truncated >= -twoToThe63 && truncated < twoToThe63) {
            return qint64(truncated);
        }
    }
    return std::nullopt;
}

std::optional<quint64> Value::toUInt64() const
{
    // Doubles are checked here directly against the unsigned range [0, 2^64), so a quint64 the
    // constructor had to store as a double, such as 2^63, comes back. Every other kind goes
    // through toInt64 and loses its negatives.
    if (const double *value = std::get_if<double>(&m_storage)) {
        const double truncated = std::trunc(*value);
        if (std::isfinite(truncated) && truncated >= 0.0 && truncated < 2.0 * twoToThe63) {
            return quint64(truncated);
        }
        return std::nullopt;
    }
    const std::optional<qint64> value = toInt64();
    if (!value || *value < 0) {
        return std::nullopt;
    }
    return quint64(*value);
}

std::optional<double> Value::toDouble() const
{
    if (const double *value = std::get_if<double>(&m_storage)) {
        return *value;
    }
    // Integers and booleans reach here through toInt64, so true gives 1.0.
    if (const std::optional<qint64> value = toInt64()) {
        return double(*value);
    }
    return std::nullopt;
}

std::optional<QString> Value::toString() const
{
    if (const QString *value = std::get_if<QString>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<ValueList> Value::toList() const
{
    // The list is copied out of the shared pointer; the Value's own list stays untouched.
    if (const auto *value = std::get_if<std::shared_ptr<const ValueList>>(&m_storage)) {
        return **value;
    }
    return std::nullopt;
}

std::optional<ValueMap> Value::toMap() const
{
    if (const auto *value = std::get_if<std::shared_ptr<const ValueMap>>(&m_storage)) {
        return **value;
    }
    return std::nullopt;
}

std::optional<Element> Value::toElement() const
{
    if (const Element *value = std::get_if<Element>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<RunningApplication> Value::toApplication() const
{
    if (const RunningApplication *value = std::get_if<RunningApplication>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

std::optional<QUuid> Value::toUuid() const
{
    if (const QUuid *value = std::get_if<QUuid>(&m_storage)) {
        return *value;
    }
    return std::nullopt;
}

// Anything that is not one of the three geometric alternatives, numbers included, answers Illegal.
AXValueType Value::axValueType() const
{
    if (std::holds_alternative<Point>(m_storage)) {
        return AXValueType::Point;
    }
    if (std::holds_alternative<Size>(m_storage)) {
        return AXValueType::Size;
    }
    if (std::holds_alternative<Rect>(m_storage)) {
        return AXValueType::Rect;
    }
    return AXValueType::Illegal;
}

std::optional<QPointF> Value::toPoint() const
{
    if (const Point *value = std::get_if<Point>(&m_storage)) {
        return value->point;
    }
    return std::nullopt;
}

std::optional<QSizeF> Value::toSize() const
{
    if (const Size *value = std::get_if<Size>(&m_storage)) {
        return value->size;
    }
    return std::nullopt;
}

std::optional<QRectF> Value::toRect() const
{
    if (const Rect *value = std::get_if<Rect>(&m_storage)) {
        return value->rect;
    }
    return std::nullopt;
}

// Text is quoted without escaping, dictionaries list their entries in the map's key order, and
// UUIDs print in upper case without braces.
QString Value::debugText() const
{
    const auto number = [](double value) { return QString::number(value); };
    return std::visit<QString>(
        Overloaded{
            [](std::monostate) { return QStringLiteral("null"); },
            [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); },
            [](qint64 value) { return QString::number(value); },
            [&](double value) { return number(value); },
            [](const QString &value) -> QString { return u'"' + value + u'"'; },
            [](const std::shared_ptr<const ValueList> &list) -> QString {
                QStringList parts;
                for (const Value &entry : *list) {
                    parts.append(entry.debugText());
                }
                return u'[' + parts.join(QStringLiteral(", ")) + u']';
            },
            [](const std::shared_ptr<const ValueMap> &map) -> QString {
                QStringList parts;
                for (auto it = map->cbegin(); it != map->cend(); ++it) {
                    parts.append(it.key() + u'=' + it.value().debugText());
                }
                return u'{' + parts.join(QStringLiteral(", ")) + u'}';
            },
            [](const Element &element) { return QStringLiteral("element(%1:%2)").arg(element.pid).arg(element.node); },
            [](const RunningApplication &application) {
                return QStringLiteral("application(%1 %2)")
                    .arg(application.pid)
                    .arg(application.bundleIdentifier.value_or(QStringLiteral("-")));
            },
            [](const QUuid &uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); },
            [&](const Point &value) {
                return QStringLiteral("point(%1, %2)").arg(number(value.point.x()), number(value.point.y()));
            },
            [&](const Size &value) {
                return QStringLiteral("size(%1, %2)").arg(number(value.size.width()), number(value.size.height()));
            },
            [&](const Rect &value) {
                return QStringLiteral("rect(%1, %2, %3, %4)")
                    .arg(number(value.rect.x()), number(value.rect.y()), number(value.rect.width()),
                         number(value.rect.height()));
            },
        },
        m_storage);
}

bool operator==(const Value &a, const Value &b)
{
    // Different alternatives are never equal, so the integer 1, the double 1.0 and true compare
    // unequal even though each converts to 1.
    if (a.m_storage.index() != b.m_storage.index()) {
        return false;
    }
    // The last, catch-all overload only lets the visitor cover mixed-type pairs; the index check
    // above has already returned for those.
    return std::visit(
        Overloaded{
            [](std::monostate, std::monostate) { return true; },
            [](const std::shared_ptr<const ValueList> &x, const std::shared_ptr<const ValueList> &y) {
                // Lists and dictionaries compare by contents, element by element, not by the
                // shared pointer.
                return *x == *y;
            },
            [](const std::shared_ptr<const ValueMap> &x, const std::shared_ptr<const ValueMap> &y) { return *x == *y; },
            [](const Value::Point &x, const Value::Point &y) { return x.point == y.point; },
            [](const Value::Size &x, const Value::Size &y) { return x.size == y.size; },
            [](const Value::Rect &x, const Value::Rect &y) { return x.rect == y.rect; },
            []<typename T>(const T &x, const T &y) { return x == y; },
            [](const auto &, const auto &) { return false; },
        },
        a.m_storage, b.m_storage);
}

} // namespace PlatformHost
