/*
 * Navigates and edits a song's tree of sections, addressed by paths of indices from the top-level
 * list down. Each Section's children is a variant that holds either a list of subsections (a
 * branch) or Clips (a leaf). Lookups walk this variant with vector::at and std::get_if, so a bad
 * path raises std::out_of_range. subsections_of and clips_of switch an empty section between the
 * two kinds. Time queries add up sibling lengths to turn a path or a time into an absolute start,
 * and length changes are applied to every section along a path, so ancestors keep covering their
 * children.
 */
#include "model/SectionTree.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <stdexcept>

namespace orbelane::music
{
namespace
{
// Shared message for any attempt to descend below a leaf, used by subsection_of and
// start_of_section.
const char* const noSubsections = "trying to access a subsection where are none!";

// Templated so the const and mutable overloads share one body; get_if gives null for a leaf, and
// at() raises for an index past the end.
template <typename SectionType>
auto& subsection_of(SectionType& section, unsigned index)
{
    auto* subsections = std::get_if<std::vector<Section>>(&section.children);
    if (subsections == nullptr)
        throw std::out_of_range(noSubsections);
    return subsections->at(index);
}

// The first index picks from top and each later one from the previous section's subsections;
// nothing is modified, so a throw at any depth leaves the tree as it was.
template <typename Sections>
auto& section_in(const Path& path, Sections& top)
{
    if (path.empty())
        throw std::out_of_range("empty section path");
    auto* section = &top.at(path.front());
    for (auto index = path.begin() + 1; index != path.end(); ++index)
        section = &subsection_of(*section, *index);
    return *section;
}

// Sums the lengths of the first count items; at() makes a count past the size raise.
MusicalTime summed_lengths(const auto& items, std::size_t count)
{
    MusicalTime sum;
    for (std::size_t i = 0; i < count; ++i)
        sum += items.at(i).length;
    return sum;
}

MusicalTime summed_lengths(const auto& items)
{
    return summed_lengths(items, items.size());
}

// A subsection list with nothing in it, which is different from a leaf that has no clips.
bool is_empty_branch(const Section& section)
{
    const auto* subsections = std::get_if<std::vector<Section>>(&section.children);
    return subsections != nullptr && subsections->empty();
}

// Half-open [start, start + length): with start 4 and length 2, times 4 and 5 are covered and 6 is
// not, and a zero-length section covers nothing.
bool covers(MusicalTime start, MusicalTime length, MusicalTime time)
{
    return time >= start && time - start < length;
}

// The subsection of branch (starting at start) that covers time, with its start.
template <typename SectionType>
std::pair<SectionType*, MusicalTime> covering_subsection(SectionType& branch, MusicalTime start, MusicalTime time)
{
    // Starts from the branch's own start and adds each subsection's length: a branch at 8 with
    // subsections of lengths 2 and 3 gives time 11 to the second, at start 10. Subsections shorter
    // in total than the branch can leave the time uncovered, which gives null.
    for (auto& subsection : std::get<std::vector<Section>>(branch.children))
    {
        if (covers(start, subsection.length, time))
            return {&subsection, start};
        start += subsection.length;
    }
    return {nullptr, start};
}

// Walks down from the top-level section covering time. A branch with no subsection over
// the time ends the walk at that branch, which the caller judges.
template <typename SectionType, typename Sections>
std::pair<SectionType*, MusicalTime> deepest_section_at(MusicalTime time, Sections& top)
{
    MusicalTime start;
    for (auto& section : top)
    {
        if (covers(start, section.length, time))
        {
            SectionType* current = &section;
            // Index 0 of children is taken as the subsection list, which covering_subsection reads
            // with std::get; a leaf ends the loop.
            while (current->children.index() == 0)
            {
                auto [next, nextStart] = covering_subsection(*current, start, time);
                if (next == nullptr)
                    return {current, start};
                current = next;
                start = nextStart;
            }
            return {current, start};
        }
        start += section.length;
    }
    // No top-level section covers time; start is then the summed length of all of them.
    return {nullptr, start};
}

void add_to_lengths_on_path(const Path& path, Song& song, MusicalTime amount)
{
    // A negative amount shrinks; for_each_section_on_path checks the whole path before any length
    // changes.
    for_each_section_on_path(path, song, [amount](Section& section) { section.length += amount; });
}
} // namespace

Section& section_at(const Path& path, std::vector<Section>& top)
{
    return section_in(path, top);
}

const Section& section_at(const Path& path, const std::vector<Section>& top)
{
    return section_in(path, top);
}

Section& subsection_at(Section& section, unsigned index)
{
    return subsection_of(section, index);
}

const Section& subsection_at(const Section& section, unsigned index)
{
    return subsection_of(section, index);
}

MusicalTime start_of_section(const Path& path, const std::vector<Section>& top)
{
    // Adds up, at each depth, the lengths of the siblings before the path's index. Example: top
    // lengths [4, 6] and path {1, 2}, where section 1 has subsections [1, 2, 3], give 4 from the
    // top and 1 + 2 = 3 inside, so 7.
    MusicalTime start;
    const std::vector<Section>* list = &top;
    for (std::size_t depth = 0; depth < path.size(); ++depth)
    {
        start += summed_lengths(*list, path[depth]);
        // Only indices with a level below them are looked up with at(), which is what lets the
        // last index be one past its list.
        if (depth + 1 < path.size())
        {
            const auto& parent = list->at(path[depth]);
            list = std::get_if<std::vector<Section>>(&parent.children);
            if (list == nullptr)
                throw std::out_of_range(noSubsections);
        }
    }
    return start;
}

std::vector<Section>* subsections_of(Section& section)
{
    // Only a leaf with no chords and no notes in any track may become a branch; any other leaf is
    // kept and null returned.
    if (const auto* clips = std::get_if<Clips>(&section.children))
    {
        if (!clips_empty(*clips))
            return nullptr;
        section.children = std::vector<Section>{};
    }
    return &std::get<std::vector<Section>>(section.children);
}

Clips* clips_of(Section& section)
{
    // Only a branch with no subsections may become a leaf, which starts with default-constructed
    // Clips.
    if (const auto* subsections = std::get_if<std::vector<Section>>(&section.children))
    {
        if (!subsections->empty())
            return nullptr;
        section.children = Clips{};
    }
    return &std::get<Clips>(section.children);
}

std::vector<Section>& required_subsections_of(Section& section)
{
    auto* subsections = subsections_of(section);
    if (subsections == nullptr)
        throw std::out_of_range("section holds content, not subsections");
    return *subsections;
}

Clips& required_clips_of(Section& section)
{
    auto* clips = clips_of(section);
    if (clips == nullptr)
        throw std::out_of_range("section holds subsections, not content");
    return *clips;
}

bool clips_empty(const Clips& clips)
{
    // Empty means no chord entries and every track's note list empty; tracks that are present but
    // hold no notes still count as empty.
    if (!clips.chords.empty())
        return false;
    for (const auto& [trackId, notes] : clips.clipByTrack)
        if (!notes.empty())
            return false;
    return true;
}

namespace
{
const char* const notAChordPath = "not a chord entry path";

// A chord path needs at least one section index and then the entry index.
Path parent_of(const Path& path)
{
    if (path.size() < 2)
        throw std::out_of_range(notAChordPath);
    return Path(path.begin(), path.end() - 1);
}

// An empty branch reads as a leaf without chords, so any index into it is out of range; a branch
// with subsections holds no chords and raises.
const std::vector<ChordEntry>& chords_of_leaf(const Section& section)
{
    // Static, so the returned reference stays valid after the call.
    static const std::vector<ChordEntry> none;
    if (is_empty_branch(section))
        return none;
    const auto* clips = std::get_if<Clips>(&section.children);
    if (clips == nullptr)
        throw std::out_of_range(notAChordPath);
    return clips->chords;
}
} // namespace

ChordEntry& chord_entry_at(const Path& path, Song& song)
{
    auto& section = section_at(parent_of(path), song.sections);
    // Checked on the unchanged section, so a bad index leaves an empty branch a branch.
    chords_of_leaf(section).at(path.back());
    // Reached only when the index was valid, which means the section already was a leaf, so
    // required_clips_of converts nothing here.
    return required_clips_of(section).chords.at(path.back());
}

const ChordEntry& chord_entry_at(const Path& path, const Song& song)
{
    return chords_of_leaf(section_at(parent_of(path), song.sections)).at(path.back());
}

bool is_section_path(const Path& path, const Song& song)
{
    if (path.empty())
        return false;
    // Any exception from the lookup, not only std::out_of_range, reads as not a section path.
    try
    {
        section_at(path, song.sections);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

bool is_chord_path(const Path& path, const Song& song)
{
    if (path.size() < 2)
        return false;
    const Path parent(path.begin(), path.end() - 1);
    if (!is_section_path(parent, song))
        return false;
    const auto* clips = std::get_if<Clips>(&section_at(parent, song.sections).children);
    // An empty branch holds no Clips and so gives no chord paths here, as it does in
    // chord_entry_at.
    return clips != nullptr && path.back() < clips->chords.size();
}

void for_each_section_on_path(const Path& path, Song& song, const std::function<void(Section&)>& visit)
{
    // Without this pass, a bad deep index would raise after the upper sections were visited,
    // leaving a growth applied to only part of the path.
    section_at(path, song.sections);
    auto* section = &song.sections.at(path.front());
    visit(*section);
    for (auto index = path.begin() + 1; index != path.end(); ++index)
    {
        section = &subsection_at(*section, *index);
        visit(*section);
    }
}

MusicalTime content_length_of(const Section& section)
{
    // A leaf's content length counts its chord entries only; notes in clipByTrack do not add to
    // it.
    if (const auto* clips = std::get_if<Clips>(&section.children))
        return summed_lengths(clips->chords);
    return summed_lengths(std::get<std::vector<Section>>(section.children));
}

MusicalTime content_length_of(const Path& path, const Song& song)
{
    if (path.empty())
        return summed_lengths(song.sections);
    return content_length_of(section_at(path, song.sections));
}

std::int32_t content_count_of(const Path& path, const Song& song)
{
    if (path.empty())
        return static_cast<std::int32_t>(song.sections.size());
    const auto& section = section_at(path, song.sections);
    if (const auto* clips = std::get_if<Clips>(&section.children))
        return static_cast<std::int32_t>(clips->chords.size());
    return static_cast<std::int32_t>(std::get<std::vector<Section>>(section.children).size());
}

void copy_sections(const std::vector<Path>& paths, const Song& song, std::vector<Section>& out)
{
    // Copies go to a staging list first, so a path that raises midway leaves out untouched; only
    // then are they moved onto its end.
    std::vector<Section> copies;
    copies.reserve(paths.size());
    for (const auto& path : paths)
        copies.push_back(section_at(path, song.sections));
    out.insert(out.end(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
}

std::optional<LeafAtTime> leaf_at_time(MusicalTime time, const Song& song)
{
    // The walk can stop at a branch whose subsections don't reach time, or at an empty branch;
    // neither holds Clips, so both give nullopt here.
    const auto [section, start] = deepest_section_at<const Section>(time, song.sections);
    if (section == nullptr)
        return std::nullopt;
    const auto* clips = std::get_if<Clips>(&section->children);
    if (clips == nullptr)
        return std::nullopt;
    return LeafAtTime{start, clips};
}

std::optional<LeafAtTimeForEdit> leaf_at_time_for_edit(MusicalTime time, Song& song)
{
    const auto [section, start] = deepest_section_at<Section>(time, song.sections);
    if (section == nullptr)
        return std::nullopt;
    // An empty branch becomes an empty leaf, but a branch whose subsections fall short still gives
    // null: a branch of length 8 with subsections 2 and 3 starting at 0 is returned for time 6,
    // and this gives nullopt.
    auto* clips = clips_of(*section);
    if (clips == nullptr)
        return std::nullopt;
    return LeafAtTimeForEdit{start, clips};
}

void grow_sections_on_path(const SectionGrowth& growth, Song& song)
{
    add_to_lengths_on_path(growth.path, song, growth.amount);
}

void shrink_sections_on_path(const SectionGrowth& growth, Song& song)
{
    // Same path with the amount negated, so applying it after grow_sections_on_path with the same
    // growth restores every length.
    add_to_lengths_on_path(growth.path, song, -growth.amount);
}

int section_levels(const Section& section)
{
    if (std::holds_alternative<Clips>(section.children))
        return 1;
    // A leaf counts one and a branch adds one to its list's levels; an empty list counts one, so
    // an empty branch gives 2.
    return 1 + section_levels(std::get<std::vector<Section>>(section.children));
}

int section_levels(const std::vector<Section>& sections)
{
    int levels = 1;
    for (const auto& section : sections)
        levels = std::max(levels, section_levels(section));
    return levels;
}

bool fits_below(const Path& parent, int levels)
{
    // Example: below parent {0} (size 1), a list of leaves (levels 1) needs max_section_depth of
    // at least 2.
    return static_cast<std::ptrdiff_t>(parent.size()) + levels <= max_section_depth;
}

std::optional<SectionGrowth> grow_to_fit_content(Section& section, const Path& path, Song& song)
{
    // Example: chord entries summing to 10 in a section of length 8 give an excess of 2, and every
    // section on path grows by 2; content that fits gives nullopt and changes nothing.
    const auto excess = content_length_of(section) - section.length;
    if (excess < 1)
        return std::nullopt;
    SectionGrowth growth{path, excess};
    grow_sections_on_path(growth, song);
    return growth;
}
} // namespace orbelane::music
