/*
 * Keeps one editor's selection in an Observable and guards it against the project. Every set goes
 * through isValid, project change events check the stored value again, and undo or redo reset it
 * to nothing. Edits such as addChord or removeNotes read the current selection of their kind, or
 * none when another kind is selected, change a copy and store it back through set, so subscribers
 * are notified once per edit. isValid asks the song through query objects, and
 * clipboard_from_selection uses the same queries to copy out what is selected.
 */
#include "model/SelectionModel.h"

#include "model/ChordQueries.h"
#include "model/Query.h"
#include "model/SectionQueries.h"
#include "model/TrackQueries.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

namespace orbelane::music::ui
{
PitchSpan pitch_span(const std::set<Note>& notes)
{
    // Compares pitch only; it needs at least one note, since both iterators are dereferenced.
    const auto [lowest, highest] = std::minmax_element(
        notes.begin(), notes.end(), [](const Note& a, const Note& b) { return a.pitch < b.pitch; });
    return PitchSpan{lowest->pitch, highest->pitch};
}

namespace
{
// Returns a copy of the alternative at index, or nullopt when another kind is selected.
template <std::size_t index>
auto selected(const Selection& selection) -> std::optional<std::variant_alternative_t<index, Selection>>
{
    if (selection.index() != index)
        return std::nullopt;
    return std::get<index>(selection);
}
} // namespace

// Each handler captures this and is held by a Subscription member; undo and redo store nothing
// directly, skipping isValid, which nothing selected always passes.
SelectionModel::SelectionModel(Project& project_)
    : project(&project_),
      projectChanged(project_.changed.subscribe([this] { clearIfInvalid(); })),
      aboutToUndo(project_.aboutToUndo.subscribe([this] { selection.set(Selection{}); })),
      aboutToRedo(project_.aboutToRedo.subscribe([this] { selection.set(Selection{}); }))
{
}

void SelectionModel::set(Selection newSelection)
{
    selection.set(isValid(newSelection) ? std::move(newSelection) : Selection{});
}

const Selection& SelectionModel::get() const
{
    return selection.get();
}

void SelectionModel::subscribePermanently(std::function<void()> handler)
{
    selection.subscribePermanently(std::move(handler));
}

bool SelectionModel::isSingleItem() const
{
    // Nothing selected never counts as a single item.
    switch (get().index())
    {
    case notes_selected:
        return std::get<notes_selected>(get()).notes.size() == 1;
    case sections_selected:
        return std::get<sections_selected>(get()).size() == 1;
    case chords_selected:
        return std::get<chords_selected>(get()).size() == 1;
    default:
        return false;
    }
}

std::optional<NoteSelection> SelectionModel::selectedNotes() const
{
    return selected<notes_selected>(get());
}

std::optional<PitchSpan> SelectionModel::selectedPitchSpan() const
{
    const auto* notes = std::get_if<notes_selected>(&get());
    // set() never stores an empty note set, but emptiness is still checked before pitch_span,
    // which needs an element.
    if (notes == nullptr || notes->notes.empty())
        return std::nullopt;
    return pitch_span(notes->notes);
}

std::optional<std::set<Path>> SelectionModel::selectedSections() const
{
    return selected<sections_selected>(get());
}

std::optional<std::set<Path>> SelectionModel::selectedChords() const
{
    return selected<chords_selected>(get());
}

void SelectionModel::addSection(const Path& path)
{
    // Starts from none when chords or notes are selected, so adding a section replaces such a
    // selection.
    const auto selectedPaths = sectionsOrNone();
    std::vector<Path> paths(selectedPaths.begin(), selectedPaths.end());
    paths.push_back(path);
    set(section_selection(related_path_set(paths)));
}

void SelectionModel::removeSection(const Path& path)
{
    // Removing the last path leaves an empty set, which isValid rejects, so the selection becomes
    // nothing; with another kind selected the result is nothing as well.
    auto paths = sectionsOrNone();
    paths.erase(path);
    set(section_selection(std::move(paths)));
}

void SelectionModel::addChord(const Path& path)
{
    // Starts from none when sections or notes are selected, so adding a chord replaces such a
    // selection.
    auto paths = chordsOrNone();
    paths.insert(path);
    set(chord_selection(std::move(paths)));
}

void SelectionModel::removeChord(const Path& path)
{
    auto paths = chordsOrNone();
    paths.erase(path);
    set(chord_selection(std::move(paths)));
}

void SelectionModel::selectOnlyChord(const Path& path)
{
    set(chord_selection({path}));
}

bool SelectionModel::containsNote(const Note& note) const
{
    const auto notes = selectedNotes();
    return notes && notes->notes.contains(note);
}

bool SelectionModel::containsChord(const Path& path) const
{
    const auto chords = selectedChords();
    return chords && chords->contains(path);
}

void SelectionModel::selectNotes(const std::vector<Note>& notes, TrackHandle track)
{
    // Duplicate notes collapse in the set.
    selectNoteSet({notes.begin(), notes.end()}, track);
}

void SelectionModel::selectNoteSet(std::set<Note> notes, TrackHandle track)
{
    set(NoteSelection{std::move(notes), track});
}

void SelectionModel::addNotes(const std::vector<Note>& notes, TrackHandle track)
{
    // Notes of another track are dropped: with notes of track A selected, adding notes of track B
    // selects only the new ones.
    auto kept = notesOfTrackOrNone(track);
    kept.insert(notes.begin(), notes.end());
    selectNoteSet(std::move(kept), track);
}

void SelectionModel::removeNotes(const std::vector<Note>& notes, TrackHandle track)
{
    auto kept = notesOfTrackOrNone(track);
    for (const auto& note : notes)
        kept.erase(note);
    selectNoteSet(std::move(kept), track);
}

nlohmann::json SelectionModel::toJson() const
{
    return selection_to_json(get());
}

void SelectionModel::fromJson(const nlohmann::json& json)
{
    if (auto read = selection_from_json(json))
        set(std::move(*read));
}

// Whether the notes are still in the song is not checked: only their track.
bool SelectionModel::isValid(const Selection& candidate) const
{
    switch (candidate.index())
    {
    case notes_selected:
    {
        const auto& notes = std::get<notes_selected>(candidate);
        return !notes.notes.empty() && query<bool>(project->song, has_track{notes.track});
    }
    case sections_selected:
    {
        const auto& paths = std::get<sections_selected>(candidate);
        return !paths.empty() && query<bool>(project->song, section_paths_valid{paths});
    }
    case chords_selected:
    {
        const auto& paths = std::get<chords_selected>(candidate);
        return !paths.empty() && query<bool>(project->song, chord_paths_valid{paths});
    }
    default:
        // Nothing selected is always valid, so clearing can never fail this check.
        return true;
    }
}

void SelectionModel::clearIfInvalid()
{
    // Stores only when invalid, so a song change that leaves the selection valid does not store it
    // again.
    if (!isValid(get()))
        selection.set(Selection{});
}

std::set<Path> SelectionModel::sectionsOrNone() const
{
    return selectedSections().value_or(std::set<Path>{});
}

std::set<Path> SelectionModel::chordsOrNone() const
{
    return selectedChords().value_or(std::set<Path>{});
}

std::set<Note> SelectionModel::notesOfTrackOrNone(const TrackHandle& track) const
{
    const auto notes = selectedNotes();
    if (!notes || notes->track != track)
        return {};
    return notes->notes;
}

Clipboard clipboard_from_selection(const SelectionModel& selectionModel, Project& project)
{
    // Only one kind is selected at a time, so the order of these checks never changes the result;
    // a std::set iterates its paths in sorted order.
    if (const auto sections = selectionModel.selectedSections())
        return query<std::vector<Section>>(project.song, copy_sections_at{{sections->begin(), sections->end()}});
    if (const auto chords = selectionModel.selectedChords())
        return query<std::vector<ChordEntry>>(project.song, chords_at{{chords->begin(), chords->end()}});
    if (const auto notes = selectionModel.selectedNotes())
        return notes->notes;
    return std::monostate{};
}
} // namespace orbelane::music::ui
