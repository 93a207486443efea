/*
 * Makes resolved and unresolved desktop identity results and hashes them. Each factory fills
 * exactly one of identity or reason.
 */
#include "QuilletKit/DesktopIdentity/DesktopIdentityResolution.h"

#include "QuilletKit/Platform/ValueHashing.h"

namespace QuilletKit {

DesktopIdentityResolution DesktopIdentityResolution::resolved(DesktopIdentity identity)
{
    DesktopIdentityResolution resolution;
    resolution.m_identity = std::move(identity);
    return resolution;
}

DesktopIdentityResolution DesktopIdentityResolution::unresolved(QString reason)
{
    DesktopIdentityResolution resolution;
    resolution.m_reason = std::move(reason);
    return resolution;
}

size_t qHash(const DesktopIdentityResolution &resolution, size_t seed)
{
    // The hash covers the optional identity and the reason together, matching operator==, which
    // compares both.
    return qHashMulti(seed, qHashOptional(resolution.identity()), resolution.reason());
}

} // namespace QuilletKit
