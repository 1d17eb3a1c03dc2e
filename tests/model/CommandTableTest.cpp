// Every command against the fixture song: undo restores the song, redo repeats apply, and a
// command that fails leaves the song and the history untouched.
#include "CommandFixtures.h"

#include "model/ChordCommands.h"
#include "model/NoteCommands.h"
#include "model/Project.h"
#include "model/Query.h"
#include "model/SectionCommands.h"
#include "model/TrackCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orbelane::music::testing
{
namespace
{
// How exactly undo gives the song back.
enum class Restores
{
    // The same compact JSON, byte for byte.
    exactly,
    // Up to an empty note list left in a leaf, or an empty section of the other kind.
    up_to_empty_content,
};

// Whether redo builds a new section (fresh id and colour) where apply built one.
enum class Redo
{
    repeats_apply,
    // Redo is compared with the applied song through section_identity_masked, so only the new
    // section's id and colour may differ.
    draws_new_section,
};

// One row of the success table. `command` is a factory called once per test, so each test applies
// its own fresh command. The two enums choose how strictly undo and redo are checked, and most
// rows keep both defaults.
struct CommandCase
{
    std::string name;
    std::function<SongCommand()> command;
    Restores restores = Restores::exactly;
    Redo redo = Redo::repeats_apply;
};

// Lets gtest print a parameter by its case name instead of as raw bytes when a test fails.
std::ostream& operator<<(std::ostream& out, const CommandCase& c)
{
    return out << c.name;
}

// Copies the whole song out through query, so each comparison works on a snapshot taken at that
// moment.
Song current_song(const Project& project)
{
    return query<Song>(project.song, [](const Song& song, Song& copy) { copy = song; });
}

// Every test instance builds its own Project holding rich_song, so no case sees another case's
// edits or undo history.
class CommandOnRichSong : public ::testing::TestWithParam<CommandCase>
{
protected:
    CommandOnRichSong() { project.replaceSong(rich_song()); }

    // These three views back the three comparisons: exact compact JSON, empty_content_normalised
    // for up_to_empty_content rows, and section_identity_masked for draws_new_section rows.
    std::string json() const { return compact_json(current_song(project)); }
    nlohmann::json normalised() const { return empty_content_normalised(current_song(project)); }
    nlohmann::json masked() const { return section_identity_masked(current_song(project)); }

    Project project;
};

TEST_P(CommandOnRichSong, UndoRestoresTheSong)
{
    // Both snapshots are taken before apply because the row's restores field picks which one to
    // compare only after undo.
    const auto before = json();
    const auto beforeNormalised = normalised();
    project.history.apply(GetParam().command(), false);
    // Without this check, a row whose command did nothing would pass trivially, since undoing a
    // no-op leaves the song equal.
    ASSERT_NE(json(), before) << "the case should change the song";
    project.history.undo();
    if (GetParam().restores == Restores::exactly)
        EXPECT_EQ(json(), before);
    else
        EXPECT_EQ(normalised(), beforeNormalised);
}

TEST_P(CommandOnRichSong, RedoRepeatsApplyAndUndoesAgain)
{
    // Normalised for every row. It is looser than the byte comparison, so exact rows pass it as
    // well.
    const auto before = normalised();
    project.history.apply(GetParam().command(), false);
    // Both forms of the applied song are kept because the row's redo field decides which one redo
    // is held to.
    const auto applied = json();
    const auto appliedMasked = masked();
    project.history.undo();
    project.history.redo();
    if (GetParam().redo == Redo::repeats_apply)
        EXPECT_EQ(json(), applied);
    else
        EXPECT_EQ(masked(), appliedMasked);
    // The second undo must undo the redone command, so redo has to record an undo step just as
    // apply does.
    project.history.undo();
    EXPECT_EQ(normalised(), before);
}

// Forwards an index list to Path so rows can write p({1, 1, 0}) compactly.
Path p(std::initializer_list<unsigned> indices)
{
    return Path(indices);
}

// Commands that succeed on rich_song. Several rows sit exactly at an edge that failingCases probes
// one step past. For example, insert_sections at p({5}) appends to the top level while p({6})
// fails, and move_track{0, 2} works while move_track{0, 3} fails. The chord track is addressed as
// std::nullopt, and many track commands have one row for it and one for a standard track.
const std::vector<CommandCase> commandCases = {
    // Tracks and song settings.
    {"add_track", [] { return SongCommand(add_track{Track{{}, "Keys", 104}}); }},
    {"remove_track_from_the_middle", [] { return SongCommand(remove_track{lead}); }},
    {"remove_track_first", [] { return SongCommand(remove_track{bass}); }},
    {"move_track_forward", [] { return SongCommand(move_track{0, 2}); }},
    {"move_track_back", [] { return SongCommand(move_track{2, 1}); }},
    {"set_track_name", [] { return SongCommand(set_track_name{"Melody", lead}); }},
    {"set_instrument_of_chord_track", [] { return SongCommand(set_instrument{std::nullopt, "direct_midi_out"}); }},
    {"set_instrument_of_track", [] { return SongCommand(set_instrument{bass, "built_in_grand_piano"}); }},
    {"set_volume_of_chord_track", [] { return SongCommand(set_volume{std::nullopt, 0.25f}); }},
    {"set_volume_of_track", [] { return SongCommand(set_volume{pad, 0.5f}); }},
    {"toggle_mute_of_chord_track", [] { return SongCommand(toggle_mute{std::nullopt}); }},
    {"toggle_mute_of_track", [] { return SongCommand(toggle_mute{lead}); }},
    {"toggle_solo_of_track", [] { return SongCommand(toggle_solo{pad}); }},
    {"toggle_solo_of_chord_track", [] { return SongCommand(toggle_solo{std::nullopt}); }},
    {"set_song_bpm", [] { return SongCommand(set_song_bpm{133.5}); }},
    {"set_song_scale_to_none", [] { return SongCommand(set_song_scale{std::nullopt}); }},
    {"set_song_scale", [] { return SongCommand(set_song_scale{make_c_major()}); }},
    {"set_loop_region", [] { return SongCommand(set_loop_region{LoopRegion{false, 5184, 20736}}); }},

    // Sections.
    {"new_section_at_root", [] { return SongCommand(new_section_at_root{}); }, Restores::exactly,
     Redo::draws_new_section},
    {"new_section_at_end_of_a_branch_that_grows", [] { return SongCommand(new_section_at_end_of{p({1})}); },
     Restores::exactly, Redo::draws_new_section},
    {"new_section_at_end_of_a_nested_empty_leaf",
     [] { return SongCommand(new_section_at_end_of{p({1, 1, 0})}); }, Restores::up_to_empty_content,
     Redo::draws_new_section},
    {"new_section_at_end_of_an_empty_branch", [] { return SongCommand(new_section_at_end_of{p({2})}); },
     Restores::exactly, Redo::draws_new_section},
    {"insert_sections_at_top_level",
     [] { return SongCommand(insert_sections{{rich_song().sections[0], leaf(5184)}, p({2})}); }},
    {"insert_sections_at_the_end_of_the_top_level",
     [] { return SongCommand(insert_sections{{leaf(5184)}, p({5})}); }},
    {"insert_sections_into_a_full_branch",
     [] { return SongCommand(insert_sections{{leaf(5184), leaf(10368)}, p({1, 1})}); }},
    {"insert_sections_into_an_empty_branch", [] { return SongCommand(insert_sections{{leaf(20736)}, p({2, 0})}); }},
    {"insert_sections_into_an_empty_leaf_ignores_the_index",
     [] { return SongCommand(insert_sections{{leaf(5184), leaf(5184)}, p({3, 4})}); },
     Restores::up_to_empty_content},
    {"remove_sections_of_the_top_level", [] { return SongCommand(remove_sections{{p({0}), p({2}), p({4})}}); }},
    {"remove_sections_nested", [] { return SongCommand(remove_sections{{p({1, 0}), p({1, 1, 0})}}); }},
    {"remove_sections_with_a_descendant_of_another",
     [] { return SongCommand(remove_sections{{p({1}), p({1, 0}), p({1, 1, 0})}}); }},
    {"wrap_in_new_section_of_top_level_siblings",
     [] { return SongCommand(wrap_in_new_section{{p({1}), p({2})}}); }},
    {"wrap_in_new_section_of_subsections", [] { return SongCommand(wrap_in_new_section{{p({1, 0}), p({1, 1})}}); }},
    {"wrap_in_new_section_with_a_descendant_of_another",
     [] { return SongCommand(wrap_in_new_section{{p({1}), p({1, 1}), p({3})}}); }},
    {"set_section_names", [] { return SongCommand(set_section_names{"Chorus", {p({0}), p({1, 1}), p({4})}}); }},
    {"set_section_colors",
     [] { return SongCommand(set_section_colors{Color{1, 2, 3, 255}, {p({1}), p({1, 1, 0})}}); }},
    {"change_item_length_of_a_chord_entry_that_grows_its_leaf",
     [] { return SongCommand(change_item_length{p({0, 3}), 5184, 0, 0, {}, [](MusicalTime) {}}); }},
    {"change_item_length_shortening_a_chord_entry_and_its_voicing",
     [] { return SongCommand(change_item_length{p({0, 1}), -2592, 0, 0, {}, [](MusicalTime) {}}); }},
    {"change_item_length_of_a_nested_section_that_grows_its_parents",
     [] { return SongCommand(change_item_length{p({1, 1, 0}), 10368, 0, 0, {}, [](MusicalTime) {}}); }},
    {"change_item_length_of_a_top_level_section",
     [] { return SongCommand(change_item_length{p({2}), -5184, 0, 0, {}, [](MusicalTime) {}}); }},

    // Chord entries and notes.
    {"insert_note_of_a_track", [] { return SongCommand(insert_note{bass, note(41472 + 100, 648, 40)}); }},
    {"insert_note_of_the_chord_track", [] { return SongCommand(insert_note{std::nullopt, note(5000, 1296, 67)}); }},
    {"insert_note_of_a_track_new_to_the_leaf", [] { return SongCommand(insert_note{pad, note(93312, 648, 70)}); },
     Restores::up_to_empty_content},
    {"insert_note_into_an_empty_branch", [] { return SongCommand(insert_note{lead, note(82944 + 10, 648, 70)}); },
     Restores::up_to_empty_content},
    {"insert_notes_into_several_leaves",
     [] {
         // The notes are listed out of time order (50000 before 20000) and, as the row name says,
         // span several leaves. One command must insert them all, and one undo must remove them
         // all.
         return SongCommand(insert_notes{bass, {note(0, 2592, 48), note(50000, 1296, 55), note(20000, 648, 57),
                                                note(124416, 648, 57)}});
     }},
    {"insert_notes_of_the_chord_track",
     [] {
         // Chord-track notes go through the same command with std::nullopt in place of a track id.
         return SongCommand(insert_notes{std::nullopt, {note(10368, 648, 70), note(41472, 648, 71),
                                                        note(93312, 648, 72)}});
     }},
    {"remove_notes_including_missing_ones",
     [] {
         // As its name says, this row mixes notes that are in the song with notes that are not.
         // The command must still succeed rather than throw, and undo must give the song back
         // exactly.
         return SongCommand(remove_notes{bass, {note(2592, 2592, 50), note(41472 + 1296, 648, 72),
                                                note(41472 + 1296, 648, 73), note(100, 100, 1)}});
     }},
    {"remove_notes_of_the_chord_track",
     [] { return SongCommand(remove_notes{std::nullopt, {note(0, 5184, 64), note(51840, 2592, 62)}}); }},
    {"insert_chords_appending_to_a_full_leaf",
     [] { return SongCommand(insert_chords{{entry(1, 5184), entry(3, 2592)}, p({0, 4}), true}); }},
    {"insert_chords_at_the_front_of_a_nested_leaf",
     [] { return SongCommand(insert_chords{{entry(1, 5184)}, p({1, 0, 0}), true}); }},
    {"insert_chords_without_growing", [] { return SongCommand(insert_chords{{entry(1, 5184)}, p({0, 2}), false}); }},
    {"insert_chords_at_top_level", [] { return SongCommand(insert_chords{{entry(1, 51840)}, p({1})}); },
     Restores::exactly, Redo::draws_new_section},
    {"insert_chords_into_a_branch_with_subsections",
     [] { return SongCommand(insert_chords{{entry(1, 10368)}, p({1, 1}), true}); }, Restores::exactly,
     Redo::draws_new_section},
    {"insert_chords_into_an_empty_branch_ignores_the_index",
     [] { return SongCommand(insert_chords{{entry(1, 5184), entry(2, 5184)}, p({2, 3}), true}); },
     Restores::up_to_empty_content},
    {"remove_chords_of_one_leaf", [] { return SongCommand(remove_chords{{p({0, 1}), p({0, 3})}}); }},
    {"remove_chords_of_two_leaves", [] { return SongCommand(remove_chords{{p({0, 0}), p({1, 0, 1})}}); }},
    {"replace_chord_at_with_shorter_entries",
     [] {
         // Replaces one entry with two. The first carries its own voicing note, so both entries
         // and notes must be restored on undo.
         return SongCommand(replace_chord_at{p({0, 2}), {entry(2, 2592, {note(0, 2592, 50)}), entry(4, 2592)}});
     }},
    {"replace_chord_at_with_a_longer_entry",
     [] { return SongCommand(replace_chord_at{p({1, 0, 1}), {entry(11, 20736, {note(0, 20736, 47)})}}); }},
};

// Test names come from the case names, so each name must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(AllCommands, CommandOnRichSong, ::testing::ValuesIn(commandCases),
                         [](const auto& info) { return info.param.name; });

// One row of the failure table: a name, a fresh-command factory, and the expected what() text.
struct FailingCase
{
    std::string name;
    std::function<SongCommand()> command;
    // Empty when only the exception's type matters.
    std::string message;
};

// Prints a failing parameter by its name, as for CommandCase.
std::ostream& operator<<(std::ostream& out, const FailingCase& c)
{
    return out << c.name;
}

// A fresh Project per case, so a failure that did leak changes cannot spill into the next row.
class FailingCommandOnRichSong : public ::testing::TestWithParam<FailingCase>
{
protected:
    FailingCommandOnRichSong() { project.replaceSong(rich_song()); }

    Project project;
};

// Checks that a failing apply is all-or-nothing. The song JSON must be unchanged, no undo step may
// be recorded, and the project must send no changed notification.
TEST_P(FailingCommandOnRichSong, ThrowsAndChangesNothing)
{
    const auto before = compact_json(current_song(project));
    int changes = 0;
    // The subscription stays alive for the whole test, so any notification fired during apply is
    // counted.
    auto subscription = project.changed.subscribe([&] { ++changes; });
    try
    {
        project.history.apply(GetParam().command(), false);
        // Reached only if apply returned normally.
        ADD_FAILURE() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        // Only std::out_of_range is caught. Any other exception type escapes and the test reports
        // it as an error.
        if (!GetParam().message.empty())
        {
            EXPECT_STREQ(e.what(), GetParam().message.c_str());
        }
    }
    EXPECT_EQ(compact_json(current_song(project)), before);
    // A command that throws must not leave a step in the history.
    EXPECT_FALSE(project.history.canUndo());
    EXPECT_EQ(changes, 0);
}

// Messages shared by several rows. Rows with an empty message check only that an out_of_range is
// thrown.
const std::string trackNotFound = "track not found";
const std::string noSubsections = "trying to access a subsection where are none!";

// Each row fails before changing anything. Unknown track ids use 999, and paths point past a list,
// below a leaf, or into a section that cannot take the inserted content.
const std::vector<FailingCase> failingCases = {
    {"remove_track_unknown", [] { return SongCommand(remove_track{999}); }, trackNotFound},
    {"move_track_from_beyond", [] { return SongCommand(move_track{3, 0}); }, "move-from-index"},
    {"move_track_to_beyond", [] { return SongCommand(move_track{0, 3}); }, "move-to-index"},
    {"move_track_from_negative", [] { return SongCommand(move_track{-1, 0}); }, "move-from-index"},
    {"set_track_name_unknown", [] { return SongCommand(set_track_name{"x", 999}); }, trackNotFound},
    {"set_instrument_unknown", [] { return SongCommand(set_instrument{999u, "x"}); }, trackNotFound},
    {"set_volume_unknown", [] { return SongCommand(set_volume{999u, 0.1f}); }, trackNotFound},
    {"toggle_mute_unknown", [] { return SongCommand(toggle_mute{999u}); }, trackNotFound},
    {"toggle_solo_unknown", [] { return SongCommand(toggle_solo{999u}); }, trackNotFound},
    {"new_section_at_end_of_a_leaf_with_content", [] { return SongCommand(new_section_at_end_of{p({0})}); }, ""},
    {"new_section_at_end_of_a_missing_section", [] { return SongCommand(new_section_at_end_of{p({9})}); }, ""},
    {"new_section_at_end_of_below_a_leaf", [] { return SongCommand(new_section_at_end_of{p({0, 0})}); },
     noSubsections},
    {"insert_sections_into_a_leaf_with_content",
     [] { return SongCommand(insert_sections{{leaf(5184)}, p({4, 0})}); }, ""},
    {"insert_sections_into_a_leaf_with_chords",
     [] { return SongCommand(insert_sections{{leaf(5184)}, p({1, 0, 0})}); }, ""},
    {"insert_sections_beyond_the_list", [] { return SongCommand(insert_sections{{leaf(5184)}, p({1, 3})}); }, ""},
    {"insert_sections_beyond_the_top_level", [] { return SongCommand(insert_sections{{leaf(5184)}, p({6})}); },
     ""},
    {"insert_sections_below_a_leaf", [] { return SongCommand(insert_sections{{leaf(5184)}, p({0, 1, 0})}); },
     noSubsections},
    {"remove_sections_one_missing", [] { return SongCommand(remove_sections{{p({1}), p({7})}}); }, ""},
    {"wrap_in_new_section_one_missing", [] { return SongCommand(wrap_in_new_section{{p({0}), p({1, 5})}}); },
     ""},
    {"wrap_in_new_section_of_sections_that_are_not_siblings",
     [] { return SongCommand(wrap_in_new_section{{p({1, 0}), p({3})}}); }, "sections to wrap are not siblings"},
    {"wrap_in_new_section_of_nothing", [] { return SongCommand(wrap_in_new_section{std::set<Path>{}}); }, ""},
    {"set_section_names_one_missing", [] { return SongCommand(set_section_names{"x", {p({0}), p({1, 9})}}); },
     ""},
    {"set_section_colors_one_below_a_leaf",
     [] { return SongCommand(set_section_colors{Color{}, {p({1}), p({4, 0})}}); }, noSubsections},
    {"change_item_length_of_a_missing_item",
     [] { return SongCommand(change_item_length{p({0, 9}), 648, 0, 0, {}, [](MusicalTime) {}}); }, noSubsections},
    {"insert_note_unknown_track", [] { return SongCommand(insert_note{999u, note(0, 648, 60)}); }, trackNotFound},
    {"insert_notes_unknown_track", [] { return SongCommand(insert_notes{999u, {note(0, 648, 60)}}); },
     trackNotFound},
    {"remove_notes_unknown_track", [] { return SongCommand(remove_notes{999u, {note(0, 648, 60)}}); },
     trackNotFound},
    {"insert_chords_beyond_the_entries", [] { return SongCommand(insert_chords{{entry(0, 648)}, p({0, 5})}); },
     ""},
    {"insert_chords_below_a_leaf", [] { return SongCommand(insert_chords{{entry(0, 648)}, p({0, 0, 0})}); },
     noSubsections},
    {"insert_chords_beyond_the_top_level", [] { return SongCommand(insert_chords{{entry(0, 648)}, p({6})}); }, ""},
    {"insert_chords_at_no_path", [] { return SongCommand(insert_chords{{entry(0, 648)}, Path{}}); }, ""},
    {"remove_chords_one_missing", [] { return SongCommand(remove_chords{{p({0, 0}), p({0, 9})}}); }, ""},
    {"remove_chords_of_an_empty_branch", [] { return SongCommand(remove_chords{{p({0, 0}), p({2, 0})}}); }, ""},
    {"replace_chord_at_a_missing_entry", [] { return SongCommand(replace_chord_at{p({1, 0, 2}), {entry(0, 648)}}); },
     ""},
};

// Named per case, as in the success suite.
INSTANTIATE_TEST_SUITE_P(AllCommands, FailingCommandOnRichSong, ::testing::ValuesIn(failingCases),
                         [](const auto& info) { return info.param.name; });
} // namespace
} // namespace orbelane::music::testing
