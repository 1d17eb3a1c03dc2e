#pragma once

#include "toolkit/ThisGuard.h"
#include "engine/Outputs.h"
#include "model/CurrentTrack.h"
#include "model/Event.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "views/tracklist/TrackRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbelane::music::ui
{
// A row held by the mouse; the other rows make room where it would land.
struct TrackDrag
{
    std::function<void()> onMoved;
    StandardTrackEntryComponent* row = nullptr;
    juce::ComponentDragger dragger;
    int fromIndex = 0;
    int toIndex = 0;
};

// The rows of the standard tracks in song order, rebuilt from the song on every change and
// reordered by dragging.
class StandardTracksComponent : public juce::Component
{
public:
    StandardTracksComponent(Project& project, Outputs& outputs, CurrentTrack& currentTrack, SelectionModel& selection);
    ~StandardTracksComponent() override;

    // Takes over the rows of tracks that are still there, builds rows for new ones and drops
    // the others.
    void rebuild();
    void layoutEntries();
    void startDrag(int index, StandardTrackEntryComponent& row, const juce::MouseEvent& event);

    const std::vector<std::unique_ptr<StandardTrackEntryComponent>>& getRows() const { return rows; }

private:
    void rowMouseDown(StandardTrackEntryComponent& row);
    void rowMouseDrag(StandardTrackEntryComponent& row, const juce::MouseEvent& event);
    void rowMouseUp();
    int indexOf(const StandardTrackEntryComponent& row) const;

    Project& project;
    Event::Subscription projectChanged;
    Outputs& outputs;
    Event::Subscription outputsChanged;
    CurrentTrack& currentTrack;
    SelectionModel& selection;
    std::optional<TrackDrag> drag;
    std::vector<std::unique_ptr<StandardTrackEntryComponent>> rows;
    ThisGuard guard;
};
} // namespace orbelane::music::ui
