/*
 * Turns visibility readings into reported changes through one State object shared by pointer, so
 * that a probe callback can outlive the observer. nextTransition captures only a weak reference to
 * that State. State::transition is the single place where readings become transitions, whether
 * they come from the probe through nextTransition or are passed in through observe.
 */
#include "QuilletKit/MissionControl/MissionControlStateObserver.h"

#include <QtGlobal>

#include <algorithm>

namespace QuilletKit {

MissionControlStateObserver::MissionControlStateObserver(std::shared_ptr<MissionControlVisibilityProbe> probe,
                                                         int requiredHiddenConfirmationCount)
    : m_probe(std::move(probe))
    , m_state(std::make_shared<State>())
{
    Q_ASSERT(m_probe);
    // A count below 1 is stored as 1, so requiredHiddenConfirmationCount() never reports less than
    // 1.
    m_state->requiredHiddenConfirmationCount = std::max(requiredHiddenConfirmationCount, 1);
}

void MissionControlStateObserver::currentVisibility(std::function<void(MissionControlVisibility)> completion)
{
    m_probe->currentVisibility(std::move(completion));
}

std::optional<MissionControlVisibility> MissionControlStateObserver::observe(MissionControlVisibility visibility)
{
    return m_state->transition(visibility);
}

void MissionControlStateObserver::nextTransition(
    std::function<void(std::optional<MissionControlVisibility>)> completion)
{
    m_probe->currentVisibility(
        [state = std::weak_ptr<State>(m_state), completion = std::move(completion)](MissionControlVisibility reading) {
            if (const std::shared_ptr<State> alive = state.lock()) {
                completion(alive->transition(reading));
            }
        });
}

std::optional<MissionControlVisibility> MissionControlStateObserver::State::transition(MissionControlVisibility reading)
{
    if (!previousVisibility) {
        previousVisibility = reading;
        return reading;
    }
    // From hidden, the first visible reading reports an opening at once and restarts the hidden
    // streak.
    if (*previousVisibility == MissionControlVisibility::hidden) {
        if (reading == MissionControlVisibility::hidden) {
            return std::nullopt;
        }
        hiddenConfirmationCount = 0;
        previousVisibility = MissionControlVisibility::visible;
        return MissionControlVisibility::visible;
    }
    // While visible, a visible reading breaks any hidden streak, so only uninterrupted hidden
    // readings can close.
    if (reading == MissionControlVisibility::visible) {
        hiddenConfirmationCount = 0;
        return std::nullopt;
    }
    // Example with a required count of 3: the first two hidden readings raise the count to 1 and 2
    // and report nothing; the third finds 2 + 1 not below 3, so it reports hidden.
    if (hiddenConfirmationCount + 1 < requiredHiddenConfirmationCount) {
        ++hiddenConfirmationCount;
        return std::nullopt;
    }
    previousVisibility = MissionControlVisibility::hidden;
    hiddenConfirmationCount = 0;
    return MissionControlVisibility::hidden;
}

} // namespace QuilletKit
