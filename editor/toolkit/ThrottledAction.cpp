/*
 * Runs the action once, intervalMs after the last call: each call restarts the timer, and the
 * callback stops the timer before it acts.
 */
#include "editor/toolkit/ThrottledAction.h"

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
    startTimer(intervalMs);
}

void ThrottledAction::timerCallback()
{
    stopTimer();
    action();
}
} // namespace orbelane
