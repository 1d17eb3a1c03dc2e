/*
 * Each mouse step resizes the rubber band to the rectangle between the start point and the mouse.
 * It converts those pixels to a time and pitch region using the current frame, then rewrites the
 * selection from the current track's notes in that region.
 */
#include "views/pianoroll/NoteLasso.h"

#include "model/NoteQueries.h"
#include "model/Query.h"
#include "views/pianoroll/PianorollGeometry.h"

#include <vector>

namespace orbelane::music::ui
{
NoteLasso::NoteLasso(Project& project_, SelectionModel& selection_, CurrentTrack& currentTrack_,
                     const Observable<SongFrame>& frame_, juce::Point<int> startPoint_, bool notesSelectedAtStart_)
    : project(project_),
      selection(selection_),
      currentTrack(currentTrack_),
      frame(frame_),
      startPoint(startPoint_),
      notesSelectedAtStart(notesSelectedAtStart_)
{
    setInterceptsMouseClicks(false, false);
}

void NoteLasso::update(const juce::MouseEvent& mouse)
{
    const auto position = mouse.getPosition();
    // A rectangle built from two points accepts any drag direction. The lasso was added hidden and
    // becomes visible at this first update.
    setBounds(juce::Rectangle<int>(startPoint, position));
    setVisible(true);

    const auto& f = frame.get();
    const auto bounds = getBounds();
    const auto region = pianoroll::region_of(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                             f.wholeNoteWidth, f.pitchHeight);
    const auto track = currentTrack.get();
    const auto notes = query<std::vector<Note>>(
        project.song, notes_in_region{track, region.start, region.end, region.lowestPitch, region.highestPitch});
    const auto& modifiers = mouse.mods;
    if (modifiers.isShiftDown())
        selection.addNotes(notes, track);
    else if (modifiers.isCtrlDown() || modifiers.isAltDown())
        selection.removeNotes(notes, track);
    else
        selection.selectNotes(notes, track);

    const auto selected = selection.selectedNotes();
    // The flag is sticky: once the selection has been emptied it stays true, even if later steps
    // select notes again.
    if (notesSelectedAtStart && (!selected || selected->notes.empty()))
        emptiedSelection = true;
}

void NoteLasso::paint(juce::Graphics& g)
{
    getLookAndFeel().drawLasso(g, *this);
}

// Together with setInterceptsMouseClicks(false, false) in the constructor, this lets every mouse
// event pass through to the content beneath.
bool NoteLasso::hitTest(int, int)
{
    return false;
}
} // namespace orbelane::music::ui
