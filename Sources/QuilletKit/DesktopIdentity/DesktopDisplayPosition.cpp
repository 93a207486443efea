/*
 * Converts a desktop's display position to and from its JSON object with a strict reader that
 * accepts a value only when both fields are present with the right types.
 */
#include "QuilletKit/DesktopIdentity/DesktopDisplayPosition.h"

#include "QuilletKit/Platform/StrictJsonReader.h"

namespace QuilletKit {

QJsonObject DesktopDisplayPosition::toJson() const
{
    return QJsonObject{{QLatin1String("displayIdentifier"), displayIdentifier}, {QLatin1String("index"), index}};
}

std::optional<DesktopDisplayPosition> DesktopDisplayPosition::fromJson(const QJsonValue &value)
{
    StrictJsonReader reader;
    // A value that is not an object marks the reader failed. The empty object only lets the field
    // reads below run, and failed() then decides for all of them at once.
    const QJsonObject object = reader.object(value).value_or(QJsonObject());
    DesktopDisplayPosition position{reader.requiredString(object, QLatin1String("displayIdentifier")),
                                    reader.requiredInteger(object, QLatin1String("index"))};
    if (reader.failed()) {
        return std::nullopt;
    }
    return position;
}

} // namespace QuilletKit
