#pragma once

#include "toolkit/EditedTextField.h"
#include "toolkit/IconTextButton.h"
#include "toolkit/ThisGuard.h"
#include "engine/Outputs.h"
#include "model/CurrentTrack.h"
#include "model/Event.h"
#include "model/Gesture.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "model/Song.h"
#include "views/tracklist/TrackWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace orbelane::music::ui
{
// The chord track's row: its mixer widgets and the "Chords" and "Voicing" switch between the
// chord palette and editing the voicings in the piano roll.
class ChordTrackComponent : public juce::Component
{
public:
    ChordTrackComponent(Project& project, Outputs& outputs, CurrentTrack& currentTrack, SelectionModel& selection,
                        Observable<bool>& inChordPalette);
    ~ChordTrackComponent() override;

    void refresh();
    // Marks the row when the chord track is current.
    void showSelection();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

    IconTextButton& chordsButton() { return chords; }
    IconTextButton& voicingButton() { return voicing; }
    TrackVolume& getVolume() { return volume; }
    TrackMuteSoloControl& getMuteSolo() { return muteSolo; }
    InstrumentSelector& getSelector() { return selector; }

private:
    void showPalette(bool shown);

    Project& project;
    Event::Subscription projectChanged;
    Outputs& outputs;
    Event::Subscription outputsChanged;
    CurrentTrack& currentTrack;
    SelectionModel& selection;
    Observable<bool>& inChordPalette;
    IconTextButton chords;
    IconTextButton voicing;
    InstrumentSelector selector;
    TrackVolume volume;
    TrackMuteSoloControl muteSolo;
    TrackSelectionIndicator indicator;
    Event::Subscription paletteChanged;
    ThisGuard guard;
};

// One standard track's row: its name, mixer widgets and output. The list it belongs to
// handles its clicks and drags. The name is applied as it is typed, so that whatever saves or
// closes the song meanwhile finds it there; one visit of the name field is one undo step.
class StandardTrackEntryComponent : public juce::Component
{
public:
    using MouseHandler = std::function<void(StandardTrackEntryComponent&, const juce::MouseEvent&)>;

    StandardTrackEntryComponent(Track track, Project& project, Outputs& outputs, CurrentTrack& currentTrack);
    ~StandardTrackEntryComponent() override;

    // Shows the track's settings and name.
    void refresh();
    void setTrack(Track newTrack);
    const Track& getTrack() const { return track; }
    // Marks the row when its track is current.
    void showSelection();
    bool isCurrent();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    juce::TextEditor& getNameEditor() { return nameEditor; }
    TrackVolume& getVolume() { return volume; }
    TrackMuteSoloControl& getMuteSolo() { return muteSolo; }
    InstrumentSelector& getSelector() { return selector; }

    MouseHandler onMouseDown = [](StandardTrackEntryComponent&, const juce::MouseEvent&) {};
    MouseHandler onMouseDrag = [](StandardTrackEntryComponent&, const juce::MouseEvent&) {};
    MouseHandler onMouseUp = [](StandardTrackEntryComponent&, const juce::MouseEvent&) {};

private:
    void applyName();

    Track track;
    Project& project;
    CurrentTrack& currentTrack;
    EditedTextField nameEditor;
    // The name's changes since the field took the focus.
    std::unique_ptr<Gesture> naming;
    InstrumentSelector selector;
    TrackVolume volume;
    TrackMuteSoloControl muteSolo;
    TrackSelectionIndicator indicator;
};
} // namespace orbelane::music::ui
