#pragma once

#include "PlatformHost/Value.h"

#include <QString>

#include <optional>

namespace PlatformHost {

class WindowServer;

// An open handle on the window server's private framework (see WindowServer). A function is only callable when
// `hasSymbol` finds it; a query through a missing symbol or a wrong connection yields nothing.
class SpacesFramework
{
public:
    ~SpacesFramework();
    SpacesFramework(const SpacesFramework &) = delete;
    SpacesFramework &operator=(const SpacesFramework &) = delete;

    bool hasSymbol(const QString &name) const;

    qint32 mainConnectionID() const;
    // An array of display dictionaries: "Display Identifier" (text), "Spaces" (array of Space dictionaries),
    // "Current Space" (Space dictionary); a Space dictionary holds "uuid" (text), "type" (0 desktop, 4 full
    // screen) and "ManagedSpaceID" (number). Nothing else. A scripted answer replaces it as given.
    std::optional<Value> copyManagedDisplaySpaces(qint32 connection) const;
    // The display UUID text of the display holding the active menu bar.
    std::optional<Value> copyActiveMenuBarDisplayIdentifier(qint32 connection) const;

private:
    friend class WindowServer;
    explicit SpacesFramework(WindowServer &server);

    WindowServer &m_server;
};

} // namespace PlatformHost
