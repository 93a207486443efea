#include "QuilletKit/DesktopIdentity/DesktopName.h"

#include "QuilletKit/DesktopIdentity/UserPerceivedText.h"
#include "QuilletKit/Platform/StrictJsonReader.h"

namespace QuilletKit {

std::optional<DesktopName> DesktopName::create(const QString &text)
{
    // QString::trimmed strips exactly Unicode white space plus U+0009 to U+000D and U+0085; inner white space
    // and everything else stays as typed.
    QString trimmed = text.trimmed();
    // Every character takes at least one UTF-16 unit, so a short text needs no counting.
    if (trimmed.isEmpty() || (trimmed.size() > maximumLength && graphemeCount(trimmed) > maximumLength)) {
        return std::nullopt;
    }
    return DesktopName(std::move(trimmed));
}

int DesktopName::graphemeCount(const QString &text)
{
    return int(UserPerceivedText::length(text));
}

QJsonObject DesktopName::toJson() const
{
    return QJsonObject{{QLatin1String("rawValue"), m_rawValue}};
}

std::optional<DesktopName> DesktopName::fromJson(const QJsonValue &value)
{
    StrictJsonReader reader;
    const QJsonObject object = reader.object(value).value_or(QJsonObject());
    QString rawValue = reader.requiredString(object, QLatin1String("rawValue"));
    if (reader.failed()) {
        return std::nullopt;
    }
    return DesktopName(std::move(rawValue));
}

} // namespace QuilletKit
