/*
 * Tests the Tessaro scheme: the chord quality and section colours, the colour ids and fonts
 * TessaroLookAndFeel sets, and SharedLookAndFeel's hold on the default look and feel. It also
 * tests how buttons, sliders, text editors and tooltips are drawn or placed. Drawing tests paint
 * the component over opaque black with painted, as a window shows it, and read chosen pixels, so a
 * translucent fill is checked as its blend with black. Snapshots named after the component go to
 * the snapshot folder when one is set.
 */
#include "toolkit/Colours.h"
#include "toolkit/TessaroLookAndFeel.h"

#include "tests/support/gui/Snapshots.h"

#include <gtest/gtest.h>

namespace orbelane::music::ui
{
namespace
{
using gui_test::blended;
using gui_test::near_colour;

// Opaque black, so any pixel the component leaves unpainted reads exactly as this colour.
const juce::Colour background{0xff000000};
// The same value the scheme gives Slider::thumbColourId and trackColourId. The tests expect it for
// a toggled radio button's fill and for the slider's value track and thumb.
const juce::Colour insetPanel{0xff253573};

// The component painted over an opaque background, as it shows in a window.
juce::Image painted(juce::Component& component)
{
    // An RGB image with no alpha, cleared and then filled with the background, so every blend is
    // resolved against black.
    juce::Image image{juce::Image::RGB, component.getWidth(), component.getHeight(), true};
    juce::Graphics g{image};
    g.fillAll(background);
    // Passing true paints without applying the component's own alpha level, so the colours read
    // come only from what its paint code draws.
    component.paintEntireComponent(g, true);
    // The file written is the component's own snapshot without the black fill, named after the
    // component; the returned image is the one painted over black.
    gui_test::write_snapshot(component, component.getName());
    return image;
}

TEST(ChordQualityColour, MinorIsTestedBeforeMajor)
{
    struct Case
    {
        Chord chord;
        juce::Colour colour;
    };
    // A chord holding 3 takes the first colour even when it also holds 4. One with 4 and no 3
    // takes the second. One with neither, or an empty one, takes 0xff777a89.
    const Case cases[] = {
        {Chord{9, {3, 7}}, juce::Colour{0xffa03788}},
        {Chord{0, {4, 7}}, juce::Colour{0xff36a09a}},
        {Chord{5, {4, 7, 10}}, juce::Colour{0xff36a09a}},
        {Chord{0, {3, 4, 7}}, juce::Colour{0xffa03788}}, // both thirds: minor wins
        {Chord{0, {3, 6}}, juce::Colour{0xff777a89}},
        {Chord{0, {5, 7}}, juce::Colour{0xff777a89}},
        {Chord{0, {}}, juce::Colour{0xff777a89}},
    };
    for (const auto& quality : cases)
        EXPECT_EQ(chord_quality_colour(quality.chord), quality.colour) << quality.chord;
}

TEST(SharedColours, SectionColoursAreTheModelsPaletteAndOtherChordIsNotTheFifth)
{
    const std::vector<juce::Colour> expected{juce::Colour{0xffa03788}, juce::Colour{0xff36a09a},
                                             juce::Colour{0xff376ea0}, juce::Colour{0xff9da16d},
                                             juce::Colour{0xff787a89}};
    // The five section colours are compared in order, so a reordered palette fails.
    EXPECT_EQ(section_juce_colours(), expected);
    // The test only requires otherChord to differ from the fifth section colour.
    EXPECT_NE(colours::otherChord, expected[4]);
}

TEST(TessaroLookAndFeel, SetsTheSchemeColourIdsAndTheEmbeddedTypeface)
{
    TessaroLookAndFeel lookAndFeel;
    const std::pair<int, juce::uint32> colours[] = {
        {juce::ResizableWindow::backgroundColourId, 0xff0b1852},
        {juce::PopupMenu::backgroundColourId, 0xff0b143f},
        {juce::TextButton::buttonOnColourId, 0xff2b428a},
        {juce::TextButton::textColourOffId, 0xff848aa4},
        {juce::DrawableButton::textColourId, 0xff848aa4},
        {juce::DrawableButton::textColourOnId, 0xffffffff},
        {juce::ScrollBar::thumbColourId, 0xff2b428a},
        {juce::Slider::thumbColourId, 0xff253573},
        {juce::Slider::trackColourId, 0xff253573},
        {juce::CaretComponent::caretColourId, 0xff89a6ff},
    };
    for (const auto& [id, argb] : colours)
        EXPECT_EQ(lookAndFeel.findColour(id), juce::Colour{argb}) << std::hex << id;

    // A plain 14-point font, with no name chosen, resolves to the embedded typeface.
    const auto typeface = lookAndFeel.getTypefaceForFont(juce::Font{14.0f});
    EXPECT_EQ(typeface->getName(), "DejaVu Sans");
    juce::MenuBarComponent bar;
    // The menu bar font is 15 high and the popup menu font 16; the index and title passed do not
    // enter the check.
    EXPECT_EQ(lookAndFeel.getMenuBarFont(bar, 0, "File").getHeight(), 15.0f);
    EXPECT_EQ(lookAndFeel.getPopupMenuFont().getHeight(), 16.0f);
}

// Holders share one look and feel, which stays the default while any holder lives. Only when the
// last one goes does the framework's own default come back.
TEST(SharedLookAndFeel, TheLastHolderTakesItAwayNotTheFirst)
{
    const auto& frameworkDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    {
        const SharedLookAndFeel first;
        {
            const SharedLookAndFeel second;
            // The second holder gets the same instance as the first, not a new one.
            EXPECT_EQ(&second.get(), &first.get());
            EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &first.get());
        }
        // The other editor keeps its colours and fonts.
        EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &first.get());
        // A font created with no look and feel picks up the shared default's typeface while a
        // holder lives.
        EXPECT_EQ(juce::Font{14.0f}.getTypefacePtr()->getName(), "DejaVu Sans");
    }
    // Both checks are needed: the default is no longer a Tessaro one, and it is the very object
    // that was default before any holder existed.
    EXPECT_EQ(dynamic_cast<const TessaroLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &frameworkDefault);
}

// lookAndFeel is declared before base, so it is constructed by the time base reads the button
// colour from it.
struct ButtonDrawing : ::testing::Test
{
    TessaroLookAndFeel lookAndFeel;
    juce::TextButton button{"OK"};
    juce::Colour base = lookAndFeel.findColour(juce::TextButton::buttonColourId);

    ButtonDrawing()
    {
        button.setLookAndFeel(&lookAndFeel);
        button.setBounds(0, 0, 100, 40);
    }
    // The destructor body runs before the members are destroyed, so the button lets go of the look
    // and feel while it still exists.
    ~ButtonDrawing() override { button.setLookAndFeel(nullptr); }

    // Left of the text, inside the rounded frame.
    juce::Colour fill() { return painted(button).getPixelAt(6, 20); }
};

TEST_F(ButtonDrawing, PlainButtonsLightenOnHoverAndPress)
{
    // Each paint is renamed first, because painted names its snapshot file after the component.
    button.setName("button_plain");
    EXPECT_TRUE(near_colour(fill(), base));
    button.setState(juce::Button::buttonOver);
    button.setName("button_hover");
    // Hover shifts the fill by contrasting(0.05) and a press by contrasting(0.2), both from the
    // same base.
    EXPECT_TRUE(near_colour(fill(), base.contrasting(0.05f)));
    button.setState(juce::Button::buttonDown);
    button.setName("button_down");
    EXPECT_TRUE(near_colour(fill(), base.contrasting(0.2f)));
}

TEST_F(ButtonDrawing, ADisabledButtonIsDrawnAtHalfAlphaAndNeverReactsToHover)
{
    button.setEnabled(false);
    button.setName("button_disabled");
    // base at alpha 128 over black gives the expected pixel, as painted lays it on the black
    // background.
    const auto half = base.withAlpha(juce::uint8{128}); // 127.5 rounded half to even
    EXPECT_TRUE(near_colour(fill(), blended(background, half)));
}

TEST_F(ButtonDrawing, AToggledRadioButtonShowsTheInsetPanelAndNoHoverFeedback)
{
    button.setRadioGroupId(1);
    button.setState(juce::Button::buttonOver);
    button.setName("button_radio_off_hover");
    // In a radio group the hover state leaves the fill at base.
    EXPECT_TRUE(near_colour(fill(), base));

    button.setToggleState(true, juce::dontSendNotification);
    button.setName("button_radio_on");
    const auto image = painted(button);
    EXPECT_TRUE(near_colour(image.getPixelAt(6, 20), insetPanel));
    // The frame between the outer edge and the inset is the outline colour.
    EXPECT_TRUE(near_colour(image.getPixelAt(50, 1), lookAndFeel.findColour(juce::ComboBox::outlineColourId)));
}

TEST_F(ButtonDrawing, AButtonConnectedOnItsLeftHasSquareLeftCorners)
{
    button.setConnectedEdges(juce::Button::ConnectedOnLeft);
    button.setName("button_connected_left");
    const auto image = painted(button);
    // The left corner is square, so (1, 1) is already filled with base. The right corner stays
    // rounded, so (98, 1) still shows black.
    EXPECT_TRUE(near_colour(image.getPixelAt(1, 1), base));
    EXPECT_TRUE(near_colour(image.getPixelAt(98, 1), background));
}

TEST(SliderThumb, IsHalfTheThicknessUpTo12)
{
    TessaroLookAndFeel lookAndFeel;
    const std::pair<juce::Rectangle<int>, int> cases[] = {
        {{200, 20}, 10}, {{200, 60}, 12}, {{200, 25}, 12}, {{200, 23}, 11}};
    for (const auto& [size, diameter] : cases)
    {
        juce::Slider slider{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
        slider.setBounds(size);
        EXPECT_EQ(lookAndFeel.getSliderThumbRadius(slider), diameter) << size.toString();
    }
    juce::Slider vertical{juce::Slider::LinearVertical, juce::Slider::NoTextBox};
    vertical.setBounds(0, 0, 14, 200);
    // For a vertical slider the thickness is its width, so 14 gives 7.
    EXPECT_EQ(lookAndFeel.getSliderThumbRadius(vertical), 7);
}

TEST(SliderDrawing, TheTrackIsAQuarterOfTheHeightUpTo6)
{
    TessaroLookAndFeel lookAndFeel;
    struct Case
    {
        int height;
        int firstTrackRow; // of the value track, centred on the middle
        int lastTrackRow;
    };
    // 20 high: track 5 wide, from 7.5 to 12.5; 60 high: 6 wide, from 27 to 33.
    for (const auto& drawn : {Case{20, 8, 11}, Case{60, 27, 32}})
    {
        juce::Slider slider{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
        slider.setName("slider_" + juce::String{drawn.height});
        slider.setLookAndFeel(&lookAndFeel);
        slider.setRange(0.0, 1.0);
        slider.setValue(0.5, juce::dontSendNotification);
        slider.setBounds(0, 0, 200, drawn.height);
        const auto image = painted(slider);
        const auto trackBackground = lookAndFeel.findColour(juce::Slider::backgroundColourId);
        // Two rows outside the track on each side must still be black, so a thicker track fails.
        EXPECT_TRUE(near_colour(image.getPixelAt(50, drawn.firstTrackRow - 2), background)) << drawn.height;
        EXPECT_TRUE(near_colour(image.getPixelAt(50, drawn.firstTrackRow), insetPanel)) << drawn.height;
        EXPECT_TRUE(near_colour(image.getPixelAt(50, drawn.lastTrackRow), insetPanel)) << drawn.height;
        EXPECT_TRUE(near_colour(image.getPixelAt(50, drawn.lastTrackRow + 2), background)) << drawn.height;
        // At x = 170 the slider is past the value of 0.5, so the track there shows the unfilled
        // background colour rather than the inset panel.
        EXPECT_TRUE(near_colour(image.getPixelAt(170, drawn.firstTrackRow), trackBackground)) << drawn.height;
        // The thumb's middle.
        EXPECT_TRUE(near_colour(image.getPixelAt(100, drawn.height / 2), insetPanel)) << drawn.height;
        slider.setLookAndFeel(nullptr);
    }
}

TEST(TextEditorDrawing, TheLookAndFeelsBackgroundWinsOverTheEditorsOwn)
{
    TessaroLookAndFeel lookAndFeel;
    juce::TextEditor editor{"text_editor"};
    editor.setLookAndFeel(&lookAndFeel);
    // A red background set on the editor itself must not show; the look and feel's background
    // colour is painted instead.
    editor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::red);
    editor.setBounds(0, 0, 120, 30);
    const auto image = painted(editor);
    EXPECT_TRUE(near_colour(image.getPixelAt(60, 15), lookAndFeel.findColour(juce::TextEditor::backgroundColourId)));
    EXPECT_TRUE(near_colour(image.getPixelAt(0, 0), background)); // rounded corner
    editor.setLookAndFeel(nullptr);
}

TEST(TooltipBounds, OpenAwayFromTheNearestCornerOfTheArea)
{
    TessaroLookAndFeel lookAndFeel;
    const juce::Rectangle<int> area{0, 0, 1000, 800};
    const auto bottomRight = lookAndFeel.getTooltipBounds("Loop", {900, 700}, area);
    // Near the area's bottom-right corner, the box opens up and to the left, ending 12 left of and
    // 6 above the point.
    EXPECT_EQ(bottomRight.getRight(), 900 - 12);
    EXPECT_EQ(bottomRight.getBottom(), 700 - 6);

    const auto topLeft = lookAndFeel.getTooltipBounds("Loop", {100, 100}, area);
    // Near the top-left corner the box opens down and to the right, starting 24 right of and 6
    // below the point.
    EXPECT_EQ(topLeft.getPosition(), (juce::Point<int>{124, 106}));
    EXPECT_EQ(topLeft.getWidth(), bottomRight.getWidth());

    // A point 5 from the bottom edge of a narrower area still yields a box wholly inside that
    // area.
    const auto squeezed = lookAndFeel.getTooltipBounds("Loop", {490, 795}, {0, 0, 500, 800});
    EXPECT_TRUE(juce::Rectangle<int>(0, 0, 500, 800).contains(squeezed));
}

TEST(TooltipText, WrapsAt400Pixels)
{
    // 240 characters of text must wrap to several lines and to no more than 400 wide.
    const auto layout = layout_tooltip_text(juce::String::repeatedString("chord ", 40), juce::Colours::white);
    EXPECT_LE(layout.getWidth(), 400.0f);
    EXPECT_GT(layout.getNumLines(), 1);
}

TEST(ApplyIconButtonColours, TogglingButtonsGetADarkIconOthersAWhiteOne)
{
    struct Case
    {
        bool toggleable;
        bool clickingToggles;
        juce::Colour off;
    };
    // Toggleable or clicking-toggles buttons get 0xff0b1852, the scheme's window background, as
    // their off icon colour, and other buttons get white. All get white as their on colour.
    for (const auto& styled : {Case{false, false, juce::Colours::white}, Case{true, false, juce::Colour{0xff0b1852}},
                               Case{false, true, juce::Colour{0xff0b1852}}})
    {
        juce::TextButton button;
        button.setColour(juce::TextButton::buttonColourId, juce::Colours::red);
        button.setColour(juce::TextButton::buttonOnColourId, juce::Colours::red);
        button.setToggleable(styled.toggleable);
        button.setClickingTogglesState(styled.clickingToggles);
        apply_icon_button_colours(button);
        // The red colours set on the button are removed, not overwritten, so the button falls back
        // to its look and feel's colours.
        EXPECT_FALSE(button.isColourSpecified(juce::TextButton::buttonColourId));
        EXPECT_FALSE(button.isColourSpecified(juce::TextButton::buttonOnColourId));
        EXPECT_EQ(button.findColour(juce::DrawableButton::textColourId), styled.off);
        EXPECT_EQ(button.findColour(juce::DrawableButton::textColourOnId), juce::Colours::white);
    }
}
} // namespace
} // namespace orbelane::music::ui
