/*
 * Undoable commands that edit chord entries in the song's nested sections. A path lists indices
 * through the sections, its last index addressing a place inside the parent. `insert_chords` adds
 * entries, or a new section holding them, and records how far ancestors grew so that undo can
 * shrink them. `remove_chords` keeps copies so undo can put them back. `replace_chord_at` combines
 * the two and stretches the replacement to the replaced length.
 */
#include "model/ChordCommands.h"

#include "model/CommandPaths.h"
#include "model/ItemLists.h"
#include "model/NoteVectors.h"

#include <algorithm>
#include <utility>

namespace orbelane::music
{
namespace
{
Clips& clips_holding(const Path& chordPath, Song& song)
{
    return required_clips_of(section_at(parent_path(chordPath), song.sections));
}

// Lengthens the section at path and its ancestors by as much of what a command added as its
// content now outlasts it: what was added stays inside, and whatever the user had cut off by
// shortening the section stays cut off.
std::optional<SectionGrowth> grow_by_added(MusicalTime added, const Path& path, Song& song)
{
    const auto& section = section_at(path, song.sections);
    // For example, content 10, length 8 and added 4 grow the section by 2; content 6 and length 8
    // give a negative amount and no growth.
    const auto amount = std::min(content_length_of(section) - section.length, added);
    if (amount <= 0)
        return std::nullopt;
    SectionGrowth growth{path, amount};
    grow_sections_on_path(growth, song);
    return growth;
}
} // namespace

Section section_of_chords(const std::vector<ChordEntry>& entries)
{
    Section section;
    // For example, entries totalling two whole notes still make a section four whole notes long.
    section.length = std::max(durations::four_whole_notes, total_length(entries));
    std::get<Clips>(section.children).chords = entries;
    return section;
}

void insert_chords::apply(Song& song)
{
    // The note queries binary-search every note list, whatever order the caller built.
    for (auto& entry : entries)
        if (!std::is_sorted(entry.voicing.begin(), entry.voicing.end()))
            std::sort(entry.voicing.begin(), entry.voicing.end());
    // Clears growth left over from an earlier apply before it may be recomputed.
    growth.reset();
    const auto parent = parent_path(path);
    // An empty parent means the path addresses a top-level section, so the chords go in as a new
    // section and nothing grows.
    if (parent.empty())
    {
        insert_items(song.sections, path.back(), {section_of_chords(entries)});
        return;
    }
    // `insertInto` may rewrite `path.back()`, which undo relies on.
    const auto added = insertInto(section_at(parent, song.sections));
    if (growParent)
        growth = grow_by_added(added, parent, song);
}

// Returns the length added to the section: the entries', or that of the new subsection
// holding them, which is at least four whole notes.
MusicalTime insert_chords::insertInto(Section& section)
{
    if (auto* clips = std::get_if<Clips>(&section.children))
    {
        insert_items(clips->chords, path.back(), entries);
        return total_length(entries);
    }
    auto& subsections = std::get<std::vector<Section>>(section.children);
    if (subsections.empty())
    {
        section.children = Clips{entries, {}};
        // The chord list replaces the empty subsection list, so undo must erase from index 0.
        path.back() = 0;
        return total_length(entries);
    }
    auto subsection = section_of_chords(entries);
    const auto added = subsection.length;
    insert_items(subsections, path.back(), {std::move(subsection)});
    return added;
}

void insert_chords::undo(Song& song)
{
    const auto parent = parent_path(path);
    if (parent.empty())
    {
        erase_items(song.sections, path.back(), 1);
        return;
    }
    auto& section = section_at(parent, song.sections);
    if (auto* clips = std::get_if<Clips>(&section.children))
    {
        // Erases the `entries.size()` items that were inserted at this index.
        erase_items(clips->chords, path.back(), entries.size());
    }
    else
    {
        erase_items(std::get<std::vector<Section>>(section.children), path.back(), 1);
    }
    // Ancestors shrink only after the inserted content is gone.
    if (growth)
        shrink_sections_on_path(*growth, song);
}

// A set of paths is sorted ascending, so the reversed copy handles later indices first: erasing
// index 3 before index 1 leaves index 1 pointing at the same chord.
remove_chords::remove_chords(const std::set<Path>& chordPaths)
    : paths(chordPaths.rbegin(), chordPaths.rend())
{
}

void remove_chords::apply(Song& song)
{
    std::map<Path, ChordEntry> copies;
    for (const auto& path : paths)
        copies.emplace(path, chord_entry_at(path, std::as_const(song)));
    // The map is ordered ascending, so undo reinserts index 1 before index 3, each landing at its
    // original position.
    removed = std::move(copies);
    redo(song);
}

void remove_chords::redo(Song& song)
{
    for (const auto& path : paths)
    {
        erase_items(clips_holding(path, song).chords, path.back(), 1);
    }
}

void remove_chords::undo(Song& song)
{
    for (const auto& [path, entry] : removed)
    {
        insert_items(clips_holding(path, song).chords, path.back(), {entry});
    }
}

void replace_chord_at::apply(Song& song)
{
    const auto replacedLength = chord_entry_at(path, std::as_const(song)).length;
    auto replacement = entries;
    for (auto& entry : replacement)
    {
        // A replaced length of 0 or less leaves the replacement entries unstretched.
        if (entry.length == replacedLength || replacedLength <= 0)
            continue;
        stretch_notes_at(replacedLength - entry.length, entry.length, entry);
        entry.length = replacedLength;
    }
    removal = remove_chords(path_set_of_one(path));
    // `growParent` is false because `growLeaf` computes growth from the net change instead.
    insertion = insert_chords{std::move(replacement), path, false, std::nullopt};
    removal->apply(song);
    insertion->apply(song);
    growLeaf(song);
}

void replace_chord_at::growLeaf(Song& song)
{
    // For example, replacing a 4-long chord with two entries, each stretched to 4, adds 8 − 4 = 4.
    const auto added = total_length(insertion->entries) - removal->removed.at(path).length;
    growth = grow_by_added(added, parent_path(path), song);
}

void replace_chord_at::undo(Song& song)
{
    // Undo runs in the reverse order of apply: shrink, take the insertion out, then restore the
    // removed chord.
    if (growth)
        shrink_sections_on_path(*growth, song);
    insertion->undo(song);
    removal->undo(song);
}

void replace_chord_at::redo(Song& song)
{
    removal->redo(song);
    // `insert_chords::apply` serves as its redo; it resets growth and, with `growParent` false,
    // computes none.
    insertion->apply(song);
    growLeaf(song);
}
} // namespace orbelane::music
