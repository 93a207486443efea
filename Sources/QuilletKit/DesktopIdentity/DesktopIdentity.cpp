/*
 * Builds desktop identities from their raw key text and reads and writes them as a JSON object
 * holding only that text. onDisplay("D1", "abc") gives "display:D1:abc", and unassigned("abc")
 * gives "unassigned:abc".
 */
#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"

#include "QuilletKit/Platform/StrictJsonReader.h"

namespace QuilletKit {

DesktopIdentity DesktopIdentity::onDisplay(const QString &displayIdentifier, const QString &hashText)
{
    return DesktopIdentity(QStringLiteral("display:") + displayIdentifier + QLatin1Char(':') + hashText);
}

DesktopIdentity DesktopIdentity::unassigned(const QString &hashText)
{
    return DesktopIdentity(QStringLiteral("unassigned:") + hashText);
}

QJsonObject DesktopIdentity::toJson() const
{
    return QJsonObject{{QLatin1String("rawValue"), m_rawValue}};
}

std::optional<DesktopIdentity> DesktopIdentity::fromJson(const QJsonValue &value)
{
    StrictJsonReader reader;
    const QJsonObject object = reader.object(value).value_or(QJsonObject());
    // A missing rawValue, a rawValue that is not text, or a value that is not an object all fail
    // the reader and give nullopt.
    QString rawValue = reader.requiredString(object, QLatin1String("rawValue"));
    if (reader.failed()) {
        return std::nullopt;
    }
    // Any string is taken unchanged; nothing checks for the display: or unassigned: prefix.
    return DesktopIdentity(std::move(rawValue));
}

} // namespace QuilletKit
