#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace QuilletKit {

// The permission window's bundled picture of the settings switch the user has to turn on.
namespace AccessibilityPermissionGateAssets {

// The kit's resource folder.
QString resourceBundle();

// The screenshot "accessibility-verrow.png" from `bundle`, read anew on every call. A missing or unreadable file
// is reported through the boundary "AccessibilityPermissionGateAssets" and gives none.
std::optional<QImage> screenshot(const QString &bundle = resourceBundle());

} // namespace AccessibilityPermissionGateAssets
} // namespace QuilletKit
