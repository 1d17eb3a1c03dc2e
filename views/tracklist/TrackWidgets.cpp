/*
 * Builds the widgets shared by track rows and the painting of a row's background. Each widget
 * holds the handle of the track it was last given through update, which also shows that track's
 * settings without notifying, and sends its changes to the project's history for that handle:
 * volume drags as one gesture per drag, each solo, mute or output choice as one step. The output
 * selector rebuilds its button only when the kind of output changes, and the indicator switches
 * between two recoloured copies of one icon.
 */
#include "views/tracklist/TrackWidgets.h"

#include "toolkit/IconColouring.h"
#include "toolkit/PopupContainerComponent.h"
#include "toolkit/TessaroLookAndFeel.h"
#include "model/Query.h"
#include "model/TrackCommands.h"
#include "model/TrackQueries.h"
#include "resources/Resources.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace orbelane::music::ui
{
namespace
{
constexpr juce::uint32 accentColour = 0xff3c519b;
constexpr juce::uint32 dimIndicatorColour = 0xff474e79;

const char* instrument_icon(int kind)
{
    switch (kind)
    {
    case output_kind::soundfont:
        return "headset_svg";
    case output_kind::directMidi:
    case output_kind::trackPlugin:
        return "evplug_svg";
    // The icon for no output, and for any kind not listed here.
    default:
        return "morehoriz_svg";
    }
}

std::unique_ptr<juce::Drawable> indicator_icon(juce::Colour colour)
{
    const auto svg = resources::get("playfilled_svg");
    return recoloured_icon(*parse_icon(svg.data(), svg.size()), colour);
}
} // namespace

void paint_track_header_background(juce::Graphics& g, const juce::Component& row, bool selected)
{
    const auto background = row.getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    const auto bounds = row.getLocalBounds();
    // A selected row is filled brighter by 0.05 and outlined brighter by 0.1; others keep the
    // plain fill and a 0.05 outline.
    g.setColour(selected ? background.brighter(0.05f) : background);
    g.fillRect(bounds);
    g.setColour(background.brighter(selected ? 0.1f : 0.05f));
    g.drawRect(bounds, 1);
    if (selected)
    {
        g.setColour(juce::Colour(accentColour));
        // The bar is 3 pixels wide, or the row's width if narrower.
        g.fillRect(0, 0, std::min(row.getWidth(), 3), row.getHeight());
    }
}

TrackVolume::TrackVolume(Project& project_) : project(project_)
{
    slider.setSliderStyle(juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange(0.0, 1.0);
    // Wheel movement over the slider is then passed on to the components above it, such as the
    // list's viewport.
    slider.setScrollWheelEnabled(false);
    slider.onValueChange = [this] {
        // A drag goes on in a step of its own after an undo or another edit in between.
        if (!drag || drag->hasEnded())
            drag.emplace(project);
        drag->apply(set_volume{track, static_cast<float>(slider.getValue())});
    };
    // The next drag then starts a gesture, and so an undo step, of its own.
    slider.onDragEnd = [this] { drag.reset(); };
    addAndMakeVisible(slider);
}

void TrackVolume::update(TrackHandle track_, const TrackSettings& settings)
{
    track = std::move(track_);
    // Without notification, so showing the song's volume adds no undo step.
    slider.setValue(settings.volume, juce::dontSendNotification);
}

void TrackVolume::resized()
{
    slider.setBounds(getLocalBounds());
}

TrackMuteSoloControl::TrackMuteSoloControl(Project& project_) : project(project_)
{
    solo.setConnectedEdges(juce::Button::ConnectedOnRight);
    mute.setConnectedEdges(juce::Button::ConnectedOnLeft);
    solo.setColour(juce::TextButton::buttonOnColourId, juce::Colours::blueviolet.brighter(0.4f));
    mute.setColour(juce::TextButton::buttonOnColourId, juce::Colours::red.brighter(0.4f));
    // Each click is one step in the history.
    solo.onClick = [this] { project.history.apply(toggle_solo{track}, false); };
    mute.onClick = [this] { project.history.apply(toggle_mute{track}, false); };
    addAndMakeVisible(solo);
    addAndMakeVisible(mute);
}

void TrackMuteSoloControl::update(TrackHandle track_, const TrackSettings& settings)
{
    track = std::move(track_);
    solo.setToggleState(settings.solo, juce::dontSendNotification);
    mute.setToggleState(settings.mute, juce::dontSendNotification);
}

void TrackMuteSoloControl::resized()
{
    const auto w = getWidth();
    // Solo takes the left half, mute the rest: at a width of 67, solo gets 33 and mute 34.
    solo.setBounds(0, 0, std::min(w, w / 2), getHeight());
    mute.setBounds(solo.getRight(), 0, w - solo.getWidth(), getHeight());
}

InstrumentSelector::InstrumentSelector(juce::Component& anchor_, Project& project_, Outputs& outputs_)
    : anchor(anchor_), project(project_), outputs(outputs_)
{
    updateIcon();
}

void InstrumentSelector::update(TrackHandle track_, const TrackSettings& settings)
{
    track = std::move(track_);
    const auto kind = outputs.outputKind(settings.instrument);
    // The button is rebuilt only when the output's kind differs from the last one seen.
    if (kind != lastKind)
    {
        lastKind = kind;
        updateIcon();
    }
}

void InstrumentSelector::updateIcon()
{
    if (button)
        std::cout << "updating instrument icon" << std::endl;
    const auto svg = resources::get(instrument_icon(lastKind));
    // Replacing the pointer destroys the old button, which leaves this component with it.
    button = std::make_unique<IconButton>("Inst.", svg.data(), svg.size());
    apply_icon_button_colours(*button);
    button->setColour(juce::DrawableButton::textColourId, juce::Colour(accentColour));
    button->onClick = [this] { showMenu(); };
    addAndMakeVisible(*button);
    // Called here so the new button gets bounds at once.
    resized();
}

void InstrumentSelector::showMenu()
{
    // Settings are read from the song when the menu opens, so the marked output is the current
    // one.
    const auto settings = query<TrackSettings>(project.song, track_settings{track});
    auto menu = Outputs::buildOutputMenu(outputs.availableOutputs(), settings.instrument,
                                         [&project = project, track = track](const std::string& instrument) {
                                             project.history.apply(set_instrument{track, instrument, {}}, false);
                                         });
    show_popup_menu(std::move(menu), anchor, [] {});
}

void InstrumentSelector::resized()
{
    if (button)
        button->setBounds(getLocalBounds());
}

TrackSelectionIndicator::TrackSelectionIndicator()
    : selectedIcon(indicator_icon(juce::Colours::white)), unselectedIcon(indicator_icon(juce::Colour(dimIndicatorColour)))
{
    // Clicks on the indicator reach the row below it.
    setInterceptsMouseClicks(false, false);
    // Added hidden: rows start unselected until setSelected is called.
    addChildComponent(*selectedIcon);
    addAndMakeVisible(*unselectedIcon);
}

void TrackSelectionIndicator::setSelected(bool selected)
{
    selectedIcon->setVisible(selected);
    unselectedIcon->setVisible(!selected);
}

void TrackSelectionIndicator::resized()
{
    const auto area = getLocalBounds().toFloat();
    // Both icons are fitted, so switching between them needs no new layout.
    for (auto* icon : {selectedIcon.get(), unselectedIcon.get()})
        icon->setTransformToFit(area, juce::RectanglePlacement::centred);
}
} // namespace orbelane::music::ui
