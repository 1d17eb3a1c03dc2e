#pragma once

#include "engine/ProjectPlayer.h"

#include <juce_core/juce_core.h>

namespace orbelane::music
{
// The project player driven by a high-resolution timer. The owner connects the callbacks and
// the tempo source, then starts the timer with periodMs; it runs for the player's whole life.
class HighResProjectPlayer : public ProjectPlayer, public juce::HighResolutionTimer
{
public:
    static constexpr int periodMs = 17;

    explicit HighResProjectPlayer(Project& project);
    // Stops the timer before anything the timer thread touches goes away.
    ~HighResProjectPlayer() override;

    void hiResTimerCallback() override;

private:
    double lastTickMs;
};
} // namespace orbelane::music
