#include "model/Project.h"

#include <utility>

namespace orbelane::music
{
Project::Project()
    : history(song.write, changed.notifier, aboutToUndo.notifier, aboutToRedo.notifier)
{
}

void Project::replaceSong(Song newSong)
{
    // The new song's ids were made elsewhere (a file, the plugin state): nothing numbered
    // from now on may equal one of them.
    raise_id_counter_above(newSong);
    // Counted in the same write: a reader never meets the new song with the old count.
    song.write([&](Song& current) {
        current = std::move(newSong);
        ++songsReplaced;
    });
    history.clear();
    changed.notify();
}
} // namespace orbelane::music
