#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace QuilletKit {

// Where a desktop stands on its display: the display's identifier and the desktop's 0-based place among that
// display's desktops, in strip order. The key that recovers a desktop's record when the strip's accessibility
// hashes change.
struct DesktopDisplayPosition
{
    QString displayIdentifier;
    int index = 0;

    // {"displayIdentifier": text, "index": integer}, both required; the state file's "displayPosition".
    QJsonObject toJson() const;
    static std::optional<DesktopDisplayPosition> fromJson(const QJsonValue &value);

    friend bool operator==(const DesktopDisplayPosition &, const DesktopDisplayPosition &) = default;
};

inline size_t qHash(const DesktopDisplayPosition &position, size_t seed = 0)
{
    return qHashMulti(seed, position.displayIdentifier, position.index);
}

} // namespace QuilletKit
