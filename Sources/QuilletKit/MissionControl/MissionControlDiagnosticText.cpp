/*
 * Turns optional texts, optional booleans, integer lists and rectangles into the short texts that
 * Mission Control diagnostic lines are built from. Each function stands alone and keeps no state.
 */
#include "QuilletKit/MissionControl/MissionControlDiagnosticText.h"

#include "QuilletKit/MissionControl/MissionControlThumbnailInspection.h"
#include "QuilletKit/Platform/ScreenGeometry.h"

#include <QStringList>

#include <cmath>

namespace QuilletKit::MissionControlDiagnosticText {

QString quoted(const std::optional<QString> &text)
{
    if (!text) {
        return QStringLiteral("nil");
    }
    QString escaped = *text;
    // Apostrophes are the only characters rewritten, so it's becomes 'it\'s'.
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString orNil(const std::optional<QString> &text)
{
    // The value is not quoted, so an absent text and the text nil are written the same way.
    return text.value_or(QStringLiteral("nil"));
}

QString truth(std::optional<bool> value)
{
    if (!value) {
        return QStringLiteral("unknown");
    }
    return *value ? QStringLiteral("yes") : QStringLiteral("no");
}

QString integerList(const QList<int> &values)
{
    QStringList texts;
    texts.reserve(values.size());
    for (const int value : values) {
        texts.append(QString::number(value));
    }
    return QLatin1Char('[') + texts.join(QLatin1String(", ")) + QLatin1Char(']');
}

QString standardizedFrameText(const QRectF &frame)
{
    // A frame with negative width or height becomes the same area with a positive size before
    // formatting. For example, x 10 with width -5 is written from left edge 5 with width 5.
    return MissionControlThumbnailInspection::frameText(QRectF(ScreenGeometry::minX(frame), ScreenGeometry::minY(frame),
                                                               std::abs(frame.width()), std::abs(frame.height())));
}

} // namespace QuilletKit::MissionControlDiagnosticText
