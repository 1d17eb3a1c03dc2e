#include "engine/HighResProjectPlayer.h"

#include "platform/Clock.h"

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
    const auto tickMs = platform::now_ms();
    {
        const std::scoped_lock lock{periodLock};
        if (!offline)
            advance(tickMs - lastTickMs);
    }
    lastTickMs = tickMs;
}

void HighResProjectPlayer::playOfflineBlock(double nowMs, double startMs, double endMs)
{
    const std::scoped_lock lock{periodLock};
    if (!offline)
    {
        endAllNotes(nowMs);
        offline = true;
        switchedTimeline(true);
    }
    playStretch(startMs, endMs);
}

void HighResProjectPlayer::returnToRealTime(double nowMs)
{
    const std::scoped_lock lock{periodLock};
    if (!offline)
        return;
    endAllNotesOfAnotherTimeline(nowMs);
    switchedTimeline(false);
    offline = false;
}
} // namespace orbelane::music
