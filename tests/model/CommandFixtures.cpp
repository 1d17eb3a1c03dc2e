/*
 * Builders for notes, chord entries and section trees, a fixed song built from them, and JSON
 * views of a song that fold away differences the model treats as equal. The JSON helpers convert
 * the song through the SongJson conversion and then walk its sections depth first.
 * empty_content_normalised drops per-track note lists that are empty and rewrites a leaf with no
 * chords and no remaining notes as a branch with an empty section list. section_identity_masked
 * does the same, then renumbers section ids in walk order and erases colours.
 */
#include "CommandFixtures.h"

#include "model/SongJson.h"

#include <functional>
#include <utility>

namespace orbelane::music::testing
{
Note note(MusicalTime position, MusicalTime length, std::int32_t pitch, float velocity)
{
    return Note{position, length, pitch, velocity};
}

ChordEntry entry(std::int32_t root, MusicalTime length, std::vector<Note> voicing)
{
    // Every chord built here has the intervals 4 and 7 above the given root; only the root, the
    // entry length and the voicing differ between entries.
    return ChordEntry{Chord{root, {4, 7}}, length, std::move(voicing)};
}

Section leaf(MusicalTime length, std::vector<ChordEntry> chords, std::map<std::uint32_t, std::vector<Note>> notes)
{
    Section section;
    section.length = length;
    section.children = Clips{std::move(chords), std::move(notes)};
    return section;
}

Section branch(MusicalTime length, std::vector<Section> subsections)
{
    Section section;
    section.length = length;
    section.children = std::move(subsections);
    return section;
}

Section nested_sections(int depth)
{
    auto section = leaf(41472);
    // With depth 3 the loop wraps twice, giving branch(branch(leaf)); a depth of 0 or 1 skips the
    // loop and returns the bare leaf.
    for (int level = 1; level < depth; ++level)
        section = branch(41472, {section});
    return section;
}

Song rich_song()
{
    Song song;
    song.name = "Fixture";
    song.bpm = 92.0;
    song.looping = LoopRegion{true, 10368, 62208};
    song.scale = Scale{9, ScaleType{"Minor", {2, 1, 2, 2, 1, 2, 2}}};
    song.chord_track.instrument = "built_in_grand_piano";
    song.tracks = {
        Track{TrackSettings{0.8f, -0.25f, false, false, "bass.sf2"}, "Bass", bass},
        Track{TrackSettings{0.7f, 0.5f, true, false, "direct_midi_out"}, "Lead", lead},
        Track{TrackSettings{0.6f, 0.0f, false, true, ""}, "Pad", pad},
    };
    song.sections = {
        leaf(41472,
             {entry(0, 10368, {note(0, 5184, 64), note(0, 10368, 60)}),
              entry(5, 10368, {note(0, 10368, 65)}),
              entry(7, 10368),
              entry(9, 10368, {note(5184, 5184, 69)})},
             {{bass, {note(0, 2592, 48), note(2592, 2592, 50), note(10368, 1296, 52)}},
              {lead, {note(0, 41472, 36)}}}),
        branch(41472,
               {leaf(20736, {entry(2, 10368), entry(4, 10368, {note(0, 2592, 62)})}, {{bass, {note(1296, 648, 72)}}}),
                branch(20736, {leaf(20736)})}),
        branch(10368, {}),
        leaf(20736),
        leaf(10368, {}, {{pad, {note(0, 1296, 60)}}}),
    };
    // Only the first two sections are named; the others keep whatever name a default Section has.
    song.sections[0].name = "Intro";
    song.sections[1].name = "Verse";
    return song;
}

std::string compact_json(const Song& song)
{
    return nlohmann::json(song).dump();
}

namespace
{
void for_each_section(nlohmann::json& sections, const std::function<void(nlohmann::json&)>& visit)
{
    for (auto& section : sections)
    {
        visit(section);
        auto& children = section["children"];
        // A branch's children hold a "sections" key and a leaf's hold "clips", so recursion stops
        // at leaves; each section is visited before its subsections.
        if (children.contains("sections"))
            for_each_section(children["sections"], visit);
    }
}

void normalise_empty_content(nlohmann::json& section)
{
    auto& children = section["children"];
    if (!children.contains("clips"))
        return;
    auto& clips = children["clips"];
    auto& byTrack = clips["clipByTrack"];
    nlohmann::json kept = nlohmann::json::array();
    // Each clipByTrack entry is read as a pair whose second element is the note list; only pairs
    // that still hold notes are kept.
    for (const auto& pair : byTrack)
        if (!pair[1].empty())
            kept.push_back(pair);
    byTrack = kept;
    // With no chords and no notes left, the leaf is rewritten to match an empty branch:
    // leaf(20736) becomes {"sections": []}, the same JSON that branch(20736, {}) produces.
    if (clips["chords"].empty() && byTrack.empty())
        children = nlohmann::json{{"sections", nlohmann::json::array()}};
}
} // namespace

nlohmann::json empty_content_normalised(const Song& song)
{
    nlohmann::json json = song;
    for_each_section(json["sections"], normalise_empty_content);
    return json;
}

nlohmann::json section_identity_masked(const Song& song)
{
    auto json = empty_content_normalised(song);
    unsigned number = 0;
    for_each_section(json["sections"], [&](nlohmann::json& section) {
        // Ids follow pre-order, so in rich_song() [0] gets 0, [1] gets 1, [1,0] gets 2, [1,1] gets
        // 3 and [1,1,0] gets 4.
        section["id"] = number++;
        section.erase("color");
    });
    return json;
}
} // namespace orbelane::music::testing
