#pragma once

#include <QUrl>

namespace QuilletKit {

// Opens a page of the system's settings, such as the one granting accessibility access.
class SystemSettingsOpening
{
public:
    virtual ~SystemSettingsOpening() = default;
    virtual void openSettings(const QUrl &url) = 0;
};

} // namespace QuilletKit
