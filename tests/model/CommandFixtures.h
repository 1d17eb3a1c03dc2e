#pragma once

#include "model/Command.h"
#include "model/Song.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orbelane::music::testing
{
// Ids of the standard tracks of rich_song().
inline constexpr std::uint32_t bass = 101;
inline constexpr std::uint32_t lead = 102;
inline constexpr std::uint32_t pad = 103;

using SongCommand = Command<Song>;

Note note(MusicalTime position, MusicalTime length, std::int32_t pitch, float velocity = 0.75f);
ChordEntry entry(std::int32_t root, MusicalTime length, std::vector<Note> voicing = {});
Section leaf(MusicalTime length, std::vector<ChordEntry> chords = {},
             std::map<std::uint32_t, std::vector<Note>> notes = {});
Section branch(MusicalTime length, std::vector<Section> subsections);
// depth sections, each but the innermost holding the next; the innermost an empty leaf. All
// are four whole notes long.
Section nested_sections(int depth);

// A song that holds every kind of node the commands meet:
//   [0] leaf 41472 (from 0), chord entries of 10368 each filling it, voicings, notes of bass
//       and lead
//   [1] branch 41472 (from 41472):
//       [1,0] leaf 20736, two chord entries of 10368, a note of bass
//       [1,1] branch 20736: [1,1,0] empty leaf 20736
//   [2] branch without subsections, 10368 (from 82944)
//   [3] empty leaf 20736 (from 93312)
//   [4] leaf 10368 (from 114048) holding a note of pad and no chord entries
// Tracks bass, lead and pad in that order; tempo, loop region and scale not the defaults.
Song rich_song();

// The compact JSON text of the song.
std::string compact_json(const Song& song);

// The song's JSON with the differences the model allows between equal songs taken out: a
// track's empty note list in a leaf is dropped, and an empty leaf is written as an empty
// branch (both count as empty and turn into each other on demand).
nlohmann::json empty_content_normalised(const Song& song);

// The song's JSON normalised as above, with the sections numbered in walk order and their
// colours dropped, for comparing songs in which a new section was drawn again.
nlohmann::json section_identity_masked(const Song& song);
} // namespace orbelane::music::testing
