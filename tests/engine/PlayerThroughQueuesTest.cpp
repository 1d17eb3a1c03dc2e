#include "engine/HighResProjectPlayer.h"
#include "engine/MidiOutputQueue.h"
#include "engine/NoteEventQueue.h"
#include "model/Project.h"
#include "tests/engine/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace orbelane::music
{
namespace
{
using testing::ManualClock;
using testing::track_playing;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr double blockMs = 1000.0 * blockSize / sampleRate;
constexpr double msPerTick = 2000.0 / 10368.0; // at 120 quarter notes per minute

struct Played
{
    juce::int64 sample = 0;
    bool on = false;
};

// What one output put out, by key, in the order of its samples.
using PlayedByKey = std::map<int, std::vector<Played>>;

// The three kinds of output the player feeds, each drained by audio blocks as the audio thread
// drains them: a Track plugin's queue, Main's direct MIDI output, a SoundFont's queue.
class Outputs
{
public:
    void noteOn(int key, double timeMs)
    {
        const auto message = juce::MidiMessage::noteOn(1, key, juce::uint8{100}).withTimeStamp(timeMs);
        track.push(message);
        direct.push(message);
        soundfont.push({timeMs, key, 100});
    }

    void noteOff(int key, double timeMs)
    {
        const auto message = juce::MidiMessage::noteOff(1, key).withTimeStamp(timeMs);
        track.push(message);
        direct.push(message);
        soundfont.push({timeMs, key, 0});
    }

    // One block that ends now.
    void drainBlock()
    {
        const auto window = BlockWindow::endingNow(blockSize, sampleRate);
        drainMidi(track, window, playedOnTrack);
        drainMidi(direct, window, playedDirect);
        for (const auto& placed : soundfont.takeDue(window))
            playedOnSoundfont[placed.event.key].push_back({firstSample + placed.sample, !placed.event.isNoteOff()});
        firstSample += blockSize;
    }

    PlayedByKey playedOnTrack;
    PlayedByKey playedDirect;
    PlayedByKey playedOnSoundfont;

private:
    void drainMidi(MidiOutputQueue& queue, const BlockWindow& window, PlayedByKey& played) const
    {
        juce::MidiBuffer midi;
        queue.drainIntoBlock(midi, window);
        for (const auto metadata : midi)
        {
            const auto message = metadata.getMessage();
            played[message.getNoteNumber()].push_back({firstSample + metadata.samplePosition, message.isNoteOn()});
        }
    }

    MidiOutputQueue track{MidiOutputQueue::SharedKeys::passNoteOffs};
    MidiOutputQueue direct{MidiOutputQueue::SharedKeys::endWithLastNote};
    NoteEventQueue soundfont;
    juce::int64 firstSample = 0;
};

// Each key's events alternate, note-on first, and every note that ends before the stopping
// sample sounds at least shortest samples.
void expect_whole_notes(const PlayedByKey& played, juce::int64 shortest, juce::int64 stopping,
                        const std::string& output)
{
    for (const auto& [key, events] : played)
    {
        ASSERT_EQ(events.size() % 2, 0u) << output << ": key " << key << " left sounding";
        for (std::size_t i = 0; i < events.size(); i += 2)
        {
            ASSERT_TRUE(events[i].on && !events[i + 1].on)
                << output << ": key " << key << " at sample " << events[i].sample << ", event " << i;
            if (events[i + 1].sample >= stopping)
                continue;
            ASSERT_GE(events[i + 1].sample - events[i].sample, shortest)
                << output << ": key " << key << " note at sample " << events[i].sample;
        }
    }
}

struct RepeatedNotesCase
{
    const char* name;
    std::int64_t noteTicks;
    double shortestPeriodMs;
    double longestPeriodMs;
    // The notes of each key take turns on this many tracks.
    std::size_t tracks = 1;

    friend std::ostream& operator<<(std::ostream& out, const RepeatedNotesCase& c) { return out << c.name; }
};

class PlayerThroughQueues : public ::testing::TestWithParam<RepeatedNotesCase>
{
};

// Repeated notes without a gap on as many keys as a note has ticks, each key a tick later than
// the one below it: wherever a timer period ends, a note of some key ends and the next starts.
// The timer wakes unevenly; the audio blocks come on time. On every output the next note of a key
// starts after the note before it ends, and no note is cut short: a note moves by at most the
// difference of two periods. Where the notes of a key take turns on two tracks, one window often
// holds a note of the second track and the next note of its key on the first.
TEST_P(PlayerThroughQueues, RepeatedNotesOfAKeyComeOutWholeAndInOrder)
{
    const auto [name, noteTicks, shortestPeriodMs, longestPeriodMs, tracks] = GetParam();
    ManualClock clock;
    Song song;
    std::vector<std::vector<Note>> notesByTrack(tracks);
    constexpr std::int64_t songTicks = 20'736; // 4 s
    for (std::int64_t key = 0; key < noteTicks; ++key)
        for (auto at = key; at + noteTicks <= songTicks; at += noteTicks)
            notesByTrack[static_cast<std::size_t>(at / noteTicks) % tracks].push_back(
                {at, noteTicks, 20 + static_cast<int>(key), 1.0f});
    Section section;
    section.length = songTicks;
    Clips clips;
    for (auto& notes : notesByTrack)
    {
        song.tracks.push_back(track_playing("piano"));
        std::sort(notes.begin(), notes.end());
        clips.clipByTrack[song.tracks.back().id] = std::move(notes);
    }
    section.children = std::move(clips);
    song.sections.push_back(std::move(section));
    Project project;
    project.replaceSong(std::move(song));

    Outputs outputs;
    HighResProjectPlayer player{project};
    player.noteOn = [&outputs](const std::string&, int key, float, double timeMs) { outputs.noteOn(key, timeMs); };
    player.noteOff = [&outputs](const std::string&, int key, double timeMs) { outputs.noteOff(key, timeMs); };
    player.playing = true;

    std::mt19937 random{34};
    std::uniform_real_distribution<double> wake{shortestPeriodMs, longestPeriodMs};
    constexpr double stopAfterMs = 3800.0;
    const auto stopAt = clock.now + stopAfterMs;
    const auto endAt = stopAt + 500.0;
    auto nextPeriod = clock.now + wake(random);
    auto nextBlock = clock.now + blockMs;
    while (clock.now < endAt)
    {
        if (nextPeriod < nextBlock)
        {
            clock.now = nextPeriod;
            player.playing = clock.now < stopAt;
            player.hiResTimerCallback();
            nextPeriod += wake(random);
        }
        else
        {
            clock.now = nextBlock;
            outputs.drainBlock();
            nextBlock += blockMs;
        }
    }

    const auto noteSamples = static_cast<juce::int64>(noteTicks * msPerTick * sampleRate / 1000.0);
    const auto jitterMs = longestPeriodMs - shortestPeriodMs + 1.0;
    const auto shortest = noteSamples - static_cast<juce::int64>(jitterMs * sampleRate / 1000.0);
    // The stop ends the notes that sound then, whatever their length; sample 0 ends a block after
    // the start.
    const auto stopping = static_cast<juce::int64>((stopAfterMs - blockMs) * sampleRate / 1000.0);
    ASSERT_EQ(outputs.playedOnTrack.size(), static_cast<std::size_t>(noteTicks));
    expect_whole_notes(outputs.playedOnTrack, shortest, stopping, "Track");
    expect_whole_notes(outputs.playedDirect, shortest, stopping, "direct MIDI");
    expect_whole_notes(outputs.playedOnSoundfont, shortest, stopping, "SoundFont");
}

INSTANTIATE_TEST_SUITE_P(Timers, PlayerThroughQueues,
                         ::testing::Values(RepeatedNotesCase{"steady", 96, 17.0, 17.0},
                                           RepeatedNotesCase{"uneven", 96, 14.0, 20.0},
                                           RepeatedNotesCase{"periodsLongerThanNotes", 64, 14.0, 20.0},
                                           RepeatedNotesCase{"keysSharedByTwoTracks", 64, 14.0, 20.0, 2}),
                         [](const auto& info) { return std::string{info.param.name}; });
} // namespace
} // namespace orbelane::music
