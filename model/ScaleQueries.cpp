/*
 * Answers scale queries over the section tree: the scale at a position or path, and the spans of
 * scale across a region. A section without its own scale takes its parent's, and at the top the
 * song's. RegionWalk recurses through nested sections with the scale they inherit. It clips each
 * leaf to the region and, when asked, to its chord entries. It passes every span to
 * insert_scale_span, which keeps a sorted, non-overlapping result sorted.
 */
#include "model/ScaleQueries.h"

#include "model/Scales.h"
#include "model/SectionTree.h"

#include <algorithm>
#include <numeric>
#include <variant>

namespace orbelane::music
{
namespace
{
const std::vector<Section>* subsections_if_any(const Section& section)
{
    const auto* subsections = std::get_if<std::vector<Section>>(&section.children);
    // An empty subsection list counts as a leaf, so visit clips it as a span instead of recursing
    // into nothing.
    return subsections && !subsections->empty() ? subsections : nullptr;
}

MusicalTime chord_entries_length(const Section& section)
{
    const auto* clips = std::get_if<Clips>(&section.children);
    // A section that holds subsections has no chord entries of its own.
    if (!clips)
        return 0;
    return std::accumulate(clips->chords.begin(), clips->chords.end(), MusicalTime{},
                           [](MusicalTime sum, const ChordEntry& entry) { return sum + entry.length; });
}

class RegionWalk
{
public:
    RegionWalk(const scales_in_region_with_dead_zones& region, std::vector<ScaleQueryResultEntry>& result)
        : region(region), result(result)
    {
    }

    void walk(const std::vector<Section>& sections, MusicalTime start, MusicalTime regionEnd, const Scale& inherited)
    {
        for (const auto& section : sections)
        {
            const auto end = start + section.length;
            // Both tests include equality: a section ending exactly at region.start reaches visit,
            // where its zero-length span is dropped.
            if (end >= region.start && regionEnd >= start)
                visit(section, start, end, regionEnd, section.scale.value_or(inherited));
            start = end;
        }
    }

private:
    void visit(const Section& section, MusicalTime start, MusicalTime end, MusicalTime regionEnd, const Scale& scale)
    {
        if (const auto* subsections = subsections_if_any(section))
        {
            // The parent's end, capped at the region's end, limits the children, so children
            // reaching past it are cut short.
            walk(*subsections, start, std::min(end, regionEnd), scale);
            return;
        }
        const auto spanStart = std::max(region.start, start);
        auto spanEnd = std::min(end, regionEnd);
        if (region.limitToChordEntries)
            spanEnd = std::min(spanEnd, std::min(start + chord_entries_length(section), regionEnd));
        // Spans shorter than one unit are left out, leaving a gap in the result.
        if (spanEnd - spanStart < 1)
            return;
        insert_scale_span(result, {spanStart, spanEnd - spanStart, scale});
    }

    const scales_in_region_with_dead_zones& region;
    std::vector<ScaleQueryResultEntry>& result;
};

// The scale of the innermost section covering the position that sets one.
std::optional<Scale> innermost_scale_at(const std::vector<Section>& sections, MusicalTime start, MusicalTime position)
{
    for (const auto& section : sections)
    {
        const auto end = start + section.length;
        if (start <= position && position < end)
        {
            std::optional<Scale> found;
            if (const auto* subsections = std::get_if<std::vector<Section>>(&section.children))
                found = innermost_scale_at(*subsections, start, position);
            // A child's scale wins over the section's own; when no child sets one, the section's
            // own, possibly empty, is returned.
            return found ? found : section.scale;
        }
        start = end;
    }
    return std::nullopt;
}
} // namespace

void insert_scale_span(std::vector<ScaleQueryResultEntry>& spans, const ScaleQueryResultEntry& span)
{
    const auto spanEnd = span.start + span.length;
    std::vector<ScaleQueryResultEntry> kept;
    kept.reserve(spans.size() + 2);
    for (const auto& other : spans)
    {
        const auto otherEnd = other.start + other.length;
        // Entries disjoint from the new span stay whole. Overlapping ones keep only their parts
        // outside it, e.g. [0, 10) under [4, 6) leaves [0, 4) and [6, 10).
        if (otherEnd <= span.start || spanEnd <= other.start)
        {
            kept.push_back(other);
            continue;
        }
        if (other.start < span.start)
            kept.push_back({other.start, span.start - other.start, other.scale});
        if (spanEnd < otherEnd)
            kept.push_back({spanEnd, otherEnd - spanEnd, other.scale});
    }
    // upper_bound places the span after any kept entry that starts at the same time.
    const auto at = std::upper_bound(kept.begin(), kept.end(), span.start,
                                     [](MusicalTime start, const ScaleQueryResultEntry& entry) { return start < entry.start; });
    kept.insert(at, span);
    spans = std::move(kept);
}

void scales_in_region_with_dead_zones::operator()(const Song& song, std::vector<ScaleQueryResultEntry>& result) const
{
    // The walk starts at time 0, with the song's scale, or C major, as what top-level sections
    // inherit.
    RegionWalk(*this, result).walk(song.sections, 0, end, song.scale.value_or(c_major));
}

void scale_at_position::operator()(const Song& song, std::optional<Scale>& result) const
{
    const auto found = innermost_scale_at(song.sections, 0, position);
    // With no section scale at the position, the song's scale is used, and that may be empty too.
    result = found ? found : song.scale;
}

void scale_at_path::operator()(const Song& song, std::optional<Scale>& result) const
{
    auto sectionPath = path;
    // A chord entry's path ends in its index within the section, so dropping it reaches the
    // section.
    if (is_chord_path(sectionPath, song))
        sectionPath.pop_back();
    // Climbs from the section through its ancestors; the first scale found wins. Once the path is
    // empty, the song's scale is the answer.
    for (; !sectionPath.empty(); sectionPath.pop_back())
    {
        if (const auto& section = section_at(sectionPath, song.sections); section.scale)
        {
            result = section.scale;
            return;
        }
    }
    result = song.scale;
}

void song_scale::operator()(const Song& song, std::optional<Scale>& result) const
{
    result = song.scale;
}
} // namespace orbelane::music
