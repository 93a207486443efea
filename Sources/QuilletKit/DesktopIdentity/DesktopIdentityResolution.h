#pragma once

#include "QuilletKit/DesktopIdentity/DesktopIdentity.h"

#include <QString>

#include <optional>

namespace QuilletKit {

// Whether a desktop's identity is known: resolved with its identity, or unresolved with a reason.
class DesktopIdentityResolution
{
public:
    // Unresolved, without a reason.
    DesktopIdentityResolution() = default;

    static DesktopIdentityResolution resolved(DesktopIdentity identity);
    static DesktopIdentityResolution unresolved(QString reason);

    bool isResolved() const { return m_identity.has_value(); }
    // Present exactly when resolved.
    const std::optional<DesktopIdentity> &identity() const { return m_identity; }
    // Empty when resolved.
    const QString &reason() const { return m_reason; }

    friend bool operator==(const DesktopIdentityResolution &, const DesktopIdentityResolution &) = default;

private:
    std::optional<DesktopIdentity> m_identity;
    QString m_reason;
};

size_t qHash(const DesktopIdentityResolution &resolution, size_t seed = 0);

} // namespace QuilletKit
