#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orbelane
{
// Watches one component and runs a callback when it is being deleted; afterwards it holds
// nothing (the callback, and whatever it captured, is released once it has run).
class ComponentWatchdog : public juce::ComponentListener
{
public:
    explicit ComponentWatchdog(juce::Component& watched, std::function<void()> callback = {});
    ~ComponentWatchdog() override;
    ComponentWatchdog(const ComponentWatchdog&) = delete;
    ComponentWatchdog& operator=(const ComponentWatchdog&) = delete;

    // The component, or null once it has been deleted.
    juce::Component* getComponent() const { return component; }

    void componentBeingDeleted(juce::Component& deleted) override;

private:
    std::function<void()> callback;
    juce::Component* component;
};
} // namespace orbelane
