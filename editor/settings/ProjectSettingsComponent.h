#pragma once

#include "editor/settings/BpmSelector.h"
#include "editor/settings/ProjectScaleSelector.h"
#include "model/SelectionModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// The song-wide settings beside the song header: the home key and the tempo.
class ProjectSettingsComponent : public juce::Component
{
public:
    ProjectSettingsComponent(Project& project, SelectionModel& selection, TransportControl& transport);

    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    SelectionModel& selection;
    juce::Label scaleLabel{"scale", "Project scale"};
    juce::Label bpmLabel{"bpm", "BPM"};
    BpmSelector bpmSelector;
    ProjectScaleSelector scaleSelector;
};
} // namespace orbelane::music::ui
