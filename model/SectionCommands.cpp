/*
 * Undoable edits to a Song's section tree. Each command records during apply what its undo needs:
 * removed sections, earlier names, colours, lengths and voicings, and any SectionGrowth of
 * ancestors. Undo hands that growth to shrink_sections_on_path. wrap_in_new_section is built from
 * a remove_sections and an insert_sections run in turn. Commands that add sections check paths and
 * depth before they change the song.
 */
#include "model/SectionCommands.h"

#include "model/CommandPaths.h"
#include "model/ItemLists.h"
#include "model/NoteVectors.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace orbelane::music
{
namespace
{
// The list that holds the children of the node at parent: the top level for the empty path.
std::vector<Section>& children_list(const Path& parent, Song& song)
{
    if (parent.empty())
        return song.sections;
    return required_subsections_of(section_at(parent, song.sections));
}

// Nesting deeper would give a song that the reader refuses: nothing may be saved that cannot
// be opened again.
void require_room_below(const Path& parent, int levels)
{
    if (!fits_below(parent, levels))
        throw std::out_of_range("sections nested deeper than " + std::to_string(max_section_depth) + " levels");
}

// Every section named by the entries, all looked up before the caller changes one of them.
template <typename Entry>
std::vector<Section*> sections_of(const std::vector<Entry>& entries, Song& song)
{
    // All pointers are gathered first, so a bad path raises from section_at before any section
    // changes. The pointers stay valid because renaming and recolouring leave the tree's shape
    // alone.
    std::vector<Section*> found;
    found.reserve(entries.size());
    for (const auto& entry : entries)
        found.push_back(&section_at(entry.path, song.sections));
    return found;
}
} // namespace

void new_section_at_root::apply(Song& song)
{
    song.sections.push_back(Section{});
}

void new_section_at_root::undo(Song& song)
{
    // Undo relies on running in reverse order of apply, so the appended section is still last.
    song.sections.pop_back();
}

void new_section_at_end_of::apply(Song& song)
{
    // This is cleared first so that an apply that throws, or that needs no growth, leaves no
    // earlier growth for undo to take back.
    growth.reset();
    auto& section = section_at(path, song.sections);
    require_room_below(path, 1);
    required_subsections_of(section).push_back(Section{});
    growth = grow_to_fit_content(section, path, song);
}

void new_section_at_end_of::undo(Song& song)
{
    required_subsections_of(section_at(path, song.sections)).pop_back();
    if (growth)
        shrink_sections_on_path(*growth, song);
}

void insert_sections::apply(Song& song)
{
    growth.reset();
    const auto parent = parent_path(path);
    require_room_below(parent, section_levels(sections));
    if (parent.empty())
    {
        // At the top level there is no parent section to grow, so growth stays empty.
        insert_items(song.sections, path.back(), sections);
        return;
    }
    auto& section = section_at(parent, song.sections);
    if (std::holds_alternative<Clips>(section.children))
    {
        // A leaf's list is replaced whole, so the new sections start at index 0 whatever index was
        // asked for. path records that index so undo erases from there.
        required_subsections_of(section) = sections;
        path.back() = 0;
    }
    else
    {
        insert_items(std::get<std::vector<Section>>(section.children), path.back(), sections);
    }
    growth = grow_to_fit_content(section, parent, song);
}

void insert_sections::undo(Song& song)
{
    erase_items(children_list(parent_path(path), song), path.back(), sections.size());
    if (growth)
        shrink_sections_on_path(*growth, song);
}

remove_sections::remove_sections(const std::set<Path>& sectionPaths)
{
    const auto kept = without_descendants(sectionPaths);
    // Erasing {1} first would move {3} to index 2. Descending order erases {3}, then {1}.
    paths.assign(kept.rbegin(), kept.rend());
}

void remove_sections::apply(Song& song)
{
    std::vector<Section> copies;
    // The copies are taken before anything is erased, in the same order as paths.
    copy_sections(paths, song, copies);
    // Cleared so a repeated apply keeps no entries from an earlier run.
    removed.clear();
    for (std::size_t i = 0; i < paths.size(); ++i)
        removed.emplace(paths[i], std::move(copies[i]));
    // redo only erases; it does not copy again, because removed already holds the sections.
    redo(song);
}

void remove_sections::redo(Song& song)
{
    for (const auto& path : paths)
        erase_items(children_list(parent_path(path), song), path.back(), 1);
}

void remove_sections::undo(Song& song)
{
    // The map walks in ascending order, so lower indices go back first and each later section
    // returns to its old slot.
    for (const auto& [path, section] : removed)
        insert_items(children_list(parent_path(path), song), path.back(), {section});
}

wrap_in_new_section::wrap_in_new_section(const std::set<Path>& sectionPaths)
    : paths(without_descendants(sectionPaths))
{
}

void wrap_in_new_section::apply(Song& song)
{
    // Emptiness and the sibling test come before any copy or change, so a refused wrap leaves the
    // song untouched.
    if (paths.empty())
        throw std::out_of_range("no sections to wrap");
    // The new section goes where the first was: others from elsewhere in the tree would move.
    if (!are_siblings(paths))
        throw std::out_of_range("sections to wrap are not siblings");
    std::vector<Section> wrapped;
    copy_sections({paths.begin(), paths.end()}, song, wrapped);
    Section wrapper;
    // The wrapper is exactly as long as its children, so its content fits without growth.
    wrapper.length = total_length(wrapped);
    wrapper.children = std::move(wrapped);
    require_room_below(parent_path(*paths.begin()), section_levels(wrapper));
    removal = remove_sections(paths);
    // The other siblings have higher indices, so after removal the first path's index is still
    // where the block began. Wrapping {2} and {4} puts the wrapper at 2.
    insertion = insert_sections{{std::move(wrapper)}, *paths.begin(), std::nullopt};
    removal->apply(song);
    insertion->apply(song);
}

void wrap_in_new_section::undo(Song& song)
{
    // Reverse of apply: the wrapper comes out first, then the originals return to their indices.
    insertion->undo(song);
    removal->undo(song);
}

void wrap_in_new_section::redo(Song& song)
{
    removal->redo(song);
    // The removal's saved copies are reused. The insertion runs again and records its growth anew.
    insertion->apply(song);
}

set_section_names::set_section_names(const std::string& name, const std::set<Path>& sectionPaths)
{
    for (const auto& path : sectionPaths)
        entries.push_back({path, name, {}});
}

void set_section_names::apply(Song& song)
{
    const auto sections = sections_of(entries, song);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        // Each section's own old value is kept, so undo restores differing names one by one.
        entries[i].previous = sections[i]->name;
        sections[i]->name = entries[i].name;
    }
}

void set_section_names::undo(Song& song)
{
    const auto sections = sections_of(entries, song);
    for (std::size_t i = 0; i < entries.size(); ++i)
        sections[i]->name = entries[i].previous;
}

set_section_colors::set_section_colors(const Color& color, const std::set<Path>& sectionPaths)
{
    for (const auto& path : sectionPaths)
        entries.push_back({path, color, {}});
}

void set_section_colors::apply(Song& song)
{
    const auto sections = sections_of(entries, song);
    for (std::size_t i = 0; i < entries.size(); ++i)
    {
        entries[i].previous = sections[i]->color;
        sections[i]->color = entries[i].color;
    }
}

void set_section_colors::undo(Song& song)
{
    const auto sections = sections_of(entries, song);
    for (std::size_t i = 0; i < entries.size(); ++i)
        sections[i]->color = entries[i].previous;
}

void change_item_length::apply(Song& song)
{
    growth.reset();
    // With nothing applied, a refused change reports all of delta as its remainder.
    applied = 0;
    if (is_chord_path(path, song))
        changeChordEntry(song);
    else
        changeSection(song);
    report();
}

void change_item_length::undo(Song& song)
{
    if (is_chord_path(path, song))
    {
        auto& entry = chord_entry_at(path, song);
        // The voicing is put back too, because stretch_notes_at received the entry during apply.
        entry.length = previousLength;
        entry.voicing = previousVoicing;
    }
    else
    {
        section_at(path, song.sections).length = previousLength;
    }
    if (growth)
        shrink_sections_on_path(*growth, song);
}

bool change_item_length::accepts(MusicalTime length) const
{
    // Changes are all or nothing. A quarter note shortened by three sixteenths would leave one
    // sixteenth and is refused, because the new length must exceed it.
    return onRemainder && length + delta > durations::sixteenth_note;
}

void change_item_length::changeChordEntry(Song& song)
{
    auto& entry = chord_entry_at(path, song);
    previousLength = entry.length;
    previousVoicing = entry.voicing;
    if (accepts(previousLength))
    {
        entry.length += delta;
        applied = delta;
        growParent(song);
    }
    // This runs even when the change was refused; applied is then 0.
    stretch_notes_at(applied, previousLength, entry);
}

void change_item_length::changeSection(Song& song)
{
    auto& section = section_at(path, song.sections);
    previousLength = section.length;
    if (accepts(previousLength))
    {
        section.length += delta;
        applied = delta;
        growParent(song);
    }
}

// Lengthening an item may make its parent's content outgrow the parent; shortening one
// never shortens the parent.
void change_item_length::growParent(Song& song)
{
    const auto parent = parent_path(path);
    if (!is_section_path(parent, song))
        return;
    const auto excess = content_length_of(parent, song) - section_at(parent, song.sections).length;
    if (excess > 0 && delta > 0)
    {
        // With a parent of 8 whose content was 7, an entry grown by 3 makes the content 10. The
        // excess is 2, so the growth is 2. The growth never exceeds delta, so growth that was
        // already there before this change is not counted.
        growth = SectionGrowth{parent, std::min(delta, excess)};
        grow_sections_on_path(*growth, song);
    }
}

// Only the first apply reports: a redo must not hand the drag its remainder again.
void change_item_length::report()
{
    if (!onRemainder)
        return;
    // A do-nothing function replaces the callback instead of an empty one. accepts still holds on
    // a redo, while later reports reach no one.
    const auto call = std::exchange(onRemainder, [](MusicalTime) {});
    // This is either 0 or all of delta.
    call(delta - applied);
}
} // namespace orbelane::music
