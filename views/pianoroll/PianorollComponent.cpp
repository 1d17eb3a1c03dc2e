/*
 * Puts the note content into a viewport and keeps the shared SongFrame and the viewport's scroll
 * position in step in both directions. A frame change resizes the content and scrolls the viewport
 * to the frame's x and y. Once setup is done, user scrolling writes the visible area back into the
 * frame. Project changes only resize the content, because its width depends on the project.
 */
#include "views/pianoroll/PianorollComponent.h"

#include "views/pianoroll/PianorollGeometry.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace orbelane::music::ui
{
namespace
{
// Height of the strip under the viewport that holds the mode switch.
constexpr int bottomStripHeight = 74;
} // namespace

PianorollComponent::PianorollComponent(Project& project_, CurrentTrack& currentTrack, SelectionModel& selection,
                                       Observable<SongFrame>& frame_, Observable<Snapping>& snapping,
                                       InsertionHover& insertionHover, NotePreviewPlayer& notePreviewPlayer,
                                       juce::ApplicationCommandManager& commandManager)
    : project(project_),
      frame(frame_),
      content(commandManager, project, currentTrack, selection, frame, snapping, insertionHover, velocityMode,
              notePreviewPlayer),
      modeSwitch(velocityMode)
{
    viewport.setViewedComponent(&content, false);
    addAndMakeVisible(viewport);
    addAndMakeVisible(modeSwitch);
    projectChanged = project.changed.subscribe([this] { updateContentSize(); });
    frameChanged = frame.event.subscribe([this] {
        // A content that shrinks under the view moves it, and the view writes that into the
        // frame: the position the frame came with is the one to show.
        const auto wanted = frame.get();
        updateContentSize();
        applyViewPosition(wanted);
    });
    updateContentSize();
    applyViewPosition(frame.get());
    // Only once construction is over does scrolling write the frame.
    juce::MessageManager::callAsync(guard.wrap([this] {
        viewport.onVisibleAreaChanged = [this](juce::Rectangle<int> area) { followViewport(area); };
    }));
}

PianorollComponent::~PianorollComponent() = default;

nlohmann::json PianorollComponent::getUiState() const
{
    return {{"velocity_mode", velocityMode.get()}};
}

void PianorollComponent::setUiState(const nlohmann::json& state)
{
    try
    {
        // at() throws for a missing key and get<bool>() throws for a value that is not a boolean;
        // both are caught below.
        velocityMode.set(state.at("velocity_mode").get<bool>());
    }
    catch (const std::exception& error)
    {
        std::cout << error.what() << std::endl;
    }
}

void PianorollComponent::paint(juce::Graphics& g)
{
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void PianorollComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // In a component shorter than the strip, the strip takes the whole height and the viewport
    // gets none.
    const auto strip = std::min(h, bottomStripHeight);
    viewport.setBounds(0, 0, w, h - strip);

    // With a width of 400 and a height of 300, the strip starts at y 226. Trimming 181 from the
    // right and 10 from the left leaves 209 pixels, of which the rightmost 78 are kept. Removing
    // 19 from the top and 20 from the bottom then leaves the switch 78 by 35 at x 141.
    auto switchArea = juce::Rectangle<int>(0, h - strip, w, strip);
    switchArea.removeFromRight(181);
    switchArea.removeFromLeft(10);
    switchArea = switchArea.removeFromRight(78);
    switchArea.removeFromTop(19);
    switchArea.removeFromBottom(20);
    modeSwitch.setBounds(switchArea);

    // The frame's size is never set below 1 by 1 pixel, even when this component is empty.
    frame.modify([&](SongFrame& f) {
        f.width = std::max(1, w);
        f.height = std::max(1, h - strip);
    });
}

void PianorollComponent::updateContentSize()
{
    const auto& f = frame.get();
    // The content is at least as wide as this component, minus the scroll bar thickness.
    const auto width = std::max(content_width(project, f), getWidth()) - viewport.getScrollBarThickness();
    content.setSize(width, pianoroll::content_height(f.pitchHeight));
}

void PianorollComponent::applyViewPosition(const SongFrame& f)
{
    viewport.setViewPosition(f.x, f.y);
    repaint();
}

void PianorollComponent::followViewport(juce::Rectangle<int> visibleArea)
{
    frame.modify([&](SongFrame& f) {
        // Zero or negative positions are stored as 0.
        f.x = visibleArea.getX() < 1 ? 0 : visibleArea.getX();
        f.y = visibleArea.getY() < 1 ? 0 : visibleArea.getY();
    });
}
} // namespace orbelane::music::ui
