/*
 * Answers the screen list and the display-to-UUID lookup from a fresh copy of the desktop's
 * scenario on each call, so both follow whichever model was loaded last and keep no state of their
 * own.
 */
#include "PlatformHost/Screens.h"

#include "PlatformHost/SimulatedDesktop.h"

namespace PlatformHost {

Screens::Screens(SimulatedDesktop &desktop)
    : m_desktop(desktop)
{}

QString Screens::screenNumberKey()
{
    return QStringLiteral("NSScreenNumber");
}

QList<Screen> Screens::screens() const
{
    QList<Screen> screens;
    for (const HostDisplay &display : m_desktop.scenario().displays) {
        Screen screen{display.frame, display.visibleFrame, display.name, {}};
        // The display's entry mode decides the description: Number stores the number itself,
        // WrongType stores its decimal text (display 3 becomes "3"), and Missing leaves the key
        // out.
        switch (display.displayNumberEntry) {
        case DisplayNumberEntry::Number:
            screen.deviceDescription.insert(screenNumberKey(), Value(display.displayNumber));
            break;
        case DisplayNumberEntry::WrongType:
            screen.deviceDescription.insert(screenNumberKey(), Value(QString::number(display.displayNumber)));
            break;
        case DisplayNumberEntry::Missing:
            break;
        }
        screens.append(screen);
    }
    return screens;
}

std::optional<QUuid> Screens::createUUIDFromDisplayID(quint32 displayId) const
{
    for (const HostDisplay &display : m_desktop.scenario().displays) {
        if (display.displayNumber == displayId) {
            // The first display with that number decides; if it lacks persistent identity, the
            // answer is none and later displays are not searched.
            return display.hasPersistentIdentity ? std::optional<QUuid>(display.uuid) : std::nullopt;
        }
    }
    return std::nullopt;
}

QString Screens::uuidString(const QUuid &uuid)
{
    // The default text's hex digits become upper case and the braces are dropped.
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace PlatformHost
