/*
 * Keeps its timer in shared ownership so that the destructor can pass the last reference to a
 * message-thread task. The timer stops before it calls, so each start leads to at most one call.
 * The callback is swapped under a mutex, because start may run on another thread while the timer
 * fires.
 */
#include "trackplugin/DelayedCall.h"

#include <juce_events/juce_events.h>

#include <mutex>
#include <utility>

namespace orbelane::music::track_plugins
{
class DelayedCall::OneShotTimer : public juce::Timer
{
public:
    ~OneShotTimer() override { stopTimer(); }

    void start(int delayMs, std::function<void()> newCallback)
    {
        {
            const std::lock_guard lock(mutex);
            callback = std::move(newCallback);
        }
        startTimer(delayMs);
    }

private:
    void timerCallback() override
    {
        stopTimer();
        std::function<void()> due;
        {
            const std::lock_guard lock(mutex);
            // Emptying the slot means a later firing without a new start finds nothing to call.
            due = std::exchange(callback, nullptr);
        }
        if (due)
            due();
    }

    std::mutex mutex;
    std::function<void()> callback;
};

DelayedCall::DelayedCall() : timer(std::make_shared<OneShotTimer>()) {}

DelayedCall::~DelayedCall()
{
    timer->stopTimer();
    // Here the callback would run on this same thread, so none can be mid-run and the timer can go
    // with this object.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return;
    // Fails only once the message thread is gone; then the timer goes here, with nothing to call it.
    juce::MessageManager::callAsync([doomed = std::move(timer)] {});
}

void DelayedCall::start(int delayMs, std::function<void()> callback)
{
    timer->start(delayMs, std::move(callback));
}
} // namespace orbelane::music::track_plugins
