#include "engine/HighResProjectPlayer.h"
#include "engine/ProjectPlayer.h"
#include "engine/TransportControl.h"
#include "model/Project.h"
#include "tests/engine/PlayerTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orbelane::music
{
namespace
{
using testing::leaf_with_notes;
using testing::ManualClock;
using testing::off;
using testing::on;
using testing::RecordedNotes;
using testing::track_playing;

// At 120 quarter notes per minute.
constexpr double ms_per_tick = 2000.0 / 10368.0;
constexpr double period_ms = 17.0;
constexpr std::int64_t ticks_per_period = 88; // 88.128, the rest is carried

struct NoteEventTime
{
    int pitch;
    double timeMs;
};

class ProjectPlayerTest : public ::testing::Test
{
protected:
    // One track "piano" at volume 0.9 holding notes in a leaf of the given length.
    void loadTrack(std::vector<Note> notes, MusicalTime length = 10 * durations::four_whole_notes)
    {
        Song song;
        song.tracks.push_back(track_playing("piano"));
        song.sections.push_back(leaf_with_notes(song.tracks.front().id, std::move(notes), length));
        project.replaceSong(std::move(song));
    }

    void editSong(const std::function<void(Song&)>& edit) { project.song.write(edit); }

    void setLoop(MusicalTime start, MusicalTime end)
    {
        editSong([&](Song& song) { song.looping = {true, start, end}; });
    }

    ProjectPlayer& startPlayer()
    {
        player = std::make_unique<ProjectPlayer>(project);
        const auto callbacks = recorded.callbacks();
        player->noteOn = callbacks.noteOn;
        player->noteOff = callbacks.noteOff;
        player->playing = true;
        return *player;
    }

    // One period: the clock moves on by ms and the player covers it. Returns the clock at the
    // period's start: a period that starts the timeline stamps its events from there.
    double period(double ms = period_ms)
    {
        clock.now += ms;
        player->advance(ms);
        return clock.now;
    }

    // On a timeline whose tick 0 (or the tick it was set at) is due at startMs.
    static double at(double startMs, std::int64_t ticks)
    {
        return startMs + static_cast<double>(ticks) * ms_per_tick;
    }

    ManualClock clock;
    Project project;
    RecordedNotes recorded;
    std::unique_ptr<ProjectPlayer> player;
};

MATCHER_P(EventsNear, expected, "")
{
    if (arg.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < arg.size(); ++i)
    {
        auto a = arg[i];
        auto e = expected[i];
        if (std::abs(a.timeMs - e.timeMs) > 1e-6 || std::abs(a.velocity - e.velocity) > 1e-6f)
            return false;
        a.timeMs = e.timeMs;
        a.velocity = e.velocity;
        if (!(a == e))
            return false;
    }
    return true;
}

struct TickCase
{
    double bpm;
    double periodMs;
    int periods;
    std::int64_t expectedPosition;
};

class PlayerTicks : public ProjectPlayerTest, public ::testing::WithParamInterface<TickCase>
{
};

// Whole ticks per period, the rest carried: the song keeps pace with the clock.
TEST_P(PlayerTicks, PositionFollowsTheClockAtTheTempo)
{
    const auto& param = GetParam();
    loadTrack({});
    editSong([&](Song& song) { song.bpm = param.bpm; });
    startPlayer();
    for (int i = 0; i < param.periods; ++i)
        period(param.periodMs);
    EXPECT_EQ(player->position.load(), param.expectedPosition);
}

INSTANTIATE_TEST_SUITE_P(Tempos, PlayerTicks,
                         ::testing::Values(TickCase{120.0, 17.0, 1, 88},   // 88.128
                                           TickCase{120.0, 17.0, 8, 705},  // 705.024
                                           TickCase{120.0, 17.0, 125, 11016}, // exactly 11016
                                           TickCase{90.0, 17.0, 1, 66},    // 66.096
                                           TickCase{60.0, 10.0, 3, 77},    // 25.92 × 3 = 77.76
                                           TickCase{60.0, 10.0, 4, 103})); // 103.68

TEST_F(ProjectPlayerTest, CarryKeepsAThousandPeriodsInStepWithTheClock)
{
    loadTrack({});
    startPlayer();
    for (int i = 0; i < 1000; ++i)
        period();
    // 17 s at 5.184 ticks per ms.
    EXPECT_NEAR(static_cast<double>(player->position.load().ticks()), 88128.0, 1.0);
}

TEST_F(ProjectPlayerTest, NotesStartAndEndAtTheirWallClockTimes)
{
    loadTrack({{0, 100, 60, 0.8f}, {88, 1000, 62, 1.0f}});
    startPlayer();

    const auto first = period();
    // The note at the window's end waits for the next window.
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{on("piano", 60, 0.72f, first)}));

    // On the timeline of the start, not from the second period's clock reading.
    period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{on("piano", 62, 0.9f, at(first, 88)),
                                                        off("piano", 60, at(first, 100))}));
}

TEST_F(ProjectPlayerTest, ChordTrackPlaysItsVoicingOnItsInstrument)
{
    Song song;
    song.chord_track.instrument = "chords";
    Section section;
    section.children = Clips{{ChordEntry{{0, {4, 7}}, durations::whole_note, {{10, 2000, 48, 1.0f}, {10, 2000, 52, 1.0f}}}},
                             {}};
    song.sections.push_back(section);
    project.replaceSong(song);
    startPlayer();

    const auto start = period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{on("chords", 48, 0.9f, at(start, 10)),
                                                        on("chords", 52, 0.9f, at(start, 10))}));
}

TEST_F(ProjectPlayerTest, StoppingEndsEverySoundingNoteAtThePeriodStart)
{
    loadTrack({{0, 5000, 60, 1.0f}, {10, 5000, 64, 1.0f}});
    startPlayer();
    period();
    recorded.take();

    player->playing = false;
    const auto stopped = period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{off("piano", 60, stopped), off("piano", 64, stopped)}));
    EXPECT_EQ(player->position.load(), ticks_per_period);

    period();
    EXPECT_TRUE(recorded.take().empty());
}

// New, Open or a restored state: the notes of the song that is gone end at once, not at their
// scheduled ends.
TEST_F(ProjectPlayerTest, ReplacingTheSongEndsItsSoundingNotesAtTheNextPeriodStart)
{
    loadTrack({{0, 5000, 60, 1.0f}, {10, 5000, 64, 1.0f}});
    startPlayer();
    period();
    recorded.take();

    loadTrack({{0, 5000, 70, 1.0f}});
    const auto replaced = period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{off("piano", 60, replaced), off("piano", 64, replaced)}));
    period();
    EXPECT_TRUE(recorded.take().empty());
}

// The message thread may swap a song in at any moment of a period, here after the period began
// and before it read the song: the old song's notes end before the new song's start, and the
// new song's notes sound on.
TEST_F(ProjectPlayerTest, SongReplacedWhileAPeriodRunsKeepsTheNotesItStarts)
{
    loadTrack({{0, 5000, 60, 1.0f}});
    startPlayer();
    const auto start = period();
    recorded.take();

    player->bpmSource = [this, pending = true](double&) mutable {
        if (std::exchange(pending, false))
            loadTrack({{ticks_per_period + 10, 5000, 70, 1.0f}});
    };
    const auto replaced = period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{off("piano", 60, replaced),
                                                        on("piano", 70, 0.9f, at(start, ticks_per_period + 10))}));
    period();
    EXPECT_TRUE(recorded.take().empty());
}

// Song number generation: every track plays the instrument named by the number, on a key of its
// own, notes long enough that many of them sound at once. The tracks keep their ids from song
// to song, so that a track read from one song finds notes in the next.
Song numbered_song(int generation)
{
    constexpr std::uint32_t tracks = 8;
    constexpr std::int64_t length = durations::whole_note.ticks();
    Song song;
    Section section;
    section.length = length;
    Clips clips;
    for (std::uint32_t id = 1; id <= tracks; ++id)
    {
        auto track = track_playing(std::to_string(generation));
        track.id = id;
        song.tracks.push_back(std::move(track));
        auto& notes = clips.clipByTrack[id];
        for (std::int64_t at = 0; at < length; at += 32)
            notes.push_back({at, 1600, 30 + generation % 64, 1.0f});
    }
    section.children = std::move(clips);
    song.sections.push_back(std::move(section));
    return song;
}

// Runs work on a thread of its own, bound to one processor, as urgent as asked (a nice value;
// a thread may make itself less urgent, never more).
std::thread thread_on_processor(int processor, int niceness, std::function<void()> work)
{
    return std::thread([processor, niceness, work = std::move(work)] {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(processor, &set);
        pthread_setaffinity_np(pthread_self(), sizeof set, &set);
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
        work();
    });
}

// Another thread swaps in song after song while the periods run. Both share one processor and
// the swaps come first: woken at a random moment of a period, the swap preempts the player
// there, and where the player is inside a read of the song, the swap waits for that read to end
// and runs before the player's next step. So songs change between the read of the tracks and
// the reads of their notes, and between two tracks. Each note-on comes whole from one song, its
// instrument and its key, and no note of another song sounds any more when it starts.
TEST(ProjectPlayerSongSwaps, EveryNoteStartsFromOneSongAfterTheNotesOfTheOthersEnded)
{
    Project project;
    project.replaceSong(numbered_song(0));
    ProjectPlayer player{project};
    std::map<int, int> soundingBySong;
    std::vector<std::string> faults;
    player.noteOn = [&](const std::string& instrument, int pitch, float, double) {
        const auto song = std::stoi(instrument);
        if (pitch != 30 + song % 64)
            faults.push_back("song " + instrument + " started key " + std::to_string(pitch));
        for (const auto& [other, sounding] : soundingBySong)
            if (other != song && sounding > 0)
                faults.push_back("song " + instrument + " started while song " + std::to_string(other)
                                 + " sounded");
        ++soundingBySong[song];
    };
    player.noteOff = [&](const std::string& instrument, int, double) { --soundingBySong[std::stoi(instrument)]; };
    player.playing = true;

    constexpr int songs = 1500;
    const auto processor = std::max(sched_getcpu(), 0);
    std::atomic<bool> swapping{true};
    auto periods = thread_on_processor(processor, 19, [&] {
        while (swapping)
            player.advance(period_ms);
    });
    auto swaps = thread_on_processor(processor, 0, [&] {
        std::mt19937 random{39};
        std::uniform_int_distribution<int> pauseUs{0, 400};
        for (int generation = 1; generation <= songs; ++generation)
        {
            std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
            project.replaceSong(numbered_song(generation));
        }
        swapping = false;
    });
    swaps.join();
    periods.join();

    EXPECT_THAT(faults, ::testing::IsEmpty());
}

// The range start follows the range end on the timeline without a gap, also where a period
// ends exactly on the range end.
TEST_F(ProjectPlayerTest, PeriodEndingOnTheRangeEndWrapsInTheNextPeriodWithoutAGap)
{
    loadTrack({{0, 10, 60, 1.0f}, {150, 100, 64, 1.0f}});
    setLoop(0, 2 * ticks_per_period);
    startPlayer();
    const auto start = period();
    period();
    EXPECT_EQ(player->position.load(), 2 * ticks_per_period);
    recorded.take();

    period();
    const auto rangeEnd = at(start, 2 * ticks_per_period);
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{off("piano", 64, rangeEnd), on("piano", 60, 0.9f, rangeEnd),
                                                        off("piano", 60, at(rangeEnd, 10))}));
    EXPECT_EQ(player->position.load(), ticks_per_period);
}

TEST_F(ProjectPlayerTest, PeriodCrossingTheRangeEndEndsNotesThereAndGoesOnFromTheStart)
{
    loadTrack({{0, 5, 60, 1.0f}, {70, 100, 64, 1.0f}});
    setLoop(0, ticks_per_period - 10);
    startPlayer();

    const auto start = period();
    const auto rangeEnd = at(start, ticks_per_period - 10);
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{
                                     on("piano", 60, 0.9f, start),
                                     off("piano", 60, start + 1.0), // 5 ticks, held for the shortest note
                                     on("piano", 64, 0.9f, at(start, 70)),
                                     off("piano", 64, rangeEnd),
                                     on("piano", 60, 0.9f, rangeEnd),
                                     off("piano", 60, rangeEnd + 1.0),
                                 }));
    EXPECT_EQ(player->position.load(), 10);
}

TEST_F(ProjectPlayerTest, SongOfLengthZeroKeepsThePositionAtZeroAndPlaysNothing)
{
    project.replaceSong(Song{});
    startPlayer();
    player->position = 500;
    for (int i = 0; i < 3; ++i)
    {
        period();
        EXPECT_EQ(player->position.load(), 0);
    }
    EXPECT_TRUE(recorded.take().empty());
}

TEST_F(ProjectPlayerTest, ChangedRangeMovesAPositionOutsideItToItsStart)
{
    loadTrack({});
    startPlayer();
    player->playing = false;
    player->position = 30000;

    setLoop(1000, 20000);
    period();
    EXPECT_EQ(player->position.load(), 1000);
    EXPECT_EQ(player->readPlayRange(), (PlayRange{1000, 20000}));

    player->position = 5000;
    setLoop(2000, 20000);
    period();
    EXPECT_EQ(player->position.load(), 5000);
}

struct MixCase
{
    const char* name;
    std::function<void(Song&)> mix;
    // Velocity of the chord track, track one and track two; 0 stays silent.
    std::array<float, 3> velocities;
};

class PlayerMix : public ProjectPlayerTest, public ::testing::WithParamInterface<MixCase>
{
};

TEST_P(PlayerMix, MuteSoloAndVolumeDecideWhatSoundsAndHowLoud)
{
    Song song;
    song.chord_track.instrument = "chords";
    song.tracks = {track_playing("one"), track_playing("two")};
    Section section;
    Clips clips;
    clips.chords = {ChordEntry{{0, {}}, durations::whole_note, {{0, 100, 48, 1.0f}}}};
    clips.clipByTrack[song.tracks[0].id] = {{0, 100, 60, 1.0f}};
    clips.clipByTrack[song.tracks[1].id] = {{0, 100, 72, 1.0f}};
    section.children = clips;
    song.sections.push_back(section);
    GetParam().mix(song);
    project.replaceSong(song);
    startPlayer();

    const auto start = period();
    std::vector<testing::NoteEvent> expected;
    const std::array<std::pair<const char*, int>, 3> notes{{{"chords", 48}, {"one", 60}, {"two", 72}}};
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (GetParam().velocities[i] > 0.0f)
            expected.push_back(on(notes[i].first, notes[i].second, GetParam().velocities[i], start));
    EXPECT_THAT(recorded.take(), EventsNear(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, PlayerMix,
    ::testing::Values(
        MixCase{"plain", [](Song&) {}, {0.9f, 0.9f, 0.9f}},
        MixCase{"muted", [](Song& s) { s.tracks[0].settings.mute = true; }, {0.9f, 0.0f, 0.9f}},
        MixCase{"soloed", [](Song& s) { s.tracks[1].settings.solo = true; }, {0.0f, 0.0f, 0.9f}},
        MixCase{"chordsSoloed", [](Song& s) { s.chord_track.solo = true; }, {0.9f, 0.0f, 0.0f}},
        MixCase{"mutedAndSoloed",
                [](Song& s) {
                    s.tracks[0].settings.mute = true;
                    s.tracks[0].settings.solo = true;
                },
                {0.0f, 0.0f, 0.0f}},
        MixCase{"halfVolume", [](Song& s) { s.tracks[0].settings.volume = 0.5f; }, {0.9f, 0.5f, 0.9f}},
        MixCase{"loudVolume", [](Song& s) { s.tracks[0].settings.volume = 3.0f; }, {0.9f, 1.0f, 0.9f}},
        MixCase{"inaudible", [](Song& s) { s.tracks[0].settings.volume = 0.00005f; }, {0.9f, 0.0f, 0.9f}}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST_F(ProjectPlayerTest, NoteSoundingWhenItsTrackIsMutedEndsAtItsOwnEnd)
{
    loadTrack({{0, 100, 60, 1.0f}, {120, 10, 62, 1.0f}});
    startPlayer();
    const auto start = period();
    recorded.take();

    editSong([](Song& song) { song.tracks.front().settings.mute = true; });
    period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{off("piano", 60, at(start, 100))}));
}

TEST_F(ProjectPlayerTest, StoredVelocitiesAndPitchesOutsideTheirRangesNeverReachTheOutputs)
{
    loadTrack({{0, 100, 60, 2.0f}, {0, 100, 200, 1.0f}, {0, 100, -3, 1.0f}, {10, 100, 61, -1.0f}});
    startPlayer();
    const auto start = period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{on("piano", 60, 1.0f, start),
                                                        on("piano", 61, 0.0f, at(start, 10))}));
}

TEST_F(ProjectPlayerTest, PositionMovedBeforeASoundingNoteEndsItAtTheNextPeriodStart)
{
    loadTrack({{1000, 5000, 60, 1.0f}});
    startPlayer();
    player->position = 990;
    period();
    recorded.take();

    player->position = 0;
    const auto jumped = period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{off("piano", 60, jumped)}));
}

TEST_F(ProjectPlayerTest, PositionMovedInsideASoundingNoteKeepsItUntilItsEnd)
{
    loadTrack({{1000, 5000, 60, 1.0f}});
    startPlayer();
    player->position = 990;
    period();
    recorded.take();

    player->position = 5950;
    const auto jumped = period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{off("piano", 60, at(jumped, 6000 - 5950))}));
}

class PlayerUnusableTempo : public ProjectPlayerTest, public ::testing::WithParamInterface<double>
{
};

// The period stands still; once the tempo is usable again the player goes on in step.
TEST_P(PlayerUnusableTempo, FromTheHostStandsStillWithoutPoisoningTheCarry)
{
    loadTrack({{0, 100, 60, 1.0f}, {88, 10, 62, 1.0f}});
    startPlayer();
    auto hostTempo = GetParam();
    player->bpmSource = [&hostTempo](double& bpm) { bpm = hostTempo; };

    period();
    period();
    EXPECT_TRUE(recorded.take().empty());
    EXPECT_EQ(player->position.load(), 0);

    hostTempo = 120.0;
    const auto start = period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{on("piano", 60, 0.9f, start)}));
    EXPECT_EQ(player->position.load(), ticks_per_period);
    period();
    EXPECT_EQ(player->position.load(), 2 * ticks_per_period);
}

TEST_P(PlayerUnusableTempo, FromTheSongStandsStillAndStillStopsSoundingNotes)
{
    loadTrack({{0, 100, 60, 1.0f}});
    startPlayer();
    period();
    recorded.take();

    editSong([tempo = GetParam()](Song& song) { song.bpm = tempo; });
    period();
    EXPECT_TRUE(recorded.take().empty());
    EXPECT_EQ(player->position.load(), ticks_per_period);

    player->playing = false;
    const auto stopped = period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{off("piano", 60, stopped)}));
}

INSTANTIATE_TEST_SUITE_P(Tempos, PlayerUnusableTempo,
                         ::testing::Values(0.0, -120.0, std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity()));

// The smallest positive double: a tick would last longer than any time there is.
TEST_F(ProjectPlayerTest, ATempoTooSmallToMeanAnythingLeavesThePlayerPlayable)
{
    loadTrack({{0, 100, 60, 1.0f}, {2592, 100, 62, 1.0f}});
    startPlayer();
    auto hostTempo = 5e-324;
    player->bpmSource = [&hostTempo](double& bpm) { bpm = hostTempo; };
    for (int i = 0; i < 10; ++i)
        period();
    recorded.take();

    hostTempo = 120.0;
    player->position = 2592;
    const auto start = period();
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{off("piano", 60, start), on("piano", 62, 0.9f, start)}));
    // Up to one tick more, from the part of a tick carried over.
    EXPECT_GE(player->position.load(), 2592 + ticks_per_period);
    EXPECT_LE(player->position.load(), 2592 + ticks_per_period + 1);
}

// Time that passed under a very slow tempo is not released in a burst once the tempo is normal.
TEST_F(ProjectPlayerTest, ATinyTempoFollowedByANormalOneKeepsTheNormalPace)
{
    std::vector<Note> quarters;
    for (std::int64_t i = 0; i < 40; ++i)
        quarters.push_back({i * 2592, 100, 60, 1.0f});
    loadTrack(quarters);
    startPlayer();
    auto hostTempo = 1e-3;
    player->bpmSource = [&hostTempo](double& bpm) { bpm = hostTempo; };
    const auto periodsIn3s = static_cast<int>(3000.0 / period_ms);
    for (int i = 0; i < periodsIn3s; ++i)
        period();
    recorded.take();

    hostTempo = 120.0;
    for (int i = 0; i < periodsIn3s; ++i)
        period();
    auto noteOns = 0;
    for (const auto& event : recorded.take())
        noteOns += event.on ? 1 : 0;
    EXPECT_EQ(noteOns, 6) << "a quarter note every 500 ms";
}

struct ElapsedCase
{
    double elapsedMs;
    std::int64_t expectedTicks;
};

class PlayerElapsed : public ProjectPlayerTest, public ::testing::WithParamInterface<ElapsedCase>
{
};

// A clock step (suspend, time adjustment) neither fires a burst of notes nor runs backwards.
TEST_P(PlayerElapsed, PeriodCoversAtMostAQuarterSecond)
{
    loadTrack({});
    startPlayer();
    player->position = 1000;
    player->advance(GetParam().elapsedMs);
    EXPECT_EQ(player->position.load(), 1000 + GetParam().expectedTicks);
}

INSTANTIATE_TEST_SUITE_P(Steps, PlayerElapsed,
                         ::testing::Values(ElapsedCase{17.0, 88}, ElapsedCase{250.0, 1296},
                                           ElapsedCase{10'000.0, 1296}, ElapsedCase{-50.0, 0},
                                           ElapsedCase{std::numeric_limits<double>::quiet_NaN(), 0}));

TEST_F(ProjectPlayerTest, PositionSetFromOutsideDuringAPeriodIsNotOverwritten)
{
    loadTrack({{0, 100, 60, 1.0f}});
    startPlayer();
    // The note-on comes in the middle of the period, as a click on the timeline may.
    player->noteOn = [this](const std::string&, int, float, double) { player->position = 20000; };
    period();
    EXPECT_EQ(player->position.load(), 20000);
}

TEST_F(ProjectPlayerTest, PositionSetFromOutsideDuringAWrapIsNotOverwritten)
{
    loadTrack({{50, 10, 60, 1.0f}});
    setLoop(0, 60);
    startPlayer();
    player->noteOn = [this](const std::string&, int, float, double) { player->position = 30; };
    period();
    EXPECT_EQ(player->position.load(), 30);
}

// Holds the song's write lock on another thread, as a command does, until released.
class EditInProgress
{
public:
    explicit EditInProgress(Project& project)
        : writer([this, &project] {
              project.song.write([this](Song&) {
                  locked.set_value();
                  release.get_future().wait();
              });
          })
    {
        locked.get_future().wait();
    }

    ~EditInProgress()
    {
        release.set_value();
        writer.join();
    }

private:
    std::promise<void> locked;
    std::promise<void> release;
    std::thread writer;
};

TEST_F(ProjectPlayerTest, PeriodThatCannotReadTheSongSkipsItsNotesButKeepsTime)
{
    loadTrack({{0, 10, 60, 1.0f}, {100, 10, 62, 1.0f}}, 1000);
    editSong([](Song& song) { song.bpm = 60.0; });
    startPlayer();
    {
        const EditInProgress edit{project};
        period(34.0); // at 60 bpm as at 120: the tempo read last holds
        period(34.0);
        EXPECT_TRUE(recorded.take().empty());
        EXPECT_EQ(player->position.load(), 2 * ticks_per_period);
        EXPECT_EQ(player->readPlayRange(), (PlayRange{0, 1000}));
    }
    period(34.0);
    EXPECT_EQ(player->position.load(), 3 * ticks_per_period);
}

class FirstPeriodAfterAStart : public ProjectPlayerTest, public ::testing::WithParamInterface<double>
{
};

// However long ago the timer's last period was (its first one counts from the player's
// construction), the notes the start plays lie on the grid of those that follow.
TEST_P(FirstPeriodAfterAStart, PlaysItsNotesOnTheGridOfTheRest)
{
    constexpr std::int64_t step = 324; // a thirty-second note, 62.5 ms
    std::vector<Note> notes;
    for (std::int64_t i = 0; i < 40; ++i)
        notes.push_back({i * step, 100, 40 + static_cast<int>(i), 1.0f});
    loadTrack(notes);
    HighResProjectPlayer highRes{project};
    const auto callbacks = recorded.callbacks();
    highRes.noteOn = callbacks.noteOn;
    highRes.noteOff = callbacks.noteOff;

    highRes.playing = true;
    clock.now += GetParam();
    highRes.hiResTimerCallback();
    for (int i = 0; i < 100; ++i)
    {
        clock.now += period_ms;
        highRes.hiResTimerCallback();
    }

    std::vector<NoteEventTime> onsets;
    for (const auto& event : recorded.take())
        if (event.on)
            onsets.push_back({event.pitch, event.timeMs});
    ASSERT_GE(onsets.size(), 20u);
    const auto first = onsets.front().timeMs;
    for (const auto& [pitch, timeMs] : onsets)
        EXPECT_NEAR(timeMs - first, (pitch - 40) * step * ms_per_tick, ms_per_tick) << "pitch " << pitch;
}

INSTANTIATE_TEST_SUITE_P(SinceTheLastPeriod, FirstPeriodAfterAStart, ::testing::Values(17.0, 34.0, 200.0, 10'000.0));

// A 14 ms period after a 20 ms one starts before the note-on that the longer one stamped
// near its end: stopping there ends the note just after it starts, not before.
TEST_F(ProjectPlayerTest, StopInAPeriodStartingBeforeTheLastNoteOnEndsTheNoteAfterIt)
{
    loadTrack({{100, 1000, 60, 1.0f}});
    startPlayer();
    const auto first = period(20.0);
    const auto noteOnMs = at(first, 100);
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{on("piano", 60, 0.9f, noteOnMs)}));

    player->playing = false;
    period(14.0);
    const auto events = recorded.take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events.front().on);
    EXPECT_GT(events.front().timeMs, noteOnMs);
}

// The timer wakes unevenly, and a period that starts early stamps from a time before the
// last note-ons of the period before it. Wherever a stop, a seek or a loop wrap falls, each
// note-off is due after its own note-on, so no output is left with a sounding note.
TEST_F(ProjectPlayerTest, UnevenPeriodsNeverEndANoteBeforeItStarts)
{
    // Short notes close together, pitches repeating only long after a note ended.
    std::vector<Note> notes;
    for (std::int64_t i = 0; i < 200; ++i)
        notes.push_back({i * 13, 2 + (i % 5) * 9, 40 + static_cast<int>(i % 40), 1.0f});
    loadTrack(notes);
    setLoop(100, 2300);
    HighResProjectPlayer highRes{project};
    const auto callbacks = recorded.callbacks();
    highRes.noteOn = callbacks.noteOn;
    highRes.noteOff = callbacks.noteOff;
    highRes.playing = true;

    std::mt19937 random{20261215};
    std::uniform_real_distribution<double> wake{16.0, 18.0};
    std::uniform_int_distribution<int> action{0, 19};
    std::uniform_int_distribution<std::int64_t> seekTo{0, 2600};
    // The note-on times of each pitch's sounding notes, earliest first. A seek to just
    // before a sounding note starts it once more, and ends it twice.
    std::map<int, std::deque<double>> soundingSince;
    auto notesEnded = 0;
    const auto check = [&] {
        for (const auto& event : recorded.take())
        {
            auto& starts = soundingSince[event.pitch];
            if (event.on)
            {
                starts.push_back(event.timeMs);
                continue;
            }
            ASSERT_FALSE(starts.empty()) << event;
            EXPECT_GT(event.timeMs, starts.front()) << event;
            starts.pop_front();
            ++notesEnded;
        }
    };
    for (int i = 0; i < 4000; ++i)
    {
        switch (action(random))
        {
        case 0:
            highRes.playing = !highRes.playing;
            break;
        case 1:
            highRes.position = seekTo(random);
            break;
        default:
            break;
        }
        clock.now += wake(random);
        highRes.hiResTimerCallback();
        check();
    }
    highRes.playing = false;
    clock.now += wake(random);
    highRes.hiResTimerCallback();
    check();
    for (const auto& [pitch, starts] : soundingSince)
        EXPECT_TRUE(starts.empty()) << "pitch " << pitch;
    EXPECT_GT(notesEnded, 5000);
}

// Events ordered as the outputs order them: by time stamp, those of one stamp as they came.
std::vector<testing::NoteEvent> in_time_order(std::vector<testing::NoteEvent> events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.timeMs < b.timeMs; });
    return events;
}

// A note that ends where a period's window ends, and the next note of its key that starts
// there: whether the next period starts early or late, the note-off comes first, at the
// same time stamp.
TEST_F(ProjectPlayerTest, ANoteEndingWithAPeriodEndsWithTheNextNoteOfItsKey)
{
    loadTrack({{0, 2 * ticks_per_period, 60, 1.0f}, {2 * ticks_per_period, 1000, 60, 1.0f}});
    for (const auto nextPeriodMs : {12.0, 17.0, 22.0})
    {
        SCOPED_TRACE(nextPeriodMs);
        startPlayer();
        const auto start = period();
        EXPECT_THAT(recorded.take(), EventsNear(std::vector{on("piano", 60, 0.9f, start)}));
        period();
        EXPECT_TRUE(recorded.take().empty());
        period(nextPeriodMs);
        const auto keyChange = at(start, 2 * ticks_per_period);
        EXPECT_THAT(recorded.take(),
                    EventsNear(std::vector{off("piano", 60, keyChange), on("piano", 60, 0.9f, keyChange)}));
    }
}

constexpr int rising_notes_first_pitch = 30;

// Sixty notes, one every step ticks and half a step long, each a semitone above the one before:
// an event's pitch tells which note it is.
std::vector<Note> rising_notes(std::int64_t step)
{
    std::vector<Note> notes;
    for (std::int64_t i = 0; i < 60; ++i)
        notes.push_back({i * step, step / 2, rising_notes_first_pitch + static_cast<int>(i), 1.0f});
    return notes;
}

// A timer period that wakes late hands out a longer stretch: the notes of it that fell due
// meanwhile are late, and those not yet due keep their times. Every note stays on the timeline
// set at the start, however the periods fall.
TEST_F(ProjectPlayerTest, ALatePeriodMovesNoNoteOffTheTimeline)
{
    const auto notes = rising_notes(37);
    loadTrack(notes);
    startPlayer();
    const auto start = period();
    for (const auto ms : {17.0, 16.0, 18.0, 60.0, 17.0, 5.0, 29.0, 17.0, 140.0, 17.0, 17.0})
        period(ms);

    const auto events = recorded.take();
    ASSERT_GT(events.size(), 80u);
    for (const auto& event : events)
    {
        const auto& note = notes[static_cast<std::size_t>(event.pitch - rising_notes_first_pitch)];
        const auto dueTick = event.on ? note.position : note.position + note.length;
        EXPECT_NEAR(event.timeMs, at(start, dueTick.ticks()), 1e-6) << event;
    }
}

// A tempo change while playing keeps the timeline continuous: what was handed out keeps its
// times, and the new tempo counts from where the last window ended.
TEST_F(ProjectPlayerTest, ATempoChangeWhilePlayingGoesOnFromWhereTheLastWindowEnded)
{
    const auto notes = rising_notes(300);
    loadTrack(notes);
    startPlayer();
    auto tempo = 120.0;
    player->bpmSource = [&tempo](double& bpm) { bpm = tempo; };
    const auto start = period();
    for (int i = 0; i < 10; ++i)
        period();
    const auto changedAt = player->position.load().ticks();
    const auto changedMs = at(start, changedAt);

    tempo = 60.0;
    for (int i = 0; i < 20; ++i)
        period();

    auto afterTheChange = 0;
    for (const auto& event : recorded.take())
    {
        const auto& note = notes[static_cast<std::size_t>(event.pitch - rising_notes_first_pitch)];
        const auto due = (event.on ? note.position : note.position + note.length).ticks();
        const auto expected =
            due < changedAt ? at(start, due) : changedMs + static_cast<double>(due - changedAt) * 2.0 * ms_per_tick;
        afterTheChange += due < changedAt ? 0 : 1;
        EXPECT_NEAR(event.timeMs, expected, 1e-6) << event;
    }
    EXPECT_GE(afterTheChange, 4);
}

// Offline, each block hands out exactly the notes due within it, on the timeline its blocks
// count, whatever their lengths: none early, none a block late.
TEST_F(ProjectPlayerTest, AnOfflineBlockHandsOutExactlyTheNotesDueWithinIt)
{
    constexpr std::int64_t step = 131;
    std::vector<Note> notes;
    for (std::int64_t i = 0; i < 40; ++i)
        notes.push_back({i * step, step / 2, 40 + static_cast<int>(i), 1.0f});
    loadTrack(notes);
    startPlayer();
    const auto startMs = clock.now;
    auto blockStartMs = startMs;
    auto handedOut = 0;
    for (auto block = 0; blockStartMs < at(startMs, 40 * step); ++block)
    {
        const auto blockEndMs = blockStartMs + std::array{10.0, 0.02, 3.7, 21.3, 0.5}[block % 5];
        player->playStretch(blockStartMs, blockEndMs);
        for (const auto& event : recorded.take())
        {
            const auto& note = notes[static_cast<std::size_t>(event.pitch - 40)];
            const auto due = at(startMs, (event.on ? note.position : note.position + note.length).ticks());
            EXPECT_NEAR(event.timeMs, due, 1e-6) << event;
            EXPECT_GE(event.timeMs, blockStartMs - 1e-6) << event;
            EXPECT_LT(event.timeMs, blockEndMs) << event;
            handedOut += event.on ? 1 : 0;
        }
        blockStartMs = blockEndMs;
    }
    EXPECT_EQ(handedOut, 40);
}

struct KeyWaitCase
{
    const char* name;
    const char* nextInstrument;
    bool waits;

    friend std::ostream& operator<<(std::ostream& out, const KeyWaitCase& c) { return out << c.name; }
};

class PlayerKeyWait : public ProjectPlayerTest, public ::testing::WithParamInterface<KeyWaitCase>
{
};

// A period that wakes early jumps away from a note whose note-on lies after the period's start:
// the note-off follows the note-on, and the next note-on of that key on that output waits for
// it. Another output's note of the same key does not.
TEST_P(PlayerKeyWait, TheNextNoteOfAKeyWaitsOnlyOnItsOwnOutput)
{
    Song song;
    song.tracks.push_back(track_playing("piano"));
    song.tracks.push_back(track_playing("organ"));
    const auto next = GetParam().nextInstrument == std::string{"piano"} ? 0u : 1u;
    Section section;
    section.length = durations::four_whole_notes;
    Clips clips;
    clips.clipByTrack[song.tracks[0].id] = {{80, 1000, 60, 1.0f}};
    clips.clipByTrack[song.tracks[next].id].push_back({2000, 100, 60, 1.0f});
    section.children = std::move(clips);
    song.sections.push_back(std::move(section));
    project.replaceSong(std::move(song));
    startPlayer();
    period();
    const auto first = recorded.take();
    ASSERT_EQ(first.size(), 1u);
    const auto firstOnMs = first.front().timeMs;

    player->position = 2000;
    const auto jumped = period(14.0);
    ASSERT_LT(jumped, firstOnMs);
    const auto noteOffMs = firstOnMs + 1.0;
    const auto nextOnMs = GetParam().waits ? noteOffMs : jumped;
    EXPECT_THAT(recorded.take(), EventsNear(std::vector{off("piano", 60, noteOffMs),
                                                        on(GetParam().nextInstrument, 60, 0.9f, nextOnMs)}));
}

INSTANTIATE_TEST_SUITE_P(Outputs, PlayerKeyWait,
                         ::testing::Values(KeyWaitCase{"sameOutput", "piano", true},
                                           KeyWaitCase{"otherOutput", "organ", false}),
                         [](const auto& info) { return std::string{info.param.name}; });

// The last note-off of a key holds its next note-on back by no more than a period covers: after
// the clock stepped back an hour, the next note plays at once.
TEST_F(ProjectPlayerTest, AfterTheClockSteppedBackTheNextNoteOfAKeyPlaysOnTime)
{
    loadTrack({{0, 100, 60, 1.0f}, {200, 100, 60, 1.0f}});
    startPlayer();
    period();
    period();
    ASSERT_EQ(recorded.take().size(), 2u);

    clock.now -= 3'600'000.0;
    const auto afterStep = period();
    EXPECT_THAT(recorded.take(),
                EventsNear(std::vector{on("piano", 60, 0.9f, at(afterStep, 200 - 2 * ticks_per_period))}));
}

struct BackToBackCase
{
    const char* name;
    std::int64_t noteTicks;
    double shortestPeriodMs;
    double longestPeriodMs;

    friend std::ostream& operator<<(std::ostream& out, const BackToBackCase& c) { return out << c.name; }
};

class PlayerBackToBack : public ProjectPlayerTest, public ::testing::WithParamInterface<BackToBackCase>
{
};

// Repeated notes without a gap on every key, each key a tick after the one below it, so that
// some note ends wherever a period ends; the timer wakes unevenly, and its periods may be
// longer than a note. In the order the outputs take them, each key's events alternate.
TEST_P(PlayerBackToBack, EveryKeyAlternatesNoteOnAndNoteOff)
{
    const auto [name, noteTicks, shortestMs, longestMs] = GetParam();
    std::vector<Note> notes;
    for (std::int64_t key = 0; key < noteTicks; ++key)
        for (auto at = key; at < 4000; at += noteTicks)
            notes.push_back({at, noteTicks, 20 + static_cast<int>(key), 1.0f});
    std::sort(notes.begin(), notes.end());
    loadTrack(notes);
    setLoop(0, 4000);
    startPlayer();

    std::mt19937 random{20261216};
    std::uniform_real_distribution<double> wake{shortestMs, longestMs};
    for (int i = 0; i < 400; ++i)
        period(wake(random));
    player->playing = false;
    period();

    std::map<int, std::vector<bool>> byKey;
    for (const auto& event : in_time_order(recorded.take()))
        byKey[event.pitch].push_back(event.on);
    ASSERT_EQ(byKey.size(), static_cast<std::size_t>(noteTicks));
    for (const auto& [pitch, ons] : byKey)
        for (std::size_t i = 0; i < ons.size(); ++i)
            ASSERT_EQ(ons[i], i % 2 == 0) << "pitch " << pitch << ", event " << i << " of " << ons.size();
}

INSTANTIATE_TEST_SUITE_P(Timers, PlayerBackToBack,
                         ::testing::Values(BackToBackCase{"steady", 96, 17.0, 17.0},
                                           BackToBackCase{"uneven", 96, 14.0, 20.0},
                                           BackToBackCase{"periodsLongerThanNotes", 40, 5.0, 40.0}),
                         [](const auto& info) { return std::string{info.param.name}; });

// After a stall of the timer, or a step of the clock either way, the song takes up where it
// stands with one period from now: no burst of the time missed, no wait for the time stepped back.
TEST_F(ProjectPlayerTest, HighResPlayerTakesUpAfterAStallOrAClockStepWithOnePeriod)
{
    loadTrack({});
    HighResProjectPlayer highRes{project};
    highRes.playing = true;

    clock.now += period_ms;
    highRes.hiResTimerCallback();
    EXPECT_EQ(highRes.position.load(), ticks_per_period);

    clock.now += 60'000.0;
    highRes.hiResTimerCallback();
    EXPECT_EQ(highRes.position.load(), 2 * ticks_per_period);

    clock.now -= 1000.0;
    highRes.hiResTimerCallback();
    EXPECT_EQ(highRes.position.load(), 3 * ticks_per_period);
}

struct TimelineBoundCase
{
    const char* name;
    // How much later than the regular period the timer wakes; negative: the clock stepped back.
    double lateMs;
    std::int64_t expectedTicks;

    friend std::ostream& operator<<(std::ostream& out, const TimelineBoundCase& c) { return out << c.name; }
};

class HighResTimelineBounds : public ProjectPlayerTest, public ::testing::WithParamInterface<TimelineBoundCase>
{
};

// The timeline holds while it lies up to 150 ms behind the clock (the outputs still play that
// late) or up to 250 ms ahead (as far as a period reaches); beyond, the song takes up from now
// with one period.
TEST_P(HighResTimelineBounds, KeepTheTimelineWithinThemAndTakeUpFromNowBeyond)
{
    loadTrack({});
    HighResProjectPlayer highRes{project};
    highRes.playing = true;
    for (int i = 0; i < 5; ++i)
    {
        clock.now += period_ms;
        highRes.hiResTimerCallback();
    }
    const auto before = highRes.position.load();

    clock.now += period_ms + GetParam().lateMs;
    highRes.hiResTimerCallback();

    EXPECT_NEAR(static_cast<double>((highRes.position.load() - before).ticks()),
                static_cast<double>(GetParam().expectedTicks), 1.0);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, HighResTimelineBounds,
    ::testing::Values(TimelineBoundCase{"behindBy140", 140.0, 813},    // 157 ms of ticks
                      TimelineBoundCase{"behindBy160", 160.0, ticks_per_period},
                      TimelineBoundCase{"aheadBy240", -240.0, 0},      // waits for the clock
                      TimelineBoundCase{"aheadBy260", -260.0, ticks_per_period}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST(TransportControl, ReachesThePlayerAndTheLinkFlag)
{
    Project project;
    ProjectPlayer player{project};
    std::atomic<bool> linked{true};

    const auto standalone = transport_control_of(player);
    EXPECT_FALSE(standalone.isLinkedToHost);
    EXPECT_FALSE(standalone.setLinkedToHost);

    const auto transport = transport_control_of(player, linked);
    transport.setPlaying(true);
    transport.setPosition(1234);
    EXPECT_TRUE(player.playing.load());
    EXPECT_EQ(player.position.load(), 1234);
    EXPECT_TRUE(standalone.isPlaying());
    EXPECT_EQ(standalone.getPosition(), 1234);

    EXPECT_TRUE(transport.isLinkedToHost());
    transport.setLinkedToHost(false);
    EXPECT_FALSE(linked.load());
}
} // namespace
} // namespace orbelane::music
