/*
 * Implements the note drags declared in the header. Each mouse step becomes a removal of the
 * currently dragged notes and an insertion of their transformed copies, both inside one Gesture,
 * and then the result is selected so the next step starts from it. The Part tag picks, at compile
 * time, which note edge the snapper follows and which transform is applied.
 */
#include "views/pianoroll/NoteDragging.h"

#include "model/NoteCommands.h"
#include "views/pianoroll/NoteTransforms.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace orbelane::music::ui
{
namespace
{
template <typename Part>
MusicalTime dragged_edge(const Note& hit)
{
    // For an end drag the snapped edge is the note's end; a position of 648 and a length of 324
    // give 972. Beginning and whole-note drags follow the position.
    if constexpr (std::is_same_v<Part, EndOfNote>)
        return hit.position + hit.length;
    else
        return hit.position;
}
} // namespace

template <typename Part>
Dragging<Part>::Dragging(Project& project, SelectionModel& selection_, const Observable<Snapping>& snapping_,
                         TrackHandle track_, std::set<Note> notes_, const Note& hit, MusicalTime mouseDownTime,
                         bool copyOnFirstStep_)
    : copyOnFirstStep(copyOnFirstStep_),
      selection(selection_),
      snapping(snapping_),
      track(std::move(track_)),
      notes(std::move(notes_)),
      lastPitch(hit.pitch),
      edge(mouseDownTime, dragged_edge<Part>(hit), snapping.get()),
      gesture(project)
{
}

template <typename Part>
void Dragging<Part>::dragTo(MusicalTime time, int pitch)
{
    if (gesture.hasEnded())
        return;
    const auto pitchChange = pitch - lastPitch;
    const auto timeChange = edge.update(time, snapping.get().width);
    // The pitch is recorded before the early return, so each step measures its pitch change from
    // the previous step's row rather than from the first.
    lastPitch = pitch;
    if (pitchChange == 0 && timeChange == MusicalTime{0})
        return;

    // When copying, the first step skips the removal, so the originals stay and the moved copies
    // are inserted; later steps move those copies. If a removal fails, the step stops before
    // inserting and the dragged notes stay as they were.
    if (copyOnFirstStep)
        copyOnFirstStep = false;
    else if (!gesture.apply(remove_notes{track, notes, {}}))
        return;
    notes = transform(pitchChange, timeChange);
    gesture.apply(insert_notes{track, notes});
    selection.selectNoteSet(notes, track);
    if (pitchChange != 0)
        onPitchChange(pitch);
}

template <typename Part>
std::set<Note> Dragging<Part>::transform(int pitchChange, MusicalTime timeChange) const
{
    if constexpr (std::is_same_v<Part, WholeNote>)
        return shift_notes(notes, pitchChange, timeChange);
    else if constexpr (std::is_same_v<Part, EndOfNote>)
        return change_note_ends(notes, timeChange);
    else
        return change_note_starts(notes, timeChange);
}

// These explicit instantiations match the extern declarations in the header, so the template is
// compiled only here.
template class Dragging<WholeNote>;
template class Dragging<EndOfNote>;
template class Dragging<BeginningOfNote>;

VelocityDrag::VelocityDrag(Project& project, SelectionModel& selection_, TrackHandle track_, std::set<Note> notes_,
                           const Note& hit, float startValue)
    : hitNote(hit), selection(selection_), track(std::move(track_)), notes(std::move(notes_)), lastValue(startValue),
      gesture(project)
{
}

void VelocityDrag::dragTo(float value)
{
    if (gesture.hasEnded())
        return;
    const auto change = value - lastValue;
    lastValue = value;
    if (change == 0.0f || !gesture.apply(remove_notes{track, notes, {}}))
        return;
    notes = change_velocities(notes, change);
    gesture.apply(insert_notes{track, notes});
    selection.selectNoteSet(notes, track);
    // The hit note gets the same change, clamped the same way, so note() can report its final
    // velocity for the preview at mouse-up.
    hitNote.velocity = std::clamp(hitNote.velocity + change, 0.0f, 1.0f);
}
} // namespace orbelane::music::ui
