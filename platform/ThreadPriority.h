#pragma once

namespace orbelane::platform
{
// Asks for the calling thread to run ahead of all ordinary work (SCHED_FIFO at the given
// priority, 1 to 99), as audio threads do. Where the user may not (no real-time limit granted),
// the thread keeps its scheduling and this returns false.
bool run_this_thread_ahead_of_ordinary_work(int priority);
} // namespace orbelane::platform
