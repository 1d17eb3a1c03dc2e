#pragma once

#include "engine/TransportControl.h"
#include "model/Gesture.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "model/Snapping.h"
#include "views/frame/InsertionHover.h"
#include "views/frame/SongFrame.h"
#include "views/timeline/TimelineGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace orbelane::music::ui
{
// The strip under the song content view: beat and bar lines up to the song's end, the loop
// region as a bar whose ends and body the user drags, the play position and the piano roll's
// insertion point. Its owner runs the timer, whose tick repaints it when something it shows has
// changed: the play position follows playback, and an idle window renders no frames.
class TimelineComponent : public juce::Component, public juce::Timer
{
public:
    TimelineComponent(Project& project, SelectionModel& selection, TransportControl& transport,
                      Observable<SongFrame>& frame, Observable<Snapping>& snapping, InsertionHover& insertionHover);
    ~TimelineComponent() override;

    void timerCallback() override;
    void paint(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseMagnify(const juce::MouseEvent& event, float scaleFactor) override;

    static constexpr int handleTop = 7;
    static constexpr int loopBarHeight = 15;
    static constexpr int minorLineTop = 7;
    static constexpr int majorLineTop = 2;
    static constexpr int hoverLineTop = 6;
    static inline const juce::Colour minorLineColour{0xff3f496e};
    static inline const juce::Colour majorLineColour{0xff48568a};

private:
    // One drag of the loop region, from mouse-down to mouse-up: its commands are one undo step.
    struct LoopDrag
    {
        LoopDrag(Project& project, LoopDragMode mode, DragSnapper snapper)
            : mode(mode), snapper(snapper), gesture(project)
        {
        }

        LoopDragMode mode;
        DragSnapper snapper;
        Gesture gesture;
    };

    // What a repaint draws, apart from the component's size and colours.
    struct Shown
    {
        int playX;
        LoopRegion region;
        MusicalTime songLength;
        float wholeNoteWidth;
        Snapping snapping;
        std::optional<MusicalTime> hoverTime;

        friend bool operator==(const Shown&, const Shown&) = default;
    };

    Shown shown() const;
    LoopRegion loopRegion() const;
    void paintRuler(juce::Graphics& g, juce::Rectangle<int> area);
    void autoScroll(const juce::MouseEvent& event);

    Project& project;
    SelectionModel& selection;
    TransportControl& transport;
    Observable<SongFrame>& frame;
    Observable<Snapping>& snapping;
    InsertionHover& insertionHover;
    std::unique_ptr<LoopDrag> drag;
    // What the timer last repainted.
    std::optional<Shown> lastShown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TimelineComponent)
};
} // namespace orbelane::music::ui
