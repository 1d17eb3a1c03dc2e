#pragma once

#include "editor/EditState.h"
#include "model/MusicalTime.h"
#include "model/Song.h"

#include <juce_core/juce_core.h>

#include <set>

// What the editor's menu commands do to the song and to the editor state, and when they may.
// Every change of the song is one undo step of its own.
namespace orbelane::music::ui
{
inline constexpr MusicalTime eighth_note = 1296;

// Enabling rules.
bool can_paste(EditState& edit);
// Whether every selected note stays within 0 to 127.
bool can_transpose(const SelectionModel& selection, int semitones);
bool has_selection(const SelectionModel& selection);
bool has_note_selection(const SelectionModel& selection);
bool has_top_level_sections(Project& project);
// The piano roll is the visible panel and the current track has a note.
bool can_select_all_notes(EditState& edit);
// Whether the piano roll is shown rather than the chord palette.
bool piano_roll_visible(EditState& edit);

// Commands.
void delete_selection(EditState& edit);
void delete_active_track(EditState& edit);
void select_all_sections(EditState& edit);
void select_all_notes(EditState& edit);
void find_matching_chords(EditState& edit);
void zoom_frame_horizontally(EditState& edit, float factor);
void zoom_frame_vertically(EditState& edit, float factor);
void transpose_selection(EditState& edit, int semitones);
void move_selection(EditState& edit, MusicalTime offset);
void cut_selection(EditState& edit);
void copy_selection(EditState& edit);
void paste_clipboard(EditState& edit);
void undo_last_change(Project& project);
void redo_last_change(Project& project);

// The notes of the track moved by offset. A note that would start before 0, or find no place
// in the song there (past the last section, or on the chord track past the last chord entry),
// keeps its position instead of leaving the song, and so does a note that would land on
// another that kept its position: every note stays.
std::set<Note> notes_moved(Project& project, const TrackHandle& track, const std::set<Note>& notes,
                           MusicalTime offset);
// The notes shifted by one amount so that the earliest starts at time. A note that finds no
// place there is left out.
std::set<Note> notes_moved_to(Project& project, const TrackHandle& track, const std::set<Note>& notes,
                              MusicalTime time);
// Pitches moved by semitones; a note that would leave 0 to 127 keeps its pitch, and so does
// one that would land on another that kept its pitch.
std::set<Note> notes_transposed(const std::set<Note>& notes, int semitones);

// Replaces the song with the file's, as one fresh history. Only a file that reads completely
// replaces anything; its editor state is not used.
juce::Result import_project(Project& project, const juce::File& file);
// Writes the song without editor state.
juce::Result export_project(Project& project, const juce::File& file);
} // namespace orbelane::music::ui
