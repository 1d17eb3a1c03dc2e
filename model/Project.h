#pragma once

#include "model/CommandHistory.h"
#include "model/Event.h"
#include "model/Guarded.h"
#include "model/Song.h"

#include <atomic>
#include <cstdint>

namespace orbelane::music
{
// The one editable document: the song behind its lock, the events that report changes, and
// the history through which every edit goes. The history and the events refer to the
// project's own members, so a project is neither copied nor moved.
class Project
{
public:
    Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // Swaps in a whole new song (new, open, restore) and forgets the history.
    void replaceSong(Song newSong);

    Guarded<Song> song;
    // How many songs were swapped in: whoever plays the song tells a new song from an edit by it.
    // Raised under the song's write lock, so that a reader holding the song's lock reads the
    // count that goes with the song it sees.
    std::atomic<std::uint64_t> songsReplaced{0};
    Event changed;
    Event aboutToUndo;
    Event aboutToRedo;
    CommandHistory history;
};
} // namespace orbelane::music
