#pragma once

#include "PlatformHost/Value.h"

#include <QString>

#include <optional>

namespace PlatformHost {

class SimulatedDesktop;

// Faults a test (or the host's controls) scripts into the simulated services: answers the real platform gives
// under strain or on other machines. Each lasts until it is cleared; call on the main thread.
class FaultScript
{
public:
    explicit FaultScript(SimulatedDesktop &desktop);

    // The window server's framework cannot be opened, or lacks one function.
    void setSpacesFrameworkAvailable(bool available);
    void setSpacesSymbolAvailable(const QString &symbol, bool available);
    // Serve exactly this (none: no data) in place of the Spaces inventory or the active menu-bar display.
    void setManagedDisplaySpacesAnswer(const std::optional<Value> &answer);
    void clearManagedDisplaySpacesAnswer();
    void setActiveMenuBarDisplayAnswer(const std::optional<Value> &answer);
    void clearActiveMenuBarDisplayAnswer();

private:
    SimulatedDesktop &m_desktop;
};

} // namespace PlatformHost
