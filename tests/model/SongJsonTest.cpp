/*
 * Tests the JSON form of a song: that writing gives the fixture texts exactly, that reading undoes
 * writing, and which inputs reading refuses with which exception. Wrong JSON types surface as
 * json::type_error, missing keys as json::out_of_range, and numbers outside a field's range as
 * std::out_of_range. Several tests patch one field of a freshly parsed fixture through a JSON
 * pointer and expect one of these. Only the id-counter test touches global state, and it restores
 * it.
 */
#include "SongJsonFixtures.h"

#include "model/Ids.h"
#include "model/JsonNumbers.h"
#include "model/SongJson.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orbelane::music
{
namespace
{
using nlohmann::json;
using testing::default_song_text;
using testing::leaf;
using testing::nested_fixture_song;
using testing::nested_fixture_text;
using testing::note;

// Uses the free from_json overload, reading into a default-constructed song, as the other readers
// do.
Song song_from(const json& value)
{
    Song song;
    from_json(value, song);
    return song;
}

TEST(SongJson, WritesTheDefaultSongCompactlyWithSortedKeys)
{
    // Both directions: a default Song must write the default text, and reading that text must
    // write the same bytes again.
    EXPECT_EQ(json(Song{}).dump(), default_song_text);
    EXPECT_EQ(json(song_from(json::parse(default_song_text))).dump(), default_song_text);
}

TEST(SongJson, WritesANestedSongAndReadsItBackByteForByte)
{
    const auto song = nested_fixture_song();
    EXPECT_EQ(json(song).dump(), nested_fixture_text);

    // Equality checks every field the text carries; writing the read song again checks that
    // nothing was lost or reformatted.
    const auto read = song_from(json::parse(nested_fixture_text));
    EXPECT_EQ(read, song);
    EXPECT_EQ(json(read).dump(), nested_fixture_text);
}

TEST(SongJson, WritesANoteWithTimesInWholeNotes)
{
    // 2592 ticks is 2592 / 10368 = 0.25 of a whole note, and 1296 ticks is 0.125.
    EXPECT_EQ(json(note(2592, 1296, 60, 0.5f)).dump(),
              R"({"length":0.125,"pitch":60,"position":0.25,"velocity":0.5})");
}

TEST(SongJson, ReadsEveryWrittenTimeBackExactly)
{
    // 183 ticks has no short decimal form, yet the printed digits read back to exactly 183.
    EXPECT_EQ(json(MusicalTime{183}).dump(), "0.01765046296296296");
    EXPECT_EQ(json::parse("0.01765046296296296").get<MusicalTime>(), MusicalTime{183});
    // Checks every tick value across 2 × 41472 ticks, eight whole notes, then a large value and
    // the top two values up to max_song_time.
    for (std::int64_t ticks = 0; ticks < 2 * 41472; ++ticks)
        ASSERT_EQ(json(MusicalTime{ticks}).get<MusicalTime>(), MusicalTime{ticks}) << ticks;
    for (const MusicalTime ticks : {MusicalTime{123456789}, max_song_time - 1, max_song_time})
        EXPECT_EQ(json(ticks).get<MusicalTime>(), ticks);
    // Any JSON number counts.
    EXPECT_EQ(json::parse("1").get<MusicalTime>(), durations::whole_note);
}

TEST(SongJson, ReadsRootsModuloTwelve)
{
    // Both the Chord and the Scale reader wrap roots into 0..11: 14 gives 2, -1 and -13 give 11,
    // -12 gives 0.
    for (const auto& [root, expected] : std::vector<std::pair<int, int>>{{14, 2}, {-1, 11}, {-12, 0}, {11, 11}, {-13, 11}})
    {
        EXPECT_EQ((json{{"root", root}, {"intervals", {3, 7}}}.get<Chord>().root), expected) << root;
        EXPECT_EQ((json{{"root", root}, {"type", {{"name", "Major"}, {"steps", {2}}}}}.get<Scale>().root), expected)
            << root;
    }
}

TEST(SongJson, ReadsAnyScaleValueButAnObjectAsNoScale)
{
    auto text = json::parse(default_song_text);
    // Null, a number, a string and an array all read as no scale; only an object yields a Scale.
    for (const json& value : {json(nullptr), json(5), json("C major"), json::array()})
    {
        text["scale"] = value;
        EXPECT_EQ(song_from(text).scale, std::nullopt) << value;
    }
    // A missing key, unlike a value that is not an object, throws.
    text.erase("scale");
    EXPECT_THROW(song_from(text), json::out_of_range);
}

TEST(SongJson, ReadsTrackHandles)
{
    // The reader is given null for chordTrack and the writer emits 0; both stand for the chord
    // track. A negative trackId fails the range check with std::out_of_range, not a library
    // exception.
    EXPECT_EQ(track_handle_from_json(json::parse(R"({"chordTrack":null})")), std::nullopt);
    EXPECT_EQ(track_handle_from_json(json::parse(R"({"trackId":7})")), TrackHandle{7});
    EXPECT_THROW(track_handle_from_json(json::object()), json::out_of_range);
    EXPECT_THROW(track_handle_from_json(json::parse(R"({"trackId":-7})")), std::out_of_range);
    EXPECT_EQ(track_handle_to_json(std::nullopt).dump(), R"({"chordTrack":0})");
    EXPECT_EQ(track_handle_to_json(7).dump(), R"({"trackId":7})");
}

TEST(SongJson, ReadsChildrenAsClipsWhenTheKeyIsThere)
{
    // A leaf's JSON already holds a clips object; a sections key added beside it still reads as
    // alternative 1, which the test's name ties to clips.
    auto section = json(leaf(41472));
    section["children"]["sections"] = json::array({json(leaf(100))});
    EXPECT_EQ(section.get<Section>().children.index(), 1u);

    // children must be an object; once it holds only sections, the reader yields a vector of
    // sections.
    section["children"] = json::array();
    EXPECT_THROW(section.get<Section>(), json::type_error);
    section["children"] = {{"sections", json::array({json(leaf(100))})}};
    EXPECT_EQ(std::get<std::vector<Section>>(section.get<Section>().children).size(), 1u);
}

TEST(SongJson, AssignsWhatWasReadBeforeAMissingKey)
{
    auto text = json::parse(nested_fixture_text);
    text.erase("looping");
    Song song;
    song.looping = LoopRegion{true, 1, 2};
    // The read fails on the missing looping key, yet the song holds every other fixture field
    // while keeping its own looping value. A failed read can therefore leave the target partly
    // overwritten.
    EXPECT_THROW(from_json(text, song), json::out_of_range);

    auto expected = nested_fixture_song();
    expected.looping = LoopRegion{true, 1, 2};
    EXPECT_EQ(song, expected);
}

TEST(SongJson, ReadsTheLoopRegionButNotTheLoopFlag)
{
    auto looped = nested_fixture_song();
    // The text carries only _start and _end, so the flag reads back false while the region
    // survives.
    looped.looping.enabled = true;
    const auto read = song_from(json(looped));
    EXPECT_FALSE(read.looping.enabled);
    EXPECT_EQ(read.looping._start, MusicalTime{10368});
    EXPECT_EQ(read.looping._end, MusicalTime{31104});
}

const std::string verse = "/sections/0/children/sections/0";
// clipByTrack/0 is the bass track's [11, notes] pair, /1 its note array, and /0 its first note.
const std::string bassNote = verse + "/children/clips/clipByTrack/0/1/0";
const std::string voicingNote = verse + "/children/clips/chords/0/voicing/0";

struct BadValue
{
    std::string pointer;
    json value;
};

TEST(SongJson, RefusesNumbersOutOfRangeForTheirField)
{
    // The cases include pitches 128 and -1, velocities outside 0..1, negative or huge times, ids
    // above 2^31 - 1, colour channel 256, float fields at ±1e39 beyond float range, and bpm values
    // 0, 0.5, 5e-324 and 1e300.
    const std::vector<BadValue> cases{
        {bassNote + "/pitch", 128},
        {bassNote + "/pitch", -1},
        {bassNote + "/pitch", 1e300},
        {voicingNote + "/velocity", 1.5},
        {voicingNote + "/velocity", -0.1},
        {bassNote + "/position", -0.1},
        {bassNote + "/length", -1},
        {bassNote + "/length", 1e300},
        {voicingNote + "/position", 1e12},
        {verse + "/length", -4.0},
        {verse + "/id", -1},
        {verse + "/id", 4294967296},
        {verse + "/id", 2147483648},
        {"/tracks/0/id", 4294967295},
        {verse + "/children/clips/clipByTrack/0/0", 2147483648},
        {verse + "/id", 1e20},
        {verse + "/color/r", 256},
        {verse + "/children/clips/chords/0/chord/root", 2147483648},
        {verse + "/children/clips/chords/0/chord/intervals/0", 65536},
        {verse + "/children/clips/chords/0/length", -2.0},
        {verse + "/children/clips/clipByTrack/0/0", -11},
        {"/scale/type/steps/0", -1},
        {"/tracks/0/id", 18446744073709551615u},
        {"/tracks/0/volume", 1e39},
        {"/chord_track/pan", -1e39},
        {"/bpm", 0},
        {"/bpm", -120},
        {"/bpm", 5e-324},
        {"/bpm", 0.5},
        {"/bpm", 1e300},
        {"/looping/_end", -1},
    };
    for (const auto& [pointer, value] : cases)
    {
        // Each case starts from a fresh parse, so exactly one field is out of range.
        auto text = json::parse(nested_fixture_text);
        text[json::json_pointer(pointer)] = value;
        EXPECT_THROW(song_from(text), std::out_of_range) << pointer << " = " << value;
    }
}

TEST(SongJson, RefusesValuesOfTheWrongType)
{
    const std::vector<BadValue> cases{
        {"/name", 5},
        {"/bpm", "fast"},
        {"/tracks", json::object()},
        {"/sections/1", "section"},
        {bassNote + "/pitch", "C4"},
        {bassNote + "/velocity", true},
        {verse + "/children/clips/clipByTrack", json::object()},
        {verse + "/children/clips/clipByTrack/0", 11},
        {verse + "/children/clips/chords/0/chord/intervals", 3},
        {"/chord_track/mute", 1},
        {"/tracks/0/instrument", nullptr},
    };
    for (const auto& [pointer, value] : cases)
    {
        auto text = json::parse(nested_fixture_text);
        text[json::json_pointer(pointer)] = value;
        // Wrong types fail the library's type checks; for example, integer 1 is not taken as the
        // bool mute and null is not taken as a string.
        EXPECT_THROW(song_from(text), json::type_error) << pointer << " = " << value;
    }
}

TEST(SongJson, AcceptsAnyNumberThatFitsItsField)
{
    auto text = json::parse(nested_fixture_text);
    // 45.7 reads equal to the fixture's 45, so a fractional pitch loses its fraction. 21.0 is
    // accepted as an integer id, and the integer 4 as a time of four whole notes.
    text[json::json_pointer(bassNote + "/pitch")] = 45.7;
    text[json::json_pointer(verse + "/id")] = 21.0;
    text[json::json_pointer(verse + "/length")] = 4;
    text[json::json_pointer("/bpm")] = 96.5;
    EXPECT_EQ(song_from(text), nested_fixture_song());
}

// Ids up to 2^31 - 1 are read; the counter goes on above them, far from wrapping.
constexpr std::uint32_t max_stored_id = 0x7fff'ffff;

TEST(SongJson, ReadsIdsUpToTheCapAndTheCounterGoesOnAboveThem)
{
    auto text = json::parse(nested_fixture_text);
    text[json::json_pointer(verse + "/id")] = max_stored_id;
    text[json::json_pointer("/tracks/0/id")] = max_stored_id - 1;
    text[json::json_pointer(verse + "/children/clips/clipByTrack/0/0")] = max_stored_id - 2;
    const auto song = song_from(text);
    // The id counter is global and other tests build tracks, so its value is saved and put back.
    const auto saved = unique_id_counter.load();
    raise_id_counter_above(song);
    // After three ids at or just below the cap, a new Track takes the cap plus one, showing the
    // counter was moved above every id read.
    EXPECT_EQ(Track{}.id, max_stored_id + 1);
    unique_id_counter = saved;
}

TEST(SongJson, SortsTheNotesOfAVectorReadOutOfOrder)
{
    // Notes at 500, 0 and 200 come back sorted by position, both in a track's notes and in a
    // voicing.
    const auto notes = json::array({json(note(500, 10)), json(note(0, 10)), json(note(200, 10))});
    const auto clips = json{{"chords", {{{"chord", Chord{}}, {"length", 1.0}, {"voicing", notes}}}},
                            {"clipByTrack", {{7, notes}}}}
                           .get<Clips>();
    const std::vector<Note> sorted{note(0, 10), note(200, 10), note(500, 10)};
    EXPECT_EQ(clips.clipByTrack.at(7), sorted);
    EXPECT_EQ(clips.chords.at(0).voicing, sorted);
}

TEST(SongJson, KeepsTheFirstNotesOfATrackIdThatOccursTwice)
{
    const auto clips =
        json{{"chords", json::array()}, {"clipByTrack", {{7, {note(0, 1)}}, {7, {note(5, 1)}}, {8, json::array()}}}}
            .get<Clips>();
    EXPECT_EQ(clips.clipByTrack, (std::map<std::uint32_t, std::vector<Note>>{{7, {note(0, 1)}}, {8, {}}}));
    EXPECT_THROW((json{{"chords", json::array()}, {"clipByTrack", {{7}}}}.get<Clips>()), json::out_of_range);
}

// Built as text: copying ever deeper values level by level would take quadratic time.
json sections_nested(int depth)
{
    // Each opening is a section whose children list stays open. It repeats depth - 1 times around
    // one leaf, so depth counts the leaf too. For depth 3, two openings, the leaf and two closings
    // are written.
    const std::string opening = R"({"id":1,"name":"n","color":{"r":0,"g":0,"b":0,"a":255},"length":1.0,"scale":null,)"
                                R"("children":{"sections":[)";
    const std::string closing = "]}}";
    std::string text = "[";
    for (int level = 1; level < depth; ++level)
        text += opening;
    text += json(leaf(100)).dump();
    for (int level = 1; level < depth; ++level)
        text += closing;
    return json::parse(text + "]");
}

TEST(SongJson, RefusesSectionsNestedDeeperThanTheLimit)
{
    auto text = json::parse(default_song_text);
    // Exactly max_section_depth levels are read; one level more throws.
    text["sections"] = sections_nested(max_section_depth);
    EXPECT_NO_THROW(song_from(text));
    text["sections"] = sections_nested(max_section_depth + 1);
    EXPECT_THROW(song_from(text), std::out_of_range);
}

TEST(SongJson, RefusesListsLongerThanASongMayLast)
{
    auto text = json::parse(default_song_text);
    // One section exactly max_song_time long is accepted; adding a 1-tick section pushes the total
    // past the cap. The same sum rule applies to the chord entries of a clip.
    const auto longest = json(max_song_time);
    auto section = json(leaf(0));
    section["length"] = longest;
    text["sections"] = json::array({section});
    EXPECT_NO_THROW(song_from(text));
    text["sections"].push_back(json(leaf(1)));
    EXPECT_THROW(song_from(text), std::out_of_range);

    auto clips = json(Clips{});
    clips["chords"] = {{{"chord", Chord{}}, {"length", longest}, {"voicing", json::array()}},
                       {{"chord", Chord{}}, {"length", 1.0}, {"voicing", json::array()}}};
    EXPECT_THROW(clips.get<Clips>(), std::out_of_range);
}

TEST(SongJson, WritesAndReadsPathSets)
{
    // std::set orders paths lexicographically, so {1, 2} precedes {1, 10, 0} because 2 < 10.
    const std::set<Path> paths{{0}, {1, 2}, {1, 10, 0}};
    const auto written = path_set_to_json(paths);
    EXPECT_EQ(written.dump(), R"([{"indices":[0]},{"indices":[1,2]},{"indices":[1,10,0]}])");
    EXPECT_EQ(path_set_from_json(written), paths);
    // indices must be an array, and a negative index fails the range check.
    EXPECT_THROW(path_set_from_json(json::parse(R"([{"indices":5}])")), json::type_error);
    EXPECT_THROW(path_set_from_json(json::parse(R"([{"indices":[-1]}])")), std::out_of_range);
}
} // namespace
} // namespace orbelane::music
