#include "engine/MidiOutputQueue.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace orbelane::music
{
namespace
{
struct Placed
{
    int sample;
    juce::MidiMessage message;
};

std::vector<Placed> events_of(const juce::MidiBuffer& buffer)
{
    std::vector<Placed> events;
    for (const auto metadata : buffer)
        events.push_back({metadata.samplePosition, metadata.getMessage()});
    return events;
}

juce::MidiMessage note_on(double timeMs, int note = 60)
{
    return juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)).withTimeStamp(timeMs);
}

juce::MidiMessage note_off(double timeMs, int note = 60)
{
    return juce::MidiMessage::noteOff(1, note).withTimeStamp(timeMs);
}

juce::MidiMessage note_on_velocity_zero(double timeMs, int note = 60)
{
    return juce::MidiMessage(0x90, note, 0, timeMs);
}

// A clock that the test sets by hand.
class ManualClock
{
public:
    double now = 1'700'000'000'000.0;

private:
    platform::ScopedClockOverride override{[this] { return now; }};
};

// One block of numSamples at sampleRate that ends at the clock's current time.
std::vector<Placed> drain(MidiOutputQueue& queue, int numSamples, double sampleRate)
{
    juce::MidiBuffer block;
    queue.drainIntoBlock(block, numSamples, sampleRate);
    return events_of(block);
}

// Where a single message lands when the block ends at blockEndMs; nullopt when it is not
// written into the block.
std::optional<int> placed_sample(const juce::MidiMessage& message, double blockEndMs, int numSamples,
                                 double sampleRate)
{
    juce::MidiBuffer block;
    MidiOutputQueue::placeInBlock(message, block, BlockWindow::endingAt(blockEndMs, numSamples, sampleRate));
    const auto events = events_of(block);
    if (events.empty())
        return std::nullopt;
    return events.front().sample;
}

class PlacementRule : public testing::TestWithParam<std::tuple<int, double>>
{
protected:
    int numSamples = std::get<0>(GetParam());
    double sampleRate = std::get<1>(GetParam());
    double endMs = 5'000'000.0;
    double blockMs = 1000.0 / sampleRate * numSamples;
    double startMs = endMs - blockMs;
    double msPerSample = blockMs / numSamples;

    // Halfway through sample k, clear of rounding at the sample's edges.
    double middle_of_sample(int k) const { return startMs + (k + 0.5) * msPerSample; }
    int last() const { return numSamples - 1; }

    std::optional<int> place(const juce::MidiMessage& message) const
    {
        return placed_sample(message, endMs, numSamples, sampleRate);
    }
};

TEST_P(PlacementRule, PlacesEachMessageByItsTimeStamp)
{
    const auto middle = numSamples / 2;
    struct Case
    {
        std::string name;
        juce::MidiMessage message;
        std::optional<int> sample;
    };
    const std::vector<Case> cases{
        {"note-on at block start", note_on(startMs), std::min(1, last())},
        {"note-off at block start", note_off(startMs), 0},
        {"note-on in the middle", note_on(middle_of_sample(middle)), std::min(middle + 1, last())},
        {"note-off in the middle", note_off(middle_of_sample(middle)), std::max(middle - 1, 0)},
        {"velocity-0 note-on is nudged like a note-off", note_on_velocity_zero(middle_of_sample(middle)),
         std::max(middle - 1, 0)},
        {"controller is nudged like a note-on", juce::MidiMessage::controllerEvent(1, 7, 90).withTimeStamp(
                                                    middle_of_sample(middle)),
         std::min(middle + 1, last())},
        {"note-on in the last sample", note_on(middle_of_sample(last())), last()},
        {"note-on at block end", note_on(endMs), last()},
        {"late within tolerance", note_on(endMs - 149.0), 0},
        {"late note-off within tolerance", note_off(endMs - lateToleranceMs), 0},
        {"too late", note_on(endMs - 151.0), std::nullopt},
        {"note-off past the tolerance", note_off(endMs - 151.0), 0},
        {"note-off minutes late", note_off(endMs - 300'000.0), 0},
        {"velocity-0 note-on minutes late", note_on_velocity_zero(endMs - 300'000.0), 0},
        {"due after the block", note_on(endMs + 0.001), std::nullopt},
        {"not a number", note_on(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(place(c.message), c.sample) << c.name;
}

TEST_P(PlacementRule, KeepsOnlyMessagesDueAfterTheBlock)
{
    const BlockWindow block = BlockWindow::endingAt(endMs, numSamples, sampleRate);
    juce::MidiBuffer out;
    EXPECT_TRUE(MidiOutputQueue::placeInBlock(note_on(middle_of_sample(0)), out, block));
    EXPECT_TRUE(MidiOutputQueue::placeInBlock(note_on(endMs - 100.0), out, block));
    EXPECT_TRUE(MidiOutputQueue::placeInBlock(note_on(endMs - 200.0), out, block));
    EXPECT_FALSE(MidiOutputQueue::placeInBlock(note_on(endMs + 1.0), out, block));
}

TEST_P(PlacementRule, AMessageDueAfterTheBlockLandsInTheNextOne)
{
    ManualClock clock;
    MidiOutputQueue queue;
    const auto middle = numSamples / 2;
    // The next block starts where this one ends, at the clock's time.
    queue.push(note_on(clock.now + (middle + 0.5) * msPerSample));

    EXPECT_TRUE(drain(queue, numSamples, sampleRate).empty());
    clock.now += blockMs;
    const auto placed = drain(queue, numSamples, sampleRate);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].sample, std::min(middle + 1, last()));
    clock.now += blockMs;
    EXPECT_TRUE(drain(queue, numSamples, sampleRate).empty());
}

INSTANTIATE_TEST_SUITE_P(BlockSizesAndRates, PlacementRule,
                         testing::Combine(testing::Values(1, 64, 250, 512, 1024),
                                          testing::Values(44100.0, 48000.0, 96000.0)));

TEST(MidiOutputQueue, PlacesTheWorkedExampleOfA10msBlock)
{
    const auto endMs = 1000.0;
    const auto startMs = endMs - 10.0;
    EXPECT_EQ(placed_sample(note_on(startMs + 5.01), endMs, 480, 48000.0), 241);
    EXPECT_EQ(placed_sample(note_off(startMs + 5.01), endMs, 480, 48000.0), 239);
    EXPECT_EQ(placed_sample(note_on(endMs - 100.0), endMs, 480, 48000.0), 0);
    EXPECT_EQ(placed_sample(note_on(endMs - 151.0), endMs, 480, 48000.0), std::nullopt);
}

TEST(MidiOutputQueue, DrainsEveryDueMessageInPushOrderAndKeepsTheHostsMidi)
{
    ManualClock clock;
    MidiOutputQueue queue;
    const auto startMs = clock.now;
    queue.push(note_on(startMs + 2.0, 61));
    queue.push(note_off(startMs + 2.0, 60));
    queue.push(note_on(startMs + 50.0, 62)); // after the block
    queue.push(note_on(startMs - 1000.0, 63)); // long gone
    clock.now = startMs + 10.0;

    juce::MidiBuffer block;
    block.addEvent(juce::MidiMessage::controllerEvent(1, 1, 5), 3);
    queue.drainIntoBlock(block, 480, 48000.0);
    const auto events = events_of(block);

    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].sample, 3);
    EXPECT_TRUE(events[0].message.isController());
    EXPECT_EQ(events[1].sample, 95); // note-off 96 - 1
    EXPECT_EQ(events[1].message.getNoteNumber(), 60);
    EXPECT_EQ(events[2].sample, 97); // note-on 96 + 1
    EXPECT_EQ(events[2].message.getNoteNumber(), 61);

    clock.now = startMs + 55.0;
    const auto next = drain(queue, 480, 48000.0);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].message.getNoteNumber(), 62);
}

// A host that stops calling the audio callback for a while: what fell due meanwhile comes at
// the start of the next block when it still matters. A note-off always does, or the instrument
// after the output would hold its note for good. A note-on too late to play is dropped, but its
// note-off still goes out: the queue cannot tell which note of a key a note-off ends, and one
// of a key that sounds no note ends nothing (where several tracks share the channel, the count
// of notes holding a key keeps it from cutting another's note: MidiOutputQueueSharedKeys).
TEST(MidiOutputQueue, AfterAStallNoteOffsGoOutAtTheStartAndLateNoteOnsAreDropped)
{
    ManualClock clock;
    MidiOutputQueue queue;
    const auto startMs = clock.now;
    queue.push(note_on(startMs + 2.0, 60));
    queue.push(note_off(startMs + 200.0, 60));
    queue.push(note_on(startMs + 300.0, 61));
    queue.push(note_off(startMs + 350.0, 61));
    queue.push(note_on(startMs + 700.0, 62));
    clock.now = startMs + 10.0;
    ASSERT_EQ(drain(queue, 480, 48000.0).size(), 1u);

    clock.now = startMs + 710.0;
    std::vector<std::tuple<int, bool, int>> placed;
    for (const auto& [sample, message] : drain(queue, 480, 48000.0))
        placed.emplace_back(sample, message.isNoteOn(), message.getNoteNumber());
    EXPECT_EQ(placed, (std::vector<std::tuple<int, bool, int>>{{0, false, 60}, {0, false, 61}, {1, true, 62}}));
}

TEST(MidiOutputQueue, AnEmptyBlockOrAnUnknownSampleRateLeavesTheQueueAlone)
{
    ManualClock clock;
    MidiOutputQueue queue;
    queue.push(note_on(clock.now - 1.0));
    EXPECT_TRUE(drain(queue, 0, 48000.0).empty());
    EXPECT_TRUE(drain(queue, 480, 0.0).empty());
    EXPECT_EQ(drain(queue, 480, 48000.0).size(), 1u);
}

TEST(MidiOutputQueue, MessagesAtTheSameSampleKeepTheirPushOrder)
{
    ManualClock clock;
    MidiOutputQueue queue;
    for (auto note = 40; note < 50; ++note)
        queue.push(note_on(clock.now - 1.0, note));
    clock.now += 5.0;
    const auto events = drain(queue, 256, 48000.0);
    ASSERT_EQ(events.size(), 10u);
    for (auto i = 0; i < 10; ++i)
        EXPECT_EQ(events[static_cast<std::size_t>(i)].message.getNoteNumber(), 40 + i);
}

TEST(MidiOutputQueue, AMessageDueNowGetsTheClockTimeWhenPushed)
{
    ManualClock clock;
    MidiOutputQueue queue;
    const auto pushedAt = clock.now;
    queue.push(note_on(MidiOutputQueue::nowSentinel, 60));
    queue.push(note_on(MidiOutputQueue::nowSentinel, 61));

    // The next block covers the push: the note sits where the push time falls.
    clock.now = pushedAt + 4.01; // a 10 ms block at 48 kHz started 5.99 ms before the push
    const auto events = drain(queue, 480, 48000.0);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].sample, 288); // 5.99 ms is 287.52 samples, + 1

    // A block that starts after the push plays it at once, as a late message.
    queue.push(note_on(MidiOutputQueue::nowSentinel, 62));
    clock.now += 30.0;
    const auto late = drain(queue, 480, 48000.0);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].sample, 0);
}

struct SharedKeyCase
{
    const char* name;
    // Time stamps in ms after the start of a 10 ms block at 48 kHz.
    std::vector<juce::MidiMessage> pushed;
    // (sample, note-on, channel, key) of what the block gets.
    std::vector<std::tuple<int, bool, int, int>> placed;
};

juce::MidiMessage on_channel(int channel, bool noteOn, int key, double timeMs)
{
    return (noteOn ? juce::MidiMessage::noteOn(channel, key, static_cast<juce::uint8>(100))
                   : juce::MidiMessage::noteOff(channel, key))
        .withTimeStamp(timeMs);
}

class MidiOutputQueueSharedKeys : public testing::TestWithParam<SharedKeyCase>
{
};

// Every track on the direct MIDI output, and its previews, share one channel, where a
// note-off ends the key for every note: it goes out only when the last note holding the key
// ends, counted in the order the messages are due.
TEST_P(MidiOutputQueueSharedKeys, SendsANoteOffOnlyWhenTheLastNoteHoldingItsKeyEnds)
{
    ManualClock clock;
    MidiOutputQueue queue{MidiOutputQueue::SharedKeys::endWithLastNote};
    const auto startMs = clock.now;
    for (auto message : GetParam().pushed)
    {
        message.setTimeStamp(startMs + message.getTimeStamp());
        queue.push(message);
    }
    clock.now = startMs + 10.0;

    std::vector<std::tuple<int, bool, int, int>> placed;
    for (const auto& [sample, message] : drain(queue, 480, 48000.0))
        placed.emplace_back(sample, message.isNoteOn(), message.getChannel(), message.getNoteNumber());
    EXPECT_EQ(placed, GetParam().placed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MidiOutputQueueSharedKeys,
    testing::Values(
        SharedKeyCase{"lastNoteOffEndsTheKey",
                      {on_channel(1, true, 52, 1.0), on_channel(1, true, 52, 2.0), on_channel(1, false, 52, 3.0),
                       on_channel(1, false, 52, 4.0)},
                      {{49, true, 1, 52}, {97, true, 1, 52}, {191, false, 1, 52}}},
        SharedKeyCase{"countedInTheOrderTheyAreDueNotTheOrderTheyCame",
                      {on_channel(1, true, 52, 1.0), on_channel(1, false, 52, 6.0), on_channel(1, true, 52, 2.0),
                       on_channel(1, false, 52, 3.0)},
                      {{49, true, 1, 52}, {97, true, 1, 52}, {287, false, 1, 52}}},
        SharedKeyCase{"channelsAndKeysHoldApart",
                      {on_channel(1, true, 52, 1.0), on_channel(2, true, 52, 1.0), on_channel(1, true, 53, 1.0),
                       on_channel(2, false, 52, 2.0), on_channel(1, false, 53, 2.0)},
                      {{49, true, 1, 52}, {49, true, 2, 52}, {49, true, 1, 53}, {95, false, 2, 52},
                       {95, false, 1, 53}}},
        SharedKeyCase{"allNotesOffFreesTheChannel",
                      {on_channel(1, true, 52, 1.0), on_channel(1, true, 52, 1.0),
                       juce::MidiMessage::allNotesOff(1).withTimeStamp(2.0), on_channel(1, true, 52, 3.0),
                       on_channel(1, false, 52, 4.0)},
                      {{49, true, 1, 52}, {49, true, 1, 52}, {97, false, 1, 123}, {145, true, 1, 52},
                       {191, false, 1, 52}}},
        SharedKeyCase{"aNoteOnTooLateToPlayStillHoldsItsKeyUntilItsNoteOff",
                      {on_channel(1, true, 52, -500.0), on_channel(1, true, 52, 1.0), on_channel(1, false, 52, 2.0),
                       on_channel(1, false, 52, 3.0)},
                      {{49, true, 1, 52}, {143, false, 1, 52}}}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST(MidiOutputQueue, PassesEveryNoteOffUnlessAskedToCountTheNotesHoldingAKey)
{
    ManualClock clock;
    MidiOutputQueue queue;
    queue.push(on_channel(1, true, 52, clock.now + 1.0));
    queue.push(on_channel(1, true, 52, clock.now + 2.0));
    queue.push(on_channel(1, false, 52, clock.now + 3.0));
    clock.now += 10.0;
    EXPECT_EQ(drain(queue, 480, 48000.0).size(), 3u);
}

// Blocks over the same stretch of time, one after another until the queue gives no more, long
// enough to hold every message of the bounded-queue tests: one millisecond per sample and
// starting 10 ms before the first message, so the sample tells which message it was.
std::vector<Placed> drain_all(MidiOutputQueue& queue, ManualClock& clock, double firstMs, int count)
{
    clock.now = firstMs + count + 10.0;
    const auto window = BlockWindow::endingNow(count + 20, 1000.0);
    std::vector<Placed> events;
    for (;;)
    {
        juce::MidiBuffer block;
        queue.drainIntoBlock(block, window);
        if (block.isEmpty())
            return events;
        for (const auto& placed : events_of(block))
            events.push_back(placed);
    }
}

// The index of the message pushed at firstMs + index, found back in drain_all's block.
int pushed_index(const Placed& placed)
{
    return placed.sample - 10 + (placed.message.isNoteOff() ? 1 : -1);
}

TEST(MidiOutputQueue, StopsGrowingWhenNobodyDrainsItDroppingTheOldestFirst)
{
    ManualClock clock;
    MidiOutputQueue queue;
    const auto total = static_cast<int>(MidiOutputQueue::capacity) + 100;
    const auto firstMs = clock.now;
    for (auto i = 0; i < total; ++i)
        queue.push(note_on(firstMs + i, i % 128));

    const auto events = drain_all(queue, clock, firstMs, total);
    ASSERT_EQ(events.size(), MidiOutputQueue::capacity);
    EXPECT_EQ(pushed_index(events.front()), 100);
    EXPECT_EQ(pushed_index(events.back()), total - 1);
}

TEST(MidiOutputQueue, AFullQueueGivesUpNoteOnsBeforeNoteOffs)
{
    ManualClock clock;
    MidiOutputQueue queue;
    const auto capacity = static_cast<int>(MidiOutputQueue::capacity);
    const auto firstMs = clock.now;
    // Every tenth message is a note-off; then more note-ons than the queue has room for.
    for (auto i = 0; i < capacity; ++i)
        queue.push(i % 10 == 0 ? note_off(firstMs + i) : note_on(firstMs + i));
    const auto extra = capacity;
    for (auto i = 0; i < extra; ++i)
        queue.push(note_on(firstMs + capacity + i));

    const auto events = drain_all(queue, clock, firstMs, capacity + extra);
    ASSERT_EQ(events.size(), MidiOutputQueue::capacity);
    auto noteOffs = 0;
    for (const auto& event : events)
        noteOffs += event.message.isNoteOff() ? 1 : 0;
    EXPECT_EQ(noteOffs, (capacity + 9) / 10);
    EXPECT_EQ(pushed_index(events.back()), capacity + extra - 1);
}

TEST(MidiOutputQueue, AQueueFullOfNoteOffsRefusesNoteOnsAndFoldsItsOldestNoteOff)
{
    ManualClock clock;
    MidiOutputQueue queue;
    const auto capacity = static_cast<int>(MidiOutputQueue::capacity);
    const auto firstMs = clock.now;
    for (auto i = 0; i < capacity; ++i)
        queue.push(note_off(firstMs + i, i == 0 ? 59 : 60));
    queue.push(note_on(firstMs + capacity));
    queue.push(note_off(firstMs + capacity + 1));

    const auto events = drain_all(queue, clock, firstMs, capacity + 2);
    ASSERT_EQ(events.size(), MidiOutputQueue::capacity + 1);
    for (const auto& event : events)
        EXPECT_TRUE(event.message.isNoteOff());
    // The folded one first, at the start of the block.
    EXPECT_EQ(events.front().sample, 0);
    EXPECT_EQ(events.front().message.getNoteNumber(), 59);
    EXPECT_EQ(pushed_index(events[1]), 1);
    EXPECT_EQ(pushed_index(events.back()), capacity + 1);
}

// A host takes no more than so many events in a block and the plugin wrapper silently leaves
// out the rest: after a long stall, the note-offs beyond them go in the next blocks.
TEST(MidiOutputQueue, ABlockCarriesNoMoreEventsThanAHostTakesTheRestGoInTheNextBlocks)
{
    ManualClock clock;
    MidiOutputQueue queue;
    const auto stallMs = clock.now;
    // Five more than the queue holds: the first five are folded.
    const auto noteOffs = static_cast<int>(MidiOutputQueue::capacity) + 5;
    for (auto i = 0; i < noteOffs; ++i)
        queue.push(note_off(stallMs + i * 0.1, i % 128));
    constexpr int hostEvents = 10;
    clock.now = stallMs + 1000.0;

    std::vector<int> blockSizes;
    auto noteOffsOut = 0;
    for (auto host = hostEvents; blockSizes.empty() || blockSizes.back() > 0; host = 0)
    {
        juce::MidiBuffer block;
        for (auto i = 0; i < host; ++i)
            block.addEvent(juce::MidiMessage::controllerEvent(1, 1, i), 0);
        queue.drainIntoBlock(block, 480, 48000.0);
        blockSizes.push_back(block.getNumEvents() - host);
        for (const auto event : block)
            noteOffsOut += event.getMessage().isNoteOff() ? 1 : 0;
        clock.now += 10.0;
    }
    const auto most = MidiOutputQueue::maxEventsPerBlock;
    EXPECT_EQ(blockSizes, (std::vector<int>{most - hostEvents, most, noteOffs - 2 * most + hostEvents, 0}));
    EXPECT_EQ(noteOffsOut, noteOffs);
}

// The note-offs of two notes that hold a key, folded while the host stalls, both count: the
// key ends once, and a later note of it ends with its own note-off.
TEST(MidiOutputQueue, NoteOffsFoldedByAFullQueueStillCountForTheirKeys)
{
    ManualClock clock;
    MidiOutputQueue queue{MidiOutputQueue::SharedKeys::endWithLastNote};
    queue.push(on_channel(1, true, 52, clock.now + 1.0));
    queue.push(on_channel(1, true, 52, clock.now + 2.0));
    clock.now += 10.0;
    ASSERT_EQ(drain(queue, 480, 48000.0).size(), 2u);

    const auto stallMs = clock.now;
    queue.push(on_channel(1, false, 52, stallMs + 1.0));
    queue.push(on_channel(1, false, 52, stallMs + 2.0));
    for (std::size_t i = 0; i < MidiOutputQueue::capacity; ++i)
        queue.push(on_channel(2, false, 60, stallMs + 3.0 + static_cast<double>(i) * 0.01));
    clock.now = stallMs + 1000.0;
    auto endsOf52 = 0;
    for (auto events = drain(queue, 480, 48000.0); !events.empty(); events = drain(queue, 480, 48000.0))
    {
        for (const auto& [sample, message] : events)
            if (message.getChannel() == 1 && message.getNoteNumber() == 52)
            {
                EXPECT_EQ(sample, 0);
                ++endsOf52;
            }
        clock.now += 10.0;
    }
    EXPECT_EQ(endsOf52, 1);

    queue.push(on_channel(1, true, 52, clock.now + 1.0));
    queue.push(on_channel(1, false, 52, clock.now + 2.0));
    clock.now += 10.0;
    EXPECT_EQ(drain(queue, 480, 48000.0).size(), 2u);
}
} // namespace
} // namespace orbelane::music
