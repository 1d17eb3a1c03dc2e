#pragma once

#include <functional>
#include <memory>

namespace orbelane::music::track_plugins
{
// One call on the message thread after a delay, owned by its caller so that destroying it
// cancels the call (a call that juce::Timer::callAfterDelay leaves pending is lost memory once
// the plugin is unloaded). It may be destroyed on any thread: the timer behind it is deleted on
// the message thread, where its callback runs, so a callback that has just begun finishes on a
// live timer. The callback itself must still guard what it reaches (CallbackGate).
class DelayedCall
{
public:
    DelayedCall();
    ~DelayedCall();

    DelayedCall(const DelayedCall&) = delete;
    DelayedCall& operator=(const DelayedCall&) = delete;

    // Any thread; replaces a call not yet made.
    void start(int delayMs, std::function<void()> callback);

private:
    class OneShotTimer;
    std::shared_ptr<OneShotTimer> timer;
};
} // namespace orbelane::music::track_plugins
