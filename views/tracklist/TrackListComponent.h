#pragma once

#include "toolkit/IconTextButton.h"
#include "engine/Outputs.h"
#include "model/CurrentTrack.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "views/tracklist/StandardTracksComponent.h"
#include "views/tracklist/TrackRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// The chord track's row above the standard tracks' rows; it takes the size of what it holds.
class TrackListContentComponent : public juce::Component
{
public:
    TrackListContentComponent(Project& project, Outputs& outputs, CurrentTrack& currentTrack, SelectionModel& selection,
                              Observable<bool>& inChordPalette);

    void paint(juce::Graphics& g) override;
    void childBoundsChanged(juce::Component* child) override;

    ChordTrackComponent chordTrack;
    StandardTracksComponent standardTracks;
};

// The editor panel listing the song's tracks, with the button that adds one below.
class TrackListComponent : public juce::Component
{
public:
    TrackListComponent(Project& project, Outputs& outputs, CurrentTrack& currentTrack, SelectionModel& selection,
                       Observable<bool>& inChordPalette);
    ~TrackListComponent() override;

    // Appends a track, makes it current and scrolls to it.
    void addNewTrack();

    void paint(juce::Graphics& g) override;
    void resized() override;

    TrackListContentComponent& getContent() { return content; }
    juce::Viewport& getViewport() { return viewport; }
    IconTextButton& getAddButton() { return addButton; }

private:
    Project& project;
    CurrentTrack& currentTrack;
    Outputs& outputs;
    TrackListContentComponent content;
    juce::Viewport viewport;
    IconTextButton addButton;
};
} // namespace orbelane::music::ui
