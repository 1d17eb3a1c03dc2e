/*
 * Builds the two kinds of track rows. The chord track's row reads its settings from the song on
 * every project, output or palette change, and switches between the chord palette and voicing
 * editing; the chord track counts as current when the current track holds no value. A standard
 * track's row shows a copy of its track, which the list replaces with setTrack and then redraws
 * with refresh; its name goes into the song on each edit, grouped into one gesture per visit of
 * the field. Both rows share one layout: mute, solo and output selector on the first line, then
 * their own widgets, with the selection indicator at a fixed place.
 */
#include "views/tracklist/TrackRows.h"

#include "model/Query.h"
#include "model/TrackCommands.h"
#include "model/TrackQueries.h"
#include "resources/Resources.h"

#include <algorithm>

namespace orbelane::music::ui
{
namespace
{
constexpr int firstLineHeight = 31;
constexpr int muteSoloWidth = 67;
constexpr int selectorWidth = 33;
constexpr int lineHeight = 36;
// The same fixed place in both kinds of row, independent of the row's size.
const juce::Rectangle<int> indicatorBounds{231, 62, 16, 16};

// The area of a row's widgets, and the first line: mute and solo at the left, the output
// selector at the right.
juce::Rectangle<int> lay_out_first_line(juce::Rectangle<int> row, juce::Component& muteSolo, juce::Component& selector)
{
    // Margins of 13 left, 62 right and 10 at top and bottom; the right margin leaves room for the
    // indicator.
    auto area = row;
    area.removeFromLeft(13);
    area.removeFromRight(62);
    area.removeFromTop(10);
    area.removeFromBottom(10);
    auto line = area.removeFromTop(firstLineHeight);
    // The minimums keep both widgets inside a line narrower than they are.
    muteSolo.setBounds(line.removeFromLeft(std::min(line.getWidth(), muteSoloWidth)));
    selector.setBounds(line.removeFromRight(std::min(line.getWidth(), selectorWidth)));
    return area;
}

// Cuts up to height pixels off the top of area and shrinks area by that much; less when area is
// shorter.
juce::Rectangle<int> take_line(juce::Rectangle<int>& area, int height)
{
    return area.removeFromTop(std::min(area.getHeight(), height));
}

const char* chords_icon = "viewgrid_svg";
const char* voicing_icon = "alignverticalspacing_svg";
} // namespace

ChordTrackComponent::ChordTrackComponent(Project& project_, Outputs& outputs_, CurrentTrack& currentTrack_,
                                         SelectionModel& selection_, Observable<bool>& inChordPalette_)
    : project(project_),
      projectChanged(project.changed.subscribe([this] { refresh(); })),
      outputs(outputs_),
      outputsChanged(outputs.changed.subscribe([this] { refresh(); })),
      currentTrack(currentTrack_),
      selection(selection_),
      inChordPalette(inChordPalette_),
      chords("Chords", resources::get(chords_icon).data(), resources::get(chords_icon).size(), true),
      voicing("Voicing", resources::get(voicing_icon).data(), resources::get(voicing_icon).size(), true),
      selector(*this, project, outputs),
      volume(project),
      muteSolo(project)
{
    chords.setTooltip("Show Chord Palette");
    voicing.setTooltip("Edit freely how the chords are being voiced");
    chords.setConnectedEdges(juce::Button::ConnectedOnRight);
    voicing.setConnectedEdges(juce::Button::ConnectedOnLeft);
    // Sharing radio group 1 makes the two buttons exclusive; refresh sets their states again from
    // the palette flag.
    chords.setRadioGroupId(1);
    voicing.setRadioGroupId(1);
    chords.onClick = [this] { showPalette(true); };
    voicing.onClick = [this] { showPalette(false); };
    for (auto* child : std::initializer_list<juce::Component*>{&chords, &voicing, &selector, &volume, &muteSolo,
                                                               &indicator})
        addAndMakeVisible(child);

    paletteChanged = inChordPalette.event.subscribe([this] { refresh(); });
    // This subscription is not ended by this object, so its callback is wrapped by the row's
    // guard.
    currentTrack.subscribePermanently(guard.wrap([this] { showSelection(); }));
    refresh();
    showSelection();
}

ChordTrackComponent::~ChordTrackComponent() = default;

void ChordTrackComponent::showPalette(bool shown)
{
    inChordPalette.set(shown);
    // Either button also makes the chord track current, since the chord track is current when no
    // track is set.
    currentTrack.set(std::nullopt);
}

void ChordTrackComponent::refresh()
{
    // A default TrackHandle is the handle this row uses for the chord track.
    const TrackHandle chordTrack;
    const auto settings = query<TrackSettings>(project.song, track_settings{chordTrack});
    // Without notification, so setting the states does not call showPalette again.
    chords.setToggleState(inChordPalette.get(), juce::dontSendNotification);
    voicing.setToggleState(!inChordPalette.get(), juce::dontSendNotification);
    volume.update(chordTrack, settings);
    muteSolo.update(chordTrack, settings);
    selector.update(chordTrack, settings);
}

void ChordTrackComponent::showSelection()
{
    indicator.setSelected(!currentTrack.get().has_value());
    repaint();
}

void ChordTrackComponent::paint(juce::Graphics& g)
{
    paint_track_header_background(g, *this, !currentTrack.get().has_value());
}

void ChordTrackComponent::resized()
{
    auto area = lay_out_first_line(getLocalBounds(), muteSolo, selector);
    area.removeFromTop(10);
    auto line = take_line(area, lineHeight);
    chords.setBounds(line.removeFromLeft(line.getWidth() / 2));
    voicing.setBounds(line);
    area.removeFromTop(10);
    volume.setBounds(take_line(area, lineHeight));
    indicator.setBounds(indicatorBounds);
}

void ChordTrackComponent::mouseDown(const juce::MouseEvent&)
{
    // A click on the row when the chord track is current already clears the selection; otherwise
    // it makes the chord track current.
    if (!currentTrack.get())
        selection.set(std::monostate{});
    else
        currentTrack.set(std::nullopt);
}

StandardTrackEntryComponent::StandardTrackEntryComponent(Track track_, Project& project_, Outputs& outputs,
                                                         CurrentTrack& currentTrack_)
    : track(std::move(track_)),
      project(project_),
      currentTrack(currentTrack_),
      selector(*this, project, outputs),
      volume(project),
      muteSolo(project)
{
    setWantsKeyboardFocus(true);
    nameEditor.setMultiLine(false);
    nameEditor.setJustification(juce::Justification::centredLeft);
    // Each edit writes the name at once; the end of a visit drops the gesture, so the next visit
    // starts a new undo step.
    nameEditor.onEdit = [this] { applyName(); };
    nameEditor.onVisitEnd = [this] { naming.reset(); };
    for (auto* child : std::initializer_list<juce::Component*>{&nameEditor, &selector, &volume, &muteSolo, &indicator})
        addAndMakeVisible(child);
    refresh();
}

void StandardTrackEntryComponent::setTrack(Track newTrack)
{
    // Only stores the track; refresh must follow to show it.
    track = std::move(newTrack);
}

void StandardTrackEntryComponent::refresh()
{
    // The name typed so far is the track's already; only another edit (an undo) changes it.
    if (const auto name = juce::String::fromUTF8(track.name.c_str()); name != nameEditor.getText())
        nameEditor.setText(name, false);
    const TrackHandle handle{track.id};
    muteSolo.update(handle, track.settings);
    volume.update(handle, track.settings);
    selector.update(handle, track.settings);
    showSelection();
}

void StandardTrackEntryComponent::applyName()
{
    // A new gesture starts on the first edit of a visit, or when the last one has ended, for
    // example by an undo in between.
    if (!naming || naming->hasEnded())
        naming = std::make_unique<Gesture>(project);
    // The third member of the command is left empty.
    naming->apply(set_track_name{nameEditor.getText().toStdString(), static_cast<std::int32_t>(track.id), {}});
}

StandardTrackEntryComponent::~StandardTrackEntryComponent()
{
    // A row goes away in a rebuild: its field losing the focus then must not reach the row.
    nameEditor.onVisitEnd = nullptr;
}

bool StandardTrackEntryComponent::isCurrent()
{
    // The row is current when the current track holds this track's id.
    return currentTrack.get() == TrackHandle{track.id};
}

void StandardTrackEntryComponent::showSelection()
{
    indicator.setSelected(isCurrent());
    repaint();
}

void StandardTrackEntryComponent::paint(juce::Graphics& g)
{
    paint_track_header_background(g, *this, isCurrent());
}

void StandardTrackEntryComponent::resized()
{
    auto area = lay_out_first_line(getLocalBounds(), muteSolo, selector);
    // Gaps of 12 above and below the 32-high name field.
    area.removeFromTop(12);
    nameEditor.setBounds(take_line(area, 32));
    area.removeFromTop(12);
    volume.setBounds(take_line(area, lineHeight));
    indicator.setBounds(indicatorBounds);
}

void StandardTrackEntryComponent::mouseDown(const juce::MouseEvent& event)
{
    // The handlers do nothing until the list sets them.
    onMouseDown(*this, event);
}

void StandardTrackEntryComponent::mouseDrag(const juce::MouseEvent& event)
{
    onMouseDrag(*this, event);
}

void StandardTrackEntryComponent::mouseUp(const juce::MouseEvent& event)
{
    onMouseUp(*this, event);
}
} // namespace orbelane::music::ui
