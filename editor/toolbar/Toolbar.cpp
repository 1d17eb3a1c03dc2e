/*
 * Lays out the toolbar's children and sends clicks on its own empty area to the selection model.
 * The update button starts hidden and gets space only in a layout pass that runs while it is
 * visible.
 */
#include "editor/toolbar/Toolbar.h"

#include "resources/Resources.h"

namespace orbelane::music::ui
{
namespace
{
std::unique_ptr<juce::Drawable> drawable_from_svg(const char* resourceName)
{
    const auto svg = resources::get(resourceName);
    return juce::Drawable::createFromImageData(svg.data(), svg.size());
}
} // namespace

Toolbar::Toolbar(Project& project, SelectionModel& selectionModel, TransportControl& transport,
                 Observable<Snapping>& snapping, Observable<int>& chordSymbolisation,
                 const std::string& updateServiceAddress)
    : selection(selectionModel), transportControls(project, transport), snappingSelector(snapping),
      chordSymbolisationSwitch(chordSymbolisation), updateButton(updateServiceAddress),
      logo(drawable_from_svg("logo_svg"))
{
    addAndMakeVisible(transportControls);
    addAndMakeVisible(snappingSelector);
    addAndMakeVisible(chordSymbolisationSwitch);
    // It is added hidden; it shows itself once an update is known and then asks this component to
    // lay out again.
    addChildComponent(updateButton);
    addAndMakeVisible(*logo);
}

void Toolbar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    logo->setTransformToFit(juce::Rectangle<float>(20.0f, 22.0f, 119.0f, 25.0f), juce::RectanglePlacement::centred);

    // The transport is 36 px shorter than the bar and centred vertically: with h = 70 it is 34 px
    // high at y = 18.
    const auto controlsHeight = std::max(0, h - 36);
    transportControls.setBounds(w / 2 - 54, h / 2 - controlsHeight / 2, 152, controlsHeight);

    auto area = getLocalBounds().reduced(10, 18);
    // The left 220 px are kept for the logo, and the other controls are placed from the right edge
    // inwards.
    area.removeFromLeft(220);
    if (updateButton.isVisible())
    {
        updateButton.setBounds(area.removeFromRight(40));
        area.removeFromRight(10);
    }
    chordSymbolisationSwitch.setBounds(area.removeFromRight(90));
    area.removeFromRight(10);
    snappingSelector.setBounds(area.removeFromRight(80));
}

void Toolbar::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}

void Toolbar::mouseUp(const juce::MouseEvent& event)
{
    if (!event.mouseWasDraggedSinceMouseDown())
        selection.set(Selection{});
}
} // namespace orbelane::music::ui
