#pragma once

#include "model/CurrentTrack.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "views/frame/SongFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// The rubber band of the piano roll, from a mouse-down on empty space to the mouse-up: the
// selection always holds exactly the current track's notes it covers (with Shift those are
// added, with Ctrl or Alt taken away). It never takes clicks.
class NoteLasso : public juce::Component
{
public:
    NoteLasso(Project& project, SelectionModel& selection, CurrentTrack& currentTrack,
              const Observable<SongFrame>& frame, juce::Point<int> startPoint, bool notesSelectedAtStart);

    // mouse: in the coordinates of the lasso's parent.
    void update(const juce::MouseEvent& mouse);
    // The lasso emptied a note selection that existed when it started.
    bool hasEmptiedSelection() const { return emptiedSelection; }

    void paint(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;

private:
    Project& project;
    SelectionModel& selection;
    CurrentTrack& currentTrack;
    const Observable<SongFrame>& frame;
    juce::Point<int> startPoint;
    bool notesSelectedAtStart = false;
    bool emptiedSelection = false;
};
} // namespace orbelane::music::ui
