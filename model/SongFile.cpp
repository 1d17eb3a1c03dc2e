/*
 * Turns project file text into a Song plus optional editor state, and back again. Parsing first
 * scans the raw text for nesting depth, then hands it to the JSON library and turns its errors
 * into SongFileError. A valid object is converted into a local Song before "ui_state" is taken
 * from it. Writing converts the song and adds the state beside its keys.
 */
#include "model/SongFile.h"

#include "model/SongJson.h"

#include <exception>

namespace orbelane::music
{
namespace
{
// The reader and the writer share this key, so a written state is found again on reading.
const char* const uiStateKey = "ui_state";

// The byte at which arrays and objects nest deeper than the limit; strings are skipped.
std::optional<std::size_t> first_byte_too_deep(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    // A backslash inside a string marks the next byte as escaped, so \" does not end the string. A
    // closing bracket at depth 0 is skipped, so unbalanced text cannot wrap the counter; the
    // parser then reports it.
    for (std::size_t position = 0; position < text.size(); ++position)
    {
        const char byte = text[position];
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (byte == '\\')
                escaped = true;
            else if (byte == '"')
                inString = false;
        }
        else if (byte == '"')
            inString = true;
        else if (byte == '[' || byte == '{')
        {
            // With a limit of 512, the 513th opener fails here; if it sits at index 700, the error
            // reads byte 701.
            if (++depth > limit)
                return position;
        }
        else if ((byte == ']' || byte == '}') && depth > 0)
            --depth;
    }
    return std::nullopt;
}

[[noreturn]] void throw_parse_error(std::size_t byte, const std::string& reason = {})
{
    // The reason is appended as it stands, so it supplies its own separator; an empty reason
    // leaves just the position.
    throw SongFileError("parse error at byte " + std::to_string(byte) + reason);
}

Song read_song(const nlohmann::json& object)
{
    // Any std::exception raised during conversion, such as a missing key, a wrong type or a range
    // check, becomes a SongFileError carrying the library's message.
    try
    {
        Song song;
        from_json(object, song);
        return song;
    }
    catch (const std::exception& error)
    {
        throw SongFileError(std::string("no readable song: ") + error.what());
    }
}
} // namespace

nlohmann::json parse_json_text(std::string_view text)
{
    if (const auto tooDeep = first_byte_too_deep(text, max_json_depth))
        // Counted from 1, as the library counts.
        throw_parse_error(*tooDeep + 1, ": nested deeper than " + std::to_string(max_json_depth) + " levels");
    try
    {
        return nlohmann::json::parse(text);
    }
    catch (const nlohmann::json::parse_error& error)
    {
        throw_parse_error(error.byte);
    }
    catch (const nlohmann::json::exception& error)
    {
        // A number too large for a double, say: the library gives no position for it.
        throw SongFileError(std::string("parse error: ") + error.what());
    }
}

SongFileContent read_song_file(std::string_view text)
{
    auto parsed = parse_json_text(text);
    // Arrays and scalars are valid JSON but are refused here; type_name gives the word, such as
    // "array".
    if (!parsed.is_object())
        throw SongFileError(std::string("a project file holds a JSON object, not ") + parsed.type_name());
    // The song is read before "ui_state" is looked at, so a bad song fails before any state is
    // taken.
    SongFileContent content{read_song(parsed), std::nullopt};
    if (const auto uiState = parsed.find(uiStateKey); uiState != parsed.end())
        content.uiState = std::move(*uiState);
    return content;
}

std::string write_song_file(const Song& song, const std::optional<nlohmann::json>& uiState)
{
    nlohmann::json file = song;
    if (uiState)
        file[uiStateKey] = *uiState;
    return file.dump();
}
} // namespace orbelane::music
