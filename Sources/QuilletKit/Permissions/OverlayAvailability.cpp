/*
 * Builds the overlay availability values. An unavailable value carries its sentence and link as
 * given, and the Accessibility case is that same factory filled with the fixed sentence and the
 * system settings link.
 */
#include "QuilletKit/Permissions/OverlayAvailability.h"

namespace QuilletKit {

OverlayAvailability OverlayAvailability::unavailable(const QString &message, const QUrl &settingsUrl)
{
    OverlayAvailability availability;
    availability.m_isAvailable = false;
    availability.m_message = message;
    availability.m_settingsUrl = settingsUrl;
    return availability;
}

OverlayAvailability OverlayAvailability::accessibilityRequired()
{
    return unavailable(accessibilityMessage(), accessibilitySettingsUrl());
}

QString OverlayAvailability::accessibilityMessage()
{
    return QStringLiteral("Overlay unavailable until Accessibility access is granted.");
}

QUrl OverlayAvailability::accessibilitySettingsUrl()
{
    // The system's own link straight to the Accessibility list of its Privacy & Security settings.
    static const QUrl url(
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"));
    return url;
}

} // namespace QuilletKit
