#pragma once

#include "engine/BlockPlacement.h"
#include "engine/HeldKeys.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <mutex>
#include <span>
#include <vector>

namespace orbelane::music
{
struct NoteEvent
{
    double timeMs = 0.0;
    int key = 0;
    int velocity = 0; // 0 ends the note
    // How many note-offs of the key a note-off stands for: those the queue had no room for
    // come as one.
    int releases = 1;

    bool isNoteOff() const { return velocity == 0; }
};

struct PlacedNoteEvent
{
    int sample = 0;
    NoteEvent event;
    int arrival = 0; // keeps events at one sample in the order they came
};

// Time-stamped note events of one synthesizer, from the note threads to the audio thread.
// Producers wait only for each other; the audio thread never waits and never allocates.
class NoteEventQueue
{
public:
    static constexpr int capacity = 4096;
    // Room that only note-offs may use, so that a flood of note-ons cannot keep a note-off out.
    static constexpr int noteOffReserve = 512;

    NoteEventQueue();

    // Any thread but the audio thread; time dueNow means now. False when there was no room
    // for a note-on, or the key lies outside 0 … 127. A note-off always has room: when the
    // queue is full it is counted by its key, and the audio thread takes the note-offs
    // counted for a key as one, due when the last of them is.
    bool push(NoteEvent event);

    // Audio thread: the events due in this block, ordered by sample and, at one sample, by
    // arrival. Events due later wait for their block. A note-on too late to play is dropped;
    // a note-off never is (its note may be sounding), it comes at sample 0 instead. A
    // note-off of a key that another note still holds is left out: the key sounds on until
    // its last note ends. The span lives until the next call.
    std::span<const PlacedNoteEvent> takeDue(const BlockWindow& block);

    // Every key counts as free again, as after a reset of the synthesizer or when the audio
    // starts anew. Only where takeDue cannot run at the same time.
    void forgetHeldKeys();

private:
    // Note-offs of one key that found the queue full.
    struct RefusedNoteOffs
    {
        std::atomic<int> count{0};
        std::atomic<double> lastDueMs{0.0};
    };

    void foldNoteOff(const NoteEvent& event);
    void collectArrivals();
    void collectFoldedNoteOffs();
    bool takeIfDue(const NoteEvent& event, const BlockWindow& block);
    void leaveOutNoteOffsOfHeldKeys();

    std::mutex producers;
    juce::AbstractFifo fifo{capacity};
    std::vector<NoteEvent> ring;
    std::array<RefusedNoteOffs, HeldKeys::numKeys> folded;
    std::atomic<bool> anyFolded{false};

    // Audio thread only; their capacity is reserved, so they never allocate.
    std::vector<NoteEvent> waiting;
    std::vector<PlacedNoteEvent> due;
    HeldKeys held;
};
} // namespace orbelane::music
