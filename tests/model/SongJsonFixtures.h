/*
 * Builds one song through the test builders and holds the exact compact JSON text that writing it
 * must give, plus the text of a default-constructed song. Tests compare writer output to these
 * strings byte for byte. Any change to the builders, to field defaults or to how the writer prints
 * numbers must therefore be matched here. Times are ticks in code and whole notes in the text,
 * where 10368 ticks make one whole note.
 */
#pragma once

#include "SongBuilders.h"

#include <string>

// A song that uses every part of the JSON form, and its compact text.
namespace orbelane::music::testing
{
// Section ids and colours are set by hand after building, so the text can state them exactly.
inline Song nested_fixture_song()
{
    Song song;
    song.name = "Sketch \"one\"";
    song.bpm = 96.5;
    song.scale = Scale{9, ScaleType{"Minor", {2, 1, 2, 2, 1, 2, 2}}};
    // At 10368 ticks per whole note this region prints as _start 1.0 and _end 3.0; the text has no
    // field for the false flag.
    song.looping = LoopRegion{false, 10368, 31104};
    // 0.75f and -0.25f are exact in float and print unchanged, while 0.9f widened to double prints
    // as 0.8999999761581421.
    song.chord_track = TrackSettings{0.75f, -0.25f, true, false, "built_in_grand_piano"};
    song.tracks = {track(11, "Bass", TrackSettings{0.9f, 0.0f, false, true, "direct_midi_out"}), track(12, "Lead")};

    // A 41472-tick leaf (4.0) holds two 20736-tick entries (2.0 each). The 183-tick bass note
    // prints as 183 / 10368 = 0.01765046296296296, and a note given no velocity writes 0.5.
    auto verse = leaf(41472,
                      {entry(20736, {note(0, 20736, 57, 0.8f), note(0, 20736, 60, 0.8f)}, Chord{9, {3, 7}}),
                       entry(20736, {}, Chord{5, {4, 7, 10}})},
                      {{11, {note(0, 1296, 45), note(2592, 183, 45, 0.25f)}}, {12, {}}}, "Verse");
    verse.id = 21;
    verse.color = section_colours[1];
    auto bridge = leaf(20736, {}, {}, "Bridge");
    bridge.id = 22;
    bridge.color = section_colours[3];
    bridge.scale = Scale{2, ScaleType{"Dorian", {2, 1, 2, 2, 2, 1, 2}}};
    // Part A's 62208 ticks is verse 41472 plus bridge 20736, written as 6.0.
    auto part = branch(62208, {verse, bridge}, "Part A");
    part.id = 20;
    part.color = section_colours[0];
    auto outro = leaf(10368, {}, {}, "Outro");
    outro.id = 23;
    outro.color = section_colours[4];
    song.sections = {part, outro};
    return song;
}

// Keys are sorted at every level. Sections without a scale write null, and clipByTrack is an array
// of [track id, notes] pairs rather than an object.
inline const std::string nested_fixture_text =
    R"({"bpm":96.5,"chord_track":{"instrument":"built_in_grand_piano","mute":true,"pan":-0.25,"solo":false,)"
    R"("volume":0.75},"looping":{"_end":3.0,"_start":1.0},"name":"Sketch \"one\"","scale":{"root":9,"type":)"
    R"({"name":"Minor","steps":[2,1,2,2,1,2,2]}},"sections":[{"children":{"sections":[{"children":{"clips":)"
    R"({"chords":[{"chord":{"intervals":[3,7],"root":9},"length":2.0,"voicing":[{"length":2.0,"pitch":57,)"
    R"("position":0.0,"velocity":0.800000011920929},{"length":2.0,"pitch":60,"position":0.0,)"
    R"("velocity":0.800000011920929}]},{"chord":{"intervals":[4,7,10],"root":5},"length":2.0,"voicing":[]}],)"
    R"("clipByTrack":[[11,[{"length":0.125,"pitch":45,"position":0.0,"velocity":0.5},{"length":)"
    R"(0.01765046296296296,"pitch":45,"position":0.25,"velocity":0.25}]],[12,[]]]}},"color":{"a":255,"b":154,)"
    R"("g":160,"r":54},"id":21,"length":4.0,"name":"Verse","scale":null},{"children":{"clips":{"chords":[],)"
    R"("clipByTrack":[]}},"color":{"a":255,"b":109,"g":161,"r":157},"id":22,"length":2.0,"name":"Bridge",)"
    R"("scale":{"root":2,"type":{"name":"Dorian","steps":[2,1,2,2,2,1,2]}}}]},"color":{"a":255,"b":136,"g":55,)"
    R"("r":160},"id":20,"length":6.0,"name":"Part A","scale":null},{"children":{"clips":{"chords":[],)"
    R"("clipByTrack":[]}},"color":{"a":255,"b":137,"g":122,"r":120},"id":23,"length":1.0,"name":"Outro",)"
    R"("scale":null}],"tracks":[{"id":11,"instrument":"direct_midi_out","mute":false,"name":"Bass","pan":0.0,)"
    R"("solo":true,"volume":0.8999999761581421},{"id":12,"instrument":"","mute":false,"name":"Lead","pan":0.0,)"
    R"("solo":false,"volume":0.8999999761581421}]})";

// A default song has 120 bpm, a loop from 0.0 to 4.0, root 0 with the Major steps, empty
// instruments, and no sections or tracks.
inline const std::string default_song_text =
    R"({"bpm":120.0,"chord_track":{"instrument":"","mute":false,"pan":0.0,"solo":false,)"
    R"("volume":0.8999999761581421},"looping":{"_end":4.0,"_start":0.0},"name":"","scale":{"root":0,)"
    R"("type":{"name":"Major","steps":[2,2,1,2,2,2,1]}},"sections":[],"tracks":[]})";
} // namespace orbelane::music::testing
