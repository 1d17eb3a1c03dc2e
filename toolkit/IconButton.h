#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <memory>

namespace orbelane::music::ui
{
// A button showing a 16 x 16 SVG icon, centred, drawn in the button's text colours: the icons'
// pure black becomes DrawableButton::textColourId when off and textColourOnId when on. With a
// toggled-on icon both icons are drawn in textColourOnId.
class IconButton : public juce::DrawableButton
{
public:
    IconButton(const juce::String& name, const void* svgData, std::size_t svgSize,
               const void* toggledOnSvgData = nullptr, std::size_t toggledOnSvgSize = 0);

    void colourChanged() override;
    void paint(juce::Graphics& g) override;
    juce::Rectangle<float> getImageBounds() const override;

private:
    void updateImages();

    std::unique_ptr<juce::Drawable> toggledOnIcon;
    std::unique_ptr<juce::Drawable> icon;
    bool imagesDirty = true;
};
} // namespace orbelane::music::ui
