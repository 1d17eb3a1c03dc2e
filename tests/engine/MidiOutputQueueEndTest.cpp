#include "engine/MidiOutputQueue.h"
#include "platform/Clock.h"
#include "tests/support/HangingNotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// Built in one unit with the queue's other tests: names of its own.
namespace orbelane::music::ending_all_notes
{
namespace
{
using orbelane::testing::hanging_notes;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480; // 10 ms

class ManualClock
{
public:
    double now = 1'700'000'000'000.0;

private:
    platform::ScopedClockOverride override{[this] { return now; }};
};

juce::MidiMessage note_on(double timeMs, int key, int channel = 1)
{
    return juce::MidiMessage::noteOn(channel, key, static_cast<juce::uint8>(100)).withTimeStamp(timeMs);
}

juce::MidiMessage note_off(double timeMs, int key, int channel = 1)
{
    return juce::MidiMessage::noteOff(channel, key).withTimeStamp(timeMs);
}

// What an output put out, block after block.
class Output
{
public:
    explicit Output(MidiOutputQueue& queue) : queue(queue) {}

    // One block ending at the clock's time, after as many events of the host; the clock then
    // moves on by a block. The notes the queue put out.
    std::vector<juce::MidiMessage> block(ManualClock& clock, int hostEvents = 0)
    {
        juce::MidiBuffer buffer;
        for (int i = 0; i < hostEvents; ++i)
            buffer.addEvent(juce::MidiMessage::controllerEvent(16, 7, 100), 0);
        queue.drainIntoBlock(buffer, blockSize, sampleRate);
        clock.now += 1000.0 * blockSize / sampleRate;
        std::vector<juce::MidiMessage> notes;
        for (const auto metadata : buffer)
            if (const auto message = metadata.getMessage(); message.isNoteOnOrOff())
            {
                notes.push_back(message.withTimeStamp(metadata.samplePosition));
                sent.push_back(message);
            }
        return notes;
    }

    std::vector<juce::MidiMessage> sent;

private:
    MidiOutputQueue& queue;
};

class EndingAllNotes : public ::testing::TestWithParam<MidiOutputQueue::SharedKeys>
{
protected:
    ManualClock clock;
    MidiOutputQueue queue{GetParam()};
    Output output{queue};
};

// Notes that sound, one key struck twice, one note already over, one note still to come and the
// end of a sounding note still to come: after the end, every note that sounded has its
// note-off, and what was still queued never comes.
TEST_P(EndingAllNotes, TheNextBlockEndsEveryNoteTheOutputHoldsAndDropsTheQueuedNotes)
{
    queue.push(note_on(clock.now - 5.0, 60));
    queue.push(note_on(clock.now - 5.0, 60));
    queue.push(note_on(clock.now - 5.0, 64, 2));
    queue.push(note_on(clock.now - 5.0, 67));
    queue.push(note_off(clock.now - 4.0, 67));
    queue.push(note_on(clock.now + 100.0, 72));
    queue.push(note_off(clock.now + 200.0, 64, 2));
    ASSERT_EQ(output.block(clock).size(), 5u);

    queue.endAllNotes();
    const auto ending = output.block(clock);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(output.block(clock).empty());

    EXPECT_EQ(ending.size(), 3u);
    EXPECT_EQ(hanging_notes(output.sent), "");
    for (const auto& message : ending)
    {
        EXPECT_TRUE(message.isNoteOff());
        EXPECT_EQ(message.getTimeStamp(), 0.0) << "at the block's start";
    }
}

TEST_P(EndingAllNotes, NotesPlayedAfterTheEndAreEndedByTheirOwnNoteOffsOrTheNextEnd)
{
    queue.push(note_on(clock.now - 1.0, 60));
    output.block(clock);
    queue.endAllNotes();
    output.block(clock);

    queue.push(note_on(clock.now - 5.0, 62));
    queue.push(note_off(clock.now - 4.0, 62));
    queue.push(note_on(clock.now - 4.0, 63));
    EXPECT_EQ(output.block(clock).size(), 3u);
    EXPECT_EQ(hanging_notes(output.sent), " channel 1 key 63 ×1");

    queue.endAllNotes();
    EXPECT_EQ(output.block(clock).size(), 1u);
    EXPECT_EQ(hanging_notes(output.sent), "");
}

TEST_P(EndingAllNotes, AnEndAskedForTwiceOrWithNothingHeldSendsNothingMore)
{
    queue.endAllNotes();
    EXPECT_TRUE(output.block(clock).empty());
    queue.push(note_on(clock.now - 1.0, 60));
    output.block(clock);
    queue.endAllNotes();
    queue.endAllNotes();
    EXPECT_EQ(output.block(clock).size(), 1u);
    EXPECT_TRUE(output.block(clock).empty());
}

// Every key of every channel held: the note-offs that find the block full go out at the start
// of the next one, before anything else.
TEST_P(EndingAllNotes, NoteOffsThatDoNotFitIntoTheBlockGoOutInTheNext)
{
    for (int channel = 1; channel <= 16; ++channel)
        for (int key = 0; key < 128; ++key)
            queue.push(note_on(clock.now - 1.0, key, channel));
    ASSERT_EQ(output.block(clock).size(), 2048u);

    queue.endAllNotes();
    queue.push(note_on(clock.now + 15.0, 1));
    const auto first = output.block(clock, 10);
    queue.push(note_on(clock.now - 1.0, 2));
    const auto second = output.block(clock);

    EXPECT_EQ(first.size(), static_cast<std::size_t>(MidiOutputQueue::maxEventsPerBlock - 10));
    ASSERT_EQ(second.size(), 11u);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_TRUE(second[i].isNoteOff()) << i;
    EXPECT_TRUE(second.back().isNoteOn());
    output.sent.pop_back();
    EXPECT_EQ(hanging_notes(output.sent), "");
}

// While the host stalls, a note-off of key 52 is pushed first and then as many others as the
// queue holds: the full queue folds the note-off of 52 into its count.
void stall_until_the_end_of_52_is_folded(MidiOutputQueue& queue, double stallMs)
{
    queue.push(note_off(stallMs + 1.0, 52));
    for (std::size_t i = 0; i < MidiOutputQueue::capacity; ++i)
        queue.push(note_off(stallMs + 2.0 + static_cast<double>(i) * 0.01, 60, 2));
}

int note_offs_of_52(const std::vector<juce::MidiMessage>& notes)
{
    return static_cast<int>(std::count_if(notes.begin(), notes.end(), [](const auto& message) {
        return message.getChannel() == 1 && message.getNoteNumber() == 52 && message.isNoteOff();
    }));
}

// A note-off folded by the full queue belongs to what the end ends: the end sends the one
// note-off of the key it holds, and the folded one never follows it.
TEST_P(EndingAllNotes, AnEndTakesTheFoldedNoteOffsWithTheQueuedNotes)
{
    queue.push(note_on(clock.now - 1.0, 52));
    ASSERT_EQ(output.block(clock).size(), 1u);
    stall_until_the_end_of_52_is_folded(queue, clock.now);
    clock.now += 1000.0;

    queue.endAllNotes();
    for (int i = 0; i < 5; ++i)
        output.block(clock);

    EXPECT_EQ(note_offs_of_52(output.sent), 1);
    EXPECT_EQ(hanging_notes(output.sent), "");
}

// The folded note-off released its key like any other: the next end finds the key free and
// sends nothing for it.
TEST_P(EndingAllNotes, AFoldedNoteOffReleasesItsKeyForTheNextEnd)
{
    queue.push(note_on(clock.now - 1.0, 52));
    ASSERT_EQ(output.block(clock).size(), 1u);
    stall_until_the_end_of_52_is_folded(queue, clock.now);
    clock.now += 1000.0;
    for (int i = 0; i < 5; ++i)
        output.block(clock);
    ASSERT_EQ(note_offs_of_52(output.sent), 1);

    queue.endAllNotes();
    output.block(clock);

    EXPECT_EQ(note_offs_of_52(output.sent), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryKindOfOutput, EndingAllNotes,
                         ::testing::Values(MidiOutputQueue::SharedKeys::passNoteOffs,
                                           MidiOutputQueue::SharedKeys::endWithLastNote),
                         [](const auto& info) {
                             return info.param == MidiOutputQueue::SharedKeys::passNoteOffs ? "PassingNoteOffs"
                                                                                           : "SharingKeys";
                         });
} // namespace
} // namespace orbelane::music::ending_all_notes
