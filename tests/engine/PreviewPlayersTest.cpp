/*
 * Tests the note, chord and single-note preview players by sending their note callbacks into
 * RecordedNotes and reading them back with take(), so every expectation is an exact ordered list
 * of events. The chord fixture stops the player's own timer and runs each period by calling
 * hiResTimerCallback directly, which makes strum timing deterministic. Two tests put periods on
 * other threads: one checks that instrument swaps leave no note hanging, the other that a clicked
 * chord is not lost to a period that runs halfway through the click. Settings tests capture stdout
 * to check the complaint printed for a bad read.
 */
#include "engine/ChordPreviewPlayer.h"
#include "engine/NotePlayer.h"
#include "engine/NotePreviewPlayer.h"
#include "model/Project.h"
#include "tests/engine/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace orbelane::music
{
namespace
{
using testing::NoteEvent;
using testing::off;
using testing::on;
using testing::RecordedNotes;

// Root pitch class, then intervals above it; at octave 4 with lowest pitch class 0 this voices as
// 48, 52, 55.
const Chord c_major{0, {4, 7}};
const Chord f_major{5, {4, 7}};

TEST(NotePlayer, StartsTheNotesOfEachWindowAndHoldsThemUntilAllNotesOff)
{
    RecordedNotes recorded;
    NotePlayer player{"keys"};
    player.noteOn = recorded.callbacks().noteOn;
    player.noteOff = recorded.callbacks().noteOff;
    // Each note is {start tick, length, pitch, velocity}; the pitch 64 note starts at tick 150,
    // past the first window.
    player.restartWith({{0, 100, 67, 1.0f}, {0, 100, 60, 0.5f}, {150, 10, 64, 0.25f}});

    // The first window covers ticks 0 to 100, so only the two tick-0 notes start, in list order
    // rather than pitch order.
    ASSERT_TRUE(player.advance(100));
    EXPECT_EQ(recorded.take(), (std::vector{on("keys", 67, 1.0f, 0.0), on("keys", 60, 0.5f, 0.0)}));
    ASSERT_TRUE(player.advance(100));
    EXPECT_EQ(recorded.take(), (std::vector{on("keys", 64, 0.25f, 0.0)}));
    // The pitch 64 note ended at tick 160, but advance never sends note-offs; every started note
    // is held until allNotesOff.
    ASSERT_TRUE(player.advance(1000));
    EXPECT_TRUE(recorded.take().empty());

    player.allNotesOff();
    // Note-offs come in ascending pitch order whatever order the notes started in, and a second
    // call finds nothing held.
    EXPECT_EQ(recorded.take(), (std::vector{off("keys", 60, 0.0), off("keys", 64, 0.0), off("keys", 67, 0.0)}));
    player.allNotesOff();
    EXPECT_TRUE(recorded.take().empty());

    player.restartWith({{0, 100, 50, 1.0f}});
    // A new note list also rewinds the position to tick 0.
    EXPECT_EQ(player.position.load(), 0);
}

// The outputs end a key only with the last note that holds it: a pitch that sounds twice
// gets two note-offs. A new note list ends the held notes before it replaces the old one.
TEST(NotePlayer, EndsAPitchAsOftenAsItStartedIt)
{
    RecordedNotes recorded;
    NotePlayer player{"keys"};
    player.noteOn = recorded.callbacks().noteOn;
    player.noteOff = recorded.callbacks().noteOff;
    // The pitch 200 note is outside MIDI and produces no event, while the duplicate pitch 60
    // starts twice.
    player.restartWith({{0, 100, 60, 1.0f}, {0, 100, 60, 0.5f}, {0, 100, 200, 1.0f}});
    ASSERT_TRUE(player.advance(100));
    EXPECT_EQ(recorded.take(), (std::vector{on("keys", 60, 1.0f, 0.0), on("keys", 60, 0.5f, 0.0)}));

    player.restartWith({{0, 100, 62, 1.0f}});
    // Both held 60s are ended before the new list takes over, so the outputs never keep a key
    // down.
    EXPECT_EQ(recorded.take(), (std::vector{off("keys", 60, 0.0), off("keys", 60, 0.0)}));
}

class ChordPreviewTest : public ::testing::Test
{
protected:
    // Setting the chord track's instrument is why every chord event below reads "chords".
    ChordPreviewTest()
    {
        Song song;
        song.chord_track.instrument = "chords";
        project.replaceSong(song);
        // Periods are driven by hand.
        player.stopTimer();
    }

    void editChordTrack(const std::function<void(TrackSettings&)>& edit)
    {
        // The edit is followed by changed.notify(); the instrument test expects the old chord's
        // note-offs by the time this returns.
        project.song.write([&](Song& song) { edit(song.chord_track); });
        project.changed.notify();
    }

    void tick(int periods = 1)
    {
        // Each call is one timer period; at 120 bpm one period covers 103 ticks.
        for (int i = 0; i < periods; ++i)
            player.hiResTimerCallback();
    }

    // Runs the player's periods back to back on a thread of its own, as the timer would.
    class TimerThread
    {
    public:
        explicit TimerThread(ui::ChordPreviewPlayer& player)
            : thread{[this, &player] {
                  while (running)
                  {
                      player.hiResTimerCallback();
                      ++periods;
                  }
              }}
        {
        }
        ~TimerThread()
        {
            // running must be cleared before join, or join would wait on a loop that never ends.
            running = false;
            thread.join();
        }

        // Waits until two more periods have begun, so that at least one ran whole.
        bool playedAPeriod() const
        {
            // A period may already be under way at this point, so one more count could be that
            // partly-run period; two more prove a whole period started after this call.
            const auto before = periods.load();
            // The ten-second limit turns a stalled timer thread into a failed expectation instead
            // of a hung test.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{10};
            while (periods < before + 2 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            return periods >= before + 2;
        }

    private:
        std::atomic<bool> running{true};
        std::atomic<int> periods{0};
        std::thread thread;
    };

    Project project;
    RecordedNotes recorded;
    // Declared before player so it is set up first; ChordVoicing changes it after the player is
    // built and expects the voicing to follow.
    int lowestPitchClass = 0;
    ui::ChordPreviewPlayer player{project, recorded.callbacks(), lowestPitchClass};
};

struct VoicingCase
{
    const char* name;
    Chord chord;
    int lowestPitchClass;
    int octave;
    // Strum offset between successive chord notes, in ticks.
    MusicalTime strumming;
    // Multiplies the velocity passed to voicedNotes; the product is clamped to at most 1.
    float velocitySetting;
    NoteField expected;
};

class ChordVoicing : public ChordPreviewTest, public ::testing::WithParamInterface<VoicingCase>
{
};

TEST_P(ChordVoicing, StacksStrumsLiftsAndTransposes)
{
    const auto& param = GetParam();
    lowestPitchClass = param.lowestPitchClass;
    player.octave = param.octave;
    player.strumming = param.strumming;
    player.velocity = param.velocitySetting;
    // 0.9 is the incoming velocity, so with a setting of 0.5 each note gets 0.45.
    EXPECT_EQ(player.voicedNotes(param.chord, 0.9f), param.expected);
}

constexpr MusicalTime whole = durations::whole_note;

// Pitch is 12 times octave plus root plus interval: octave 4 and C give 48. A root below the
// lowest pitch class rises an octave (D at 50 becomes 62). Strummed notes shorten so all end at
// the whole note: 10368 minus 324 gives 10044, and a note strummed to the very end keeps 162
// ticks. Pitches above 127 drop by octaves (130 becomes 118); ones below 0 rise (-1 becomes 11,
// while the 3 above it stays).
INSTANTIATE_TEST_SUITE_P(
    Chords, ChordVoicing,
    ::testing::Values(
        VoicingCase{"defaults", c_major, 0, 4, 0, 1.0f, {{0, whole, 48, 0.9f}, {0, whole, 52, 0.9f}, {0, whole, 55, 0.9f}}},
        VoicingCase{"rootBelowLowestIsLifted", {2, {3, 7}}, 5, 4, 0, 1.0f,
                    {{0, whole, 62, 0.9f}, {0, whole, 65, 0.9f}, {0, whole, 69, 0.9f}}},
        VoicingCase{"rootAtLowestStays", f_major, 5, 4, 0, 1.0f,
                    {{0, whole, 53, 0.9f}, {0, whole, 57, 0.9f}, {0, whole, 60, 0.9f}}},
        VoicingCase{"strummedThirtySeconds", c_major, 0, 4, 324, 1.0f,
                    {{0, whole, 48, 0.9f}, {324, 10044, 52, 0.9f}, {648, 9720, 55, 0.9f}}},
        VoicingCase{"strummedHalvesKeepASixtyFourth", c_major, 0, 4, 5184, 1.0f,
                    {{0, whole, 48, 0.9f}, {5184, 5184, 52, 0.9f}, {10368, 162, 55, 0.9f}}},
        VoicingCase{"velocityScaled", c_major, 0, 0, 0, 0.5f,
                    {{0, whole, 0, 0.9f * 0.5f}, {0, whole, 4, 0.9f * 0.5f}, {0, whole, 7, 0.9f * 0.5f}}},
        VoicingCase{"velocityKeptInRange", c_major, 0, 0, 0, 2.0f,
                    {{0, whole, 0, 1.0f}, {0, whole, 4, 1.0f}, {0, whole, 7, 1.0f}}},
        VoicingCase{"pitchesAboveTheMidiRangeComeDownAnOctave", {0, {4, 7, 10}}, 0, 10, 0, 1.0f,
                    {{0, whole, 120, 0.9f}, {0, whole, 124, 0.9f}, {0, whole, 127, 0.9f}, {0, whole, 118, 0.9f}}},
        VoicingCase{"highestOctaveComesDownIntoRange", c_major, 0, 12, 0, 1.0f,
                    {{0, whole, 120, 0.9f}, {0, whole, 124, 0.9f}, {0, whole, 127, 0.9f}}},
        VoicingCase{"liftedNinthAtTheHighestOctave", {2, {3, 7, 14}}, 5, 12, 0, 1.0f,
                    {{0, whole, 122, 0.9f}, {0, whole, 125, 0.9f}, {0, whole, 117, 0.9f}, {0, whole, 124, 0.9f}}},
        VoicingCase{"pitchesBelowTheMidiRangeGoUp", {11, {4}}, 0, -1, 0, 1.0f,
                    {{0, whole, 11, 0.9f}, {0, whole, 3, 0.9f}}}),
    [](const auto& info) { return std::string{info.param.name}; });

// At 120 bpm a 20 ms period covers 103 ticks: a thirty-second strum lands in periods 1, 4 and 7.
TEST_F(ChordPreviewTest, StrummedChordSoundsPeriodByPeriod)
{
    player.strumming = 324;
    player.play(c_major);

    std::map<int, int> periodOfPitch;
    for (int period = 1; period <= 8; ++period)
    {
        tick();
        for (const auto& event : recorded.take())
        {
            // Any note-off or change of velocity during the strum fails here; only the period in
            // which each pitch started is recorded.
            EXPECT_EQ(event, on("chords", event.pitch, 0.9f, 0.0));
            periodOfPitch[event.pitch] = period;
        }
    }
    EXPECT_EQ(periodOfPitch, (std::map<int, int>{{48, 1}, {52, 4}, {55, 7}}));
}

TEST_F(ChordPreviewTest, NextChordEndsTheHeldOneBeforeItsNotesStart)
{
    player.play(c_major);
    tick();
    recorded.take();

    player.play(f_major);
    // The old chord's note-offs go out during play itself, before any period has run.
    EXPECT_EQ(recorded.take(), (std::vector{off("chords", 48, 0.0), off("chords", 52, 0.0), off("chords", 55, 0.0)}));
    tick();
    // The new chord's notes wait for the next period.
    EXPECT_EQ(recorded.take(), (std::vector{on("chords", 53, 0.9f, 0.0), on("chords", 57, 0.9f, 0.0),
                                            on("chords", 60, 0.9f, 0.0)}));
}

TEST_F(ChordPreviewTest, StopEndsTheChordAndLaterPeriodsStaySilent)
{
    player.strumming = 324;
    player.play(c_major);
    tick();
    recorded.take();

    player.stop();
    // After one strummed period only 48 has sounded, so it alone is ended; 52 and 55 never start.
    EXPECT_EQ(recorded.take(), (std::vector{off("chords", 48, 0.0)}));
    tick(10);
    EXPECT_TRUE(recorded.take().empty());
}

TEST_F(ChordPreviewTest, MutedChordTrackPreviewsAtVelocityZero)
{
    editChordTrack([](TrackSettings& settings) { settings.mute = true; });
    player.play(c_major);
    tick();
    // Muting keeps the note-ons but at velocity zero, so the preview's note flow is unchanged.
    EXPECT_EQ(recorded.take(), (std::vector{on("chords", 48, 0.0f, 0.0), on("chords", 52, 0.0f, 0.0),
                                            on("chords", 55, 0.0f, 0.0)}));
}

TEST_F(ChordPreviewTest, NewInstrumentEndsTheSoundingChordAndPlaysTheNext)
{
    player.play(c_major);
    tick();
    recorded.take();

    editChordTrack([](TrackSettings& settings) { settings.instrument = "organ"; });
    // The notification alone ends the sounding chord, under the instrument it was started on.
    EXPECT_EQ(recorded.take(), (std::vector{off("chords", 48, 0.0), off("chords", 52, 0.0), off("chords", 55, 0.0)}));

    player.play(f_major);
    tick();
    // The next chord plays on the new instrument.
    EXPECT_EQ(recorded.take(), (std::vector{on("organ", 53, 0.9f, 0.0), on("organ", 57, 0.9f, 0.0),
                                            on("organ", 60, 0.9f, 0.0)}));
}

class ChordPreviewTempo : public ChordPreviewTest, public ::testing::WithParamInterface<double>
{
};

TEST_P(ChordPreviewTempo, UnusableSongTempoStandsStill)
{
    project.song.write([tempo = GetParam()](Song& song) { song.bpm = tempo; });
    project.changed.notify();
    player.play(c_major);
    // Zero, negative, NaN and infinite tempos all leave five periods silent rather than jumping
    // ahead.
    tick(5);
    EXPECT_TRUE(recorded.take().empty());
}

INSTANTIATE_TEST_SUITE_P(Tempos, ChordPreviewTempo,
                         ::testing::Values(0.0, -60.0, std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity()));

TEST_F(ChordPreviewTest, SettingsRoundTripThroughJson)
{
    // Strumming is stored as a fraction of a whole note, not in ticks.
    EXPECT_EQ(player.getSettings(), (nlohmann::json{{"octave", 4}, {"strumming", 0.0}, {"velocity", 1.0}}));

    player.setSettings({{"octave", 2}, {"strumming", 0.03125}, {"velocity", 0.5}});
    EXPECT_EQ(player.octave, 2);
    // 0.03125 is a thirty-second of the 10368-tick whole note, 324 ticks.
    EXPECT_EQ(player.strumming, 324);
    EXPECT_EQ(player.velocity, 0.5f);
    EXPECT_EQ(player.getSettings(), (nlohmann::json{{"octave", 2}, {"strumming", 0.03125}, {"velocity", 0.5}}));
}

struct OutOfRangeSettingsCase
{
    const char* name;
    nlohmann::json settings;
    int octave;
    const char* complaint;
};

class ChordPreviewOutOfRangeSettings : public ChordPreviewTest,
                                       public ::testing::WithParamInterface<OutOfRangeSettingsCase>
{
};

// A damaged state must neither push the voicing out of MIDI nor reach an undefined conversion:
// an out-of-range value is a read error like a missing one.
TEST_P(ChordPreviewOutOfRangeSettings, AreReadErrorsThatKeepTheValuesNotRead)
{
    // Non-default values make it visible whether the failed read overwrote them.
    player.strumming = 162;
    player.velocity = 0.75f;
    ::testing::internal::CaptureStdout();
    // The complaint goes to stdout, which is captured so the test can search it.
    player.setSettings(GetParam().settings);
    const auto printed = ::testing::internal::GetCapturedStdout();

    // Octave is read first: a bad octave leaves the default 4, while a bad later key keeps the
    // octave 5 already read.
    EXPECT_EQ(player.octave, GetParam().octave);
    EXPECT_EQ(player.strumming, 162);
    EXPECT_EQ(player.velocity, 0.75f);
    EXPECT_NE(printed.find(GetParam().complaint), std::string::npos) << printed;
    // Whatever values survived, the voicing must stay within MIDI pitches 0 to 127.
    const auto notes = player.voicedNotes(c_major, 1.0f);
    for (const auto& note : notes)
        EXPECT_TRUE(note.pitch >= 0 && note.pitch <= 127) << note.pitch;
}

constexpr auto infinity = std::numeric_limits<double>::infinity();
constexpr auto nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Settings, ChordPreviewOutOfRangeSettings,
    ::testing::Values(
        OutOfRangeSettingsCase{"negativeOctave", {{"octave", -3}, {"strumming", 0.0}, {"velocity", 1.0}}, 4, "octave"},
        OutOfRangeSettingsCase{"hugeOctave", {{"octave", 2147483647}, {"strumming", 0.0}, {"velocity", 1.0}}, 4,
                               "octave"},
        OutOfRangeSettingsCase{"octaveBeyondInt", {{"octave", 1e30}, {"strumming", 0.0}, {"velocity", 1.0}}, 4,
                               "octave"},
        OutOfRangeSettingsCase{"hugeStrumming", {{"octave", 5}, {"strumming", 1e300}, {"velocity", 1.0}}, 5,
                               "strumming"},
        OutOfRangeSettingsCase{"infiniteStrumming", {{"octave", 5}, {"strumming", infinity}, {"velocity", 1.0}}, 5,
                               "strumming"},
        OutOfRangeSettingsCase{"nanStrumming", {{"octave", 5}, {"strumming", nan}, {"velocity", 1.0}}, 5,
                               "strumming"},
        OutOfRangeSettingsCase{"negativeStrumming", {{"octave", 5}, {"strumming", -0.5}, {"velocity", 1.0}}, 5,
                               "strumming"},
        OutOfRangeSettingsCase{"hugeVelocity", {{"octave", 5}, {"strumming", 0.015625}, {"velocity", 1e300}}, 5,
                               "velocity"},
        OutOfRangeSettingsCase{"nanVelocity", {{"octave", 5}, {"strumming", 0.015625}, {"velocity", nan}}, 5, "velocity"}),
    [](const auto& info) { return std::string{info.param.name}; });

TEST_F(ChordPreviewTest, SettingsAtTheEdgesOfTheirRangesAreRead)
{
    player.setSettings({{"octave", 12}, {"strumming", 1.0}, {"velocity", 0.0}});
    EXPECT_EQ(player.octave, 12);
    // A strumming of 1.0 is a whole note, 10368 ticks.
    EXPECT_EQ(player.strumming, 10368);
    EXPECT_EQ(player.velocity, 0.0f);
}

struct PartialSettingsCase
{
    const char* name;
    nlohmann::json settings;
    int octave;
    const char* complaint;
};

class ChordPreviewPartialSettings : public ChordPreviewTest,
                                    public ::testing::WithParamInterface<PartialSettingsCase>
{
};

// Reading stops at the first bad key and says why; what was read before stays.
TEST_P(ChordPreviewPartialSettings, KeepTheValuesNotRead)
{
    player.strumming = 162;
    player.velocity = 0.75f;
    ::testing::internal::CaptureStdout();
    player.setSettings(GetParam().settings);
    const auto printed = ::testing::internal::GetCapturedStdout();

    // onlyOctave reads 7 and then fails on the missing strumming; a mistyped octave or a
    // non-object fails before anything is read.
    EXPECT_EQ(player.octave, GetParam().octave);
    EXPECT_EQ(player.strumming, 162);
    EXPECT_EQ(player.velocity, 0.75f);
    EXPECT_NE(printed.find(GetParam().complaint), std::string::npos) << printed;
    // The complaint is printed as a finished line.
    EXPECT_TRUE(printed.ends_with("\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ChordPreviewPartialSettings,
    ::testing::Values(PartialSettingsCase{"onlyOctave", {{"octave", 7}}, 7, "strumming"},
                      PartialSettingsCase{"mistypedOctave", {{"octave", "high"}, {"strumming", 0.5}}, 4, "type"},
                      PartialSettingsCase{"notAnObject", nlohmann::json::array(), 4, "json"}),
    [](const auto& info) { return std::string{info.param.name}; });

// The timer thread plays while the message thread swaps the instrument and plays chords: the
// player it uses is never destroyed under it, and every pitch that sounded is ended.
TEST_F(ChordPreviewTest, InstrumentChangesWhileTheTimerPlaysLeaveNoNoteHanging)
{
    {
        // Scoped so that the destructor stops and joins the thread before the final period and the
        // count below.
        const TimerThread timer{player};
        // The chord sounds before its instrument changes, so the change has notes to end.
        for (int i = 0; i < 300; ++i)
        {
            player.play(i % 2 == 0 ? c_major : f_major);
            EXPECT_TRUE(timer.playedAPeriod()) << "chord " << i;
            // Every third chord switches to "organ", so the instrument changes back and forth many
            // times.
            editChordTrack([i](TrackSettings& settings) { settings.instrument = i % 3 == 0 ? "organ" : "chords"; });
        }
        player.stop();
    }
    tick();

    std::map<std::pair<std::string, int>, int> sounding;
    std::set<std::string> played;
    for (const auto& event : recorded.take())
    {
        // Note-ons add one and note-offs take one away per instrument and pitch; any nonzero total
        // is a note left sounding.
        sounding[{event.instrument, event.pitch}] += event.on ? 1 : -1;
        if (event.on)
            played.insert(event.instrument);
    }
    EXPECT_EQ(played, (std::set<std::string>{"chords", "organ"}));
    for (const auto& [note, count] : sounding)
        EXPECT_EQ(count, 0) << note.first << " " << note.second;
}

// A click ends the old chord and puts the new one in its place in one step for the timer: a
// period that runs while the click ends the old notes is skipped at once. A period that saw
// the click half done could play the new chord's start only for the click to end it, so that
// the chord is never heard; one that waited for the click would hold the timer up. Each
// note-off of the click runs one period on a thread of its own, as the timer would then.
TEST_F(ChordPreviewTest, AChordClickedWhileTheTimerRunsIsHeard)
{
    std::function<void()> atNoteOff = [] {};
    auto outputs = recorded.callbacks();
    // The wrapper records the note-off first, then runs whatever atNoteOff holds at that moment.
    outputs.noteOff = [&atNoteOff, record = outputs.noteOff](const std::string& instrument, int pitch, double timeMs) {
        record(instrument, pitch, timeMs);
        atNoteOff();
    };
    // A second player built with the wrapped outputs; the fixture's own player stays idle.
    ui::ChordPreviewPlayer clicked{project, outputs, lowestPitchClass};
    clicked.stopTimer();
    clicked.play(c_major);
    clicked.hiResTimerCallback();
    recorded.take();

    std::vector<std::thread> periods;
    int periodsThatWaited = 0;
    // Each note-off of the click starts one period on a new thread and gives it two seconds; a
    // period still running then is counted as having waited.
    atNoteOff = [&] {
        std::promise<void> ran;
        const auto finished = ran.get_future();
        periods.emplace_back([&clicked, ran = std::move(ran)]() mutable {
            clicked.hiResTimerCallback();
            ran.set_value();
        });
        if (finished.wait_for(std::chrono::seconds{2}) != std::future_status::ready)
            ++periodsThatWaited;
    };
    // Ending the three C major notes fires atNoteOff three times, so three periods run mid-click.
    clicked.play(f_major);
    // Cleared before the joins so no later note-off starts another thread.
    atNoteOff = [] {};
    for (auto& period : periods)
        period.join();
    EXPECT_EQ(periods.size(), 3U);
    EXPECT_EQ(periodsThatWaited, 0) << "a timer period waited for the click";
    // Only the click's note-offs were recorded: the periods run during it played nothing.
    EXPECT_EQ(recorded.take(), (std::vector{off("chords", 48, 0.0), off("chords", 52, 0.0), off("chords", 55, 0.0)}));

    // The first period after the click plays the whole new chord, so it is not lost.
    clicked.hiResTimerCallback();
    EXPECT_EQ(recorded.take(), (std::vector{on("chords", 53, 0.9f, 0.0), on("chords", 57, 0.9f, 0.0),
                                            on("chords", 60, 0.9f, 0.0)}));
}

class NotePreviewTest : public ::testing::Test
{
protected:
    RecordedNotes recorded;
    // Held in an optional so that DestructionEndsTheSoundingNote can destroy the player mid-test.
    std::optional<NotePreviewPlayer> player{std::in_place, recorded.callbacks()};
};

TEST_F(NotePreviewTest, SoundsTheNoteNowAndEndsItWhenTheTimerFires)
{
    player->play("keys", 60, 0.8f);
    EXPECT_EQ(recorded.take(), (std::vector{on("keys", 60, 0.8f, 0.0)}));
    EXPECT_EQ(player->getTimerInterval(), NotePreviewPlayer::holdMs);

    // Firing the hold timer ends the note and stops the timer.
    player->timerCallback();
    EXPECT_EQ(recorded.take(), (std::vector{off("keys", 60, 0.0)}));
    EXPECT_FALSE(player->isTimerRunning());
}

TEST_F(NotePreviewTest, SecondNoteEndsTheFirstAtOnce)
{
    player->play("keys", 60, 0.8f);
    player->play("bass", 40, 0.5f);
    // The second note ends the first before it starts and keeps the hold timer running.
    EXPECT_EQ(recorded.take(), (std::vector{on("keys", 60, 0.8f, 0.0), off("keys", 60, 0.0), on("bass", 40, 0.5f, 0.0)}));
    EXPECT_TRUE(player->isTimerRunning());
}

TEST_F(NotePreviewTest, OutOfRangeValuesNeverReachTheOutputs)
{
    player->play("keys", 60, 1.5f);
    player->play("keys", 128, 1.0f);
    player->play("keys", -1, 1.0f);
    // Velocity 1.5 is clamped to 1.0; pitches 128 and -1 play nothing, yet the held 60 still gets
    // its note-off.
    EXPECT_EQ(recorded.take(), (std::vector{on("keys", 60, 1.0f, 0.0), off("keys", 60, 0.0)}));
    player->stop();
    // Nothing is left sounding, so stop sends nothing.
    EXPECT_TRUE(recorded.take().empty());
}

TEST_F(NotePreviewTest, DestructionEndsTheSoundingNote)
{
    player->play("keys", 60, 0.8f);
    recorded.take();
    // Destroying the player ends the note it still holds.
    player.reset();
    EXPECT_EQ(recorded.take(), (std::vector{off("keys", 60, 0.0)}));
}
} // namespace
} // namespace orbelane::music
