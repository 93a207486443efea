#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace QuilletKit {

// The identity of one desktop: the identity key text of its button in Mission Control's strip,
// "display:<display identifier>:<hash text>" or "unassigned:<hash text>". Two desktops are the same desktop exactly
// when their raw values are equal. Any text is accepted unchanged.
class DesktopIdentity
{
public:
    DesktopIdentity() = default;
    explicit DesktopIdentity(QString rawValue)
        : m_rawValue(std::move(rawValue))
    {}

    static DesktopIdentity onDisplay(const QString &displayIdentifier, const QString &hashText);
    static DesktopIdentity unassigned(const QString &hashText);

    const QString &rawValue() const { return m_rawValue; }

    // {"rawValue": text}
    QJsonObject toJson() const;
    static std::optional<DesktopIdentity> fromJson(const QJsonValue &value);

    friend bool operator==(const DesktopIdentity &, const DesktopIdentity &) = default;

private:
    QString m_rawValue;
};

inline size_t qHash(const DesktopIdentity &identity, size_t seed = 0)
{
    return ::qHash(identity.rawValue(), seed);
}

} // namespace QuilletKit
