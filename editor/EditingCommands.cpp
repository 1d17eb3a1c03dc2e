/*
 * Implements the editor's menu commands as free functions over an EditState, whose references
 * reach the project, selection, current track, frame, clipboard and insertion hover. The can_ and
 * has_ functions decide whether a command is enabled; the commands turn the selection or clipboard
 * into Command<Song> values applied through project.history and then set a new selection or scroll
 * the frame. Paste and its enabling rule both dispatch on the clipboard's variant, so the same
 * content kinds are handled in both. The note helpers compute moved or transposed note sets
 * against the song read under project.song.read.
 */
#include "editor/EditingCommands.h"

#include "model/ChordCommands.h"
#include "model/NoteCommands.h"
#include "model/NoteQueries.h"
#include "model/NoteSets.h"
#include "model/Query.h"
#include "model/SectionCommands.h"
#include "model/SectionQueries.h"
#include "model/SectionTree.h"
#include "model/TrackCommands.h"
#include "model/juce/ProjectFile.h"

#include <algorithm>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
// merge is passed straight to history.apply; replace_selected_notes sets it on the insertion that
// follows a removal.
void apply(Project& project, Command<Song> command, bool merge = false)
{
    project.history.apply(std::move(command), merge);
}

std::int32_t top_level_count(Project& project)
{
    // An empty path asks for the song's top-level content.
    return query<std::int32_t>(project.song, content_count{Path{}});
}

std::int32_t child_count(Project& project, const Path& path)
{
    return query<std::int32_t>(project.song, content_count{path});
}

// After the last top-level section.
Path end_of_song_path(Project& project)
{
    // The index one past the last section: with three top-level sections this is Path{3}.
    return Path{static_cast<unsigned>(top_level_count(project))};
}

// After the last child of the section.
Path end_of_section_path(Project& project, const Path& section)
{
    return child_path(section, static_cast<unsigned>(child_count(project, section)));
}

// Where the row of pitch begins in the piano roll's content, in whole pixels.
int row_top(int rowsFromTop, float pitchHeight)
{
    // Truncates toward zero: 5 rows at 12.5 pixels give 62.
    return static_cast<int>(static_cast<float>(rowsFromTop) * pitchHeight);
}

void scroll_frame_to(EditState& edit, int y)
{
    auto frame = edit.frame.get();
    // Setting an unchanged frame is skipped, so nothing that watches the frame is notified for no
    // change.
    if (frame.y == y)
        return;
    frame.y = y;
    edit.frame.set(frame);
}

// Scrolls up when top is above the visible rows, else down when bottom is below them.
void scroll_rows_into_view(EditState& edit, int top, int bottom)
{
    const auto& frame = edit.frame.get();
    // Only one direction is tried; when top is above, bottom is not checked. With y 100 and height
    // 300, a bottom of 450 scrolls to 150.
    if (top < frame.y)
        scroll_frame_to(edit, std::max(0, top));
    else if (frame.y + frame.height < bottom)
        scroll_frame_to(edit, std::max(0, bottom - frame.height));
}

// Whether a note may start at the position on the track.
bool has_place(const Song& song, const TrackHandle& track, MusicalTime position)
{
    auto placed = false;
    // Negative positions are refused without asking the song; otherwise can_insert_notes reports
    // through placed.
    if (position >= 0)
        can_insert_notes{track, position}(song, placed);
    return placed;
}

// Removes the notes and inserts their replacements as one undo step, then selects them.
void replace_selected_notes(EditState& edit, const NoteSelection& selected, const std::set<Note>& replacement)
{
    apply(edit.project, remove_notes{selected.track, selected.notes, {}});
    apply(edit.project, insert_notes{selected.track, replacement}, true);
    edit.selection.selectNoteSet(replacement, selected.track);
}

void paste_chords(EditState& edit, const std::vector<ChordEntry>& entries)
{
    Path path;
    // The last selected chord path in set order decides; failing that, the end of the first
    // selected section; failing chords and sections, the end of the song.
    if (const auto chords = edit.selection.selectedChords())
        path = next_sibling_path(*chords->rbegin());
    else if (const auto sections = edit.selection.selectedSections())
        path = end_of_section_path(edit.project, *sections->begin());
    else
        path = end_of_song_path(edit.project);

    insert_chords command;
    command.entries = entries;
    command.path = path;
    // growParent lets the inserted chords extend the section they go into.
    command.growParent = true;
    apply(edit.project, command);

    // When the path now holds a section, that section is selected; otherwise the pasted chords, as
    // many sibling paths from path as there were entries.
    if (query<bool>(edit.project.song, is_section_at_path{path}))
        edit.selection.set(section_selection({path}));
    else
        edit.selection.set(chord_selection(path_set(sibling_paths(path, static_cast<unsigned>(entries.size())))));
}

void paste_sections(EditState& edit, const std::vector<Section>& sections)
{
    const auto selected = edit.selection.selectedSections();
    // Sections paste as children at the end of the first selected section, or at the end of the
    // song.
    const auto path = selected ? end_of_section_path(edit.project, *selected->begin()) : end_of_song_path(edit.project);
    apply(edit.project, insert_sections{sections, path, {}});
    edit.selection.set(section_selection(path_set(sibling_paths(path, static_cast<unsigned>(sections.size())))));
}

void paste_notes(EditState& edit, const std::set<Note>& notes)
{
    const auto& hover = edit.insertionHover.get();
    // Notes are pasted only where the pointer hovers a place in the piano roll.
    if (!hover || notes.empty())
        return;
    const auto track = edit.currentTrack.get();
    // Notes that find no place at the hover time are dropped, so the paste may be partial or
    // nothing.
    const auto pasted = notes_moved_to(edit.project, track, notes, hover->time);
    if (pasted.empty())
        return;
    apply(edit.project, insert_notes{track, pasted});
    edit.selection.selectNoteSet(pasted, track);

    const auto pitchHeight = edit.frame.get().pitchHeight;
    // Row 0 is pitch 127. The bottom uses 129 rather than 128, one row of margin: with lowest 60
    // and 10-pixel rows the note's row ends at 680, the target bottom is 690.
    scroll_rows_into_view(edit, row_top(127 - pitch_span(pasted).highest, pitchHeight),
                          row_top(129 - pitch_span(pasted).lowest, pitchHeight));
}
} // namespace

bool has_selection(const SelectionModel& selection)
{
    return selection.get().index() != nothing_selected;
}

bool has_note_selection(const SelectionModel& selection)
{
    return selection.get().index() == notes_selected;
}

bool has_top_level_sections(Project& project)
{
    return top_level_count(project) > 0;
}

bool piano_roll_visible(EditState& edit)
{
    return !edit.inChordPalette.get() || edit.currentTrack.isStandardTrack();
}

bool can_select_all_notes(EditState& edit)
{
    if (!piano_roll_visible(edit))
        return false;
    return !query<std::vector<Note>>(edit.project.song, all_notes_in_track{edit.currentTrack.get()}).empty();
}

bool can_transpose(const SelectionModel& selection, int semitones)
{
    const auto pitches = selection.selectedPitchSpan();
    if (!pitches)
        return false;
    // Example: highest pitch 120 and +12 gives 132, so transposing is refused. A semitones of 0
    // falls to the lower check.
    if (semitones >= 1)
        return pitches->highest + semitones < 128;
    return pitches->lowest + semitones >= 0;
}

bool can_paste(EditState& edit)
{
    const auto& hover = edit.insertionHover.get();
    const auto& selection = edit.selection;
    return std::visit(
        [&](const auto& content) {
            using Content = std::decay_t<decltype(content)>;
            if constexpr (std::is_same_v<Content, std::vector<Section>>)
            {
                // Sections never paste while the piano roll shows an insertion point.
                if (hover)
                    return false;
                if (!has_selection(selection))
                    return fits_below(Path{}, section_levels(content));
                const auto sections = selection.selectedSections();
                // With a selection, exactly one section must be selected, the pasted depth must
                // fit below it and it must accept subsections.
                return sections && selection.isSingleItem() && fits_below(*sections->begin(), section_levels(content))
                       && query<bool>(edit.project.song, section_accepts_subsections{*sections->begin()});
            }
            else if constexpr (std::is_same_v<Content, std::vector<ChordEntry>>)
                return !hover && !has_note_selection(selection);
            else if constexpr (std::is_same_v<Content, std::set<Note>>)
                return hover.has_value() && hover->canInsert;
            else
                return false;
        },
        edit.clipboard.get());
}

void delete_selection(EditState& edit)
{
    // Notes, then chords, then sections; the selection is cleared even when nothing was deleted.
    if (const auto notes = edit.selection.selectedNotes())
        apply(edit.project, remove_notes{notes->track, notes->notes, {}});
    else if (const auto chords = edit.selection.selectedChords())
        apply(edit.project, remove_chords(*chords));
    else if (const auto sections = edit.selection.selectedSections())
        apply(edit.project, remove_sections(*sections));
    edit.selection.set(Selection{});
}

void delete_active_track(EditState& edit)
{
    if (const auto track = edit.currentTrack.get())
        apply(edit.project, remove_track{static_cast<std::int32_t>(*track), {}, 0});
}

void select_all_sections(EditState& edit)
{
    std::set<Path> paths;
    // The count is queried again on each pass; the loop makes one path per top-level section.
    for (std::int32_t i = 0; i < top_level_count(edit.project); ++i)
        paths.insert(Path{static_cast<unsigned>(i)});
    edit.selection.set(section_selection(std::move(paths)));
}

void select_all_notes(EditState& edit)
{
    const auto track = edit.currentTrack.get();
    edit.selection.selectNotes(query<std::vector<Note>>(edit.project.song, all_notes_in_track{track}), track);
}

void find_matching_chords(EditState& edit)
{
    // An empty note selection clears the notes to match; the palette is then shown and the current
    // track set to an empty handle.
    edit.notesToMatch.set(edit.selection.selectedNotes());
    edit.inChordPalette.set(true);
    edit.currentTrack.set(TrackHandle{});
}

void zoom_frame_horizontally(EditState& edit, float factor)
{
    edit.frame.set(zoom_horizontally(edit.frame.get(), factor));
}

void zoom_frame_vertically(EditState& edit, float factor)
{
    edit.frame.set(zoom_vertically(edit.frame.get(), factor));
}

void transpose_selection(EditState& edit, int semitones)
{
    const auto selected = edit.selection.selectedNotes();
    if (!selected)
        return;
    const auto pitchHeight = edit.frame.get().pitchHeight;
    // Scrolling uses the target pitches before the notes change: raising a highest pitch of 60 by
    // 12 needs row 127 − 72 = 55 in view.
    if (semitones >= 1)
    {
        const auto top = row_top(127 - semitones - pitch_span(selected->notes).highest, pitchHeight);
        if (top < edit.frame.get().y)
            scroll_frame_to(edit, std::max(0, top));
    }
    else
    {
        // Going down, the bottom edge follows the new lowest pitch, lowest + semitones, with the
        // one-row margin of paste_notes.
        const auto bottom = row_top(129 - pitch_span(selected->notes).lowest - semitones, pitchHeight);
        const auto& frame = edit.frame.get();
        if (frame.y + frame.height < bottom)
            scroll_frame_to(edit, std::max(0, bottom - frame.height));
    }
    replace_selected_notes(edit, *selected, notes_transposed(selected->notes, semitones));
}

void move_selection(EditState& edit, MusicalTime offset)
{
    const auto selected = edit.selection.selectedNotes();
    if (!selected)
        return;
    replace_selected_notes(edit, *selected, notes_moved(edit.project, selected->track, selected->notes, offset));
}

void copy_selection(EditState& edit)
{
    edit.clipboard.set(clipboard_from_selection(edit.selection, edit.project));
}

void cut_selection(EditState& edit)
{
    // Copying must come first, since deleting clears the selection the clipboard is made from.
    copy_selection(edit);
    delete_selection(edit);
}

void paste_clipboard(EditState& edit)
{
    std::visit(
        [&](const auto& content) {
            using Content = std::decay_t<decltype(content)>;
            // Any other clipboard content pastes nothing.
            if constexpr (std::is_same_v<Content, std::vector<Section>>)
                paste_sections(edit, content);
            else if constexpr (std::is_same_v<Content, std::vector<ChordEntry>>)
                paste_chords(edit, content);
            else if constexpr (std::is_same_v<Content, std::set<Note>>)
                paste_notes(edit, content);
        },
        edit.clipboard.get());
}

void undo_last_change(Project& project)
{
    project.history.undo();
}

void redo_last_change(Project& project)
{
    project.history.redo();
}

std::set<Note> notes_moved(Project& project, const TrackHandle& track, const std::set<Note>& notes,
                           MusicalTime offset)
{
    std::set<Note> result;
    // Every has_place test sees the song as it is before the move.
    project.song.read([&](const Song& song) {
        result = change_notes_apart(notes, [&](Note note) {
            if (has_place(song, track, note.position + offset))
                note.position += offset;
            return note;
        });
    });
    return result;
}

std::set<Note> notes_moved_to(Project& project, const TrackHandle& track, const std::set<Note>& notes,
                              MusicalTime time)
{
    if (notes.empty())
        return {};
    // The offset comes from the first note in the set's order: first at 2592 with time 5184 gives
    // an offset of 2592 for all notes.
    const auto offset = time - notes.begin()->position;
    std::set<Note> result;
    project.song.read([&](const Song& song) {
        for (auto note : notes)
        {
            note.position += offset;
            if (has_place(song, track, note.position))
                result.insert(note);
        }
    });
    return result;
}

std::set<Note> notes_transposed(const std::set<Note>& notes, int semitones)
{
    return change_notes_apart(notes, [semitones](Note note) {
        const auto pitch = note.pitch + semitones;
        // A note whose new pitch leaves 0 to 127 is passed back unchanged.
        if (pitch >= 0 && pitch <= 127)
            note.pitch = pitch;
        return note;
    });
}

juce::Result import_project(Project& project, const juce::File& file)
{
    // The file's editor state is read into this local and then dropped.
    nlohmann::json discardedUiState;
    return open_project_file(project, discardedUiState, file.getFullPathName());
}

juce::Result export_project(Project& project, const juce::File& file)
{
    // No editor state is written into the file.
    return save_project_file(project, file.getFullPathName(), std::nullopt);
}
} // namespace orbelane::music::ui
