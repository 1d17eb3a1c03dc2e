#pragma once

#include "model/Project.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// Shows the song's home key and opens the key call-out.
class ProjectScaleSelector : public juce::Component
{
public:
    explicit ProjectScaleSelector(Project& project);

    void resized() override;

private:
    void showKey();
    void openKeyCallout();

    Project& project;
    Event::Subscription projectChanged;
    juce::TextButton button{"-", "Select the project's home key"};
};
} // namespace orbelane::music::ui
