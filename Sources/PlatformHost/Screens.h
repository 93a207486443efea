#pragma once

#include "PlatformHost/Value.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <optional>

namespace PlatformHost {

class SimulatedDesktop;

// One screen as the platform's screen list describes it. Frames are in platform coordinates.
struct Screen
{
    QRectF frame;
    QRectF visibleFrame;
    QString localizedName;
    // Carries the display number under "NSScreenNumber" (missing or of another type when a scenario says so).
    ValueMap deviceDescription;
};

// The screen list and the display-identity call of the simulated desktop. Safe from any thread.
class Screens
{
public:
    explicit Screens(SimulatedDesktop &desktop);

    static QString screenNumberKey();

    // In screen order: the first carries the menu bar and sits at the origin.
    QList<Screen> screens() const;
    // The display's persistent UUID; none for an unknown number or a display without persistent identity.
    std::optional<QUuid> createUUIDFromDisplayID(quint32 displayId) const;
    // The canonical text: upper-case hexadecimal in groups 8-4-4-4-12, no braces. The Spaces inventory's
    // "Display Identifier" is this text.
    static QString uuidString(const QUuid &uuid);

private:
    SimulatedDesktop &m_desktop;
};

} // namespace PlatformHost
