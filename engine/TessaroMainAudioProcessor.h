#pragma once

#include "engine/BlockPlacement.h"
#include "engine/HighResProjectPlayer.h"
#include "engine/HostTransportFollower.h"
#include "engine/MidiOutputQueue.h"
#include "engine/OfflineClock.h"
#include "engine/Outputs.h"
#include "engine/TransportControl.h"
#include "model/Guarded.h"
#include "model/Project.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

// What the processor asks of its open editor, which lives above the engine. Message thread.
class TessaroMainEditorState
{
public:
    virtual ~TessaroMainEditorState() = default;

    // Commits what a field of the editor holds typed, before the state is saved.
    virtual void commitTypedText() = 0;
    // The editor state to save, window size included.
    virtual nlohmann::json getUiState() = 0;
    // A restored state: first the window size, then the rest of the editor.
    virtual void restoreUiState(const nlohmann::json& state) = 0;
};

// One instance of Tessaro Main: the song, the outputs, the player that plays the song in time
// with the host's transport or on its own, and the plugin state the host keeps.
//
// Hosts save and restore from any thread, and on Linux JUCE's message thread may be another
// one. The song, its history, the views and the open editor belong to the message thread, so a
// restore is applied there; the host's thread waits for that at most messageThreadWaitMs, since
// the message thread may be waiting for the host. A restore not yet applied is what a save
// meanwhile writes. A save on another thread takes the editor state from the cache, which the
// open editor keeps current, and the song as it stands: a tempo typed into the open editor and
// not yet committed is the song's only once a save on the message thread, or the field, commits it.
class TessaroMainAudioProcessor : public juce::AudioProcessor
{
public:
    // Deeper JSON than this in a restored state is a read error: nothing we save comes close,
    // and writing such a value back would recurse that deep.
    static constexpr int maxStateDepth = 512;
    // The longest a host's thread waits for the message thread to apply a restore.
    static constexpr int messageThreadWaitMs = 1000;

    // Makes the editor window. The plugin, which is built with the editor, gives one; a
    // processor without it has no editor.
    using EditorFactory = std::function<juce::AudioProcessorEditor*(TessaroMainAudioProcessor&)>;

    explicit TessaroMainAudioProcessor(EditorFactory makeEditor = {});
    ~TessaroMainAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    // Deactivated, Main no longer hears the host's transport: the player stops at once, which
    // ends the notes of the Tracks and of the direct output, until a block says otherwise
    // (HostTransportFollower).
    void releaseResources() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    // Never allocates, apart from what the host's MIDI buffer needs for the events it receives.
    // In real time it never waits for a lock, it only tries them: the first block after a
    // render that finds a timer period at work leaves the switch back to the next block.
    // Rendering offline, where the host waits for the render, it plays the block's stretch of
    // the song itself and may wait for a timer period, an edit that holds the song or a note
    // producer in progress.
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    // Silent, but the SoundFont instruments go on rendering: nothing else takes the notes and
    // rate changes they queue off their queues. The host's MIDI passes unchanged. In real time
    // after a render it hands Main's time back to the timer, as a played block does.
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;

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

    // {"plugin_state": {"link_transport_to_host"}, "project", "ui_state"} as compact JSON.
    void getStateInformation(juce::MemoryBlock& destData) override;
    // Reads the parts in order and stops at the first one it cannot read, reporting why on
    // standard error; what was read before stays. Never throws.
    void setStateInformation(const void* data, int sizeInBytes) override;

    void registerDirectMidiOut();

    // The state of the open editor, of the last closed one or of the restored plugin state;
    // null before any of them.
    orbelane::Guarded<nlohmann::json> uiStateCache;
    // Host start and stop and the host's tempo drive the player while it is set.
    std::atomic<bool> linkTransportToHost{true};
    orbelane::music::Project project;
    orbelane::music::Outputs outputs;
    orbelane::music::HighResProjectPlayer player;
    orbelane::music::TransportControl transport;
    // Every track routed to the direct MIDI output, and its previews, share channel 1.
    orbelane::music::MidiOutputQueue midiOut{orbelane::music::MidiOutputQueue::SharedKeys::endWithLastNote};

private:
    // A restore read on the host's thread, waiting to be applied on the message thread.
    struct Restore
    {
        std::uint64_t number = 0;
        orbelane::music::Song song;
        // Kept unchanged when the state stopped being read before it.
        std::optional<nlohmann::json> uiState;
    };

    // Shared with the work posted to the message thread, which runs only while the processor lives.
    struct Lifetime
    {
        std::mutex mutex;
        bool alive = true;
    };

    bool isVst3() const;
    // The open editor. Message thread.
    TessaroMainEditorState* openEditorState() const;
    void connectPlayer();
    void connectTransport();
    // renderStarts: the first block of a render, where its time starts from the wall clock.
    void renderOffline(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages, double nowMs,
                       bool renderStarts);
    // Real time, after a render: the timer plays again.
    void returnToRealTime(double nowMs);
    // Offline, before the block is played: the song starts again with a block of the host's
    // pre-roll, what sounded cut.
    void followHostPreRoll(const orbelane::music::BlockWindow& block);
    // Replaces the buffer with the sound of the SoundFont instruments for the block's window, in
    // real time or offline.
    void renderSoundfonts(juce::AudioBuffer<float>& buffer, const orbelane::music::BlockWindow& block);
    void readState(std::string_view text, Restore& restore);
    // Runs the work on the message thread unless the processor is gone by then; waits for it at
    // most messageThreadWaitMs.
    void runOnMessageThread(std::function<void()> work);
    // Message thread: the restore still waiting, when there is one, replaces the song, the
    // cached editor state and the open editor's state.
    void applyPendingRestore();
    // Message thread: the open editor's state becomes the cached one.
    void cacheOpenEditorState();
    // The song and the editor state to save: those of the pending restore while there is one.
    void addSongAndUiState(nlohmann::json& state);

    EditorFactory makeEditor;
    orbelane::music::HostTransportFollower hostTransport{player, linkTransportToHost};
    // The audio thread's own.
    orbelane::music::OfflineClock offlineClock;
    orbelane::Guarded<std::optional<Restore>> pendingRestore;
    std::atomic<std::uint64_t> restoresRead{0};
    std::shared_ptr<Lifetime> lifetime = std::make_shared<Lifetime>();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TessaroMainAudioProcessor)
};
