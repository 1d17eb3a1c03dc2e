/*
 * Answers read-only chord queries on a song. Single-path queries look up one entry with
 * chord_entry_at, and pitch_classes reduces a chord to its set of pitch classes. The region query
 * walks the section tree from time 0. Sections follow one another end to end, as do a leaf's chord
 * entries from the start of their section. Each entry's time is clipped to the region start and to
 * the smallest end among the region and every enclosing section.
 */
#include "model/ChordQueries.h"

#include "model/Scales.h"
#include "model/SectionTree.h"

#include <algorithm>

namespace orbelane::music
{
std::set<int> pitch_classes(const Chord& chord)
{
    // The root is always included, and the set merges coinciding classes: root 0 with interval 12
    // yields just {0}.
    std::set<int> classes{wrap_pitch_class(chord.root)};
    for (auto interval : chord.intervals)
        classes.insert(wrap_pitch_class(chord.root + interval));
    return classes;
}

void chords_at::operator()(const Song& song, std::vector<ChordEntry>& result) const
{
    for (const auto& path : paths)
        result.push_back(chord_entry_at(path, song));
}

void query_chord_at::operator()(const Song& song, Chord& result) const
{
    result = chord_entry_at(path, song).chord;
}

void chord_entry_length::operator()(const Song& song, MusicalTime& result) const
{
    result = chord_entry_at(path, song).length;
}

namespace
{
void collect_visible_chords(const std::vector<ChordEntry>& chords, MusicalTime start, MusicalTime end,
                            MusicalTime regionStart, std::vector<ChordQueryResultEntry>& result)
{
    auto entryStart = start;
    for (const auto& entry : chords)
    {
        const auto visibleStart = std::max(regionStart, entryStart);
        // Later entries start no earlier, so none of them can be visible either.
        if (visibleStart >= end)
            return;
        // An entry that merely touches the region gets zero length and is dropped: in region [4,
        // 8], an entry at 2 of length 2 gives visibleStart 4 and length min(4, 8) - 4 = 0.
        const auto visibleLength = std::min(entryStart + entry.length, end) - visibleStart;
        if (visibleLength > 0)
            result.push_back({visibleStart, visibleLength, entry.chord, pitch_classes(entry.chord)});
        // Advances past dropped entries too, so the entries that follow keep their true positions.
        entryStart += entry.length;
    }
}

// Each section's end clips everything inside it, at every depth.
void collect_chords_in_sections(const std::vector<Section>& sections, MusicalTime start, MusicalTime end,
                                MusicalTime regionStart, std::vector<ChordQueryResultEntry>& result)
{
    for (const auto& section : sections)
    {
        const auto sectionEnd = start + section.length;
        // Inclusive on both sides, so touching sections are still descended; their zero-length
        // parts are removed at the leaf.
        if (sectionEnd >= regionStart && start <= end)
        {
            const auto innerEnd = std::min(sectionEnd, end);
            if (const auto* clips = std::get_if<Clips>(&section.children))
                collect_visible_chords(clips->chords, start, innerEnd, regionStart, result);
            else
                collect_chords_in_sections(std::get<std::vector<Section>>(section.children), start, innerEnd,
                                           regionStart, result);
        }
        // Every section moves the start on, visited or not, because siblings are laid end to end.
        start = sectionEnd;
    }
}
} // namespace

void chords_in_region::operator()(const Song& song, std::vector<ChordQueryResultEntry>& result) const
{
    // Top-level sections begin at time 0; the region's start becomes regionStart while its end
    // clips.
    collect_chords_in_sections(song.sections, 0, end, start, result);
}
} // namespace orbelane::music
