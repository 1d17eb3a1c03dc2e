/*
 * Keeps the selected track valid against the project: set refuses foreign tracks, while the
 * project's change event and every read run validate, which resets a vanished track to the empty
 * handle.
 */
#include "model/CurrentTrack.h"

#include "model/Query.h"
#include "model/TrackQueries.h"

#include <stdexcept>
#include <utility>

namespace orbelane::music::ui
{
CurrentTrack::CurrentTrack(Project& project_)
    : project(&project_),
      projectChanged(project_.changed.subscribe([this] { validate(); }))
{
}

void CurrentTrack::set(TrackHandle track)
{
    if (!inProject(track))
        throw std::logic_error("selected track has to be in project");
    current.set(track);
}

void CurrentTrack::validate()
{
    if (!inProject(current.get()))
        current.set(TrackHandle{});
}

bool CurrentTrack::isStandardTrack()
{
    return get().has_value();
}

TrackHandle CurrentTrack::get()
{
    // Validating here also covers reads that come before the project's change notification reaches
    // this object.
    validate();
    return current.get();
}

void CurrentTrack::subscribePermanently(std::function<void()> handler)
{
    current.subscribePermanently(std::move(handler));
}

bool CurrentTrack::inProject(const TrackHandle& track) const
{
    // An empty handle, the chord track, always counts as present.
    return !track || query<bool>(project->song, has_track{track});
}
} // namespace orbelane::music::ui
