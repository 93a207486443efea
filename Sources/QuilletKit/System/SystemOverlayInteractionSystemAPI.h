/*
 * Declares the application adapter over a simulated desktop. Every override forwards to the
 * desktop's application object, and the tokens from observe and addLocalKeyMonitor are only for
 * the matching remove call.
 */
#pragma once

#include "QuilletKit/Overlay/Editing/OverlayInteractionSystemAPI.h"

namespace PlatformHost {
class SimulatedDesktop;
} // namespace PlatformHost

namespace QuilletKit {

// Our own application as the desktop runs it.
class SystemOverlayInteractionSystemAPI final : public OverlayInteractionSystemAPI
{
public:
    explicit SystemOverlayInteractionSystemAPI(PlatformHost::SimulatedDesktop &desktop);

    Token observe(ApplicationActivityNotification notification, std::function<void()> handler) override;
    void removeObserver(Token token) override;
    std::optional<Token> addLocalKeyMonitor(LocalKeyHandler handler) override;
    void removeLocalMonitor(Token token) override;

    bool isApplicationActive() const override;
    void activateApplication() override;
    std::optional<QString> keyWindowClassName() const override;
    std::optional<QString> mainWindowClassName() const override;

private:
    // Held by reference, so the desktop must outlive this object.
    PlatformHost::SimulatedDesktop &m_desktop;
};

} // namespace QuilletKit
