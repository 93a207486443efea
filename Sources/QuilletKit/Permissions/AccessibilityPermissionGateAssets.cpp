/*
 * Finds the bundled permission screenshot in a resource folder and loads it as a PNG, reporting
 * through one degradation boundary when the file is missing or cannot be decoded.
 */
#include "QuilletKit/Permissions/AccessibilityPermissionGateAssets.h"

#include "QuilletKit/Platform/Degradation.h"

#include <QDir>
#include <QFileInfo>

namespace QuilletKit::AccessibilityPermissionGateAssets {

QString resourceBundle()
{
    return QStringLiteral(":/QuilletKit");
}

std::optional<QImage> screenshot(const QString &bundle)
{
    const auto boundary = Degradation::boundary(QStringLiteral("AccessibilityPermissionGateAssets"));
    const QString path = QDir(bundle).filePath(QStringLiteral("accessibility-verrow.png"));
    // The file is checked first so that a missing file and an undecodable one give different
    // reports.
    if (!QFileInfo(path).isFile()) {
        boundary.report(QStringLiteral("Missing bundled accessibility permission screenshot"));
        return std::nullopt;
    }
    QImage image(path, "PNG");
    if (image.isNull()) {
        boundary.report(QStringLiteral("Bundled accessibility permission screenshot is unreadable"));
        return std::nullopt;
    }
    return image;
}

} // namespace QuilletKit::AccessibilityPermissionGateAssets
