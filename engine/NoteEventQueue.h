#pragma once

#include "engine/BlockPlacement.h"
#include "engine/HeldKeys.h"

#include <juce_core/juce_core.h>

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

    // Any thread but the audio thread; time dueNow means now. False when there was no room.
    bool push(NoteEvent event);

    // Audio thread: the events due in this block, ordered by sample and, at one sample, by
    // arrival. Events due later wait for their block. A note-on too late to play is dropped;
    // a note-off never is (its note may be sounding), it comes at sample 0 instead. A
    // note-off of a key that another note still holds is left out: the key sounds on until
    // its last note ends. The span lives until the next call.
    std::span<const PlacedNoteEvent> takeDue(const BlockWindow& block);

    // Every key counts as free again, as after a reset of the synthesizer. Only where
    // takeDue cannot run at the same time.
    void forgetHeldKeys();

private:
    void collectArrivals();
    bool takeIfDue(const NoteEvent& event, const BlockWindow& block);
    void leaveOutNoteOffsOfHeldKeys();

    std::mutex producers;
    juce::AbstractFifo fifo{capacity};
    std::vector<NoteEvent> ring;

    // Audio thread only; their capacity is reserved, so they never allocate.
    std::vector<NoteEvent> waiting;
    std::vector<PlacedNoteEvent> due;
    HeldKeys held;
};
} // namespace orbelane::music
