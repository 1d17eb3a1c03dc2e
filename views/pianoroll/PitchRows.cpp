/*
 * Builds pitch-class tables for a scale or a chord and derives piano-roll rows, chord time spans
 * and root-bar pitches from them. Tables feed rows_in_range, and the output of chord_spans feeds
 * span_at, which needs the spans sorted by start.
 */
#include "views/pianoroll/PitchRows.h"

#include "model/Scales.h"

#include <algorithm>

namespace orbelane::music::ui::pianoroll
{
PitchClassTable scale_pitch_class_table(const Scale& scale)
{
    PitchClassTable table{};
    int offset = 0;
    for (const auto step : scale.type.steps)
    {
        // The offset is recorded before its step is added, so the last step, back to the octave,
        // records nothing. Root 2 with steps 2,2,1 marks pitch classes 2, 4 and 6 at offsets 0, 2
        // and 4.
        table[static_cast<std::size_t>(wrap_pitch_class(scale.root + offset))] = {offset, true};
        offset += step;
    }
    return table;
}

PitchClassTable chord_pitch_class_table(const Chord& chord)
{
    PitchClassTable table{};
    table[static_cast<std::size_t>(wrap_pitch_class(chord.root))] = {0, true};
    for (const auto interval : chord.intervals)
        table[static_cast<std::size_t>(wrap_pitch_class(chord.root + interval))] = {interval, true};
    return table;
}

std::vector<PitchRow> rows_in_range(const PitchClassTable& table, int low, int high)
{
    std::vector<PitchRow> rows;
    for (int pitch = low; pitch <= high; ++pitch)
        if (const auto& entry = table[static_cast<std::size_t>(wrap_pitch_class(pitch))]; entry.present)
            rows.push_back({pitch, entry.offset});
    return rows;
}

std::vector<ChordSpan> chord_spans(const std::vector<ChordQueryResultEntry>& chords)
{
    std::vector<ChordSpan> spans;
    spans.reserve(chords.size());
    for (const auto& chord : chords)
        spans.push_back({chord.position, chord.position + chord.length, pitch_classes(chord.chord)});
    return spans;
}

const ChordSpan* span_at(const std::vector<ChordSpan>& spans, MusicalTime time)
{
    // Finds the first span starting after time, so the span before it is the last one starting at
    // or before time. With spans [0,4) and [4,8), time 4 gives the second span and time 8 gives
    // none.
    const auto after = std::upper_bound(spans.begin(), spans.end(), time,
                                        [](MusicalTime t, const ChordSpan& span) { return t < span.start; });
    if (after == spans.begin())
        return nullptr;
    const auto& span = *std::prev(after);
    return time < span.end ? &span : nullptr;
}

std::vector<int> root_bar_pitches(int root, int lowestPitch, int highestPitch)
{
    std::vector<int> pitches;
    // Starts at the root's pitch class in lowestPitch's octave, skips the lowest pitch itself and
    // keeps the highest. Root 0 from 60 to 84 gives 72 and 84.
    for (int pitch = wrap_pitch_class(root) + (lowestPitch / 12) * 12; pitch <= highestPitch; pitch += 12)
        if (pitch > lowestPitch)
            pitches.push_back(pitch);
    return pitches;
}
} // namespace orbelane::music::ui::pianoroll
