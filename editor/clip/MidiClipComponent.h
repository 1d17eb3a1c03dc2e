#pragma once

#include "editor/clip/MidiClip.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace orbelane::music::ui
{
// The box from which the selection is dragged out of the editor as "clip.mid": pressing it
// writes the file and starts the desktop's file drag.
class MidiClipComponent : public juce::Component, public juce::TooltipClient
{
public:
    // Starts the file drag; the desktop's external file drag unless a test replaces it.
    using StartFileDrag = std::function<void(const juce::File&)>;

    MidiClipComponent(Project& project, SelectionModel& selection, CurrentTrack& currentTrack);

    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    juce::String getTooltip() override;

    // Where the clip is written: "clip.mid" in this user's private temporary folder.
    static juce::File clipFile();

    StartFileDrag startFileDrag;

private:
    Project& project;
    SelectionModel& selection;
    CurrentTrack& currentTrack;
    Event::Subscription projectChanged;
    std::unique_ptr<juce::Drawable> icon;
};
} // namespace orbelane::music::ui
