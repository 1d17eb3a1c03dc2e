#pragma once

#include "model/Event.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/Song.h"

#include <functional>

namespace orbelane::music::ui
{
// The track the piano roll edits. It only ever names a track of the song: a track that an
// edit, an undo or a new song takes away gives way to the chord track at the next change of
// the project or the next read, whichever comes first.
class CurrentTrack
{
public:
    explicit CurrentTrack(Project& project);
    CurrentTrack(const CurrentTrack&) = delete;
    CurrentTrack& operator=(const CurrentTrack&) = delete;

    // Throws std::logic_error "selected track has to be in project" for an id the song does
    // not have, changing nothing. Notifies also when the value stays the same.
    void set(TrackHandle track);
    // Falls back to the chord track, notifying, when the current track is gone.
    void validate();
    bool isStandardTrack();
    TrackHandle get();
    void subscribePermanently(std::function<void()> handler);

private:
    bool inProject(const TrackHandle& track) const;

    Project* project;
    Observable<TrackHandle> current;
    Event::Subscription projectChanged;
};
} // namespace orbelane::music::ui
