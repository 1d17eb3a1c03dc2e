/*
 * Builds the chord palette of a scale, one column per degree. palette_entries walks the scale's
 * pitch classes in the order scale_pitch_classes gives them. For each, it takes the first triad in
 * table order whose notes pass candidate_in_scale, and it skips the degree when none passes. That
 * triad seeds a column. add_extended then appends each extension joined onto the triad's
 * intervals, and add_suspended appends each suspension built on the triad's root, each through the
 * same scale check. Table order therefore decides both which triad wins and the order of chords
 * within a column.
 */
#include "model/ChordPalette.h"

#include "model/ChordQueries.h"
#include "model/Scales.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace orbelane::music::chords
{
using namespace intervals;

namespace
{
using Intervals = std::set<std::uint16_t>;

// Tried in this order and the first that fits wins, so a root whose scale holds both a major and a
// minor third gets the major triad.
const std::array<Intervals, 3> triads{{
    {major_third, perfect_fifth},
    {minor_third, perfect_fifth},
    {minor_third, diminished_fifth},
}};

// Added to the triad's own intervals.
const std::array<Intervals, 7> extensions{{
    {major_sixth},
    {minor_seventh},
    {major_seventh},
    {major_sixth, major_ninth},
    {major_ninth},
    {minor_seventh, major_ninth},
    {major_seventh, major_ninth},
}};

// Replacing the triad.
const std::array<Intervals, 3> suspensions{{
    {perfect_fifth},
    {major_second, perfect_fifth},
    {perfect_fourth, perfect_fifth},
}};

// The entry carries the pitch classes make_candidate computed, so the membership test and the
// caller share them without recomputing.
std::optional<Entry> candidate_in_scale(const Chord& chord, const std::set<int>& scalePitchClasses)
{
    auto candidate = make_candidate(chord);
    if (!contains_all(scalePitchClasses, candidate.pitchClasses))
        return std::nullopt;
    return candidate;
}

// Returns nothing when no triad of the table fits; the caller then leaves the degree out.
std::optional<Entry> triad_in_scale(int root, const std::set<int>& scalePitchClasses)
{
    for (const auto& triad : triads)
        if (auto entry = candidate_in_scale(Chord{root, triad}, scalePitchClasses))
            return entry;
    return std::nullopt;
}

// The triad's set arrives by value, so the union never alters the triad stored in the column; an
// interval in both sets appears once.
Intervals joined(Intervals intervals, const Intervals& added)
{
    intervals.insert(added.begin(), added.end());
    return intervals;
}

// Extensions sit on the triad chosen for this degree, so on a minor-triad degree, adding
// minor_seventh gives a minor seventh chord rather than a dominant one.
void add_extended(DegreeChords& column, const std::set<int>& scalePitchClasses)
{
    const auto& triad = column.triad.chord;
    for (const auto& extension : extensions)
        if (auto entry = candidate_in_scale(Chord{triad.root, joined(triad.intervals, extension)}, scalePitchClasses))
            column.extended.push_back(std::move(*entry));
}

// Only the root is kept; each suspension's intervals replace the triad's instead of joining them.
void add_suspended(DegreeChords& column, const std::set<int>& scalePitchClasses)
{
    for (const auto& suspension : suspensions)
        if (auto entry = candidate_in_scale(Chord{column.triad.chord.root, suspension}, scalePitchClasses))
            column.suspended.push_back(std::move(*entry));
}
} // namespace

Entry make_candidate(const Chord& chord)
{
    return Entry{chord, pitch_classes(chord)};
}

std::vector<DegreeChords> palette_entries(const Scale& scale)
{
    // The set serves membership tests, while the loop below takes its degrees and their order from
    // scale_pitch_classes.
    const auto scalePitchClasses = scale_pitch_class_set(scale);
    std::vector<DegreeChords> columns;
    for (const auto degree : scale_pitch_classes(scale))
    {
        auto triad = triad_in_scale(degree, scalePitchClasses);
        // A degree without a fitting triad gets no column, so there can be fewer columns than
        // degrees.
        if (!triad)
            continue;
        DegreeChords column{std::move(*triad), {}, {}};
        add_extended(column, scalePitchClasses);
        add_suspended(column, scalePitchClasses);
        columns.push_back(std::move(column));
    }
    return columns;
}
} // namespace orbelane::music::chords
