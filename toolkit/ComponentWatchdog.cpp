#include "toolkit/ComponentWatchdog.h"

#include <utility>

namespace orbelane
{
ComponentWatchdog::ComponentWatchdog(juce::Component& watched, std::function<void()> callback)
    : callback(std::move(callback)), component(&watched)
{
    watched.addComponentListener(this);
}

ComponentWatchdog::~ComponentWatchdog()
{
    if (component != nullptr)
        component->removeComponentListener(this);
}

void ComponentWatchdog::componentBeingDeleted(juce::Component&)
{
    component = nullptr;
    // Moved out first: the callback may release the last reference to this watchdog.
    auto running = std::exchange(callback, {});
    if (running)
        running();
}
} // namespace orbelane
