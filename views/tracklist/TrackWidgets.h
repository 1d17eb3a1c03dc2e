#pragma once

#include "toolkit/IconButton.h"
#include "engine/Outputs.h"
#include "model/Gesture.h"
#include "model/Project.h"
#include "model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace orbelane::music::ui
{
// The background of a track row; a selected row (the current track's) is lighter, outlined
// and marked by an accent bar at its left edge.
void paint_track_header_background(juce::Graphics& g, const juce::Component& row, bool selected);

// A track's volume; all changes of one drag are one undo step.
class TrackVolume : public juce::Component
{
public:
    explicit TrackVolume(Project& project);

    void update(TrackHandle track, const TrackSettings& settings);
    void resized() override;

    juce::Slider& getSlider() { return slider; }

private:
    Project& project;
    TrackHandle track;
    juce::Slider slider;
    std::optional<Gesture> drag;
};

// The connected "S" (solo) and "M" (mute) toggles of a track.
class TrackMuteSoloControl : public juce::Component
{
public:
    explicit TrackMuteSoloControl(Project& project);

    void update(TrackHandle track, const TrackSettings& settings);
    void resized() override;

    juce::TextButton& soloButton() { return solo; }
    juce::TextButton& muteButton() { return mute; }

private:
    Project& project;
    TrackHandle track;
    juce::TextButton solo{"S"};
    juce::TextButton mute{"M"};
};

// The button that opens the menu of outputs a track can play through; its icon tells the
// kind of the current one: headphones for a SoundFont, a plug for MIDI out or a Track
// plugin, three dots for none.
class InstrumentSelector : public juce::Component
{
public:
    // anchor: the row the menu belongs to.
    InstrumentSelector(juce::Component& anchor, Project& project, Outputs& outputs);

    void update(TrackHandle track, const TrackSettings& settings);
    void updateIcon();
    void resized() override;

    IconButton& getButton() { return *button; }

private:
    void showMenu();

    juce::Component& anchor;
    Project& project;
    Outputs& outputs;
    TrackHandle track;
    int lastKind = output_kind::none;
    std::unique_ptr<IconButton> button;
};

// The play triangle beside a row: white on the current track's row, dim on the others. It
// takes no clicks.
class TrackSelectionIndicator : public juce::Component
{
public:
    TrackSelectionIndicator();

    void setSelected(bool selected);
    void resized() override;

private:
    std::unique_ptr<juce::Drawable> selectedIcon;
    std::unique_ptr<juce::Drawable> unselectedIcon;
};
} // namespace orbelane::music::ui
