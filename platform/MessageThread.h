#pragma once

#include <functional>

namespace orbelane
{
// Runs the callback later on the message thread. Whether posting worked is not reported.
void post_to_message_thread(std::function<void()> callback);

// Whether the calling thread may act as the message thread: it is that thread, it holds the
// message manager's lock, or there is no message manager at all.
bool may_act_as_message_thread();

// Runs the callback on the message thread and waits at most timeoutMs for it: at once when the
// calling thread may act as the message thread, else posted. Never waits longer, since the
// message thread may itself be waiting for the caller; a callback that has not run by then
// still runs later, so it must not refer to anything the caller owns. True when it has run.
bool run_on_message_thread(std::function<void()> callback, int timeoutMs);
} // namespace orbelane
