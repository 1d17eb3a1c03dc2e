/*
 * Runs the project player's periods under one mutex, taken by the timer thread in real time or by
 * the audio thread while offline. The atomic offline flag says which of them moves the song on,
 * and switchedTimeline is called at each hand-over.
 */
#include "engine/HighResProjectPlayer.h"

#include "platform/Clock.h"
#include "platform/ThreadPriority.h"

#include <mutex>

namespace orbelane::music
{
HighResProjectPlayer::HighResProjectPlayer(Project& project)
    : ProjectPlayer(project), lastTickMs(platform::now_ms())
{
    nominalPeriodMs = periodMs;
}

HighResProjectPlayer::~HighResProjectPlayer()
{
    stopTimer();
}

void HighResProjectPlayer::hiResTimerCallback()
{
    // Only on the timer's own thread: tests and benchmarks that run periods by hand on theirs
    // keep their scheduling.
    if (!priorityAsked && juce::Thread::getCurrentThread() != nullptr)
    {
        priorityAsked = true;
        platform::run_this_thread_ahead_of_ordinary_work(timerPriority);
    }
    // The clock is read before the lock is tried, so a skipped period leaves lastTickMs alone and
    // the next period advances by the time of both.
    const auto tickMs = platform::now_ms();
    const std::unique_lock lock{periodLock, std::try_to_lock};
    if (!lock.owns_lock())
        return;
    if (!offline)
        advance(tickMs - lastTickMs);
    // Moves on while offline too, so the first real-time period after a render advances by one
    // period, not by the render's length.
    lastTickMs = tickMs;
}

bool HighResProjectPlayer::takeOverFromTheTimer(double nowMs)
{
    const std::scoped_lock lock{periodLock};
    if (offline)
        return false;
    endAllNotes(nowMs);
    offline = true;
    switchedTimeline(true);
    return true;
}

void HighResProjectPlayer::playOfflineBlock(double startMs, double endMs)
{
    const std::scoped_lock lock{periodLock};
    playStretch(startMs, endMs);
}

void HighResProjectPlayer::restartOffline(MusicalTime from, double startMs)
{
    const std::scoped_lock lock{periodLock};
    endAllNotesOfAnotherTimeline(startMs);
    position = from;
}

void HighResProjectPlayer::returnToRealTime(double nowMs)
{
    const std::unique_lock lock{periodLock, std::try_to_lock};
    if (!lock.owns_lock() || !offline)
        return;
    endAllNotesOfAnotherTimeline(nowMs);
    switchedTimeline(false);
    offline = false;
}
} // namespace orbelane::music
