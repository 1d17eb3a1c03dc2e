#pragma once

#include "engine/MidiOutputQueue.h"
#include "engine/link/LinkPayloads.h"
#include "model/Guarded.h"
#include "trackplugin/CallbackGate.h"
#include "trackplugin/DelayedCall.h"
#include "trackplugin/TessaroConnection.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

// One instance of Tessaro Track: plays one track of the song in Tessaro Main as MIDI into the
// host. It connects over the Track link, takes a track from the lists Tessaro Main sends (or
// asks for a new one), and places the track's notes in its audio blocks. Audio and the host's
// MIDI pass through untouched. Its state is its 16-byte id.
class TessaroTrackAudioProcessor : public juce::AudioProcessor
{
public:
    // Where and when the link client looks for Tessaro Main.
    struct LinkSettings
    {
        int port = orbelane::music::track_plugins::TessaroConnection::defaultPort;
        int connectTimeoutMs = orbelane::music::track_plugins::TessaroConnection::defaultConnectTimeoutMs;
        int retryDelayMs = orbelane::music::track_plugins::TessaroConnection::defaultRetryDelayMs;
        // Leaves a host the time to restore a saved id before the first "identify".
        int firstAttemptDelayMs = 1000;
    };

    static constexpr int stateSize = 16;
    static constexpr const char* autoCreatedTrackName = "New Track";

    TessaroTrackAudioProcessor();
    explicit TessaroTrackAudioProcessor(const LinkSettings& settings);
    ~TessaroTrackAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    // Released or reset, and when the link to Tessaro Main drops, the instance ends every note
    // it holds in the next block it plays: nothing else would end them.
    void releaseResources() override;
    void reset() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Adds the queued notes that are due in this block; never waits and never allocates,
    // apart from what the host's MIDI buffer needs for them.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    // The 16 bytes of the id.
    void getStateInformation(juce::MemoryBlock& destData) override;
    // Takes 16 bytes as the id and ignores anything else.
    void setStateInformation(const void* data, int sizeInBytes) override;

    // Handlers of the link's messages, on the connection thread. They throw on a malformed
    // payload, which drops the message.
    void handleTrackListMessage(nlohmann::json payload);
    void handleNoteOn(nlohmann::json payload);
    void handleNoteOff(nlohmann::json payload);

    // Takes this instance's track from a track list, or asks Tessaro Main for one.
    void onTrackList(const std::vector<orbelane::music::track_plugins::TrackInfo>& tracks);

    orbelane::music::track_plugins::TessaroConnection& connection() noexcept { return link; }

    // The name of the track this instance plays; empty while it plays none.
    orbelane::Guarded<std::string> assignedTrackName;

private:
    static constexpr int noRequest = -1;

    void registerHandlers();
    void requestTrack(const std::optional<orbelane::music::TrackHandle>& freeTrack);
    bool autoCreateOutstanding() const;

    orbelane::music::track_plugins::CallbackGate gate;
    orbelane::music::track_plugins::DelayedCall firstAttempt;
    // True until a state is restored or a track list shows this instance playing a track;
    // until then it may ask Tessaro Main for a new track.
    std::atomic<bool> restorePending{true};
    // The connection on which "auto_create_and_assign_track" went out and is not yet answered.
    std::atomic<int> autoCreateRequestedOn{noRequest};
    orbelane::music::MidiOutputQueue queue;
    orbelane::music::track_plugins::TessaroConnection link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TessaroTrackAudioProcessor)
};
