#pragma once

#include "QuilletKit/Spaces/DesktopSpaceAPI.h"

namespace PlatformHost {
class WindowServer;
}

namespace QuilletKit {

// The window server's Spaces functions, reached as the platform offers them: the private framework is opened by
// path and its functions looked up by name on every call, and closed again before the call returns, so nothing of
// it survives between calls. A missing framework, function or answer, or an answer of the wrong shape, is none;
// this layer logs nothing (the reader reports).
class SystemDesktopSpaceAPI final : public DesktopSpaceAPI
{
public:
    explicit SystemDesktopSpaceAPI(PlatformHost::WindowServer &windowServer);

    static QString libraryPath();

    std::optional<DesktopSpaceInventory> copyManagedDisplaySpaces() override;
    std::optional<QString> copyActiveMenuBarDisplayIdentifier() override;

private:
    PlatformHost::WindowServer &m_windowServer;
};

} // namespace QuilletKit
