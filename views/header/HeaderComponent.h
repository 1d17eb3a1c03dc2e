#pragma once

#include "toolkit/LambdaViewport.h"
#include "engine/TransportControl.h"
#include "model/Event.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "model/Snapping.h"
#include "views/frame/InsertionHover.h"
#include "views/frame/SongFrame.h"
#include "views/song/SongContentComponent.h"
#include "views/timeline/TimelineComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace orbelane::music::ui
{
// The strip above the piano roll: the song content view and the timeline in one viewport
// that scrolls horizontally. Its scroll position and the shared frame follow each other, so
// scrolling here scrolls the piano roll and back; Alt with the wheel zooms whole notes,
// keeping the time under the mouse in place. The top 20 px stay empty, and a click there
// clears the selection.
class HeaderComponent : public juce::Component
{
public:
    HeaderComponent(Project& project, Observable<SongFrame>& frame, SelectionModel& selection,
                    TransportControl& transport, Observable<int>& chordSymbolisation, Observable<Snapping>& snapping,
                    InsertionHover& insertionHover, std::function<void(std::optional<Chord>)> chordClicked,
                    juce::ApplicationCommandManager& commandManager);
    ~HeaderComponent() override;

    void resized() override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    SongContentComponent& getSongContent() { return songContent; }
    TimelineComponent& getTimeline() { return timeline; }
    LambdaViewport& getViewport() { return viewport; }

    static constexpr int emptyBandHeight = 20;
    static constexpr int songContentHeight = 81;
    static constexpr int timelineRepaintMs = 40;

private:
    void layOutContent();
    void followFrame();
    void followViewport(juce::Rectangle<int> visibleArea);

    Project& project;
    Event::Subscription projectSubscription;
    SelectionModel& selection;
    juce::Component content;
    SongContentComponent songContent;
    TimelineComponent timeline;
    Observable<SongFrame>& frame;
    Event::Subscription frameSubscription;
    LambdaViewport viewport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HeaderComponent)
};
} // namespace orbelane::music::ui
