#include "engine/NoteEventQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace orbelane::music
{
namespace
{
constexpr double endMs = 10'000.0;
// 480 samples at 48 kHz: 10 ms, 48 samples to the millisecond.
const BlockWindow block = BlockWindow::endingAt(endMs, 480, 48000.0);
const double startMs = block.startMs;

NoteEvent on(double timeMs, int key) { return {timeMs, key, 100}; }
NoteEvent off(double timeMs, int key) { return {timeMs, key, 0}; }

struct Taken
{
    int sample;
    int key;
    bool isNoteOff;

    friend bool operator==(const Taken&, const Taken&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Taken& taken)
    {
        return out << (taken.isNoteOff ? "off " : "on ") << taken.key << " at " << taken.sample;
    }
};

std::vector<Taken> take_due(NoteEventQueue& queue, const BlockWindow& window)
{
    std::vector<Taken> taken;
    for (const auto& placed : queue.takeDue(window))
        taken.push_back({placed.sample, placed.event.key, placed.event.isNoteOff()});
    return taken;
}

TEST(NoteEventQueue, TakesTheEventsOfTheBlockInSampleOrder)
{
    NoteEventQueue queue;
    queue.push(on(startMs + 5.01, 60));  // sample 241
    queue.push(off(startMs + 5.01, 59)); // 239
    queue.push(on(startMs + 1.01, 61));  // 49
    queue.push(on(endMs + 0.5, 62));     // next block
    queue.push(on(endMs - 100.0, 63));   // late: at once
    queue.push(on(endMs - 200.0, 64));   // too late: dropped
    queue.push(off(endMs - 200.0, 65));  // too late, but a note-off ends its note at once
    queue.push(on(startMs + 1.01, 66));  // 49, after 61

    const std::vector<Taken> expected{
        {0, 63, false}, {0, 65, true}, {49, 61, false}, {49, 66, false}, {239, 59, true}, {241, 60, false},
    };
    EXPECT_EQ(take_due(queue, block), expected);

    const auto next = BlockWindow::endingAt(endMs + 10.0, 480, 48000.0);
    EXPECT_EQ(take_due(queue, next), (std::vector<Taken>{{25, 62, false}}));
    EXPECT_TRUE(take_due(queue, next).empty());
}

TEST(NoteEventQueue, KeepsRoomForNoteOffsWhenNoteOnsPileUpAndTakesEveryNoteOff)
{
    NoteEventQueue queue;
    auto acceptedNoteOns = 0;
    while (queue.push(on(endMs, 60)))
        ++acceptedNoteOns;
    // Note-offs of a key that no note holds, so that every one of them goes out.
    for (auto i = 0; i < NoteEventQueue::noteOffReserve; ++i)
        ASSERT_TRUE(queue.push(off(endMs, 61)));
    EXPECT_GE(acceptedNoteOns + NoteEventQueue::noteOffReserve, NoteEventQueue::capacity - 1);
    EXPECT_FALSE(queue.push(on(endMs, 60)));
    // Full, it still takes note-offs; those of one key come as one, after everything before them.
    for (auto i = 0; i < 3; ++i)
        EXPECT_TRUE(queue.push(off(endMs, 62)));

    const auto taken = take_due(queue, block);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(acceptedNoteOns + NoteEventQueue::noteOffReserve + 1));
    EXPECT_EQ(taken.back(), (Taken{479, 62, true}));
    // Taking the events makes room again.
    EXPECT_TRUE(queue.push(on(endMs, 60)));
}

// The queue fills when nothing takes its events (no device open, a host that stopped calling
// the audio callback) while the notes go on. A note-on that got in holds its key, played or
// not, so its note-off must get in too, or every later note-off of the key would be left out.
TEST(NoteEventQueue, AFullQueueLeavesNoKeyHeld)
{
    NoteEventQueue queue;
    ASSERT_TRUE(queue.push(on(endMs - 1000.0, 52)));
    while (queue.push(on(endMs - 900.0, 60)))
    {
    }
    for (auto i = 0; i < NoteEventQueue::noteOffReserve; ++i)
        queue.push(off(endMs - 900.0, 60));
    EXPECT_TRUE(queue.push(off(endMs - 800.0, 52)));
    // Refused, so it holds nothing, and its note-off ends nothing that sounds.
    EXPECT_FALSE(queue.push(on(endMs - 700.0, 53)));
    EXPECT_TRUE(queue.push(off(endMs - 600.0, 53)));
    const auto taken = take_due(queue, block);
    EXPECT_NE(std::find(taken.begin(), taken.end(), Taken{0, 52, true}), taken.end());

    const auto next = BlockWindow::endingAt(endMs + 10.0, 480, 48000.0);
    for (const auto key : {52, 53})
    {
        queue.push(on(endMs + 1.0, key));
        queue.push(off(endMs + 2.0, key));
    }
    EXPECT_EQ(take_due(queue, next),
              (std::vector<Taken>{{49, 52, false}, {49, 53, false}, {95, 52, true}, {95, 53, true}}));
}

// Fills what the queue has left with note-ons of key 2 due at timeMs and then its reserve with
// note-offs of key 3: the next note-off finds no room and is folded.
void fill_queue(NoteEventQueue& queue, double timeMs)
{
    while (queue.push(on(timeMs, 2)))
    {
    }
    for (auto i = 0; i < NoteEventQueue::noteOffReserve; ++i)
        queue.push(off(timeMs, 3));
}

std::vector<bool> note_off_flags_of_key(const std::vector<Taken>& taken, int key)
{
    std::vector<bool> noteOffs;
    for (const auto& event : taken)
        if (event.key == key)
            noteOffs.push_back(event.isNoteOff);
    return noteOffs;
}

// The events waiting beside the queue leave room for only part of what it holds, so a note-on
// that came before a folded note-off may still be in the queue when the note-off's time comes:
// the note-off waits for it, and the next note of the key ends as well.
TEST(NoteEventQueue, AFoldedNoteOffWaitsForTheNoteOnsThatCameBeforeIt)
{
    NoteEventQueue queue;
    const auto soon = BlockWindow::endingAt(endMs + 10.0, 480, 48000.0);
    const auto later = BlockWindow::endingAt(endMs + 20.0, 480, 48000.0);
    const auto after = BlockWindow::endingAt(endMs + 30.0, 480, 48000.0);
    // 4000 note-ons due in the next block wait beside the queue: 96 more fit.
    for (const auto count : {3000, 1000})
    {
        for (auto i = 0; i < count; ++i)
            ASSERT_TRUE(queue.push(on(soon.startMs + 1.0, 1)));
        ASSERT_TRUE(take_due(queue, block).empty());
    }
    for (auto i = 0; i < 200; ++i)
        ASSERT_TRUE(queue.push(on(soon.startMs + 1.0, 2)));
    ASSERT_TRUE(queue.push(on(soon.startMs + 2.0, 60)));
    fill_queue(queue, soon.startMs + 1.0);
    ASSERT_TRUE(queue.push(off(soon.startMs + 3.0, 60)));

    auto taken = take_due(queue, soon);
    const auto append = [&taken](const std::vector<Taken>& more) {
        taken.insert(taken.end(), more.begin(), more.end());
    };
    append(take_due(queue, later));
    queue.push(on(after.startMs + 1.0, 60));
    queue.push(off(after.startMs + 2.0, 60));
    append(take_due(queue, after));
    EXPECT_EQ(note_off_flags_of_key(taken, 60), (std::vector<bool>{false, true, false, true}));
}

// Two notes hold a key and the queue is full when both end: their note-offs, folded into one,
// end both, and the key with them.
TEST(NoteEventQueue, NoteOffsFoldedIntoOneEndAsManyNotes)
{
    NoteEventQueue queue;
    ASSERT_TRUE(queue.push(on(startMs + 1.0, 60)));
    ASSERT_TRUE(queue.push(on(startMs + 2.0, 60)));
    fill_queue(queue, startMs + 3.0);
    ASSERT_TRUE(queue.push(off(startMs + 4.0, 60)));
    ASSERT_TRUE(queue.push(off(startMs + 5.0, 60)));

    const auto taken = take_due(queue, block);
    EXPECT_EQ(note_off_flags_of_key(taken, 60), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(taken.back(), (Taken{239, 60, true}));
}

struct SharedKeyCase
{
    const char* name;
    std::vector<NoteEvent> pushed;
    std::vector<Taken> taken;
};

class NoteEventQueueSharedKeys : public ::testing::TestWithParam<SharedKeyCase>
{
};

// All notes of a synthesizer share one channel, where a note-off ends every note of its key:
// it goes out only when the last note holding the key ends, in the order the events sound.
TEST_P(NoteEventQueueSharedKeys, LeavesOutNoteOffsOfKeysThatOtherNotesStillHold)
{
    NoteEventQueue queue;
    for (const auto& event : GetParam().pushed)
        queue.push(event);
    EXPECT_EQ(take_due(queue, block), GetParam().taken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoteEventQueueSharedKeys,
    ::testing::Values(
        SharedKeyCase{"lastNoteOffEndsTheKey",
                      {on(startMs + 1.0, 52), on(startMs + 2.0, 52), off(startMs + 3.0, 52), off(startMs + 4.0, 52)},
                      {{49, 52, false}, {97, 52, false}, {191, 52, true}}},
        SharedKeyCase{"countedInTheOrderTheySoundNotTheOrderTheyCame",
                      {on(startMs + 1.0, 52), off(startMs + 6.0, 52), on(startMs + 2.0, 52), off(startMs + 3.0, 52)},
                      {{49, 52, false}, {97, 52, false}, {287, 52, true}}},
        SharedKeyCase{"otherKeysAreNotHeld",
                      {on(startMs + 1.0, 52), on(startMs + 2.0, 53), off(startMs + 3.0, 53)},
                      {{49, 52, false}, {97, 53, false}, {143, 53, true}}},
        SharedKeyCase{"aNoteOffOfAFreeKeyGoesOut", {off(startMs + 1.0, 52)}, {{47, 52, true}}},
        SharedKeyCase{"aNoteOnTooLateToPlayStillHoldsItsKeyUntilItsNoteOff",
                      {on(endMs - 200.0, 52), on(startMs + 1.0, 52), off(startMs + 2.0, 52), off(startMs + 3.0, 52)},
                      {{49, 52, false}, {143, 52, true}}}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST(NoteEventQueue, ForgettingTheHeldKeysLetsTheNextNoteOffEndItsKey)
{
    NoteEventQueue queue;
    queue.push(on(startMs + 1.0, 52));
    queue.push(on(startMs + 2.0, 52));
    take_due(queue, block);

    queue.forgetHeldKeys();
    const auto next = BlockWindow::endingAt(endMs + 10.0, 480, 48000.0);
    queue.push(on(endMs + 1.0, 52));
    queue.push(off(endMs + 2.0, 52));
    EXPECT_EQ(take_due(queue, next), (std::vector<Taken>{{49, 52, false}, {95, 52, true}}));
}

TEST(NoteEventQueue, EventsDueLaterDoNotHoldUpThoseDueNow)
{
    NoteEventQueue queue;
    for (auto i = 0; i < 3000; ++i)
        ASSERT_TRUE(queue.push(on(endMs + 1000.0 + i, i % 128)));
    queue.push(on(startMs + 1.01, 1));
    EXPECT_EQ(take_due(queue, block), (std::vector<Taken>{{49, 1, false}}));

    // The 3000 wait beside the queue, which takes as many again.
    for (auto i = 0; i < 3000; ++i)
        ASSERT_TRUE(queue.push(on(endMs + 5000.0 + i, i % 128)));
    const auto tenSeconds = BlockWindow::endingAt(endMs + 10'000.0, 480'000, 48000.0);
    const auto first = take_due(queue, tenSeconds);
    const auto rest = take_due(queue, tenSeconds);
    EXPECT_EQ(first.size(), static_cast<std::size_t>(NoteEventQueue::capacity));
    EXPECT_EQ(first.size() + rest.size(), 6000u);
}

} // namespace
} // namespace orbelane::music
