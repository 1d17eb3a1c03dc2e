/*
 * Builds the track list panel: a content component stacks the chord track's row at the top and the
 * standard tracks' rows below it, and takes the size of the two together. The panel puts that
 * content in a viewport that scrolls only vertically, and keeps a strip at the bottom for the add
 * button. Adding a track goes through the project's history, makes the new track current and
 * scrolls the viewport to the content's bottom.
 */
#include "views/tracklist/TrackListComponent.h"

#include "model/TrackCommands.h"
#include "resources/Resources.h"
#include "views/tracklist/TrackRowLayout.h"

#include <algorithm>
#include <cmath>

namespace orbelane::music::ui
{
namespace
{
constexpr int bottomStripHeight = 74;
constexpr const char* plus_icon = "plus_svg";

void fill_window_background(juce::Graphics& g, const juce::Component& component)
{
    g.fillAll(component.getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}
} // namespace

TrackListContentComponent::TrackListContentComponent(Project& project, Outputs& outputs, CurrentTrack& currentTrack,
                                                     SelectionModel& selection, Observable<bool>& inChordPalette)
    : chordTrack(project, outputs, currentTrack, selection, inChordPalette),
      standardTracks(project, outputs, currentTrack, selection)
{
    chordTrack.setBounds(0, 0, tracklist::row_width, tracklist::row_height);
    addAndMakeVisible(chordTrack);
    addAndMakeVisible(standardTracks);
    standardTracks.setTopLeftPosition(0, chordTrack.getHeight());
    // Called once by hand so the content takes its first size from its children; later size
    // changes of the standard tracks reach it from the framework.
    childBoundsChanged(nullptr);
}

void TrackListContentComponent::paint(juce::Graphics& g)
{
    fill_window_background(g, *this);
}

void TrackListContentComponent::childBoundsChanged(juce::Component*)
{
    setSize(chordTrack.getWidth(), chordTrack.getHeight() + standardTracks.getHeight());
}

TrackListComponent::TrackListComponent(Project& project_, Outputs& outputs_, CurrentTrack& currentTrack_,
                                       SelectionModel& selection, Observable<bool>& inChordPalette)
    : project(project_),
      currentTrack(currentTrack_),
      outputs(outputs_),
      content(project, outputs, currentTrack, selection, inChordPalette),
      addButton("Add new track", resources::get(plus_icon).data(), resources::get(plus_icon).size(), false)
{
    // The viewport must not own the content, which is a member of this panel and is destroyed with
    // it.
    viewport.setViewedComponent(&content, false);
    // No scroll bars are shown, but vertical scrolling stays allowed (for the mouse wheel, for
    // example); horizontal scrolling is off.
    viewport.setScrollBarsShown(false, false, true, false);
    addAndMakeVisible(viewport);
    addButton.setTooltip("Create melodies and basslines based on your chord progression");
    // Set without a notification, so the click handler does not run here.
    addButton.setToggleState(true, juce::dontSendNotification);
    addButton.onClick = [this] { addNewTrack(); };
    addAndMakeVisible(addButton);
}

TrackListComponent::~TrackListComponent() = default;

void TrackListComponent::addNewTrack()
{
    Track track;
    track.settings.instrument = outputs.useBuiltInInstrumentByDefault ? built_in_piano_instrument : default_instrument;
    track.name = "New Track";
    // The id is read before the track is moved into the command.
    const auto id = track.id;
    project.history.apply(add_track{std::move(track)}, false);
    currentTrack.set(id);
    // Content 900 high in a 600-high viewport gives a view position of 300; content shorter than
    // the viewport gives a negative value, which becomes 0.
    const auto bottom = static_cast<int>(std::round(content.getHeight() - viewport.getHeight()));
    viewport.setViewPosition(0, std::max(0, bottom));
}

void TrackListComponent::paint(juce::Graphics& g)
{
    fill_window_background(g, *this);
}

void TrackListComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The strip is never taller than the panel: at a height of 50 it is 50 high and the viewport
    // gets no height.
    const auto strip = std::min(h, bottomStripHeight);
    viewport.setBounds(0, 0, w, h - strip);
    // A 155 by 37 button centred in the strip: at width 270 and height 600, x is 58 and y is 600 -
    // 74 + 37 - 18 = 545.
    addButton.setBounds(w / 2 - 77, h - strip + strip / 2 - 18, 155, 37);
}
} // namespace orbelane::music::ui
