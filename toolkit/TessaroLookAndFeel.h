#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// Heights of the editor's fonts, all in the default sans-serif typeface.
namespace font_heights
{
inline constexpr float textButton = 14.0f;
inline constexpr float popupMenu = 16.0f;
inline constexpr float menuBar = 15.0f;
inline constexpr float tooltip = 14.0f; // bold
} // namespace font_heights

// The dark blue look of the editor: its colour scheme and colour ids, the embedded
// typeface as the default sans-serif font, and its own buttons, sliders, tooltips,
// call-out boxes and lassos.
class ClassicLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ClassicLookAndFeel();
    ~ClassicLookAndFeel() override;

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;

    void fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;

    juce::Font getPopupMenuFont() override;
    juce::Font getMenuBarFont(juce::MenuBarComponent& bar, int itemIndex, const juce::String& itemText) override;

    void drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider) override;
    int getSliderThumbRadius(juce::Slider& slider) override;

    juce::Rectangle<int> getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                          juce::Rectangle<int> parentArea) override;
    void drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height) override;

    void drawCallOutBoxBackground(juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                  juce::Image& cachedImage) override;

    void drawLasso(juce::Graphics& g, juce::Component& lasso) override;

private:
    juce::Typeface::Ptr typeface;
};

// The type the editor instantiates.
class TessaroLookAndFeel : public ClassicLookAndFeel
{
};

// The tooltip text centred, bold, 14 high, with balanced lines at most 400 wide.
juce::TextLayout layout_tooltip_text(const juce::String& text, juce::Colour colour);

// Styles a button that shows an icon (IconButton turns its text colours into icon colours):
// the look-and-feel's button colours apply, the icon is dark blue on a toggleable button and
// white otherwise, and white when on.
void apply_icon_button_colours(juce::Button& button);

// The look-and-feel of every editor of this process, made the default while any editor
// holds it: the first holder creates it, the last one destroys it and the default falls back
// to the framework's. Closing one of two editors leaves the other's colours and fonts alone.
class SharedLookAndFeel
{
public:
    SharedLookAndFeel();
    ~SharedLookAndFeel();
    SharedLookAndFeel(const SharedLookAndFeel&) = delete;
    SharedLookAndFeel& operator=(const SharedLookAndFeel&) = delete;

    TessaroLookAndFeel& get() const;

private:
    class DefaultInstance;
    juce::SharedResourcePointer<DefaultInstance> instance;
};
} // namespace orbelane::music::ui
