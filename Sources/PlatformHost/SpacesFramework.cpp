/*
 * Serves the window server's private-framework queries through a handle opened on it. Every query
 * first asks the server whether the function's symbol exists, and the per-connection queries also
 * require the server's own connection id; otherwise they answer nothing. The constructor and
 * destructor raise and lower the server's count of open handles, so that count follows how many
 * handles are alive.
 */
#include "PlatformHost/SpacesFramework.h"

#include "PlatformHost/WindowServer.h"

namespace PlatformHost {

SpacesFramework::SpacesFramework(WindowServer &server)
    : m_server(server)
{
    m_server.m_openHandles.ref();
}

SpacesFramework::~SpacesFramework()
{
    m_server.m_openHandles.deref();
}

bool SpacesFramework::hasSymbol(const QString &name) const
{
    return m_server.hasSymbol(name);
}

qint32 SpacesFramework::mainConnectionID() const
{
    // A missing symbol answers 0 here, not an empty optional.
    if (!hasSymbol(WindowServer::mainConnectionIdSymbol())) {
        return 0;
    }
    return m_server.connectionId();
}

std::optional<Value> SpacesFramework::copyManagedDisplaySpaces(qint32 connection) const
{
    if (!hasSymbol(WindowServer::copyManagedDisplaySpacesSymbol()) || connection != m_server.connectionId()) {
        return std::nullopt;
    }
    return m_server.managedDisplaySpaces();
}

std::optional<Value> SpacesFramework::copyActiveMenuBarDisplayIdentifier(qint32 connection) const
{
    if (!hasSymbol(WindowServer::copyActiveMenuBarDisplayIdentifierSymbol()) || connection != m_server.connectionId()) {
        return std::nullopt;
    }
    return m_server.activeMenuBarDisplayIdentifier();
}

} // namespace PlatformHost
