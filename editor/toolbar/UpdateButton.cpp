/*
 * Starts an update check when constructed and stays hidden until the check reports an address. The
 * address goes into an observable, and its change shows the button and makes the parent lay out
 * again. A click opens that address in the browser.
 */
#include "editor/toolbar/UpdateButton.h"

#include "toolkit/TessaroLookAndFeel.h"
#include "platform/Browser.h"
#include "toolkit/ResourceIcons.h"

namespace orbelane::music::ui
{
UpdateButton::UpdateButton(const std::string& serviceAddress)
    : button(resource_icon_button("download", "download_svg"))
{
    button.setColour(juce::ComboBox::outlineColourId, juce::Colour(0xff394d91));
    apply_icon_button_colours(button);
    button.setHelpText("Update available. Click for more infos!");
    addAndMakeVisible(button);
    addAndMakeVisible(badge);
    setVisible(false);

    addressChanged = updateAddress.event.subscribe([this] { showWhenAnUpdateIsKnown(); });
    button.onClick = [this] {
        // Nothing opens while no address is known.
        if (updateAddress.get())
            platform::open_in_browser(updateAddress.get()->toString(true));
    };
    request = check_for_update(serviceAddress, [this](juce::URL address) { updateAddress.set(address); });
}

void UpdateButton::showWhenAnUpdateIsKnown()
{
    setVisible(updateAddress.get().has_value());
    // The parent's layout gives the button space only while it is visible, so the layout must run
    // again.
    if (auto* parent = getParentComponent())
        parent->resized();
}

void UpdateButton::resized()
{
    button.setBounds(getLocalBounds());
    // The badge is a 10 px dot over the button's top-right corner.
    badge.setBounds(getWidth() - 10, 0, 10, 10);
}

void UpdateButton::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}

void UpdateButton::Badge::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour(juce::Colour(0xffd86371));
    g.fillEllipse(bounds);
    g.setColour(juce::Colour(0xff0e174f));
    g.drawEllipse(bounds, 1.0f);
}
} // namespace orbelane::music::ui
