#pragma once

#include "model/ChordQueries.h"
#include "model/MusicalTime.h"
#include "model/Song.h"

#include <array>
#include <optional>
#include <set>
#include <vector>

namespace orbelane::music::ui::pianoroll
{
// For each pitch class 0 … 11: whether it belongs to a scale or chord, and its offset in
// semitones above the root.
struct PitchClassEntry
{
    int offset = 0;
    bool present = false;

    friend bool operator==(const PitchClassEntry&, const PitchClassEntry&) = default;
};

using PitchClassTable = std::array<PitchClassEntry, 12>;

PitchClassTable scale_pitch_class_table(const Scale& scale);
// When two chord tones share a pitch class the larger interval's offset remains.
PitchClassTable chord_pitch_class_table(const Chord& chord);

struct PitchRow
{
    int pitch = 0;
    int offset = 0;

    friend bool operator==(const PitchRow&, const PitchRow&) = default;
};

// Every pitch of [low, high] whose pitch class the table holds, ascending.
std::vector<PitchRow> rows_in_range(const PitchClassTable& table, int low, int high);

// Where a chord sounds and which pitch classes it holds.
struct ChordSpan
{
    MusicalTime start;
    MusicalTime end;
    std::set<int> pitchClasses;

    friend bool operator==(const ChordSpan&, const ChordSpan&) = default;
};

std::vector<ChordSpan> chord_spans(const std::vector<ChordQueryResultEntry>& chords);

// The span that sounds at the time: the last one starting at or before it, when the time
// lies before its end. Spans are in time order.
const ChordSpan* span_at(const std::vector<ChordSpan>& spans, MusicalTime time);

// Candidate pitches of a chord's root bars in the visible pitch range.
std::vector<int> root_bar_pitches(int root, int lowestPitch, int highestPitch);
} // namespace orbelane::music::ui::pianoroll
