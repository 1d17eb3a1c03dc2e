#include "platform/MessageThread.h"

#include <juce_events/juce_events.h>

#include <utility>

namespace orbelane
{
void post_to_message_thread(std::function<void()> callback)
{
    juce::MessageManager::callAsync(std::move(callback));
}
} // namespace orbelane
