#include "toolkit/ThrottledAction.h"

#include <cmath>
#include <utility>

namespace orbelane
{
ThrottledAction::ThrottledAction(int intervalMs, std::function<void()> action)
    : intervalMs(intervalMs), action(std::move(action))
{
}

ThrottledAction::ThrottledAction(const ThrottledAction& other)
    : juce::Timer(), intervalMs(other.intervalMs), action(other.action)
{
}

ThrottledAction::~ThrottledAction()
{
    stopTimer();
}

void ThrottledAction::operator()()
{
    lastTriggerMs = juce::Time::getMillisecondCounterHiRes();
    startTimer(intervalMs);
}

void ThrottledAction::timerCallback()
{
    // A restarted juce::Timer counts from the timer thread's last tick, not from the restart,
    // so it can fire early: wait out the rest of the interval, however small, so that the
    // action never runs before a whole interval has passed since the last trigger.
    const auto remainingMs = lastTriggerMs + intervalMs - juce::Time::getMillisecondCounterHiRes();
    if (remainingMs > 0.0)
    {
        startTimer(static_cast<int>(std::ceil(remainingMs)));
        return;
    }
    stopTimer();
    action();
}
} // namespace orbelane
