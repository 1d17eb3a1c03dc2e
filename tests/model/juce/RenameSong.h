#pragma once

#include "model/Song.h"

#include <string>

namespace orbelane::music::testing
{
// Renames the song, so that the history has a step to lose.
struct rename_song
{
    std::string name;
    std::string previous;

    void apply(Song& song)
    {
        previous = song.name;
        song.name = name;
    }
    void undo(Song& song) { song.name = previous; }
};
} // namespace orbelane::music::testing
