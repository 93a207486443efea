#pragma once

namespace QuilletKit {

struct MissionControlDebugOverlaySnapshot;

// How the presenter reaches the Mission Control debug overlay.
class DebugOverlayPanelAPI
{
public:
    virtual ~DebugOverlayPanelAPI() = default;

    virtual void present(const MissionControlDebugOverlaySnapshot &snapshot) = 0;
    virtual void hide() = 0;
};

// Draws nothing and hides nothing.
class StubbedDebugOverlayPanel final : public DebugOverlayPanelAPI
{
public:
    void present(const MissionControlDebugOverlaySnapshot &) override {}
    void hide() override {}
};

} // namespace QuilletKit
