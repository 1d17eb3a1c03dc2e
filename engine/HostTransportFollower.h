#pragma once

#include "engine/HighResProjectPlayer.h"
#include "model/MusicalTime.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <optional>

namespace orbelane::music
{
// Where Tessaro Main decides whether its song plays: how the host's transport, its blocks, its
// silences and its deactivations start, stop and pause the player, beside the user's own start
// and stop.
//
// The states, and what moves between them:
// - Unlinked: only the user starts and stops the player; the host's transport and tempo are
//   not heard. Linking does not start the player, even while the host plays.
// - Linked: a block that says the host plays after one that said it stopped (a host start)
//   starts the player where it stands; a block that says it stopped after one that said it
//   plays (a host stop) stops the player and moves it to the start of the play range. Between
//   these edges the user may start and stop the player. The host's tempo, while it reports
//   one, is the player's.
// - Waiting for the host: linked, the host playing, and the player stopped because the host
//   called no block for longer than longestHostSilenceMs on the steady clock (a stalled or
//   silently stopped host), or deactivated Main. The next block that says the host plays starts
//   the player again where it stood; one that says it stopped is a host stop.
// - Paused by a deactivation: unlinked and playing when the host deactivated Main (as for a
//   change of sample rate or block size). The first block after it plays on from where the
//   player stood, unless the user started or stopped it, or linked it, meanwhile.
// - Pre-roll, offline only: a host may say it plays for some blocks at the position where it
//   started, whose output it throws away. Each such block starts the song again where it
//   started, so that the song lines up with the host's timeline once the position moves; a
//   position that stands still longer than longestPreRollSeconds is no pre-roll, and the song
//   plays on.
//
// The audio thread calls it at the start of each block and at a deactivation, the player's
// timer at the start of each period, the editor when the user starts or stops.
class HostTransportFollower
{
public:
    static constexpr double longestHostSilenceMs = 1000.0;
    static constexpr double longestPreRollSeconds = 1.0;

    HostTransportFollower(HighResProjectPlayer& player, const std::atomic<bool>& linkedToHost);

    // Audio thread, first thing in every block, played or bypassed: the host is there.
    void hostCalled(double steadyNowMs);
    // Audio thread, at the start of a played block, once Main's time is settled: follows what
    // the host's play head says. Changes nothing when the host gives no position.
    void blockStarts(juce::AudioPlayHead* playHead);
    // Audio thread, a block rendered in real time.
    void playsInRealTime();
    // Audio thread, a block rendered offline, before it plays: the position the song starts
    // again from for a block of the host's pre-roll.
    std::optional<MusicalTime> preRollRestart(int numSamples, double sampleRate);
    // Audio thread: the host deactivated Main, and hears nothing of it until the next block.
    void deactivated();
    // The timer thread, at the start of every period, on the steady clock: a host that plays
    // for the player and called no block for longer than longestHostSilenceMs counts as stopped
    // until a block says otherwise. A step of the wall clock is no silence.
    void checkForSilence(double steadyNowMs);
    // Any thread: the user started or stopped the player, which a paused playback no longer
    // overrides.
    void userStartedOrStopped();

    // The tempo the player follows instead of the song's: the host's while linked and reported.
    std::optional<double> leadingTempo() const;

private:
    void followPlayHead(const juce::AudioPlayHead::PositionInfo& position);
    void resumeWhatADeactivationPaused();

    HighResProjectPlayer& player;
    const std::atomic<bool>& linkedToHost;
    std::atomic<bool> hostTempoAvailable{false};
    std::atomic<double> hostTempo{120.0};
    std::atomic<bool> hostWasPlaying{false};
    // The steady clock at the start of the latest block, played or bypassed.
    std::atomic<double> lastBlockSteadyMs{0.0};
    std::atomic<bool> waitingForTheHost{false};
    std::atomic<bool> pausedByDeactivation{false};

    // The audio thread's own: what the host said of the current block, and the pre-roll.
    struct PreRoll
    {
        juce::int64 hostSample = 0;
        MusicalTime songPosition;
        juce::int64 samplesSoFar = 0;
    };
    std::optional<juce::int64> blockHostSample;
    bool hostStartedThisBlock = false;
    std::optional<PreRoll> preRoll;
};
} // namespace orbelane::music
