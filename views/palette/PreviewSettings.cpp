/*
 * Builds the palette's settings button and its popup menu. Each menu item writes straight into the
 * shared ChordPreviewPlayer. The menu is rebuilt from the player's current strumming and octave on
 * every click, so it ticks whichever entries match those values.
 */
#include "views/palette/PreviewSettings.h"

#include "toolkit/PopupContainerComponent.h"
#include "toolkit/ResourceIcons.h"

#include <utility>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
// The octave submenu lists this value down to 0, highest first, which makes 13 entries.
constexpr int highest_octave = 12;
} // namespace

PreviewSettings::PreviewSettings(ChordPreviewPlayer& previewPlayer_)
    : button(resource_icon_text_button("", "settings_svg", false)), previewPlayer(previewPlayer_)
{
    button.setTooltip("Change chord preview settings");
    button.onClick = [this] { show_popup_menu(settingsMenu(), *this, [] {}); };
    addAndMakeVisible(button);
}

juce::PopupMenu PreviewSettings::settingsMenu()
{
    const std::vector<std::pair<juce::String, MusicalTime>> strummings{
        {"None", MusicalTime{0}}, {"1/64", MusicalTime{162}}, {"1/32", MusicalTime{324}}};
    juce::PopupMenu strumming;
    // Each item captures its own value by copy. If the player holds a strumming that is not one of
    // these three, no strumming item is ticked.
    for (const auto& [text, value] : strummings)
        strumming.addItem(text, true, previewPlayer.strumming == value,
                          [this, value = value] { previewPlayer.strumming = value; });

    juce::PopupMenu octave;
    for (int value = highest_octave; value >= 0; --value)
        octave.addItem(juce::String{value}, true, previewPlayer.octave == value,
                       [this, value] { previewPlayer.octave = value; });

    juce::PopupMenu menu;
    menu.addSubMenu("Strumming", strumming);
    menu.addSubMenu("Octave", octave);
    return menu;
}

void PreviewSettings::resized()
{
    button.setBounds(getLocalBounds());
}
} // namespace orbelane::music::ui
