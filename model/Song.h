#pragma once

#include "model/Ids.h"
#include "model/MusicalTime.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

namespace orbelane::music
{
// Positions are relative to the section start inside Clips, relative to the chord entry's
// start inside a voicing, and absolute in a note selection.
struct Note
{
    MusicalTime position;
    MusicalTime length;
    std::int32_t pitch = 0;
    float velocity = 0.0f;

    friend bool operator==(const Note&, const Note&) = default;
    friend bool operator<(const Note& a, const Note& b)
    {
        return std::tie(a.position, a.length, a.pitch, a.velocity)
               < std::tie(b.position, b.length, b.pitch, b.velocity);
    }
};

struct Chord
{
    std::int32_t root = 0;
    std::set<std::uint16_t> intervals;

    friend bool operator==(const Chord&, const Chord&) = default;
};

struct ChordEntry
{
    Chord chord;
    MusicalTime length;
    std::vector<Note> voicing;

    friend bool operator==(const ChordEntry&, const ChordEntry&) = default;
};

// The content of a leaf section. Chord entries follow one another from the section start;
// notes are filed by track id.
struct Clips
{
    std::vector<ChordEntry> chords;
    std::map<std::uint32_t, std::vector<Note>> clipByTrack;

    friend bool operator==(const Clips&, const Clips&) = default;
};

struct Color
{
    std::uint16_t r = 0;
    std::uint16_t g = 0;
    std::uint16_t b = 0;
    std::uint16_t a = 0;

    friend bool operator==(const Color&, const Color&) = default;
};

// The colours a new section picks from, in palette order.
inline constexpr std::array<Color, 5> section_colour_table{{
    {160, 55, 136, 255},
    {54, 160, 154, 255},
    {55, 110, 160, 255},
    {157, 161, 109, 255},
    {120, 122, 137, 255},
}};
inline const std::vector<Color> section_colours{section_colour_table.begin(), section_colour_table.end()};

// One palette colour chosen with std::rand(), which is never seeded.
Color random_section_color();

struct ScaleType
{
    std::string name;
    std::vector<std::uint16_t> steps;

    friend bool operator==(const ScaleType&, const ScaleType&) = default;
};

struct Scale
{
    std::int32_t root = 0;
    ScaleType type;

    friend bool operator==(const Scale&, const Scale&) = default;
};

// C major built from literals, so a Song can be made before any other constant exists.
inline Scale make_c_major()
{
    return Scale{0, ScaleType{"Major", {2, 2, 1, 2, 2, 2, 1}}};
}

struct Section
{
    std::string name = "New Section";
    Color color = random_section_color();
    MusicalTime length = durations::four_whole_notes;
    std::optional<Scale> scale;
    // Index 0: subsections; index 1: content. Never both.
    std::variant<std::vector<Section>, Clips> children = Clips{};
    std::uint32_t id = next_unique_id();

    friend bool operator==(const Section&, const Section&) = default;
};

// How deep sections may nest, the top-level sections lying at depth 1. The song reader
// refuses anything deeper, so no command builds it.
inline constexpr int max_section_depth = 128;

// The output that plays a track; empty means the default one.
inline const std::string default_instrument;
// The SoundFont piano built into the program.
inline constexpr const char* built_in_piano_instrument = "built_in_grand_piano";

struct TrackSettings
{
    float volume = 0.9f;
    float pan = 0.0f;
    bool mute = false;
    bool solo = false;
    std::string instrument = default_instrument;

    friend bool operator==(const TrackSettings&, const TrackSettings&) = default;
};

struct Track
{
    TrackSettings settings;
    std::string name = "New Track";
    std::uint32_t id = next_unique_id();

    friend bool operator==(const Track&, const Track&) = default;
};

// Empty names the chord track; a value is the id of a Track.
using TrackHandle = std::optional<unsigned>;

struct LoopRegion
{
    bool enabled = false;
    MusicalTime _start = 0;
    MusicalTime _end = durations::four_whole_notes;

    friend bool operator==(const LoopRegion&, const LoopRegion&) = default;
};

struct Song
{
    TrackSettings chord_track;
    std::vector<Track> tracks;
    std::vector<Section> sections;
    double bpm = 120.0;
    LoopRegion looping;
    std::string name;
    std::optional<Scale> scale = make_c_major();

    friend bool operator==(const Song&, const Song&) = default;
};

// Whether a new song starts with an empty section to take the first chords.
enum class FirstSection
{
    none,
    oneEmpty,
};

// A default song whose chord track plays chordInstrument. The songs that documents start from
// differ only in these two choices.
Song new_song(std::string chordInstrument, FirstSection section);

// Raises the id counter above every track id, section id and note-map key of the value,
// so that nothing numbered later shares an id with what it holds.
void raise_id_counter_above(const Section& section);
void raise_id_counter_above(const Song& song);

std::ostream& operator<<(std::ostream& out, const Note& note);
std::ostream& operator<<(std::ostream& out, const Chord& chord);
std::ostream& operator<<(std::ostream& out, const Color& color);
std::ostream& operator<<(std::ostream& out, const Scale& scale);
} // namespace orbelane::music
