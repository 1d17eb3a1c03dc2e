/*
 * Lays out the labelled scale and tempo selectors at fixed pixel positions on the panel. A plain
 * click on the panel itself, with no drag, clears the editor's selection.
 */
#include "editor/settings/ProjectSettingsComponent.h"

#include "toolkit/Colours.h"

namespace orbelane::music::ui
{
ProjectSettingsComponent::ProjectSettingsComponent(Project& project, SelectionModel& selectionModel,
                                                   TransportControl& transport)
    : selection(selectionModel), bpmSelector(project, transport), scaleSelector(project)
{
    for (auto* label : {&scaleLabel, &bpmLabel})
    {
        label->setColour(juce::Label::textColourId, colours::labelText);
        label->setJustificationType(juce::Justification::centredRight);
        label->setFont(juce::Font(12.0f));
        addAndMakeVisible(*label);
    }
    addAndMakeVisible(bpmSelector);
    addAndMakeVisible(scaleSelector);
}

void ProjectSettingsComponent::resized()
{
    // Each 12-px label sits level with the middle of its 36-px selector; the rows are 45 px apart.
    scaleLabel.setBounds(17, 34, 82, 12);
    bpmLabel.setBounds(17, 79, 82, 12);
    scaleSelector.setBounds(110, 21, 140, 36);
    bpmSelector.setBounds(110, 66, 140, 36);
}

void ProjectSettingsComponent::paint(juce::Graphics& g)
{
    g.fillAll(colours::panelBackground);
}

void ProjectSettingsComponent::mouseUp(const juce::MouseEvent& event)
{
    // A drag that merely ends here keeps the selection; only a click replaces it with an empty
    // Selection.
    if (!event.mouseWasDraggedSinceMouseDown())
        selection.set(Selection{});
}
} // namespace orbelane::music::ui
