#pragma once

#include "model/ChordQueries.h"
#include "model/NoteQueries.h"
#include "model/SectionQueries.h"
#include "model/SongFile.h"
#include "model/SongQueries.h"
#include "model/TrackQueries.h"

#include <stdexcept>
#include <string>
#include <string_view>

// Feeds one text to the project file reader the way the program would: a text that holds a
// song must survive writing and reading again, and every query must answer on it. Anything
// but a SongFileError escapes, for the caller to report.
namespace orbelane::music::testing
{
template <typename R, typename Query>
R ask_directly(const Song& song, const Query& question)
{
    R result{};
    question(song, result);
    return result;
}

inline void query_everything(const Song& song)
{
    const auto length = ask_directly<MusicalTime>(song, song_length{});
    ask_directly<SectionQueryResult>(song, sections_in_range{0, length, 0});
    ask_directly<std::vector<ChordQueryResultEntry>>(song, chords_in_region{0, length});
    for (const auto& track : ask_directly<std::vector<all_track_handles_with_settings::ResultEntry>>(
             song, all_track_handles_with_settings{}))
        ask_directly<std::vector<Note>>(song, notes_in_region{track.track, 0, length, 0, 127});
}

// Returns whether the text held a song.
inline bool exercise_song_reader(std::string_view text)
{
    SongFileContent content;
    try
    {
        content = read_song_file(text);
    }
    catch (const SongFileError&)
    {
        return false;
    }
    query_everything(content.song);
    const auto written = write_song_file(content.song, content.uiState);
    const auto reread = read_song_file(written);
    if (!(reread.song == content.song) || write_song_file(reread.song, reread.uiState) != written)
        throw std::logic_error("a song read from a file does not survive writing and reading again");
    return true;
}
} // namespace orbelane::music::testing
