#pragma once

#include <functional>

namespace orbelane
{
// Runs the callback later on the message thread. Whether posting worked is not reported.
void post_to_message_thread(std::function<void()> callback);
} // namespace orbelane
