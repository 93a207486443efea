#include "QuilletKit/MissionControl/MissionControlDiagnosticText.h"

#include "QuilletKit/MissionControl/ScreenGeometry.h"

#include <QStringList>

#include <cmath>

namespace QuilletKit::MissionControlDiagnosticText {

namespace {

QString integerText(double value)
{
    const double rounded = std::round(value);
    // 2^63 is exact in a double; a value outside the signed 64-bit range (or not a number) is printed rather than
    // narrowed, which would be undefined.
    constexpr double limit = 9223372036854775808.0;
    if (rounded >= -limit && rounded < limit) {
        return QString::number(static_cast<qint64>(rounded));
    }
    return QString::number(rounded, 'f', 0);
}

} // namespace

QString quoted(const std::optional<QString> &text)
{
    if (!text) {
        return QStringLiteral("nil");
    }
    QString escaped = *text;
    escaped.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString orNil(const std::optional<QString> &text)
{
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
    const qreal left = ScreenGeometry::minX(frame);
    const qreal bottom = ScreenGeometry::minY(frame);
    return integerText(left) + QLatin1Char(',') + integerText(bottom) + QLatin1Char(',') +
           integerText(std::abs(frame.width())) + QLatin1Char(',') + integerText(std::abs(frame.height()));
}

} // namespace QuilletKit::MissionControlDiagnosticText
