/*
 * Reads typed values out of parsed JSON with one sticky failure flag. The file-local converters
 * each accept exactly one JSON type and give none for anything else. The private read template
 * looks up a key, treats a missing or null value as a failure, converts it, and sets the flag
 * whenever the conversion gives none. Once the flag is set, every later call returns none without
 * looking at its input. The public required methods turn none into an empty string, 0, or an empty
 * object or array, so a caller learns of a failure only from failed().
 */
#include "QuilletKit/Platform/StrictJsonReader.h"

#include <cmath>
#include <limits>

namespace QuilletKit {

namespace {

std::optional<QString> asString(const QJsonValue &value)
{
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

std::optional<double> asNumber(const QJsonValue &value)
{
    // A non-finite double is refused as well, so NaN and infinity never reach a caller as a
    // number.
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        return std::nullopt;
    }
    return value.toDouble();
}

std::optional<int> asInteger(const QJsonValue &value)
{
    const std::optional<double> number = asNumber(value);
    // Checks run on the double before any cast: 3.0 passes, 3.5 fails the truncation test, and
    // 3e10 is above the int maximum. The int limits are exact in a double, so the cast below
    // cannot overflow.
    if (!number || std::trunc(*number) != *number || *number < std::numeric_limits<int>::min() ||
        *number > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*number);
}

std::optional<QJsonObject> asObject(const QJsonValue &value)
{
    if (!value.isObject()) {
        return std::nullopt;
    }
    return value.toObject();
}

std::optional<QJsonArray> asArray(const QJsonValue &value)
{
    if (!value.isArray()) {
        return std::nullopt;
    }
    return value.toArray();
}

} // namespace

template<typename T, typename Convert>
std::optional<T> StrictJsonReader::read(const QJsonObject &object, QLatin1String key, Convert convert)
{
    // After a failure the key is not even looked up, so a later read cannot clear or change the
    // outcome.
    if (m_failed) {
        return std::nullopt;
    }
    const QJsonValue value = object.value(key);
    // An explicit JSON null counts as missing, so a required key cannot be nulled out.
    if (value.isUndefined() || value.isNull()) {
        m_failed = true;
        return std::nullopt;
    }
    std::optional<T> result = convert(value);
    if (!result) {
        m_failed = true;
    }
    return result;
}

std::optional<QJsonObject> StrictJsonReader::object(const QJsonValue &value)
{
    // Uses the same sticky rule as read: a value that is not an object fails the whole read.
    if (m_failed) {
        return std::nullopt;
    }
    std::optional<QJsonObject> result = asObject(value);
    if (!result) {
        m_failed = true;
    }
    return result;
}

QString StrictJsonReader::requiredString(const QJsonObject &object, QLatin1String key)
{
    // The empty string is only a placeholder. Once failed() is true, the returned value means
    // nothing.
    return read<QString>(object, key, asString).value_or(QString());
}

double StrictJsonReader::requiredNumber(const QJsonObject &object, QLatin1String key)
{
    return read<double>(object, key, asNumber).value_or(0.0);
}

int StrictJsonReader::requiredInteger(const QJsonObject &object, QLatin1String key)
{
    return read<int>(object, key, asInteger).value_or(0);
}

QJsonObject StrictJsonReader::requiredObject(const QJsonObject &object, QLatin1String key)
{
    return read<QJsonObject>(object, key, asObject).value_or(QJsonObject());
}

QJsonArray StrictJsonReader::requiredArray(const QJsonObject &object, QLatin1String key)
{
    return read<QJsonArray>(object, key, asArray).value_or(QJsonArray());
}

} // namespace QuilletKit
