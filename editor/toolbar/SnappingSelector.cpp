/*
 * Shows a button labelled with the current snapping and, on a click, a menu of fixed grids; the
 * chosen grid is written back to the observed snapping. The subscription relabels the button
 * whenever the snapping changes, whether through this menu or elsewhere.
 */
#include "editor/toolbar/SnappingSelector.h"

#include "toolkit/PopupContainerComponent.h"
#include "toolkit/ResourceIcons.h"

namespace orbelane::music::ui
{
SnappingSelector::SnappingSelector(Observable<Snapping>& snappingToEdit)
    : snapping(snappingToEdit),
      grids{{"none", 1},          {"1/32", 324},         {"1/16", 648},           {"1/8", 1296},
            {"1/4", 2592},        {"1/8 triplets", 864}, {"1/16 triplets", 432}},
      button(resource_icon_text_button("...", "framealtempty_svg", false))
{
    addAndMakeVisible(button);
    showCurrentLabel();
    button.setTooltip("Select the grid width for snapping notes, chords, and sections lengths.");
    button.onClick = [this] { show_popup_menu(gridMenu(), *this, [] {}); };
    snapping.subscribePermanently([this] { showCurrentLabel(); });
}

void SnappingSelector::showCurrentLabel()
{
    button.setButtonText(juce::String::fromUTF8(snapping.get().label.c_str()));
}

juce::PopupMenu SnappingSelector::gridMenu()
{
    juce::PopupMenu menu;
    for (const auto& [label, width] : grids)
        menu.addItem(juce::String::fromUTF8(label.c_str()), true, width == snapping.get().width,
                     [this, label = label, width = width] { snapping.set(Snapping{label, width}); });
    return menu;
}

void SnappingSelector::resized()
{
    button.setBounds(getLocalBounds());
}

void SnappingSelector::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}
} // namespace orbelane::music::ui
