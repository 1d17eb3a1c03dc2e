#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace orbelane::test_host
{
// What the host's transport reports at the start of a block, in 4/4 time.
struct TransportState
{
    bool playing = false;
    double bpm = 120.0;
    // False for a host that reports no tempo.
    bool reportsTempo = true;
    juce::int64 timeInSamples = 0;
};

// The transport for the block that starts blockStart samples into a run; nullopt when the host
// reports no position at all.
using PlayHeadScript = std::function<std::optional<TransportState>(juce::int64 blockStart)>;

// A transport that stands, or plays on from startSample, at a fixed tempo.
PlayHeadScript steady_transport(bool playing, double bpm, juce::int64 startSample = 0);

// A host that reports no position.
PlayHeadScript no_transport();

// The play head the plugin sees: the script's transport for the block being processed.
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    ScriptedPlayHead(PlayHeadScript script, double sampleRate);

    // Called on the audio thread before each block.
    void startBlock(juce::int64 blockStart);

    juce::Optional<PositionInfo> getPosition() const override;

private:
    PlayHeadScript script;
    double sampleRate;
    std::optional<TransportState> current;
};
} // namespace orbelane::test_host
