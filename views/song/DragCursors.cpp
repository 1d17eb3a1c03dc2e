/*
 * Draws the drag cursors into transparent 16 by 16 software images as white shapes outlined in
 * black, and returns them with their hotspots.
 */
#include "views/song/DragCursors.h"

namespace orbelane::music::ui
{
namespace
{
constexpr int cursor_size = 16;

juce::Image cursor_image()
{
    // The true argument clears the image, so pixels outside the drawn shapes stay transparent.
    return {juce::Image::ARGB, cursor_size, cursor_size, true, juce::SoftwareImageType()};
}

void fill_outlined(juce::Graphics& g, const juce::Path& path)
{
    g.setColour(juce::Colours::white);
    g.fillPath(path);
    g.setColour(juce::Colours::black);
    g.strokePath(path, juce::PathStrokeType{1.0f});
}
} // namespace

juce::MouseCursor make_dragging_hand_cursor()
{
    auto image = cursor_image();
    juce::Graphics g(image);
    // A closed hand: the palm and four knuckles above it.
    juce::Path hand;
    hand.addRoundedRectangle(3.5f, 6.5f, 10.0f, 8.0f, 3.0f);
    // The fingers start at x 3.5, 6, 8.5 and 11 and are each 2.5 wide, so the last one ends at
    // 13.5, the same as the palm.
    for (int finger = 0; finger < 4; ++finger)
        hand.addRoundedRectangle(3.5f + 2.5f * static_cast<float>(finger), 3.5f, 2.5f, 5.0f, 1.2f);
    fill_outlined(g, hand);
    // The hotspot sits near the middle of the palm.
    return {juce::ScaledImage{image}, {8, 7}};
}

juce::MouseCursor make_copying_cursor()
{
    auto image = cursor_image();
    juce::Graphics g(image);
    juce::Path arrow;
    arrow.startNewSubPath(1.5f, 1.5f);
    arrow.lineTo(1.5f, 11.5f);
    arrow.lineTo(4.5f, 8.5f);
    arrow.lineTo(7.5f, 8.5f);
    arrow.closeSubPath();
    fill_outlined(g, arrow);
    // The plus sign of a copy.
    juce::Path plus;
    plus.addRectangle(8.5f, 11.0f, 7.0f, 3.0f);
    plus.addRectangle(10.5f, 9.0f, 3.0f, 7.0f);
    g.setColour(juce::Colours::black);
    g.fillPath(plus);
    // The hotspot is the arrow's tip.
    return {juce::ScaledImage{image}, {1, 1}};
}
} // namespace orbelane::music::ui
