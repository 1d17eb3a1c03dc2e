// Seeded random edits with random undos and redos, checked against the song recorded at
// every position of the history, with an editor's selection and current track attached.
#include "CommandFixtures.h"

#include "model/ChordCommands.h"
#include "model/CurrentTrack.h"
#include "model/NoteCommands.h"
#include "model/NoteQueries.h"
#include "model/Project.h"
#include "model/Query.h"
#include "model/SectionCommands.h"
#include "model/SectionTree.h"
#include "model/SelectionModel.h"
#include "model/TrackCommands.h"
#include "model/TrackList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace orbelane::music::testing
{
namespace
{
// A flattened view of one section: its path, whether it is a leaf, whether it may take subsections
// (every branch, and a leaf only while clips_empty holds for its clips), and its child count,
// which is the number of chord entries for a leaf and of subsections for a branch.
struct Node
{
    Path path;
    bool isLeaf = false;
    bool acceptsSubsections = false;
    std::size_t children = 0;
};

void collect_nodes(const std::vector<Section>& sections, const Path& parent, std::vector<Node>& out)
{
    for (unsigned i = 0; i < sections.size(); ++i)
    {
        const auto& section = sections[i];
        const auto path = child_path(parent, i);
        if (const auto* clips = std::get_if<Clips>(&section.children))
        {
            out.push_back({path, true, clips_empty(*clips), clips->chords.size()});
            continue;
        }
        const auto& subsections = std::get<std::vector<Section>>(section.children);
        out.push_back({path, false, true, subsections.size()});
        // Pre-order: a branch is listed before the sections inside it, and their paths are built
        // from its path and the child index.
        collect_nodes(subsections, path, out);
    }
}

std::vector<Node> nodes_of(const Song& song)
{
    std::vector<Node> nodes;
    collect_nodes(song.sections, Path{}, nodes);
    return nodes;
}

std::vector<Path> chord_paths_of(const std::vector<Node>& nodes)
{
    std::vector<Path> paths;
    for (const auto& node : nodes)
        if (node.isLeaf)
            for (unsigned i = 0; i < node.children; ++i)
                paths.push_back(child_path(node.path, i));
    return paths;
}

// Builds random commands that a view could send for the song as it is.
class RandomEditor
{
public:
    explicit RandomEditor(unsigned seed) : random(seed) {}

    // The command, and whether applying it again builds a section with a new id.
    std::pair<SongCommand, bool> next(const Song& song)
    {
        const auto nodes = nodes_of(song);
        const auto chordPaths = chord_paths_of(nodes);
        // One of 25 kinds of command. A case whose precondition fails breaks out to the add_track
        // fallback at the end, so a command is always returned. The flag is true only for
        // new_section_at_root, new_section_at_end_of and some insert_chords targets.
        switch (below(25))
        {
        case 0: return {add_track{Track{{}, "Track " + std::to_string(below(100))}}, false};
        case 1:
            if (!song.tracks.empty())
                return {remove_track{static_cast<std::int32_t>(pick(song.tracks).id)}, false};
            break;
        case 2:
            if (!song.tracks.empty())
                return {move_track{trackIndex(song), trackIndex(song)}, false};
            break;
        case 3:
            if (!song.tracks.empty())
                return {set_track_name{"Renamed " + std::to_string(below(100)),
                                       static_cast<std::int32_t>(pick(song.tracks).id)},
                        false};
            break;
        // handle() gives no track one time in three, and always when the song has no tracks.
        case 4: return {set_instrument{handle(song), below(2) ? "direct_midi_out" : ""}, false};
        case 5: return {set_volume{handle(song), static_cast<float>(below(11)) / 10.0f}, false};
        case 6: return {toggle_mute{handle(song)}, false};
        case 7: return {toggle_solo{handle(song)}, false};
        // Tempo from 60 to 179.
        case 8: return {set_song_bpm{60.0 + below(120)}, false};
        case 9:
            // One time in three the scale is cleared; otherwise it gets a random root from 0 to 11
            // with the scale type of make_c_major().
            return {set_song_scale{below(3) == 0 ? std::nullopt
                                                 : std::optional<Scale>{Scale{static_cast<std::int32_t>(below(12)),
                                                                              make_c_major().type}}},
                    false};
        // The enable flag and both bounds are drawn independently: time(20) draws below(161), so
        // it lies from 0 to 160 × 324 = 51840, and time(40) lies from 0 to 103680, both in steps
        // of 324.
        case 10: return {set_loop_region{LoopRegion{below(2) == 1, time(20), time(40)}}, false};
        case 11:
            // Root sections are capped at eight so that the tree stays small.
            if (song.sections.size() < 8)
                return {new_section_at_root{}, true};
            break;
        case 12:
            if (const auto target = pickWhere(nodes, [](const Node& n) { return n.acceptsSubsections; }))
                return {new_section_at_end_of{target->path}, true};
            break;
        case 13: return {insertSections(song, nodes), false};
        case 14:
            if (!nodes.empty())
                return {remove_sections{somePaths(nodes)}, false};
            break;
        case 15:
            if (auto wrap = wrapSiblings(song, nodes))
                return {std::move(*wrap), false};
            break;
        case 16:
            if (!nodes.empty())
                return {set_section_names{"Name " + std::to_string(below(100)), somePaths(nodes)}, false};
            break;
        case 17:
            if (!nodes.empty())
                return {set_section_colors{Color{static_cast<std::uint16_t>(below(256)), 1, 2, 255}, somePaths(nodes)},
                        false};
            break;
        case 18:
            if (!nodes.empty())
                return {resize(nodes, chordPaths), false};
            break;
        case 19: return {insert_note{handle(song), randomNote(song)}, false};
        case 20: return {insert_notes{handle(song), randomNotes(song)}, false};
        case 21: return {removeSomeNotes(song), false};
        case 22: return insertChords(song, nodes);
        case 23:
            if (!chordPaths.empty())
                return {remove_chords{someOf(chordPaths)}, false};
            break;
        case 24:
            if (!chordPaths.empty())
                return {replace_chord_at{pick(chordPaths), someEntries()}, false};
            break;
        }
        // Fallback for every case whose precondition failed.
        return {add_track{Track{}}, false};
    }

    // Uniform in [0, n - 1]; n must be positive, and callers pass only constants, sizes already
    // checked to be non-empty, or sizes increased by one.
    unsigned below(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(random); }

private:
    template <typename T>
    const T& pick(const std::vector<T>& items)
    {
        return items[below(static_cast<unsigned>(items.size()))];
    }

    template <typename Predicate>
    std::optional<Node> pickWhere(const std::vector<Node>& nodes, Predicate predicate)
    {
        std::vector<Node> fitting;
        for (const auto& node : nodes)
            if (predicate(node))
                fitting.push_back(node);
        if (fitting.empty())
            return std::nullopt;
        return pick(fitting);
    }

    std::set<Path> someOf(const std::vector<Path>& paths)
    {
        std::set<Path> chosen;
        // One to three draws go into a set, so repeats collapse and the result holds one to three
        // distinct paths.
        const auto count = 1 + below(3);
        for (unsigned i = 0; i < count; ++i)
            chosen.insert(pick(paths));
        return chosen;
    }

    std::set<Path> somePaths(const std::vector<Node>& nodes)
    {
        std::vector<Path> paths;
        for (const auto& node : nodes)
            paths.push_back(node.path);
        return someOf(paths);
    }

    std::int32_t trackIndex(const Song& song) { return static_cast<std::int32_t>(below(static_cast<unsigned>(song.tracks.size()))); }

    TrackHandle handle(const Song& song)
    {
        if (song.tracks.empty() || below(3) == 0)
            return std::nullopt;
        return pick(song.tracks).id;
    }

    // A time on a fine grid, up to quarters whole notes.
    MusicalTime time(unsigned quarters) { return MusicalTime{324} * below(quarters * 8 + 1); }

    Note randomNote(const Song& song)
    {
        // Positions lie on a 324 grid up to 2000 ticks past the content length of the root: for a
        // total of 12000 the grid ends at 37 × 324 = 11988.
        const auto length = content_length_of(Path{}, song) + 2000;
        const auto position = MusicalTime{324} * below(static_cast<unsigned>(length.ticks() / 324) + 1);
        const float velocities[] = {0.25f, 0.5f, 1.0f};
        // Lengths from 648 to 5184 in steps of 648, pitches from 40 to 51, and one of three fixed
        // velocities.
        return note(position, MusicalTime{648} * (1 + below(8)), 40 + static_cast<std::int32_t>(below(12)),
                    velocities[below(3)]);
    }

    std::set<Note> randomNotes(const Song& song)
    {
        std::set<Note> notes;
        const auto count = 1 + below(6);
        for (unsigned i = 0; i < count; ++i)
            notes.insert(randomNote(song));
        return notes;
    }

    remove_notes removeSomeNotes(const Song& song)
    {
        const auto track = handle(song);
        std::vector<Note> present;
        // Fills present with what the all_notes_in_track query yields for the chosen handle.
        all_notes_in_track{track}(song, present);
        std::set<Note> notes;
        if (!present.empty())
        {
            const auto count = 1 + below(4);
            for (unsigned i = 0; i < count; ++i)
                notes.insert(pick(present));
        }
        // Half the time one random note is added, so the removal set may name a note the song does
        // not hold.
        if (below(2) == 0)
            notes.insert(randomNote(song));
        return remove_notes{track, notes};
    }

    std::vector<ChordEntry> someEntries()
    {
        std::vector<ChordEntry> entries;
        const auto count = 1 + below(2);
        for (unsigned i = 0; i < count; ++i)
            entries.push_back(entry(static_cast<std::int32_t>(below(12)), MusicalTime{1296} * (1 + below(8)),
                                    {note(0, MusicalTime{648} * (1 + below(8)), 60)}));
        return entries;
    }

    SongCommand insertSections(const Song& song, const std::vector<Node>& nodes)
    {
        std::vector<Section> sections;
        for (const auto& node : nodes)
            if (node.isLeaf && below(4) == 0 && sections.size() < 2)
                sections.push_back(section_at(node.path, song.sections));
        if (sections.empty())
            sections.push_back(leaf(MusicalTime{5184} * (1 + below(8))));
        const auto target = pickWhere(nodes, [](const Node& n) { return n.acceptsSubsections; });
        if (!target || below(3) == 0)
            return insert_sections{sections, Path{below(static_cast<unsigned>(song.sections.size()) + 1)}};
        // For a leaf target the index is drawn from 0 to 3 whatever its chord count; for a branch
        // it runs from 0 to its subsection count.
        const auto index = target->isLeaf ? below(4) : below(static_cast<unsigned>(target->children) + 1);
        return insert_sections{sections, child_path(target->path, index)};
    }

    std::optional<SongCommand> wrapSiblings(const Song& song, const std::vector<Node>& nodes)
    {
        auto parent = pickWhere(nodes, [](const Node& n) { return !n.isLeaf && n.children > 0; });
        Path parentPath;
        auto count = song.sections.size();
        // Half the time the siblings come from a branch that has subsections; otherwise they come
        // from the root sections.
        if (parent && below(2) == 0)
        {
            parentPath = parent->path;
            count = parent->children;
        }
        if (count == 0)
            return std::nullopt;
        std::set<Path> siblings;
        const auto chosen = 1 + below(3);
        for (unsigned i = 0; i < chosen; ++i)
            siblings.insert(child_path(parentPath, below(static_cast<unsigned>(count))));
        return wrap_in_new_section{siblings};
    }

    change_item_length resize(const std::vector<Node>& nodes, const std::vector<Path>& chordPaths)
    {
        const auto path = !chordPaths.empty() && below(2) == 0 ? pick(chordPaths) : pick(nodes).path;
        // Delta from -20 × 648 = -12960 to +20 × 648 = 12960 ticks, zero included.
        const auto delta = MusicalTime{648} * (static_cast<std::int64_t>(below(41)) - 20);
        std::function<void(MusicalTime)> onRemainder;
        // Four times in five a callback that ignores the remainder is given; otherwise onRemainder
        // stays empty.
        if (below(5) != 0)
            onRemainder = [](MusicalTime) {};
        return change_item_length{path, delta, 0, 0, {}, std::move(onRemainder)};
    }

    std::pair<SongCommand, bool> insertChords(const Song& song, const std::vector<Node>& nodes)
    {
        const auto entries = someEntries();
        const bool grow = below(2) == 0;
        // One time in four, or when the song has no sections, the entries go in at the root, and
        // that position is reported as building a new section.
        const auto target = nodes.empty() || below(4) == 0 ? std::nullopt : std::optional<Node>{pick(nodes)};
        if (!target)
            return {insert_chords{entries, Path{below(static_cast<unsigned>(song.sections.size()) + 1)}, grow}, true};
        // Inside a leaf the index can reach one past the last chord entry, and the flag is false.
        if (target->isLeaf)
            return {insert_chords{entries, child_path(target->path, below(static_cast<unsigned>(target->children) + 1)), grow},
                    false};
        // An empty branch takes an index from 0 to 3 and the flag is false; a branch with
        // subsections sets it.
        if (target->children == 0)
            return {insert_chords{entries, child_path(target->path, below(4)), grow}, false};
        return {insert_chords{entries, child_path(target->path, below(static_cast<unsigned>(target->children) + 1)), grow},
                true};
    }

    std::mt19937 random;
};

Song song_of(const Project& project)
{
    // query is given a lambda that copies the locked song into the result, so the caller gets a
    // copy of the whole song.
    return query<Song>(project.song, [](const Song& song, Song& copy) { copy = song; });
}

// After every operation the editor state may point only at things still in the song: the current
// track and the notes' track must exist, and every selected section or chord path must be valid.
void expect_edit_state_fits(ui::SelectionModel& selection, ui::CurrentTrack& current, const Project& project)
{
    const auto song = song_of(project);
    const auto track = current.get();
    EXPECT_TRUE(!track || find_track(song.tracks, *track));
    if (const auto sections = selection.selectedSections())
    {
        for (const auto& path : *sections)
            EXPECT_TRUE(is_section_path(path, song));
    }
    if (const auto chords = selection.selectedChords())
    {
        for (const auto& path : *chords)
            EXPECT_TRUE(is_chord_path(path, song));
    }
    if (const auto notes = selection.selectedNotes())
    {
        EXPECT_TRUE(!notes->track || find_track(song.tracks, *notes->track));
    }
}

// Points the edit state at something in the song, so that later edits can invalidate it.
void select_something(RandomEditor& editor, ui::SelectionModel& selection, ui::CurrentTrack& current,
                      const Project& project)
{
    const auto song = song_of(project);
    const auto nodes = nodes_of(song);
    const auto chords = chord_paths_of(nodes);
    if (!song.tracks.empty())
        current.set(song.tracks[editor.below(static_cast<unsigned>(song.tracks.size()))].id);
    // The current track is set before choosing, so a note selection in the default case uses it.
    switch (editor.below(3))
    {
    case 0:
        if (!nodes.empty())
            selection.addSection(nodes[editor.below(static_cast<unsigned>(nodes.size()))].path);
        break;
    case 1:
        if (!chords.empty())
            selection.addChord(chords[editor.below(static_cast<unsigned>(chords.size()))]);
        break;
    default:
        selection.selectNotes({note(0, 648, 60)}, current.get());
    }
}

class CommandSequence : public ::testing::TestWithParam<unsigned>
{
};

TEST_P(CommandSequence, EveryHistoryPositionShowsTheSongRecordedThere)
{
    RandomEditor editor(GetParam());
    Project project;
    project.replaceSong(rich_song());
    ui::SelectionModel selection(project);
    ui::CurrentTrack current(project);

    // states[k] is the song with k steps on the undo stack.
    std::vector<Song> states{song_of(project)};
    std::vector<bool> drawsSections{false};
    std::size_t position = 0;
    // Set once a step that draws a section was redone: the songs recorded after it hold
    // that section under the id it had before.
    bool laterStatesHoldOldIds = false;

    for (int operation = 0; operation < 400; ++operation)
    {
        const auto roll = editor.below(10);
        // Six rolls in ten edit, and so does every roll while nothing can be undone; two rolls in
        // ten undo; the last two redo when possible and otherwise do nothing.
        if (roll < 6 || !project.history.canUndo())
        {
            auto [command, draws] = editor.next(song_of(project));
            // A merge needs a step to merge into, so it is asked for only while position is above
            // zero.
            const bool merge = editor.below(5) == 0 && position > 0;
            ASSERT_NO_THROW(project.history.apply(command, merge)) << "operation " << operation;
            // Applying drops the redo stack, so the recorded states and flags past the current
            // position are dropped as well.
            states.resize(position + 1);
            drawsSections.resize(position + 1);
            if (merge)
            {
                // A merge grows the current step, so its recorded song is replaced, and the step
                // counts as drawing sections if either part did.
                states[position] = song_of(project);
                drawsSections[position] = drawsSections[position] || draws;
            }
            else
            {
                ++position;
                states.push_back(song_of(project));
                drawsSections.push_back(draws);
            }
            // The recorded states that held old ids were dropped along with the redo stack.
            laterStatesHoldOldIds = false;
        }
        else if (roll < 8)
        {
            project.history.undo();
            --position;
            ASSERT_EQ(empty_content_normalised(song_of(project)), empty_content_normalised(states[position]))
                << "undo, operation " << operation;
            // Undo is expected to leave the selection empty.
            EXPECT_EQ(selection.get().index(), ui::nothing_selected);
        }
        else if (project.history.canRedo())
        {
            project.history.redo();
            ++position;
            const auto now = song_of(project);
            // A redrawn section gets a new id, and every song recorded after such a redo still
            // holds the old one, so ids and colours are masked out of the comparison.
            if (drawsSections[position] || laterStatesHoldOldIds)
            {
                ASSERT_EQ(section_identity_masked(now), section_identity_masked(states[position]))
                    << "redo, operation " << operation;
                // The new song replaces the record, so later undos back to this position are
                // compared with the ids now present.
                states[position] = now;
                laterStatesHoldOldIds = true;
            }
            else
            {
                ASSERT_EQ(empty_content_normalised(now), empty_content_normalised(states[position]))
                    << "redo, operation " << operation;
            }
        }
        // Merges keep the step count, so the depth of the undo stack must equal position after
        // every operation.
        ASSERT_EQ(project.history.getUndoStack().size(), position);
        expect_edit_state_fits(selection, current, project);
        // One time in three the editor state is pointed at something new, so later edits and undos
        // have a selection to invalidate.
        if (editor.below(3) == 0)
            select_something(editor, selection, current, project);
    }
}

// Four seeds, each driving its own run of 400 random operations.
INSTANTIATE_TEST_SUITE_P(Seeds, CommandSequence, ::testing::Values(1u, 2u, 3u, 4u));
} // namespace
} // namespace orbelane::music::testing
