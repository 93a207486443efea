#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace QuilletKit {

// Activates the Dock, which hands the keyboard back to Mission Control.
class DockActivationAPI
{
public:
    virtual ~DockActivationAPI() = default;

    // Whether the activation was accepted; none when the Dock is not running.
    virtual std::optional<bool> activate() = 0;
};

// In memory: answers the configured value and counts the activations; `onActivate` lets a test make the
// application resign when the Dock takes over.
class StubbedDockActivationAPI final : public DockActivationAPI
{
public:
    explicit StubbedDockActivationAPI(std::optional<bool> answer)
        : answer(answer)
    {}

    std::optional<bool> activate() override
    {
        ++activations;
        if (onActivate) {
            onActivate();
        }
        return answer;
    }

    std::optional<bool> answer;
    int activations = 0;
    std::function<void()> onActivate;
};

} // namespace QuilletKit
