#pragma once

#include "QuilletKit/MissionControl/MissionControlVisibility.h"

#include <functional>
#include <memory>
#include <optional>

namespace QuilletKit {

// Turns visibility readings into confirmed transitions: an opening is reported at the first visible reading, a
// closing only after the required number of hidden readings in a row, so that one failed accessibility reading while
// Mission Control is open is not taken for a closing. The very first reading is reported as it is.
//
// Lives on the main thread, where the probe delivers. Starts no loop of its own: the runtime's loops ask it for the
// next transition. Readings that overlap are applied in the order their probes answer.
class MissionControlStateObserver
{
public:
    // A required count below 1 counts as 1.
    MissionControlStateObserver(std::shared_ptr<MissionControlVisibilityProbe> probe,
                                int requiredHiddenConfirmationCount);

    int requiredHiddenConfirmationCount() const { return m_state->requiredHiddenConfirmationCount; }

    // One probe reading, changing nothing.
    void currentVisibility(std::function<void(MissionControlVisibility)> completion);
    // Applies an externally obtained reading; a value when the reported state changed to it.
    std::optional<MissionControlVisibility> observe(MissionControlVisibility visibility);
    // Takes one probe reading and applies it. The completion is dropped when the observer is gone by then.
    void nextTransition(std::function<void(std::optional<MissionControlVisibility>)> completion);

private:
    struct State
    {
        std::optional<MissionControlVisibility> previousVisibility;
        int hiddenConfirmationCount = 0;
        int requiredHiddenConfirmationCount = 1;

        std::optional<MissionControlVisibility> transition(MissionControlVisibility reading);
    };

    std::shared_ptr<MissionControlVisibilityProbe> m_probe;
    std::shared_ptr<State> m_state;
};

} // namespace QuilletKit
