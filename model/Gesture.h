#pragma once

#include "model/CommandHistory.h"
#include "model/Event.h"
#include "model/Project.h"

namespace orbelane::music
{
// The commands of one mouse gesture, a drag, as one undo step: the first opens the step and
// the others merge into it. Any other change of the song meanwhile (an undo, a redo, a new
// song, someone else's edit) ends the gesture, so that none of its later commands merges
// into a step it does not belong to or acts on notes it read before that change.
class Gesture
{
public:
    explicit Gesture(Project& project);
    Gesture(const Gesture&) = delete;
    Gesture& operator=(const Gesture&) = delete;

    // Applies the command unless the gesture has ended; tells whether it did.
    bool apply(CommandHistory::SongCommand command);
    bool hasEnded() const { return ended; }
    // Whether a command of this gesture has been applied.
    bool hasApplied() const { return merge; }

private:
    Project& project;
    bool merge = false;
    bool applying = false;
    bool ended = false;
    Event::Subscription projectChanged;
};
} // namespace orbelane::music
