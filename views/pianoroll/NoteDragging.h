#pragma once

#include "model/Gesture.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "model/Snapping.h"
#include "model/Song.h"

#include <functional>
#include <set>

namespace orbelane::music::ui
{
// A drag of the selected notes in the piano roll. Each step takes the dragged notes out and
// puts them back changed, the whole drag being one undo step; the selection follows them.
struct NoteDragging
{
    virtual ~NoteDragging() = default;
    virtual void dragTo(MusicalTime time, int pitch) = 0;

    std::function<void(int pitch)> onPitchChange = [](int) {};
};

// Which edge of the notes a drag moves.
struct WholeNote
{
};
struct EndOfNote
{
};
struct BeginningOfNote
{
};

template <typename Part>
class Dragging final : public NoteDragging
{
public:
    // notes: the selection's notes of the track; hit: the note under the mouse at time
    // mouseDownTime. The edge that follows the mouse snaps to the grid read at every step.
    Dragging(Project& project, SelectionModel& selection, const Observable<Snapping>& snapping, TrackHandle track,
             std::set<Note> notes, const Note& hit, MusicalTime mouseDownTime, bool copyOnFirstStep = false);

    void dragTo(MusicalTime time, int pitch) override;

    // Alt was held at mouse-down: the first step leaves the notes in place and inserts copies.
    bool copyOnFirstStep = false;

private:
    std::set<Note> transform(int pitchChange, MusicalTime timeChange) const;

    SelectionModel& selection;
    const Observable<Snapping>& snapping;
    TrackHandle track;
    std::set<Note> notes;
    int lastPitch = 0;
    DragSnapper edge;
    Gesture gesture;
};

extern template class Dragging<WholeNote>;
extern template class Dragging<EndOfNote>;
extern template class Dragging<BeginningOfNote>;

// A vertical drag in velocity mode: one pixel up adds 0.01 to every dragged velocity.
class VelocityDrag
{
public:
    VelocityDrag(Project& project, SelectionModel& selection, TrackHandle track, std::set<Note> notes, const Note& hit,
                 float startValue);

    void dragTo(float value);
    // The hit note with the velocity the drag has given it.
    const Note& note() const { return hitNote; }

private:
    Note hitNote;
    SelectionModel& selection;
    TrackHandle track;
    std::set<Note> notes;
    float lastValue = 0.0f;
    Gesture gesture;
};
} // namespace orbelane::music::ui
