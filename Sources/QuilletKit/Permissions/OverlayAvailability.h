#pragma once

#include <QMetaType>
#include <QString>
#include <QUrl>

namespace QuilletKit {

// Whether the overlay can work and, when it cannot, the sentence shown to the user and the settings page where
// the user fixes it. Compared by value: every available value equals every other; unavailable values are equal
// when both message and link are.
class OverlayAvailability
{
public:
    // Available.
    OverlayAvailability() = default;

    static OverlayAvailability available() { return OverlayAvailability(); }
    static OverlayAvailability unavailable(const QString &message, const QUrl &settingsUrl);
    // Accessibility access is missing: the fixed sentence and the link to the Accessibility list of the privacy
    // settings.
    static OverlayAvailability accessibilityRequired();

    static QString accessibilityMessage();
    static QUrl accessibilitySettingsUrl();

    bool isAvailable() const { return m_isAvailable; }
    // Both empty when available.
    const QString &message() const { return m_message; }
    const QUrl &settingsUrl() const { return m_settingsUrl; }

    friend bool operator==(const OverlayAvailability &, const OverlayAvailability &) = default;

private:
    bool m_isAvailable = true;
    QString m_message;
    QUrl m_settingsUrl;
};

} // namespace QuilletKit

Q_DECLARE_METATYPE(QuilletKit::OverlayAvailability)
