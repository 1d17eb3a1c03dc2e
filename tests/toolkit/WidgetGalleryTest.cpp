/*
 * Builds a fixed 560×240 page of buttons, a radio strip, sliders, a text editor, icon buttons and
 * icon-text buttons in several states, plus a tooltip drawn in paint. The test then writes the
 * page as a snapshot while a SharedLookAndFeel is held and checks two pixels of the result against
 * known colours.
 */
#include "toolkit/IconButton.h"
#include "toolkit/IconTextButton.h"
#include "toolkit/TessaroLookAndFeel.h"

#include "resources/Resources.h"
#include "tests/support/gui/Snapshots.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
// Loads the SVG for the normal image and, when a second resource is named, the toggled image as
// well, then picks the matching IconButton constructor.
std::unique_ptr<IconButton> icon_button(const char* name, const char* resource, const char* toggledResource = nullptr)
{
    const auto svg = resources::get(resource);
    if (toggledResource == nullptr)
        return std::make_unique<IconButton>(name, svg.data(), svg.size());
    const auto toggled = resources::get(toggledResource);
    return std::make_unique<IconButton>(name, svg.data(), svg.size(), toggled.data(), toggled.size());
}

// Every widget the look-and-feel draws, in its states, on the editor's background: a page for a
// reviewer to look at.
class Gallery : public juce::Component
{
public:
    Gallery()
    {
        setSize(560, 240);
        add(plain, {10, 10, 100, 32});
        add(disabled, {120, 10, 100, 32});
        disabled.setEnabled(false);
        // Three buttons share radio group 7 and join their edges into one strip. The first joins
        // only on its right, the middle on both sides and the last only on its left; they sit at x
        // 230, 290 and 350.
        for (int i = 0; i < 3; ++i)
        {
            auto& button = *radio.emplace_back(std::make_unique<juce::TextButton>(juce::StringArray{"1/4", "1/8", "1/16"}[i]));
            button.setRadioGroupId(7);
            button.setClickingTogglesState(true);
            button.setConnectedEdges((i > 0 ? juce::Button::ConnectedOnLeft : 0) | (i < 2 ? juce::Button::ConnectedOnRight : 0));
            add(button, {230 + i * 60, 10, 60, 32});
        }
        // The middle button starts on. It covers x 290 to 350 and y 10 to 42, which holds the
        // pixel the test checks at (296, 26).
        radio[1]->setToggleState(true, juce::dontSendNotification);

        horizontal.setRange(0.0, 1.0);
        horizontal.setValue(0.6);
        add(horizontal, {10, 55, 200, 20});
        tall.setRange(0.0, 1.0);
        tall.setValue(0.3);
        add(tall, {220, 50, 200, 30});
        bar.setRange(0.0, 1.0);
        bar.setValue(0.4);
        add(bar, {430, 50, 120, 24});
        vertical.setRange(0.0, 1.0);
        vertical.setValue(0.7);
        add(vertical, {520, 90, 30, 120});

        editor.setText("Verse 1");
        add(editor, {10, 90, 200, 28});

        icons.push_back(icon_button("add", "plus_svg"));
        icons.push_back(icon_button("play", "playfilled_svg", "pause_svg"));
        icons.push_back(icon_button("loop", "repeat_svg"));
        icons.push_back(icon_button("settings", "settings_svg"));
        for (std::size_t i = 0; i < icons.size(); ++i)
        {
            apply_icon_button_colours(*icons[i]);
            add(*icons[i], {220 + static_cast<int>(i) * 44, 90, 40, 32});
        }
        // The play button toggles and starts on, so its toggled image is the one drawn.
        icons[1]->setClickingTogglesState(true);
        apply_icon_button_colours(*icons[1]);
        icons[1]->setToggleState(true, juce::dontSendNotification);

        const auto download = resources::get("download_svg");
        exportButton = std::make_unique<IconTextButton>("Export MIDI clip", download.data(), download.size(), false);
        add(*exportButton, {10, 130, 200, 33});
        const auto link = resources::get("link_svg");
        linkButton = std::make_unique<IconTextButton>("Link to host", link.data(), link.size(), true);
        linkButton->setToggleState(true, juce::dontSendNotification);
        add(*linkButton, {220, 130, 170, 33});
    }

    void paint(juce::Graphics& g) override
    {
        auto& lookAndFeel = getLookAndFeel();
        g.fillAll(lookAndFeel.findColour(juce::ResizableWindow::backgroundColourId));

        // No tooltip window exists here, so paint asks the look-and-feel where a tooltip for this
        // text would go inside the page. It then draws the tooltip there itself, and the saved
        // state undoes the origin shift afterwards.
        const auto tip = lookAndFeel.getTooltipBounds("Plays the song from the play position", {300, 300},
                                                       getLocalBounds());
        juce::Graphics::ScopedSaveState state{g};
        g.setOrigin(tip.getPosition());
        lookAndFeel.drawTooltip(g, "Plays the song from the play position", tip.getWidth(), tip.getHeight());
    }

private:
    // Shows a child and places it in one step.
    void add(juce::Component& component, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible(component);
        component.setBounds(bounds);
    }

    juce::TextButton plain{"Apply"};
    juce::TextButton disabled{"Disabled"};
    std::vector<std::unique_ptr<juce::TextButton>> radio;
    juce::Slider horizontal{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
    juce::Slider tall{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
    juce::Slider bar{juce::Slider::LinearBar, juce::Slider::NoTextBox};
    juce::Slider vertical{juce::Slider::LinearVertical, juce::Slider::NoTextBox};
    juce::TextEditor editor;
    std::vector<std::unique_ptr<IconButton>> icons;
    std::unique_ptr<IconTextButton> exportButton;
    std::unique_ptr<IconTextButton> linkButton;
};

TEST(WidgetGallery, DrawsEveryWidgetWithTheSharedLookAndFeel)
{
    // Held for the whole test, covering both the gallery's construction and its snapshot.
    const SharedLookAndFeel lookAndFeel;
    Gallery gallery;
    // Renders the gallery to an image used for the pixel checks. The point (555, 5) lies right of
    // the radio strip, which ends at x 410, and above the vertical slider, which starts at y 90.
    const auto image = gui_test::write_snapshot(gallery, "toolkit_gallery");
    // The window background shows between the widgets.
    EXPECT_EQ(image.getPixelAt(555, 5), juce::Colour{0xff0b1852});
    // The toggled radio button's inset panel.
    EXPECT_TRUE(gui_test::near_colour(image.getPixelAt(296, 26), juce::Colour{0xff253573}));
}
} // namespace
} // namespace orbelane::music::ui
