/*
 * Shows the song's scale on a button and changes it through a call-out. The subscription keeps the
 * button text current after every project change. A click opens a call-out holding a
 * ScaleSelection seeded with the current scale. Each choice made there goes to project.history at
 * once as its own apply call. The call-out points 12 px below the button's centre.
 */
#include "editor/settings/ProjectScaleSelector.h"

#include "editor/settings/ScaleSelection.h"
#include "toolkit/PopupContainerComponent.h"
#include "model/KeySpelling.h"
#include "model/Query.h"
#include "model/ScaleQueries.h"
#include "model/TrackCommands.h"

namespace orbelane::music::ui
{
namespace
{
constexpr int calloutSize = 310;
constexpr int calloutOffsetBelowCentre = 12;
} // namespace

ProjectScaleSelector::ProjectScaleSelector(Project& projectToEdit) : project(projectToEdit)
{
    button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
    button.onClick = [this] { openKeyCallout(); };
    addAndMakeVisible(button);
    projectChanged = project.changed.subscribe([this] { showKey(); });
    showKey();
}

void ProjectScaleSelector::resized()
{
    button.setBounds(getLocalBounds());
}

void ProjectScaleSelector::showKey()
{
    const auto key = query<std::optional<Scale>>(project.song, song_scale{});
    // A song without a scale shows "Set Song scale" instead of a name.
    button.setButtonText(key ? juce::String::fromUTF8(scale_display_name(*key).c_str()) : "Set Song scale");
}

void ProjectScaleSelector::openKeyCallout()
{
    auto selection = std::make_unique<ScaleSelection>(
        query<std::optional<Scale>>(project.song, song_scale{}),
        [&project = project](Scale chosen) { project.history.apply(set_song_scale{chosen, {}}, false); });
    selection->setSize(calloutSize, calloutSize);

    juce::Point<int> target(button.getWidth() / 2, button.getHeight() / 2);
    // Inside a popup container, the point is converted into the container's coordinates; otherwise
    // it stays relative to the button.
    if (auto* container = findParentComponentOfClass<PopupContainerComponent>())
        target = container->getLocalPoint(&button, target);
    show_callout(std::move(selection), *this, target.translated(0, calloutOffsetBelowCentre));
}
} // namespace orbelane::music::ui
