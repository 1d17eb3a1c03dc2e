/*
 * Runs JUCE's dispatch loop in slices of 5 ms until a condition holds or a deadline passes.
 */
#include "tests/support/gui/MessagePump.h"

#include <juce_events/juce_events.h>

namespace orbelane::gui_test
{
namespace
{
constexpr int sliceMs = 5;
}

bool pump_until(const std::function<bool()>& done, int timeoutMs)
{
    // The deadline is fixed once at the start, so time spent in done() counts towards the timeout.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!done())
    {
        // done() is checked once more at the deadline, so a condition met during the last slice
        // still counts as success.
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return done();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(sliceMs);
    }
    return true;
}

void pump_for(int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + milliseconds;
    while (juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(sliceMs);
}
} // namespace orbelane::gui_test
