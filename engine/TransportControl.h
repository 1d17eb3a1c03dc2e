#pragma once

#include "model/MusicalTime.h"

#include <atomic>
#include <functional>

namespace orbelane::music
{
class ProjectPlayer;

// The handle through which the editor starts, stops and moves playback. The standalone program
// leaves the two host-link accessors empty, so a user tests them before calling.
struct TransportControl
{
    std::function<bool()> isPlaying;
    std::function<void(bool)> setPlaying;
    std::function<MusicalTime()> getPosition;
    // No range check and no note-offs: the player's next period deals with the jump.
    std::function<void(MusicalTime)> setPosition;
    std::function<bool()> isLinkedToHost;
    std::function<void(bool)> setLinkedToHost;
};

// The four playback accessors over the player; no host link.
TransportControl transport_control_of(ProjectPlayer& player);
// All six, the last two over the owner's link-to-host flag.
TransportControl transport_control_of(ProjectPlayer& player, std::atomic<bool>& linkedToHost);
} // namespace orbelane::music
