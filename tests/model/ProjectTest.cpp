/*
 * Tests how a Project ties its guarded song, undo history and changed signal together. Replacing
 * the song clears the history, notifies once after the song's lock is released, and moves the id
 * counter past the loaded ids. query copies a result out under a read lock and passes exceptions
 * on. Readers on other threads see only whole edits, and a query made inside a command asserts in
 * debug builds.
 */
#include "RecordingCommand.h"

#include "model/Project.h"
#include "model/Query.h"
#include "model/SectionTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace orbelane::music
{
namespace
{
using testing::CommandLog;
using testing::RecordingCommand;

// Measures the content from the root path, so this is the length of the whole song.
MusicalTime song_length_of(const Project& project)
{
    return query<MusicalTime>(project.song, [](const Song& song, MusicalTime& length) {
        length = content_length_of(Path{}, song);
    });
}

TEST(Project, StartsWithADefaultSongAndNoHistory)
{
    Project project;
    EXPECT_EQ(query<Song>(project.song, [](const Song& song, Song& copy) { copy = song; }), Song{});
    EXPECT_FALSE(project.history.canUndo());
    EXPECT_FALSE(project.history.canRedo());
}

TEST(Project, ReplaceSongForgetsTheHistoryAndNotifiesOnce)
{
    Project project;
    auto log = std::make_shared<CommandLog>();
    // Two applies and one undo leave both an undo and a redo, so the checks below show that
    // replaceSong drops both.
    project.history.apply(RecordingCommand{'a', log}, false);
    project.history.apply(RecordingCommand{'b', log}, false);
    project.history.undo();

    int changes = 0;
    bool lockFree = true;
    // A successful tryWrite inside the notification shows that changed fires only after
    // replaceSong has released the song's lock.
    auto sub = project.changed.subscribe([&] {
        ++changes;
        lockFree = lockFree && project.song.tryWrite([](Song&) {});
    });
    Song replacement;
    replacement.name = "replacement";
    replacement.sections.push_back(Section{});
    project.replaceSong(replacement);

    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(lockFree);
    EXPECT_FALSE(project.history.canUndo());
    EXPECT_FALSE(project.history.canRedo());
    EXPECT_EQ(query<std::string>(project.song, [](const Song& s, std::string& name) { name = s.name; }),
              "replacement");
    // One default Section makes the song 41472 long, the length new_section_at_root gives its
    // section.
    EXPECT_EQ(song_length_of(project), MusicalTime{41472});
}

// Whoever reads the song under its lock reads the count of replaced songs that goes with it:
// a player that met a new song with the old count would later end the new song's notes as
// those of a song that is gone.
TEST(Project, ReplaceSongCountsTheNewSongInTheSameWrite)
{
    Project project;
    constexpr std::uint64_t replacements = 2000;
    // Each song is named after its replacement number, so a reader can match name and count;
    // before any replacement the name is empty and the count 0.
    std::thread replacing([&project] {
        for (std::uint64_t i = 1; i <= replacements; ++i)
        {
            Song song;
            song.name = std::to_string(i);
            project.replaceSong(std::move(song));
        }
    });
    int mismatches = 0;
    for (std::uint64_t count = 0; count < replacements;)
        project.song.read([&](const Song& song) {
            // The count is loaded under the same read lock as the song; a count raised outside the
            // song's write would show up here as a mismatch.
            count = project.songsReplaced.load();
            if (song.name != (count == 0 ? std::string() : std::to_string(count)))
                ++mismatches;
        });
    replacing.join();
    EXPECT_EQ(mismatches, 0);
}

TEST(Project, IdsMadeAfterReplacingASongDifferFromItsIds)
{
    Project project;
    Song loaded;
    // These ids lie ahead of the id counter, as ids read from a file may.
    loaded.tracks.push_back(Track{{}, "kept", next_unique_id() + 500});
    Section section;
    section.id = next_unique_id() + 700;
    // Notes of a track that was removed before saving stay filed under its id.
    std::get<Clips>(section.children).clipByTrack[next_unique_id() + 900] = {Note{0, 648, 60, 0.8f}};
    // Of the loaded ids this one has the largest offset and occurs only as a clip key, so new ids
    // above it show that the counter moved past every id in the song.
    const auto removedTrackId = std::get<Clips>(section.children).clipByTrack.begin()->first;
    loaded.sections.push_back(section);

    project.replaceSong(loaded);
    const Track added;
    EXPECT_GT(added.id, removedTrackId);
    EXPECT_GT(Section{}.id, removedTrackId);
}

TEST(Project, QueryReturnsAValueInitialisedResultFilledByTheQuestion)
{
    Project project;
    // Questions that write nothing return the value-initialised result: LoopRegion{false, 0,
    // 41472}, and 0 for an int.
    EXPECT_EQ(query<LoopRegion>(project.song, [](const Song&, LoopRegion&) {}), (LoopRegion{false, 0, 41472}));
    EXPECT_EQ(query<int>(project.song, [](const Song&, int&) {}), 0);
    EXPECT_EQ(query<double>(project.song, [](const Song& s, double& bpm) { bpm = s.bpm; }), 120.0);
}

TEST(Project, QueryPassesExceptionsOnAndReleasesTheLock)
{
    Project project;
    // The default song has no sections, so Path{0} makes section_at throw inside the question.
    EXPECT_THROW(query<int>(project.song,
                            [](const Song& s, int&) { section_at(Path{0}, s.sections); }),
                 std::out_of_range);
    // The write lock is free afterwards, so the read lock was released as the exception left
    // query.
    EXPECT_TRUE(project.song.tryWrite([](Song&) {}));
}

// The real-time threads read the song with tryRead while the message thread edits it.
TEST(Project, ReadersOnOtherThreadsSeeWholeEdits)
{
    Project project;
    std::atomic<bool> done{false};
    std::atomic<bool> consistent{true};
    std::thread player{[&] {
        while (!done)
            project.song.tryRead([&](const Song& song) {
                consistent = consistent && song.sections.size() == song.tracks.size();
            });
    }};
    struct AddTrackAndSection
    {
        void apply(Song& song)
        {
            song.tracks.push_back(Track{});
            song.sections.push_back(Section{});
        }
        void undo(Song& song)
        {
            song.tracks.pop_back();
            song.sections.pop_back();
        }
    };
    int changes = 0;
    auto sub = project.changed.subscribe([&] { ++changes; });
    for (int i = 0; i < 200; ++i)
    {
        // The second argument merges this edit into the previous one; it is false every third
        // turn, and with undo every fifth and redo every seventh turn the history mixes merged and
        // separate steps.
        project.history.apply(AddTrackAndSection{}, i % 3 != 0);
        if (i % 5 == 0)
            project.history.undo();
        if (i % 7 == 0)
            project.history.redo();
        query<MusicalTime>(project.song, [](const Song& s, MusicalTime& t) { t = content_length_of(Path{}, s); });
    }
    done = true;
    player.join();
    EXPECT_TRUE(consistent);
    // Every apply, undo and redo in the loop notifies, so the count passes the 200 applies.
    EXPECT_GT(changes, 200);
}

#ifndef NDEBUG
TEST(ProjectDeathTest, ACommandThatQueriesTheSongAsserts)
{
    // The threadsafe style runs the death test in a fresh run of the binary, since other tests
    // here start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Querying
    {
        Project* project;
        void apply(Song&) { query<double>(project->song, [](const Song& s, double& bpm) { bpm = s.bpm; }); }
        void undo(Song&) {}
    };
    Project project;
    // The query inside apply asks for the song's lock while the history is writing the song; debug
    // builds stop with a message containing "reached again".
    EXPECT_DEATH(project.history.apply(Querying{&project}, false), "reached again");
}
#endif
} // namespace
} // namespace orbelane::music
