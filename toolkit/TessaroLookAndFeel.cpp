/*
 * Gives the editor its look and feel on top of LookAndFeel_V4's dark scheme, with an embedded font
 * as the default sans-serif typeface. Button backgrounds take one of three shapes: a toggled radio
 * button drawn as an inset panel, a connected button with square joins, or a plain rounded
 * rectangle. getTooltipBounds and drawTooltip both use layout_tooltip_text, so the box is measured
 * with the same layout that is drawn. SharedLookAndFeel owns one instance, which installs itself
 * as JUCE's default.
 */
#include "toolkit/TessaroLookAndFeel.h"

#include "resources/Resources.h"

#include <algorithm>
#include <cmath>

namespace orbelane::music::ui
{
namespace
{
// Used for the toggled radio button's inset, the slider's value track and thumb, and the slider
// colours set in the constructor.
const juce::Colour insetPanel{0xff253573};
const juce::Colour insetOutline{0xff314384};
// The corner radius of buttons and text editor backgrounds; connected_button_outline squares off
// the corners that meet a neighbour.
constexpr float cornerSize = 6.0f;

// Starts from JUCE's dark scheme and overrides five of its colours, leaving the rest as they are.
juce::LookAndFeel_V4::ColourScheme tessaro_colour_scheme()
{
    using UI = juce::LookAndFeel_V4::ColourScheme::UIColour;
    auto scheme = juce::LookAndFeel_V4::getDarkColourScheme();
    scheme.setUIColour(UI::windowBackground, juce::Colour{0xff0b1852});
    scheme.setUIColour(UI::widgetBackground, juce::Colour{0xff0c1649});
    scheme.setUIColour(UI::outline, juce::Colour{0xff0d164c});
    scheme.setUIColour(UI::defaultFill, juce::Colour{0xff2b428a});
    scheme.setUIColour(UI::highlightedFill, juce::Colour{0xff2b428a});
    return scheme;
}

// The alpha scaled and rounded half to even, as the colour's own float maths would not.
juce::Colour with_alpha_scaled(juce::Colour colour, float factor)
{
    // Example: alpha 255 scaled by 0.5 gives 127.5, which nearbyint, in the default rounding mode,
    // makes 128. The clamp keeps factors above 1 from overflowing the byte.
    const auto alpha = std::nearbyint(static_cast<float>(colour.getAlpha()) * factor);
    return colour.withAlpha(static_cast<juce::uint8>(std::clamp(alpha, 0.0f, 255.0f)));
}

// Square corners where the button joins a neighbour.
juce::Path connected_button_outline(const juce::Button& button, juce::Rectangle<float> bounds)
{
    const auto left = button.isConnectedOnLeft();
    const auto right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop();
    const auto bottom = button.isConnectedOnBottom();
    juce::Path path;
    // A corner stays round only when neither of its two sides is connected. A button joined on the
    // left keeps only its top-right and bottom-right corners rounded.
    path.addRoundedRectangle(bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cornerSize,
                             cornerSize, !(left || top), !(right || top), !(left || bottom), !(right || bottom));
    return path;
}

bool is_connected(const juce::Button& button)
{
    return button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop()
           || button.isConnectedOnBottom();
}
} // namespace

// The scheme goes to the base constructor, so the colours set below override it for their ids.
ClassicLookAndFeel::ClassicLookAndFeel() : juce::LookAndFeel_V4(tessaro_colour_scheme())
{
    setUsingNativeAlertWindows(true);

    setColour(juce::PopupMenu::backgroundColourId, juce::Colour{0xff0b143f});
    setColour(juce::TextButton::buttonOnColourId, juce::Colour{0xff2b428a});
    setColour(juce::TextButton::textColourOffId, juce::Colour{0xff848aa4});
    setColour(juce::DrawableButton::textColourId, juce::Colour{0xff848aa4});
    setColour(juce::DrawableButton::textColourOnId, juce::Colours::white);
    setColour(juce::ScrollBar::thumbColourId, juce::Colour{0xff2b428a});
    setColour(juce::Slider::thumbColourId, insetPanel);
    setColour(juce::Slider::trackColourId, insetPanel);
    setColour(juce::CaretComponent::caretColourId, juce::Colour{0xff89a6ff});

    const auto font = resources::get("gotham_light_otf");
    typeface = juce::Typeface::createSystemTypefaceFor(font.data(), font.size());
    setDefaultSansSerifTypeface(typeface);
}

ClassicLookAndFeel::~ClassicLookAndFeel() = default;

void ClassicLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    // Inset by half a pixel so the 1-pixel outline falls on whole pixels. A button less than 1
    // pixel wide or high gets an empty rectangle instead of a negative one.
    const auto bounds = juce::Rectangle<float>{0.5f, 0.5f, std::max(0.0f, static_cast<float>(button.getWidth()) - 1.0f),
                                               std::max(0.0f, static_cast<float>(button.getHeight()) - 1.0f)};
    // A disabled button is drawn at half its colour's alpha.
    auto base = with_alpha_scaled(backgroundColour, button.isEnabled() ? 1.0f : 0.5f);
    const auto inRadioGroup = button.getRadioGroupId() != 0;
    // Radio buttons show their state through the inset panel instead, so only other buttons change
    // shade. A press shifts the colour more (0.2) than a hover (0.05).
    if (!inRadioGroup)
    {
        if (down)
            base = base.contrasting(0.2f);
        else if (highlighted)
            base = base.contrasting(0.05f);
    }
    // The outline colour is the ComboBox one, looked up on the button and then its look and feel.
    const auto outline = button.findColour(juce::ComboBox::outlineColourId);

    // A toggled radio button ignores base: the outline colour fills and strokes the shape, then a
    // panel 2 pixels in is drawn with its own outline. A 40 by 20 button's bounds (0.5, 0.5, 39,
    // 19) give an inset of (2.5, 2.5, 35, 15).
    if (inRadioGroup && button.getToggleState())
    {
        const auto path = connected_button_outline(button, bounds);
        g.setColour(outline);
        g.fillPath(path);
        g.strokePath(path, juce::PathStrokeType{1.0f});
        const juce::Rectangle<float> inset{bounds.getX() + 2.0f, bounds.getY() + 2.0f,
                                           std::max(0.0f, bounds.getWidth() - 4.0f),
                                           std::max(0.0f, bounds.getHeight() - 4.0f)};
        g.setColour(insetPanel);
        g.fillRoundedRectangle(inset, 5.0f);
        g.setColour(insetOutline);
        g.drawRoundedRectangle(inset, 5.0f, 1.0f);
    }
    else if (is_connected(button))
    {
        const auto path = connected_button_outline(button, bounds);
        g.setColour(base);
        g.fillPath(path);
        g.setColour(outline);
        g.strokePath(path, juce::PathStrokeType{1.0f});
    }
    else
    {
        g.setColour(base);
        g.fillRoundedRectangle(bounds, cornerSize);
        g.setColour(outline);
        g.drawRoundedRectangle(bounds, cornerSize, 1.0f);
    }
}

juce::Font ClassicLookAndFeel::getTextButtonFont(juce::TextButton&, int)
{
    return juce::Font{font_heights::textButton};
}

void ClassicLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour(findColour(juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), cornerSize);
}

// Text editors get no outline; the rounded background fill is their only frame.
void ClassicLookAndFeel::drawTextEditorOutline(juce::Graphics&, int, int, juce::TextEditor&) {}

juce::Font ClassicLookAndFeel::getPopupMenuFont()
{
    return juce::Font{font_heights::popupMenu};
}

juce::Font ClassicLookAndFeel::getMenuBarFont(juce::MenuBarComponent&, int, const juce::String&)
{
    return juce::Font{font_heights::menuBar};
}

void ClassicLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                          juce::Slider& slider)
{
    const auto fx = static_cast<float>(x);
    const auto fy = static_cast<float>(y);
    const auto fw = static_cast<float>(width);
    const auto fh = static_cast<float>(height);
    const auto horizontal = slider.isHorizontal();

    // Bar styles draw only the filled part. Horizontally it runs from x to sliderPos; upright it
    // runs from sliderPos down to the bottom.
    if (slider.isBar())
    {
        g.setColour(slider.findColour(juce::Slider::trackColourId));
        g.fillRect(horizontal ? juce::Rectangle<float>{fx, fy + 0.5f, sliderPos - fx, fh - 1.0f}
                              : juce::Rectangle<float>{fx + 0.5f, sliderPos, fw - 1.0f, fy + fh - sliderPos});
        return;
    }

    const auto isTwoValue = style == juce::Slider::TwoValueVertical || style == juce::Slider::TwoValueHorizontal;
    const auto isThreeValue =
        style == juce::Slider::ThreeValueVertical || style == juce::Slider::ThreeValueHorizontal;
    // The track is a quarter of the slider's thickness, capped at 6: a height of 16 gives 4, and a
    // height of 40 gives 6.
    const auto trackWidth = std::min(6.0f, (horizontal ? fh : fw) * 0.25f);
    const juce::PathStrokeType stroke{trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded};

    // Horizontal tracks run left to right through the middle, and upright ones run from the bottom
    // up, so higher values sit higher.
    const juce::Point<float> start{horizontal ? fx : fx + fw * 0.5f, horizontal ? fy + fh * 0.5f : fy + fh};
    const juce::Point<float> end{horizontal ? fx + fw : start.x, horizontal ? start.y : fy};
    juce::Path track;
    track.startNewSubPath(start);
    track.lineTo(end);
    g.setColour(slider.findColour(juce::Slider::backgroundColourId));
    g.strokePath(track, stroke);

    // The two- and three-value points are the framework's, measured without the x and y offset.
    juce::Point<float> minPoint = start;
    juce::Point<float> maxPoint{horizontal ? sliderPos : fx + fw * 0.5f, horizontal ? fy + fh * 0.5f : sliderPos};
    juce::Point<float> thumbPoint = maxPoint;
    if (isTwoValue || isThreeValue)
    {
        minPoint = {horizontal ? minSliderPos : fw * 0.5f, horizontal ? fh * 0.5f : minSliderPos};
        thumbPoint = {horizontal ? sliderPos : fw * 0.5f, horizontal ? fh * 0.5f : sliderPos};
        maxPoint = {horizontal ? maxSliderPos : fw * 0.5f, horizontal ? fh * 0.5f : maxSliderPos};
    }

    juce::Path valueTrack;
    valueTrack.startNewSubPath(minPoint);
    // Three-value sliders fill from the minimum to the middle thumb; two-value sliders fill
    // between their two pointers.
    valueTrack.lineTo(isThreeValue ? thumbPoint : maxPoint);
    g.setColour(insetPanel);
    g.strokePath(valueTrack, stroke);

    // Two-value sliders get no round thumb, only their pointers.
    if (!isTwoValue)
    {
        const auto diameter = static_cast<float>(getSliderThumbRadius(slider));
        const auto thumb = juce::Rectangle<float>{diameter, diameter}.withCentre(thumbPoint);
        g.setColour(insetPanel);
        g.fillEllipse(thumb);
        g.setColour(insetOutline);
        g.drawEllipse(thumb, 1.0f);
    }

    if (isTwoValue || isThreeValue)
    {
        const auto pointerSize = std::min(trackWidth, (horizontal ? fh : fw) * 0.4f);
        const auto colour = slider.findColour(juce::Slider::thumbColourId);
        if (horizontal)
        {
            // The minimum pointer sits above the track and the maximum pointer below it. The max
            // and min calls keep each of them inside the slider.
            drawPointer(g, minSliderPos - pointerSize, std::max(0.0f, fy + fh * 0.5f - trackWidth * 2.0f),
                        trackWidth * 2.0f, colour, 2);
            drawPointer(g, maxSliderPos - trackWidth, std::min(fy + fh - trackWidth * 2.0f, fy + fh * 0.5f),
                        trackWidth * 2.0f, colour, 4);
        }
        else
        {
            drawPointer(g, std::max(0.0f, fx + fw * 0.5f - trackWidth * 2.0f), minSliderPos - trackWidth,
                        trackWidth * 2.0f, colour, 1);
            drawPointer(g, std::min(fx + fw - trackWidth * 2.0f, fx + fw * 0.5f), maxSliderPos - pointerSize,
                        trackWidth * 2.0f, colour, 3);
        }
    }
}

int ClassicLookAndFeel::getSliderThumbRadius(juce::Slider& slider)
{
    const auto thickness = slider.isHorizontal() ? slider.getHeight() : slider.getWidth();
    // Half the slider's thickness, truncated and capped at 12: a 15-pixel-high horizontal slider
    // gives 7.
    return std::min(12, static_cast<int>(0.5 * thickness));
}

juce::Rectangle<int> ClassicLookAndFeel::getTooltipBounds(const juce::String& tipText, juce::Point<int> screenPos,
                                                          juce::Rectangle<int> parentArea)
{
    const auto layout = layout_tooltip_text(tipText, juce::Colours::black);
    // The box is the laid-out text plus 14 pixels across and 6 down, truncated to whole pixels.
    // The colour plays no part in the size, so black serves for measuring.
    const auto w = static_cast<int>(layout.getWidth() + 14.0f);
    const auto h = static_cast<int>(layout.getHeight() + 6.0f);
    // The tip goes on the side of the cursor facing the parent area's centre. It sits 24 pixels to
    // the right, or, once the cursor is past the centre, to the left with a 12-pixel gap;
    // vertically it sits 6 below or 6 above.
    const auto x = screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24;
    const auto y = screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6;
    // constrainedWithin moves the box back inside the parent area and shrinks it only if it is
    // larger.
    return juce::Rectangle<int>{x, y, w, h}.constrainedWithin(parentArea);
}

void ClassicLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    const auto area = juce::Rectangle<int>{width, height}.toFloat();
    g.setColour(findColour(juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle(area, 5.0f);
    g.setColour(findColour(juce::TooltipWindow::outlineColourId));
    // The outline is drawn half a pixel in so that its 1-pixel stroke stays inside the tooltip
    // window.
    g.drawRoundedRectangle(area.reduced(0.5f), 5.0f, 1.0f);
    layout_tooltip_text(text, findColour(juce::TooltipWindow::textColourId)).draw(g, area);
}

void ClassicLookAndFeel::drawCallOutBoxBackground(juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                                  juce::Image& cachedImage)
{
    // The shadow is rendered only while cachedImage is null, so later paints reuse it. The shadow
    // is 8 pixels soft, 2 pixels down, in black at 0.7 alpha, following the box's path.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image{juce::Image::ARGB, box.getWidth(), box.getHeight(), true};
        juce::Graphics shadowGraphics{cachedImage};
        juce::DropShadow{juce::Colours::black.withAlpha(0.7f), 8, {0, 2}}.drawForPath(shadowGraphics, path);
    }
    // Opaque black lets the cached shadow image be drawn at its own alpha.
    g.setColour(juce::Colours::black);
    g.drawImageAt(cachedImage, 0, 0);
    g.setColour(juce::Colour{0xff0c1649});
    g.fillPath(path);
    g.setColour(juce::Colour{0xff324384});
    g.strokePath(path, juce::PathStrokeType{2.0f});
}

void ClassicLookAndFeel::drawLasso(juce::Graphics& g, juce::Component& lasso)
{
    g.setColour(juce::Colours::white);
    g.drawRect(lasso.getLocalBounds(), 1);
}

juce::TextLayout layout_tooltip_text(const juce::String& text, juce::Colour colour)
{
    juce::AttributedString string;
    string.setJustification(juce::Justification::centred);
    string.append(text, juce::Font{font_heights::tooltip, juce::Font::bold}, colour);
    juce::TextLayout layout;
    // Lines are balanced within 400 pixels, so a long tip wraps into lines of similar length
    // instead of one long line with a short tail.
    layout.createLayoutWithBalancedLineLengths(string, 400.0f);
    return layout;
}

void apply_icon_button_colours(juce::Button& button)
{
    // Once the button's own TextButton colours are removed, those ids come from the look and feel
    // again.
    button.removeColour(juce::TextButton::buttonColourId);
    button.removeColour(juce::TextButton::buttonOnColourId);
    // A button that toggles, by flag or by click, shows its off state in one colour and its on
    // state in white; other buttons are white in both states.
    const auto toggleable = button.isToggleable() || button.getClickingTogglesState();
    button.setColour(juce::DrawableButton::textColourId, toggleable ? juce::Colour{0xff0b1852} : juce::Colours::white);
    button.setColour(juce::DrawableButton::textColourOnId, juce::Colours::white);
}

// Installs its look and feel as JUCE's default while it exists.
class SharedLookAndFeel::DefaultInstance
{
public:
    DefaultInstance() { juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel); }

    ~DefaultInstance()
    {
        // The default is reset only while it is still this instance, so a look and feel installed
        // since then is left in place.
        if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
            juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    }

    TessaroLookAndFeel lookAndFeel;
};

SharedLookAndFeel::SharedLookAndFeel() = default;
SharedLookAndFeel::~SharedLookAndFeel() = default;

TessaroLookAndFeel& SharedLookAndFeel::get() const
{
    return instance->lookAndFeel;
}
} // namespace orbelane::music::ui
