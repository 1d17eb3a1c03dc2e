/*
 * Captures a component's painting as an image, optionally saves it as a PNG into a folder chosen
 * once per test run, and compares the pixels of an image with an expected colour. The folder lives
 * in one function-local static, which set_snapshot_folder fills and snapshot_folder reads; until
 * the folder is set, write_snapshot only returns the image.
 */
#include "tests/support/gui/Snapshots.h"

#include "tests/host/WindowCapture.h"

#include <cstdlib>
#include <stdexcept>

namespace orbelane::gui_test
{
namespace
{
// Created on first use and empty until set_snapshot_folder succeeds; it holds one setting for the
// whole test program.
std::optional<juce::File>& folder_setting()
{
    static std::optional<juce::File> folder;
    return folder;
}
} // namespace

std::optional<juce::File> snapshot_folder()
{
    return folder_setting();
}

void set_snapshot_folder(juce::File folder)
{
    // Throws before storing anything, so a folder that cannot be created leaves the earlier
    // setting in place.
    if (!folder.createDirectory())
        throw std::runtime_error("cannot create the snapshot folder " + folder.getFullPathName().toStdString());
    folder_setting() = std::move(folder);
}

juce::Image snapshot(juce::Component& component)
{
    // Children are included, at scale 1, so one image pixel is one component pixel.
    return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
}

juce::Image write_snapshot(juce::Component& component, const juce::String& name)
{
    auto image = snapshot(component);
    // With no folder set, nothing is written and no error can occur.
    if (const auto folder = snapshot_folder())
        if (!test_host::save_png(image, folder->getChildFile(name + ".png")))
            throw std::runtime_error("cannot write the snapshot " + name.toStdString());
    return image;
}

juce::Colour blended(juce::Colour background, juce::Colour over)
{
    // Composites over onto background using over's alpha. For example, a colour at alpha 128 over
    // opaque black gives about half of each of its channels.
    return background.overlaidWith(over);
}

bool near_colour(juce::Colour actual, juce::Colour expected, int tolerance)
{
    // Alpha is compared too, so an opaque and a translucent colour with the same RGB differ. For
    // example, with tolerance 1, red 10 against 11 passes and 10 against 12 fails.
    const auto near = [tolerance](juce::uint8 a, juce::uint8 b) { return std::abs(int{a} - int{b}) <= tolerance; };
    return near(actual.getRed(), expected.getRed()) && near(actual.getGreen(), expected.getGreen())
           && near(actual.getBlue(), expected.getBlue()) && near(actual.getAlpha(), expected.getAlpha());
}
int pixels_near(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    // The area is clipped to the image first, so parts of the area outside the image are never
    // read or counted.
    const auto inside = area.getIntersection(image.getBounds());
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            if (near_colour(image.getPixelAt(x, y), colour, tolerance))
                ++count;
    return count;
}

int pixels_unlike(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    const auto inside = area.getIntersection(image.getBounds());
    // This is the clipped area minus the near pixels. For example, a 10 x 10 area inside the image
    // with 30 near pixels gives 70.
    return inside.getWidth() * inside.getHeight() - pixels_near(image, inside, colour, tolerance);
}
} // namespace orbelane::gui_test
