#pragma once

#include "engine/BlockPlacement.h"
#include "engine/HeldKeys.h"
#include "model/Guarded.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orbelane::music
{
// Time-stamped MIDI messages on their way from the threads that decide them to the audio
// thread, which writes each into the block that covers its time. Time stamps are milliseconds on
// the blocks' timeline: the wall clock (platform::now_ms) in real time, the render's samples
// offline.
class MidiOutputQueue
{
public:
    // A message pushed with this time stamp is due now.
    static constexpr double nowSentinel = dueNow;
    // When the host stops calling the audio callback the queue stops growing here.
    static constexpr std::size_t capacity = 4096;
    // The most events a block carries: a VST3 host takes no more at once, and the plugin
    // wrapper leaves out the rest without a word. Messages beyond it wait for the next block.
    static constexpr int maxEventsPerBlock = 2048;

    // What a note-off does to a key that other notes sent through the queue still hold.
    enum class SharedKeys
    {
        // It goes out and ends the key, as every message is passed on.
        passNoteOffs,
        // It stays back until the last note holding the key ends: the notes of several
        // tracks and previews share the channel, and one must not cut another.
        endWithLastNote
    };

    // What a drain does when a producer holds the queue.
    enum class Busy
    {
        // Real time: everything stays queued for the next block.
        skip,
        // Offline, where the host waits for the render: the block waits for the producer.
        wait
    };

    explicit MidiOutputQueue(SharedKeys sharedKeys = SharedKeys::passNoteOffs);

    // Any thread but the audio thread. When the queue is full, the message due first that
    // is not a note-off makes room. A queue of nothing but note-offs folds its oldest note-off
    // into a count by channel and key, which the next block sends at its start: no note-off is
    // ever lost, so no note is left hanging; a message that is not a note-off is refused then.
    void push(juce::MidiMessage message);

    // Any thread, the audio thread included; never waits. The next block that drains the queue
    // ends every note this output holds: at its start, a note-off for each note-on it put out
    // that no note-off followed. The notes still queued then are dropped: they belong to what
    // has ended.
    void endAllNotes() noexcept;

    // Audio thread, once per block before any audio is rendered, taking the messages in the
    // order they are due, until midiOut holds maxEventsPerBlock events. When a producer holds
    // the lock, Busy::skip leaves everything queued without waiting, and Busy::wait waits for
    // the producer. An empty block, or one before the sample rate is known, leaves everything
    // queued.
    void drainIntoBlock(juce::MidiBuffer& midiOut, int numSamples, double sampleRate);
    void drainIntoBlock(juce::MidiBuffer& midiOut, const BlockWindow& block, Busy busy = Busy::skip);

    // Writes the message into the block when it is due there, or late: a note-off however
    // late, anything else within tolerance. True when the message is done with: written or
    // discarded.
    static bool placeInBlock(const juce::MidiMessage& message, juce::MidiBuffer& midiOut,
                             const BlockWindow& block);

private:
    // Note-offs that a full queue folded away, by channel and key: how many.
    struct FoldedNoteOffs
    {
        std::array<std::array<std::uint32_t, HeldKeys::numKeys>, 16> counts{};
        bool any = false;

        void fold(const juce::MidiMessage& noteOff);
    };

    struct Queued
    {
        // Ordered by time stamp, messages due at one time in push order.
        std::vector<juce::MidiMessage> messages;
        // Due before every queued message.
        FoldedNoteOffs folded;
    };

    // At the start of a block, when asked to: a note-off for every note that holds a key.
    void endHeldNotes(Queued& pending, juce::MidiBuffer& midiOut, int& room);
    // Returns whether the incoming message still has a place.
    static bool makeRoom(Queued& queued, const juce::MidiMessage& incoming);
    // room: how many more events the block takes; each event written uses one.
    void sendFoldedNoteOffs(FoldedNoteOffs& folded, juce::MidiBuffer& midiOut, int& room);
    void drainQueued(Queued& pending, juce::MidiBuffer& midiOut, const BlockWindow& block);
    bool drainMessage(const juce::MidiMessage& message, juce::MidiBuffer& midiOut, const BlockWindow& block,
                      int& room);
    // Plays the message where its placement says; true when it is done with.
    static bool follow(const Placement& placement, const juce::MidiMessage& message, juce::MidiBuffer& midiOut);
    // Counts the notes that hold each key; true for a note-off whose key another note holds.
    bool holdsBack(const juce::MidiMessage& message);
    // Counts the notes of a message that is done with; true when it stays back.
    bool staysBack(const juce::MidiMessage& message);

    const SharedKeys sharedKeys;
    Guarded<Queued> queued;
    // By MIDI channel; the audio thread's own, under the queue's lock.
    std::array<HeldKeys, 16> heldKeys;
    std::atomic<bool> endRequested{false};
    // Held notes whose note-offs did not fit into the last block; the audio thread's own.
    bool endingHeldNotes = false;
};
} // namespace orbelane::music
