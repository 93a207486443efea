#pragma once

#include <functional>

namespace QuilletKit {

// Whether Mission Control is on screen.
enum class MissionControlVisibility {
    visible,
    hidden,
};

// One fresh reading of whether Mission Control is on screen now. The completion runs on the main thread on a later
// turn, never inline; a reading that fails answers hidden.
class MissionControlVisibilityProbe
{
public:
    virtual ~MissionControlVisibilityProbe() = default;

    virtual void currentVisibility(std::function<void(MissionControlVisibility)> completion) = 0;
};

} // namespace QuilletKit
