/*
 * Tests reading and writing a song file: a JSON object holding the song's keys plus an optional
 * ui_state value kept for the editor. read_song_file either returns both or throws SongFileError,
 * whose text says whether parsing, the top-level type or the song failed. Nesting depth is limited
 * before parsing. write_song_file puts ui_state last and reproduces a read file byte for byte.
 */
#include "SongJsonFixtures.h"

#include "model/SongFile.h"

#include <gtest/gtest.h>

#include <string>

namespace orbelane::music
{
namespace
{
using nlohmann::json;
using testing::default_song_text;
using testing::nested_fixture_song;
using testing::nested_fixture_text;

// Returns the SongFileError text, or "no error" when reading succeeds; other exception types
// escape to the test.
std::string error_reading(const std::string& text)
{
    try
    {
        read_song_file(text);
    }
    catch (const SongFileError& error)
    {
        return error.what();
    }
    return "no error";
}

std::string with_ui_state(const std::string& songText, const std::string& uiState)
{
    // Splices in the ui_state key by cutting off the last character, so songText must end in its
    // closing brace with nothing after it.
    return songText.substr(0, songText.size() - 1) + R"(,"ui_state":)" + uiState + "}";
}

TEST(SongFile, ReadsTheSongAndTheEditorState)
{
    const auto content = read_song_file(with_ui_state(nested_fixture_text, R"({"editor":{"frame":[1,2]}})"));
    EXPECT_EQ(content.song, nested_fixture_song());
    EXPECT_EQ(content.uiState, json::parse(R"({"editor":{"frame":[1,2]}})"));

    EXPECT_EQ(read_song_file(default_song_text).uiState, std::nullopt);
}

TEST(SongFile, IgnoresKeysItDoesNotKnow)
{
    // A ui_state that is not an object is still read, and extra top-level keys do not change the
    // parsed song.
    EXPECT_EQ(read_song_file(with_ui_state(default_song_text, "1")).song, Song{});
    auto text = json::parse(default_song_text);
    text["extra"] = {1, 2, 3};
    EXPECT_EQ(read_song_file(text.dump()).song, Song{});
}

TEST(SongFile, SaysWhatIsWrongWithATextThatHoldsNoSong)
{
    struct Case
    {
        std::string text;
        std::string error;
    };
    // Syntax errors report a byte offset; other failures carry the JSON library's exception text
    // after a prefix naming the stage that failed.
    const std::vector<Case> cases{
        {"{", "parse error at byte 2"},
        {"", "parse error at byte 1"},
        {"{\"bpm\":120.0,,}", "parse error at byte 14"},
        {"\xff\xfe{}", "parse error at byte 1"},
        {R"({"bpm":1e400})", "parse error: [json.exception.out_of_range.406] number overflow parsing '1e400'"},
        {"[1,2]", "a project file holds a JSON object, not array"},
        {"5", "a project file holds a JSON object, not number"},
        {"\"song\"", "a project file holds a JSON object, not string"},
        {"{}", "no readable song: [json.exception.out_of_range.403] key 'name' not found"},
        {R"({"name":"x","scale":null,"bpm":"fast"})",
         "no readable song: [json.exception.type_error.302] type must be number, but is string"},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(error_reading(text), error) << text;
}

TEST(SongFile, RefusesNestingDeeperThanTheLimitBeforeParsing)
{
    // 513 opening brackets exceed the limit, and the reported offset is that of the first bracket
    // past it.
    const auto deep = std::string(max_json_depth + 1, '[') + std::string(max_json_depth + 1, ']');
    EXPECT_EQ(error_reading(deep), "parse error at byte 513: nested deeper than 512 levels");

    // Brackets inside strings do not count.
    auto text = json::parse(default_song_text);
    // Brackets and an escaped quote inside a string value are skipped by the depth count, so 2000
    // of them still read.
    text["name"] = std::string(2000, '[') + "\\\"{";
    EXPECT_EQ(read_song_file(text.dump()).song.name, text["name"]);

    // Nesting up to the limit is parsed, and then fails only as a song.
    const auto deepest = std::string(max_json_depth, '[') + std::string(max_json_depth, ']');
    EXPECT_EQ(error_reading(deepest), "a project file holds a JSON object, not array");
}

TEST(SongFile, WritesTheEditorStateAsTheLastKey)
{
    // Without ui_state the output equals default_song_text, the text written for an empty Song.
    EXPECT_EQ(write_song_file(Song{}, std::nullopt), default_song_text);
    const auto uiState = json::parse(R"({"window_bounds":[0,0,800,600]})");
    const auto written = write_song_file(Song{}, uiState);
    EXPECT_EQ(written, with_ui_state(default_song_text, uiState.dump()));
    EXPECT_EQ(read_song_file(written).uiState, uiState);
}

TEST(SongFile, WritesAReadSongByteForByte)
{
    const auto text = with_ui_state(nested_fixture_text, R"({"editor":null})");
    const auto content = read_song_file(text);
    EXPECT_EQ(write_song_file(content.song, content.uiState), text);
}
} // namespace
} // namespace orbelane::music
