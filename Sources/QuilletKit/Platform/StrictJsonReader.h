#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>

#include <optional>

namespace QuilletKit {

// Typed reading of parsed JSON, strict in the way stored files need: a required key that is missing or null, or a
// value of the wrong JSON type at any depth, fails the whole read. Unknown keys are never looked at. An integer must
// be an integral number within `int`'s range.
//
// The first failure sticks: every later read yields a neutral value, so a decoder reads straight through and
// checks `failed()` once at the end.
class StrictJsonReader
{
public:
    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }

    std::optional<QJsonObject> object(const QJsonValue &value);

    QString requiredString(const QJsonObject &object, QLatin1String key);
    double requiredNumber(const QJsonObject &object, QLatin1String key);
    int requiredInteger(const QJsonObject &object, QLatin1String key);
    QJsonObject requiredObject(const QJsonObject &object, QLatin1String key);
    QJsonArray requiredArray(const QJsonObject &object, QLatin1String key);


private:
    template<typename T, typename Convert>
    std::optional<T> read(const QJsonObject &object, QLatin1String key, Convert convert);

    bool m_failed = false;
};

} // namespace QuilletKit
