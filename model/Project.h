#pragma once

#include "model/CommandHistory.h"
#include "model/Event.h"
#include "model/Guarded.h"
#include "model/Song.h"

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
    Event changed;
    Event aboutToUndo;
    Event aboutToRedo;
    CommandHistory history;
};
} // namespace orbelane::music
