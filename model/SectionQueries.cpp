/*
 * Read-only queries over the section tree. Each is a function object that reads a Song and writes
 * its answer to an out-parameter. sections_in_range makes one depth-first walk that tracks
 * absolute start times and clips each item to its parent's end. content_entry_at then searches the
 * sorted content list it produces. The other queries resolve a path through section_at or the tree
 * helpers; the checks built on is_section_path answer false instead of raising.
 */
#include "model/SectionQueries.h"

#include "model/CommandPaths.h"
#include "model/SectionTree.h"

#include <algorithm>

namespace orbelane::music
{
namespace
{
// One depth-first walk over the tree, appending as it goes, so the content comes out in
// time order. path holds the path of the section in hand.
class SectionRangeWalk
{
public:
    // The walk keeps references, so it must not outlive range or result.
    SectionRangeWalk(const sections_in_range& range, SectionQueryResult& result) : range(range), result(result) {}

    void walkList(const std::vector<Section>& sections, MusicalTime start, MusicalTime parentEnd)
    {
        for (unsigned index = 0; index < sections.size(); ++index)
        {
            // path names the visited section while visit runs; walkChords extends it with
            // child_path.
            path.push_back(index);
            visit(sections[index], start, parentEnd);
            path.pop_back();
            // start advances by each sibling's full length, not its visible one, so later siblings
            // keep their true times.
            start += sections[index].length;
        }
    }

private:
    void visit(const Section& section, MusicalTime start, MusicalTime parentEnd)
    {
        // Both ends are closed: a section that only touches the range is still reported.
        if (start + section.length < range.start || start > std::min(range.end, parentEnd))
            return;
        // A section of length 8 starting at 6 in a parent ending at 10 shows 4.
        const auto visible = std::min(section.length, parentEnd - start);
        // With minimum 2, a visible length of 2 becomes a label, and nothing inside it is visited.
        if (visible <= range.minimum)
        {
            result.content.push_back({path, start, visible, SectionLabel{section.name, section.color}});
            return;
        }
        result.sections.push_back({path, start, visible, section.name, section.color});
        // The tighter of the two ends is passed down, so every ancestor clips deeper items.
        const auto innerEnd = std::min(parentEnd, start + section.length);
        if (const auto* subsections = std::get_if<std::vector<Section>>(&section.children))
            walkList(*subsections, start, innerEnd);
        else
            walkChords(std::get<Clips>(section.children).chords, start, innerEnd);
    }

    void walkChords(const std::vector<ChordEntry>& chords, MusicalTime start, MusicalTime leafEnd)
    {
        for (unsigned index = 0; index < chords.size(); ++index)
        {
            const auto length = chords[index].length;
            // Unlike sections, a chord must start strictly before the leaf's clipped end, so one
            // beginning exactly there is left out.
            if (start + length >= range.start && start <= range.end && start < leafEnd)
                result.content.push_back({child_path(path, index), start, std::min(leafEnd - start, length),
                                          chords[index].chord});
            start += length;
        }
    }

    const sections_in_range& range;
    SectionQueryResult& result;
    Path path;
};
} // namespace

void sections_in_range::operator()(const Song& song, SectionQueryResult& result) const
{
    // The walk starts at 0 with the summed top-level length as the outer end, so top-level
    // sections are never clipped.
    MusicalTime total;
    for (const auto& section : song.sections)
        total += section.length;
    SectionRangeWalk{*this, result}.walkList(song.sections, 0, total);
}

std::optional<SectionQueryResult::ContentEntry> content_entry_at(const SectionQueryResult& result, MusicalTime time)
{
    const auto& content = result.content;
    // The end of the last item still counts as inside it.
    if (content.empty() || time < content.front().start
        || time > content.back().start + content.back().length)
        return std::nullopt;
    // upper_bound finds the first entry starting after time. With starts 0, 4 and 8, time 4 gives
    // the entry at 4. prev is safe because time is not before the first start.
    const auto after = std::upper_bound(content.begin(), content.end(), time,
                                        [](MusicalTime t, const auto& entry) { return t < entry.start; });
    return *std::prev(after);
}

Path path_of(const SectionQueryResult::ContentEntry& entry)
{
    return entry.path;
}

void section_start::operator()(const Song& song, MusicalTime& result) const
{
    // A path one past the end of its list has a start too, but names no section.
    section_at(path, song.sections);
    result = start_of_section(path, song.sections);
}

void section_end::operator()(const Song& song, MusicalTime& result) const
{
    const auto& section = section_at(path, song.sections);
    result = start_of_section(path, song.sections) + section.length;
}

void section_length::operator()(const Song& song, MusicalTime& result) const
{
    result = section_at(path, song.sections).length;
}

void section_name::operator()(const Song& song, std::string& result) const
{
    result = section_at(path, song.sections).name;
}

void section_content_length::operator()(const Song& song, MusicalTime& result) const
{
    result = content_length_of(path, song);
}

void section_accepts_subsections::operator()(const Song& song, bool& result) const
{
    if (path.empty())
    {
        result = true;
        return;
    }
    const auto* clips = std::get_if<Clips>(&section_at(path, song.sections).children);
    // True for a branch, and for a leaf whose clips are empty.
    result = clips == nullptr || clips_empty(*clips);
}

void is_section_at_path::operator()(const Song& song, bool& result) const
{
    result = is_section_path(path, song);
}

void content_count::operator()(const Song& song, std::int32_t& result) const
{
    result = content_count_of(path, song);
}

void copy_sections_at::operator()(const Song& song, std::vector<Section>& result) const
{
    copy_sections(paths, song, result);
}

void section_levels_at::operator()(const Song& song, int& result) const
{
    // Starting at 1 means that paths naming no section, or no paths at all, give 1.
    result = 1;
    for (const auto& path : paths)
        if (is_section_path(path, song))
            result = std::max(result, section_levels(section_at(path, song.sections)));
}

void sections_wrappable::operator()(const Song& song, bool& result) const
{
    bool valid = false;
    section_paths_valid{paths}(song, valid);
    if (!valid || !are_siblings(paths))
    {
        result = false;
        return;
    }
    int levels = 0;
    section_levels_at{paths}(song, levels);
    // The wrapper adds one level above the deepest selection. Sections that fill 2 levels need
    // room for 3 below the parent.
    result = fits_below(parent_path(*paths.begin()), 1 + levels);
}

void section_paths_valid::operator()(const Song& song, bool& result) const
{
    // all_of gives true for an empty set.
    result = std::all_of(paths.begin(), paths.end(), [&song](const Path& path) { return is_section_path(path, song); });
}

void chord_paths_valid::operator()(const Song& song, bool& result) const
{
    result = std::all_of(paths.begin(), paths.end(), [&song](const Path& path) { return is_chord_path(path, song); });
}
} // namespace orbelane::music
