/*
 * Drives the selected scale from five buttons and keeps their look in step with it. While
 * followsHome is true, every change of the home scale is copied into the selected scale; stepping
 * on the circle of fifths or opening the key or mode menu turns following off, and the home button
 * toggles it. Every change of the selected scale or of followsHome runs refresh, which lights
 * either the home button or the other four and rewrites the key and mode labels. The buttons only
 * display states; their clicks never flip them on their own.
 */
#include "views/palette/ModeSelector.h"

#include "toolkit/PopupContainerComponent.h"
#include "toolkit/ResourceIcons.h"
#include "model/KeySpelling.h"
#include "model/Scales.h"

#include <utility>

namespace orbelane::music::ui
{
namespace
{
const juce::Colour iconColour{0xff3c519b};

juce::String key_text(int pitchClass, const Scale& spelling)
{
    const auto names = pitch_class_names(spelling);
    // The names are indexed directly by pitch class, so callers pass 0 to 11; refresh wraps the
    // root before calling.
    return juce::String::fromUTF8(with_accidental_symbols(names[static_cast<std::size_t>(pitchClass)]).c_str());
}

// The selector shows the states; a click never flips them.
void style_toggle_display(juce::Button& button)
{
    button.setToggleable(true);
    button.setClickingTogglesState(false);
    // Using the same background for the on and off states means the toggle state shows only
    // through the text and icon colours set in the constructor.
    const auto background = button.getLookAndFeel().findColour(juce::TextButton::buttonColourId);
    button.setColour(juce::TextButton::buttonColourId, background);
    button.setColour(juce::TextButton::buttonOnColourId, background);
}
} // namespace

ModeSelector::ModeSelector(Observable<Scale>& selectedScale_, Observable<Scale>& homeScale_)
    : homeButton(resource_icon_button("home", "homesimple_svg")),
      leftButton(resource_icon_button("to_left", "navarrowleft_svg")),
      rightButton(resource_icon_button("to_right", "navarrowright_svg")),
      selectedScale(selectedScale_),
      selectedScaleChanged(selectedScale.event.subscribe([this] { refresh(); })),
      homeScale(homeScale_),
      homeScaleChanged(homeScale.event.subscribe([this] {
          // When following, setting the selected scale runs refresh through its own subscription;
          // otherwise refresh runs here because the key label is spelled in the home key.
          if (followsHome.get())
              selectedScale.set(homeScale.get());
          else
              refresh();
      })),
      followsHomeChanged(followsHome.event.subscribe([this] { refresh(); }))
{
    homeButton.setTooltip("If enabled, the chord palette follows the project's scale");
    leftButton.setTooltip("Step left on the circle of fifth to borrow chords from adjacent scales");
    keyButton.setTooltip("Select a key to borrow chords from");
    modeButton.setTooltip("Select a parallel mode to borrow chords from");
    rightButton.setTooltip("Step right on the circle of fifth to borrow chords from adjacent scales");

    leftButton.setConnectedEdges(juce::Button::ConnectedOnRight);
    keyButton.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    modeButton.setConnectedEdges(juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    rightButton.setConnectedEdges(juce::Button::ConnectedOnLeft);

    // The list is typed explicitly because it mixes icon and text buttons; the later lists hold
    // one button type each and are deduced.
    for (auto* button : std::initializer_list<juce::Button*>{&homeButton, &leftButton, &keyButton, &modeButton,
                                                             &rightButton})
    {
        style_toggle_display(*button);
        addAndMakeVisible(*button);
    }
    for (auto* button : {&homeButton, &leftButton, &rightButton})
    {
        button->setColour(juce::DrawableButton::textColourId, iconColour);
        button->setColour(juce::DrawableButton::textColourOnId, juce::Colours::white);
    }
    for (auto* button : {&keyButton, &modeButton})
    {
        button->setColour(juce::TextButton::textColourOffId, iconColour);
        button->setColour(juce::TextButton::textColourOnId, juce::Colours::white);
    }

    homeButton.onClick = [this] { followHome(); };
    // Both steps start from the selected scale, not the home scale, so repeated clicks keep moving
    // further away.
    leftButton.onClick = [this] { stepAway(fifth_down(selectedScale.get())); };
    rightButton.onClick = [this] { stepAway(fifth_up(selectedScale.get())); };
    // Following is turned off before the menu opens, so even a menu dismissed without a choice
    // leaves following off.
    keyButton.onClick = [this] {
        followsHome.set(false);
        // The empty callback is enough because each menu item carries its own action.
        show_popup_menu(keyMenu(), keyButton, [] {});
    };
    modeButton.onClick = [this] {
        followsHome.set(false);
        show_popup_menu(modeMenu(), modeButton, [] {});
    };
    refresh();
}

void ModeSelector::followHome()
{
    // The selection snaps to the home scale whichever way following is flipped, so turning it off
    // leaves the palette on the song's key; both sets run refresh, the second with the new state.
    selectedScale.set(homeScale.get());
    followsHome.set(!followsHome.get());
}

void ModeSelector::stepAway(Scale newScale)
{
    // The new scale is set before following is turned off, so a home change cannot overwrite it in
    // between.
    selectedScale.set(std::move(newScale));
    followsHome.set(false);
}

juce::PopupMenu ModeSelector::keyMenu()
{
    juce::PopupMenu menu;
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        menu.addItem(key_text(pitchClass, homeScale.get()), [this, pitchClass] {
            selectedScale.set(Scale{pitchClass, selectedScale.get().type});
        });
    return menu;
}

juce::PopupMenu ModeSelector::modeMenu()
{
    juce::PopupMenu menu;
    for (const auto& type : scale_types)
        menu.addItem(juce::String::fromUTF8(type.name.c_str()),
                     [this, type] { selectedScale.set(Scale{selectedScale.get().root, type}); });
    return menu;
}

void ModeSelector::refresh()
{
    const auto follows = followsHome.get();
    // Without dontSendNotification, setting the toggle state would fire the click handlers and
    // change the selection again.
    homeButton.setToggleState(follows, juce::dontSendNotification);
    for (auto* button : std::initializer_list<juce::Button*>{&leftButton, &keyButton, &modeButton, &rightButton})
        button->setToggleState(!follows, juce::dontSendNotification);
    const auto& scale = selectedScale.get();
    modeButton.setButtonText(juce::String::fromUTF8(scale.type.name.c_str()));
    // The root is wrapped into 0 to 11 because key_text indexes its names directly.
    keyButton.setButtonText(key_text(wrap_pitch_class(scale.root), homeScale.get()));
}

void ModeSelector::resized()
{
    auto area = getLocalBounds();
    // The mode button gets what is left: in a 200 px selector that is 200 − 33 − 10 − 25 − 35 − 25
    // = 72 px.
    homeButton.setBounds(area.removeFromLeft(33));
    area.removeFromLeft(10);
    leftButton.setBounds(area.removeFromLeft(25));
    keyButton.setBounds(area.removeFromLeft(35));
    rightButton.setBounds(area.removeFromRight(25));
    modeButton.setBounds(area);
}

void ModeSelector::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}
} // namespace orbelane::music::ui
