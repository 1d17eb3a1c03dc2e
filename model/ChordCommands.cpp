#include "model/ChordCommands.h"

#include "model/CommandPaths.h"
#include "model/NoteVectors.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>

namespace orbelane::music
{
namespace
{
template <typename Item>
auto position(std::vector<Item>& list, std::size_t index)
{
    return list.begin() + static_cast<std::ptrdiff_t>(index);
}

template <typename Item>
void insert_into(std::vector<Item>& list, std::size_t index, const std::vector<Item>& inserted)
{
    if (index > list.size())
        throw std::out_of_range("insertion index beyond the list");
    list.insert(position(list, index), inserted.begin(), inserted.end());
}

MusicalTime summed_lengths(const std::vector<ChordEntry>& entries)
{
    MusicalTime sum;
    for (const auto& entry : entries)
        sum += entry.length;
    return sum;
}

Clips& clips_holding(const Path& chordPath, Song& song)
{
    return required_clips_of(section_at(parent_path(chordPath), song.sections));
}
} // namespace

Section section_of_chords(const std::vector<ChordEntry>& entries)
{
    Section section;
    section.length = std::max(durations::four_whole_notes, summed_lengths(entries));
    std::get<Clips>(section.children).chords = entries;
    return section;
}

void insert_chords::apply(Song& song)
{
    growth.reset();
    const auto parent = parent_path(path);
    if (parent.empty())
    {
        insert_into(song.sections, path.back(), {section_of_chords(entries)});
        return;
    }
    auto& section = section_at(parent, song.sections);
    insertInto(section);
    if (growParent)
        growToFit(section, parent, song);
}

void insert_chords::insertInto(Section& section)
{
    if (auto* clips = std::get_if<Clips>(&section.children))
    {
        insert_into(clips->chords, path.back(), entries);
        return;
    }
    auto& subsections = std::get<std::vector<Section>>(section.children);
    if (subsections.empty())
    {
        section.children = Clips{entries, {}};
        path.back() = 0;
        return;
    }
    insert_into(subsections, path.back(), {section_of_chords(entries)});
}

void insert_chords::growToFit(const Section& section, const Path& parent, Song& song)
{
    const auto excess = content_length_of(section) - section.length;
    if (excess <= 0)
        return;
    growth = SectionGrowth{parent, std::min(excess, summed_lengths(entries))};
    grow_sections_on_path(*growth, song);
}

void insert_chords::undo(Song& song)
{
    const auto parent = parent_path(path);
    if (parent.empty())
    {
        song.sections.erase(position(song.sections, path.back()));
        return;
    }
    auto& section = section_at(parent, song.sections);
    if (auto* clips = std::get_if<Clips>(&section.children))
    {
        const auto first = position(clips->chords, path.back());
        clips->chords.erase(first, first + static_cast<std::ptrdiff_t>(entries.size()));
    }
    else
    {
        auto& subsections = std::get<std::vector<Section>>(section.children);
        subsections.erase(position(subsections, path.back()));
    }
    if (growth)
        shrink_sections_on_path(*growth, song);
}

remove_chords::remove_chords(const std::set<Path>& chordPaths)
    : paths(chordPaths.rbegin(), chordPaths.rend())
{
}

void remove_chords::apply(Song& song)
{
    std::map<Path, ChordEntry> copies;
    for (const auto& path : paths)
        copies.emplace(path, chord_entry_at(path, std::as_const(song)));
    removed = std::move(copies);
    redo(song);
}

void remove_chords::redo(Song& song)
{
    for (const auto& path : paths)
    {
        auto& chords = clips_holding(path, song).chords;
        chords.erase(position(chords, path.back()));
    }
}

void remove_chords::undo(Song& song)
{
    for (const auto& [path, entry] : removed)
    {
        auto& chords = clips_holding(path, song).chords;
        chords.insert(position(chords, path.back()), entry);
    }
}

void replace_chord_at::apply(Song& song)
{
    const auto replacedLength = chord_entry_at(path, std::as_const(song)).length;
    auto replacement = entries;
    for (auto& entry : replacement)
    {
        if (entry.length == replacedLength || replacedLength <= 0)
            continue;
        stretch_notes_at(replacedLength - entry.length, entry.length, entry);
        entry.length = replacedLength;
    }
    removal = remove_chords(path_set_of_one(path));
    insertion = insert_chords{std::move(replacement), path, false, std::nullopt};
    removal->apply(song);
    insertion->apply(song);
}

void replace_chord_at::undo(Song& song)
{
    insertion->undo(song);
    removal->undo(song);
}

void replace_chord_at::redo(Song& song)
{
    removal->redo(song);
    insertion->apply(song);
}
} // namespace orbelane::music
