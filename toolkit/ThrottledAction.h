#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace orbelane
{
// A debounced action: calling it (re)starts its timer, so the action runs once, intervalMs
// after the last call and never earlier. A copy gets its own idle timer, so a std::function
// made from a ThrottledAction (a trigger) debounces on its own. Message thread only.
class ThrottledAction : public juce::Timer
{
public:
    ThrottledAction(int intervalMs, std::function<void()> action);
    ThrottledAction(const ThrottledAction& other);
    ThrottledAction& operator=(const ThrottledAction&) = delete;
    ~ThrottledAction() override;

    void operator()();

    void timerCallback() override;

    int intervalMs;
    // Throws std::bad_function_call when it fires empty.
    std::function<void()> action;

private:
    double lastTriggerMs = 0.0;
};
} // namespace orbelane
