#pragma once

#include "model/Clipboard.h"
#include "model/Event.h"
#include "model/Observable.h"
#include "model/Path.h"
#include "model/Project.h"
#include "model/Selection.h"
#include "model/Song.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace orbelane::music::ui
{
struct PitchSpan
{
    int lowest = 0;
    int highest = 0;

    friend bool operator==(const PitchSpan&, const PitchSpan&) = default;
};

// The lowest and highest pitch of notes, of which there is at least one.
PitchSpan pitch_span(const std::set<Note>& notes);

// One editor's selection, kept naming only what exists in the song: every change is checked
// against the song, a song change that invalidates it clears it, and undo and redo clear it
// beforehand.
class SelectionModel
{
public:
    explicit SelectionModel(Project& project);
    SelectionModel(const SelectionModel&) = delete;
    SelectionModel& operator=(const SelectionModel&) = delete;

    // Stores the selection when it is valid, nothing otherwise; notifies either way.
    void set(Selection newSelection);
    const Selection& get() const;
    void subscribePermanently(std::function<void()> handler);

    bool isSingleItem() const;
    std::optional<NoteSelection> selectedNotes() const;
    // Read from the stored notes, without copying them: enabling rules ask it on every refresh.
    std::optional<PitchSpan> selectedPitchSpan() const;
    std::optional<std::set<Path>> selectedSections() const;
    std::optional<std::set<Path>> selectedChords() const;

    // The added path replaces any selected ancestor, descendant or equal path.
    void addSection(const Path& path);
    void removeSection(const Path& path);
    void addChord(const Path& path);
    void removeChord(const Path& path);
    void selectOnlyChord(const Path& path);
    bool containsNote(const Note& note) const;
    bool containsChord(const Path& path) const;

    void selectNotes(const std::vector<Note>& notes, TrackHandle track);
    void selectNoteSet(std::set<Note> notes, TrackHandle track);
    // Both start from the selected notes when they are of the same track, else from none.
    void addNotes(const std::vector<Note>& notes, TrackHandle track);
    void removeNotes(const std::vector<Note>& notes, TrackHandle track);

    nlohmann::json toJson() const;
    // A value without any of the three keys leaves the selection as it is.
    void fromJson(const nlohmann::json& json);

private:
    bool isValid(const Selection& candidate) const;
    void clearIfInvalid();
    std::set<Path> sectionsOrNone() const;
    std::set<Path> chordsOrNone() const;
    std::set<Note> notesOfTrackOrNone(const TrackHandle& track) const;

    Project* project;
    Event::Subscription projectChanged;
    Event::Subscription aboutToUndo;
    Event::Subscription aboutToRedo;
    Observable<Selection> selection;
};

// What Cut and Copy put on the clipboard: copies of the selected sections or chord entries
// (in path order), or the selected notes without their track.
Clipboard clipboard_from_selection(const SelectionModel& selectionModel, Project& project);
} // namespace orbelane::music::ui
