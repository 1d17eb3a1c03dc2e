#include "engine/HostTransportFollower.h"

namespace orbelane::music
{
HostTransportFollower::HostTransportFollower(HighResProjectPlayer& player, const std::atomic<bool>& linkedToHost)
    : player(player), linkedToHost(linkedToHost)
{
}

void HostTransportFollower::hostCalled(double steadyNowMs)
{
    lastBlockSteadyMs = steadyNowMs;
}

void HostTransportFollower::blockStarts(juce::AudioPlayHead* playHead)
{
    hostStartedThisBlock = false;
    blockHostSample.reset();
    if (playHead != nullptr)
        if (const auto position = playHead->getPosition())
            followPlayHead(*position);
    resumeWhatADeactivationPaused();
}

void HostTransportFollower::followPlayHead(const juce::AudioPlayHead::PositionInfo& position)
{
    const auto isPlaying = position.getIsPlaying();
    const auto wasPlaying = hostWasPlaying.load();
    if (const auto sample = position.getTimeInSamples())
        blockHostSample = *sample;
    const auto afterSilence = waitingForTheHost.exchange(false);
    if (linkedToHost)
    {
        // A host that plays on after a silence takes the player on from where it stopped.
        if (isPlaying && (!wasPlaying || afterSilence))
        {
            player.playing = true;
            hostStartedThisBlock = true;
        }
        if (!isPlaying && wasPlaying)
        {
            player.playing = false;
            player.position = player.readPlayRange().start;
        }
        if (const auto bpm = position.getBpm())
        {
            hostTempo = *bpm;
            hostTempoAvailable = true;
        }
        else
            hostTempoAvailable = false;
    }
    hostWasPlaying = isPlaying;
}

// Unlinked, Main plays on its own transport, and a change of sample rate or block size only
// interrupts it, as a host that plays on resumes the linked player.
void HostTransportFollower::resumeWhatADeactivationPaused()
{
    if (pausedByDeactivation.load() && pausedByDeactivation.exchange(false) && !linkedToHost)
        player.playing = true;
}

void HostTransportFollower::playsInRealTime()
{
    preRoll.reset();
}

// A DAW may pre-roll an export by its latency: a song that started with the pre-roll would
// sound that much early in the exported file, its first attack cut off.
std::optional<MusicalTime> HostTransportFollower::preRollRestart(int numSamples, double sampleRate)
{
    std::optional<MusicalTime> restart;
    if (hostStartedThisBlock && blockHostSample)
        preRoll = PreRoll{*blockHostSample, player.position.load(), 0};
    else if (!preRoll || blockHostSample != preRoll->hostSample || !player.playing
             || preRoll->samplesSoFar >= static_cast<juce::int64>(longestPreRollSeconds * sampleRate))
        preRoll.reset();
    else
        restart = preRoll->songPosition;
    if (preRoll)
        preRoll->samplesSoFar += numSamples;
    return restart;
}

void HostTransportFollower::deactivated()
{
    const auto wasPlaying = player.playing.exchange(false);
    if (linkedToHost && hostWasPlaying)
        waitingForTheHost = true;
    // A host may deactivate twice in a row: the second call must not forget the first pause.
    if (!linkedToHost && wasPlaying)
        pausedByDeactivation = true;
}

// Deactivated or stalled, the host calls no block that could tell its stop: a synth behind a
// Track would otherwise play on for as long as the silence lasts.
void HostTransportFollower::checkForSilence(double steadyNowMs)
{
    if (!linkedToHost || !hostWasPlaying || steadyNowMs - lastBlockSteadyMs.load() <= longestHostSilenceMs)
        return;
    if (waitingForTheHost)
        return;
    // In this order: a block that comes in between finds the player stopped but not yet
    // waiting, and the next block starts it again.
    player.playing = false;
    waitingForTheHost = true;
}

void HostTransportFollower::userStartedOrStopped()
{
    pausedByDeactivation = false;
}

std::optional<double> HostTransportFollower::leadingTempo() const
{
    if (linkedToHost && hostTempoAvailable)
        return hostTempo.load();
    return std::nullopt;
}
} // namespace orbelane::music
