#pragma once

#include "model/Song.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The text of a project file: one JSON object holding the song's keys and, when the writer
// was given one, the editor state under "ui_state". Reading never touches anything of the
// caller's before the whole song was read.
namespace orbelane::music
{
// Why a text holds no readable song, in words for the user.
class SongFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Deeper nesting of arrays and objects is refused before parsing: the library copies and
// prints values recursively.
inline constexpr std::size_t max_json_depth = 512;

// Raises SongFileError "parse error at byte " and the position for text that is not JSON or
// is nested too deeply.
nlohmann::json parse_json_text(std::string_view text);

struct SongFileContent
{
    Song song;
    // The file's "ui_state", when it has one.
    std::optional<nlohmann::json> uiState;
};

// Raises SongFileError when the text is not JSON, not an object, or holds no readable song.
SongFileContent read_song_file(std::string_view text);

// The compact dump; "ui_state" comes last, after the song's keys.
std::string write_song_file(const Song& song, const std::optional<nlohmann::json>& uiState);
} // namespace orbelane::music
