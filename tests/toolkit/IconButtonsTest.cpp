/*
 * Tests IconButton and IconTextButton under TessaroLookAndFeel by painting them into snapshots and
 * reading single pixels. The checks cover where the 16 x 16 icon lands and which colour it takes
 * when off, on, recoloured or disabled. They also cover which text colour
 * IconTextButton::textColour picks for each combination of enabled, toggling, radio group and
 * toggle state. Each test builds its own button from an inline SVG or an embedded resource, and
 * the IconButtons fixture lends its look and feel only for the length of one paint.
 */
#include "toolkit/IconButton.h"
#include "toolkit/IconTextButton.h"
#include "toolkit/TessaroLookAndFeel.h"

#include "resources/Resources.h"
#include "tests/support/gui/Snapshots.h"

#include <gtest/gtest.h>

#include <string>

namespace orbelane::music::ui
{
namespace
{
using gui_test::near_colour;

// A black square over the whole icon, and as the toggled-on icon two squares over its top-left
// and bottom-right quarters (a button scales an icon's drawn extent to 16 x 16).
const std::string square = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
                           R"(<rect x="0" y="0" width="16" height="16" fill="#000000"/></svg>)";
// The top-right and bottom-left quarters stay empty, so a pixel there tells the toggled icon from
// the plain square.
const std::string quarters = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
                             R"(<rect x="0" y="0" width="8" height="8" fill="#000000"/>)"
                             R"(<rect x="8" y="8" width="8" height="8" fill="#000000"/></svg>)";

// Each test gets a fresh look and feel. offColour is the value the scheme gives
// DrawableButton::textColourId, as LookAndFeelTest's table shows.
struct IconButtons : ::testing::Test
{
    TessaroLookAndFeel lookAndFeel;
    const juce::Colour offColour{0xff848aa4};

    // The look and feel is set just for the paint and then cleared, so the button keeps no pointer
    // to the fixture's look and feel after the snapshot.
    template <typename Button>
    juce::Image drawn(Button& button, const juce::String& name)
    {
        button.setLookAndFeel(&lookAndFeel);
        auto image = gui_test::write_snapshot(button, name);
        button.setLookAndFeel(nullptr);
        return image;
    }
};

TEST_F(IconButtons, AnIconWithoutAToggledIconTakesTheTextColourWhenOffAndTheOnColourWhenOn)
{
    IconButton button{"square", square.data(), square.size()};
    // Centring the icon gives (40 - 16) / 2 = 12 across and (30 - 16) / 2 = 7 down.
    button.setBounds(0, 0, 40, 30);
    // Centred: 16 x 16 from (12, 7).
    EXPECT_EQ(button.getImageBounds(), (juce::Rectangle<float>{12.0f, 7.0f, 16.0f, 16.0f}));
    // (20, 15) lies inside the icon's span of 12..28 by 7..23.
    EXPECT_TRUE(near_colour(drawn(button, "icon_button_off").getPixelAt(20, 15), offColour));

    button.setToggleState(true, juce::dontSendNotification);
    // With no toggled icon, the on state colours the same square with textColourOnId, which the
    // scheme sets to white.
    EXPECT_TRUE(near_colour(drawn(button, "icon_button_on").getPixelAt(20, 15), juce::Colours::white));
}

TEST_F(IconButtons, WithAToggledIconBothIconsTakeTheOnColour)
{
    IconButton button{"play", square.data(), square.size(), quarters.data(), quarters.size()};
    button.setBounds(0, 0, 40, 30);
    button.setColour(juce::DrawableButton::textColourOnId, juce::Colours::orange);
    // Orange is set as the on colour only, yet the off icon shows it, because a button with a
    // toggled icon uses the on colour for both icons.
    EXPECT_TRUE(near_colour(drawn(button, "icon_button_toggled_icon_off").getPixelAt(24, 15), juce::Colours::orange));

    button.setToggleState(true, juce::dontSendNotification);
    const auto on = drawn(button, "icon_button_toggled_icon_on");
    // The icon covers (12, 7) to (28, 23).
    EXPECT_TRUE(near_colour(on.getPixelAt(14, 9), juce::Colours::orange));
    EXPECT_TRUE(near_colour(on.getPixelAt(26, 21), juce::Colours::orange));
    // (26, 9) is in the empty top-right quarter. The wide tolerance of 40 makes sure it is far
    // from orange, not merely a shade off.
    EXPECT_FALSE(near_colour(on.getPixelAt(26, 9), juce::Colours::orange, 40));
}

TEST_F(IconButtons, AChangedColourRecoloursTheIconAtTheNextPaint)
{
    IconButton button{"square", square.data(), square.size()};
    button.setBounds(0, 0, 40, 30);
    EXPECT_TRUE(near_colour(drawn(button, "icon_button_before").getPixelAt(20, 15), offColour));
    // Only the colour changes between the two paints, so the second paint must read the new colour
    // rather than a cached tint.
    button.setColour(juce::DrawableButton::textColourId, juce::Colours::red);
    EXPECT_TRUE(near_colour(drawn(button, "icon_button_recoloured").getPixelAt(20, 15), juce::Colours::red));
}

TEST_F(IconButtons, EmbeddedIconsDrawTheirStrokes)
{
    const auto plus = resources::get("plus_svg");
    IconButton button{"plus", plus.data(), plus.size()};
    button.setBounds(0, 0, 32, 32);
    // In a 32 x 32 button the icon spans 8..24, so (16, 16) is its centre, where the plus's
    // strokes cross.
    const auto image = drawn(button, "icon_button_plus");
    // The plus crosses the middle of the button.
    EXPECT_GT(image.getPixelAt(16, 16).getAlpha(), 200);
}

TEST_F(IconButtons, IconTextButtonsPlaceTheIconAtTheInsetAndPickTheirTextColour)
{
    // The last argument is clickingToggles, as the state table below passes it.
    IconTextButton button{"Export", square.data(), square.size(), false};
    button.setBounds(0, 0, 120, 33);
    // The icon sits 10 in from the left. Its top is (33 - 16) / 2 = 8.5, rounded up to 9.
    EXPECT_EQ(button.getImageBounds(), (juce::Rectangle<float>{10.0f, 9.0f, 16.0f, 16.0f})); // 8.5 rounds up
    // (14, 16) is inside the icon's span of 10..26 by 9..25. Off and not toggling, the icon takes
    // 0xff3c519b, the same value the table gives disabled text.
    EXPECT_TRUE(near_colour(drawn(button, "icon_text_button").getPixelAt(14, 16), juce::Colour{0xff3c519b}));

    struct Case
    {
        bool enabled;
        bool clickingToggles;
        int radioGroup;
        bool on;
        juce::uint32 colour;
    };
    // Traced by row: an enabled plain button is white whether on or off. A toggling button or a
    // member of radio group 3 uses the off colour when off and white when on. A disabled button
    // uses 0xff3c519b whether it toggles or is on.
    const Case cases[] = {
        {true, false, 0, false, 0xffffffff},  {true, false, 0, true, 0xffffffff},
        {true, true, 0, false, 0xff848aa4},   {true, true, 0, true, 0xffffffff},
        {true, false, 3, false, 0xff848aa4},  {true, false, 3, true, 0xffffffff},
        {false, true, 0, true, 0xff3c519b},   {false, false, 0, false, 0xff3c519b},
    };
    for (const auto& state : cases)
    {
        IconTextButton styled{"Loop", square.data(), square.size(), state.clickingToggles};
        styled.setEnabled(state.enabled);
        styled.setRadioGroupId(state.radioGroup);
        styled.setToggleState(state.on, juce::dontSendNotification);
        // On failure, the four inputs are printed in order to name the row.
        EXPECT_EQ(styled.textColour(), juce::Colour{state.colour})
            << state.enabled << state.clickingToggles << state.radioGroup << state.on;
    }
}

TEST_F(IconButtons, ADisabledParentDarkensTheText)
{
    juce::Component parent;
    IconTextButton button{"Export", square.data(), square.size(), false};
    parent.addAndMakeVisible(button);
    // The button itself was never disabled; only its parent was, and that alone must give the
    // disabled text colour.
    parent.setEnabled(false);
    EXPECT_EQ(button.textColour(), juce::Colour{0xff3c519b});
}

TEST_F(IconButtons, IconTextButtonsShowTheOnIconOnlyWhenClickingToggles)
{
    for (const auto toggles : {false, true})
    {
        IconTextButton button{"Loop", square.data(), square.size(), toggles};
        button.setBounds(0, 0, 120, 32);
        button.setToggleState(true, juce::dontSendNotification);
        // Each case writes its own snapshot name, so both images survive the loop.
        const auto image = drawn(button, toggles ? "icon_text_button_toggling_on" : "icon_text_button_plain_on");
        // Toggled on, only the toggling button switches to the white on icon. The plain one keeps
        // its 0xff3c519b icon.
        EXPECT_TRUE(near_colour(image.getPixelAt(14, 16), toggles ? juce::Colours::white : juce::Colour{0xff3c519b}))
            << toggles;
    }
}
} // namespace
} // namespace orbelane::music::ui
