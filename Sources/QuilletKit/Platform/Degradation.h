#pragma once

#include <QLoggingCategory>
#include <QString>

#include <optional>

namespace QuilletKit::Degradation {

// A service's failure reporter. A value the service should have obtained is handed to `require` with a
// sentence saying what went wrong; when it is absent, one line "<source>: <message>" goes to the log category
// "QuilletKit.<source>" and the service carries on with nothing or a fallback. Immutable; usable from any thread.
class Boundary
{
public:
    explicit Boundary(const QString &source);

    const QString &source() const { return m_source; }
    const QLoggingCategory &category() const { return *m_category; }

    template<typename T>
    std::optional<T> require(std::optional<T> value, const QString &message) const
    {
        if (!value) {
            report(message);
        }
        return value;
    }

    template<typename T>
    T require(std::optional<T> value, T fallback, const QString &message) const
    {
        if (!value) {
            report(message);
            return fallback;
        }
        return std::move(*value);
    }

    // A failure without a value to hand back (an operation that failed): logs the line unconditionally.
    void report(const QString &message) const;

private:
    QString m_source;
    const QLoggingCategory *m_category;
};

inline Boundary boundary(const QString &source)
{
    return Boundary(source);
}

} // namespace QuilletKit::Degradation
