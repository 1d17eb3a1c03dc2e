/*
 * Puts the calling thread under SCHED_FIFO at the given priority and reports only whether
 * pthread_setschedparam succeeded.
 */
#include "platform/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>

namespace orbelane::platform
{
bool run_this_thread_ahead_of_ordinary_work(int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}
} // namespace orbelane::platform
