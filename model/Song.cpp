/*
 * Builds fresh songs, picks random section colours, walks a song's tracks and nested sections so
 * the id counter ends above every id the song holds, and writes model values to streams as
 * readable text. The id walk recurses through subsections until it reaches leaf Clips, whose
 * note-map keys count as ids too.
 */
#include "model/Song.h"

#include <cstdlib>
#include <ostream>
#include <utility>

namespace orbelane::music
{
Color random_section_color()
{
    // The palette has five entries, so the index is rand() modulo 5; a rand() of 7, for example,
    // picks entry 2.
    return section_colour_table[static_cast<std::size_t>(std::rand()) % section_colour_table.size()];
}

Song new_song(std::string chordInstrument, FirstSection section)
{
    Song song;
    song.chord_track.instrument = std::move(chordInstrument);
    // The added section takes its defaults: a random colour, four whole notes, empty Clips and a
    // freshly numbered id.
    if (section == FirstSection::oneEmpty)
        song.sections.emplace_back();
    return song;
}

namespace
{
void raise_id_counter_above_note_keys(const Clips& clips)
{
    // Only the map keys are ids; the note vectors under them hold none.
    for (const auto& [trackId, notes] : clips.clipByTrack)
        raise_id_counter_above(trackId);
}
} // namespace

void raise_id_counter_above(const Section& section)
{
    raise_id_counter_above(section.id);
    // A section holds either subsections or Clips, so exactly one of the two branches runs.
    if (const auto* subsections = std::get_if<std::vector<Section>>(&section.children))
        for (const auto& subsection : *subsections)
            raise_id_counter_above(subsection);
    else
        raise_id_counter_above_note_keys(std::get<Clips>(section.children));
}

void raise_id_counter_above(const Song& song)
{
    // The chord track has no id, so only the listed tracks are visited.
    for (const auto& track : song.tracks)
        raise_id_counter_above(track.id);
    for (const auto& section : song.sections)
        raise_id_counter_above(section);
}

std::ostream& operator<<(std::ostream& out, const Note& note)
{
    return out << "Note{" << note.position << ", " << note.length << ", pitch " << note.pitch
               << ", velocity " << note.velocity << "}";
}

std::ostream& operator<<(std::ostream& out, const Chord& chord)
{
    out << "Chord{root " << chord.root << ", intervals";
    // The set gives the intervals in ascending order, so root 0 with {7, 4} prints "Chord{root 0,
    // intervals 4 7}".
    for (auto interval : chord.intervals)
        out << ' ' << interval;
    return out << "}";
}

std::ostream& operator<<(std::ostream& out, const Color& color)
{
    return out << "Color{" << color.r << ", " << color.g << ", " << color.b << ", " << color.a << "}";
}

std::ostream& operator<<(std::ostream& out, const Scale& scale)
{
    return out << "Scale{root " << scale.root << ", " << scale.type.name << "}";
}
} // namespace orbelane::music
