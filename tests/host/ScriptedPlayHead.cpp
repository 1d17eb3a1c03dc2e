/*
 * Turns a PlayHeadScript into the play head a plugin reads: startBlock stores the script's
 * transport for the block's start, and getPosition reports it until the next startBlock.
 */
#include "tests/host/ScriptedPlayHead.h"

#include <cmath>

namespace orbelane::test_host
{
namespace
{
constexpr int beatsPerBar = 4;
} // namespace

PlayHeadScript steady_transport(bool playing, double bpm, juce::int64 startSample)
{
    return [=](juce::int64 blockStart) {
        return TransportState{
            .playing = playing, .bpm = bpm, .timeInSamples = playing ? startSample + blockStart : startSample};
    };
}

PlayHeadScript no_transport()
{
    return [](juce::int64) { return std::optional<TransportState>(); };
}

ScriptedPlayHead::ScriptedPlayHead(PlayHeadScript playHeadScript, double rate)
    : script(std::move(playHeadScript)), sampleRate(rate)
{
}

void ScriptedPlayHead::startBlock(juce::int64 blockStart)
{
    current = script(blockStart);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ScriptedPlayHead::getPosition() const
{
    if (!current)
        return {};
    const auto seconds = static_cast<double>(current->timeInSamples) / sampleRate;
    const auto beats = seconds * current->bpm / 60.0;
    PositionInfo info;
    info.setIsPlaying(current->playing);
    // Without reportsTempo the bpm still sets the beat positions; only the tempo field is left
    // empty.
    if (current->reportsTempo)
        info.setBpm(current->bpm);
    info.setTimeSignature(TimeSignature{beatsPerBar, 4});
    info.setTimeInSamples(current->timeInSamples);
    info.setTimeInSeconds(seconds);
    info.setPpqPosition(beats);
    // At 48 kHz and 120 bpm, sample 132000 is 2.75 s and 5.5 beats, and its bar began at beat 4.
    info.setPpqPositionOfLastBarStart(std::floor(beats / beatsPerBar) * beatsPerBar);
    return info;
}
} // namespace orbelane::test_host
