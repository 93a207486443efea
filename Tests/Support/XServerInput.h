#pragma once

#include <QPoint>
#include <QProcess>
#include <QStringList>

namespace TestSupport {

// A person's input through the X server of $DISPLAY (xdotool, by the server's XTEST extension): it reaches whatever
// the server has on top at the pointer, or whoever holds its grab. Answers whether xdotool did it.
inline bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

inline bool clickThroughTheXServer(const QPoint &point)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace TestSupport
