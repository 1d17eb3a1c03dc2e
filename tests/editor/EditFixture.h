#pragma once

#include "../model/SongBuilders.h"

#include "editor/EditState.h"
#include "editor/EditorMenu.h"
#include "model/Query.h"
#include "model/SongQueries.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

// One editor's edit state over a small song, with its menu registered on a command manager.
//
// The song: [0] a leaf of four whole notes with two chord entries of two whole notes each
// (the second voiced) and two notes of track 7; [1] a branch of two whole notes holding the
// empty leaf [1, 0]. Track 7 ("Bass") and track 8 ("Lead", no notes).
namespace orbelane::music::ui::testing
{
using namespace orbelane::music::testing;

inline constexpr unsigned bassId = 7;
inline constexpr unsigned leadId = 8;

inline Song fixture_song()
{
    auto verse = leaf(41472, {entry(20736), entry(20736, {note(0, 2592, 48), note(0, 2592, 55)})},
                      {{bassId, {note(0, 1296, 60), note(2592, 1296, 64)}}}, "Verse");
    auto bridge = branch(20736, {leaf(20736, {}, {}, "Inner")}, "Bridge");
    return song_of({verse, bridge}, {track(bassId, "Bass"), track(leadId, "Lead")});
}

class EditFixture
{
public:
    explicit EditFixture(StandaloneFileHandling* fileHandler = nullptr)
    {
        project.replaceSong(fixture_song());
        menu = std::make_unique<EditorMenu>(project, frame, inChordPalette, notesToMatch, currentTrack, selection,
                                            clipboard, insertionHover, commandManager, fileHandler);
    }

    Song song() const { return query<Song>(project.song, full_song{}); }
    std::size_t undoSteps() const { return project.history.getUndoStack().size(); }

    bool enabled(juce::CommandID id) { return menu->isEnabled(id); }
    // Through the command manager, as a menu or a key does: a disabled command does nothing.
    bool invoke(juce::CommandID id) { return commandManager.invokeDirectly(id, false); }

    void selectNotes(std::set<Note> notes, TrackHandle track = bassId) { selection.selectNoteSet(notes, track); }

    Project project;
    Observable<SongFrame> frame;
    Observable<bool> inChordPalette{true};
    Observable<std::optional<NoteSelection>> notesToMatch;
    CurrentTrack currentTrack{project};
    SelectionModel selection{project};
    Observable<Clipboard> clipboard;
    InsertionHover insertionHover;
    EditState edit{project, frame, inChordPalette, notesToMatch, currentTrack, selection, clipboard, insertionHover};
    juce::ApplicationCommandManager commandManager;
    std::unique_ptr<EditorMenu> menu;
};
} // namespace orbelane::music::ui::testing
