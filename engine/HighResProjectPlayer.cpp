#include "engine/HighResProjectPlayer.h"

#include "platform/Clock.h"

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
    advance(tickMs - lastTickMs);
    lastTickMs = tickMs;
}
} // namespace orbelane::music
