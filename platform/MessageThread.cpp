/*
 * Runs work on JUCE's message thread, either by posting it or by running it and waiting with a
 * time limit. A synchronous run takes the direct path when the caller may act as the message
 * thread. Otherwise it posts through callAsync and waits on a shared event.
 */
#include "platform/MessageThread.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <utility>

namespace orbelane
{
void post_to_message_thread(std::function<void()> callback)
{
    juce::MessageManager::callAsync(std::move(callback));
}

bool may_act_as_message_thread()
{
    const auto* const messageManager = juce::MessageManager::getInstanceWithoutCreating();
    // With no message manager yet, there is no other thread to defer to.
    return messageManager == nullptr || messageManager->currentThreadHasLockedMessageManager();
}

bool run_on_message_thread(std::function<void()> callback, int timeoutMs)
{
    if (may_act_as_message_thread())
    {
        callback();
        return true;
    }
    // The event is shared so that it outlives this call when the wait times out before the
    // callback runs.
    const auto done = std::make_shared<juce::WaitableEvent>(true);
    // Signalled however the callback ends, so that a waiter is never left to its timeout.
    struct SignalOnExit
    {
        ~SignalOnExit() { event->signal(); }
        std::shared_ptr<juce::WaitableEvent> event;
    };
    const auto posted = juce::MessageManager::callAsync([callback = std::move(callback), done] {
        const SignalOnExit signal{done};
        callback();
    });
    // A failed post returns false without waiting.
    return posted && done->wait(timeoutMs);
}
} // namespace orbelane
