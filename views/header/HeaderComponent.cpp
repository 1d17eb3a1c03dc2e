/*
 * Lays the song content and the timeline out, one above the other, inside a viewport that scrolls
 * only horizontally. The header keeps the viewport and the shared frame in step both ways. A frame
 * change lays the content out again and moves the viewport to frame.x. Scrolling the viewport
 * writes the new x back to the frame, and the equality check in followViewport stops the echo. A
 * project change only lays the content out again.
 */
#include "views/header/HeaderComponent.h"

#include <algorithm>
#include <utility>

namespace orbelane::music::ui
{
HeaderComponent::HeaderComponent(Project& project_, Observable<SongFrame>& frame_, SelectionModel& selection_,
                                 TransportControl& transport, Observable<int>& chordSymbolisation,
                                 Observable<Snapping>& snapping, InsertionHover& insertionHover,
                                 std::function<void(std::optional<Chord>)> chordClicked,
                                 juce::ApplicationCommandManager& commandManager)
    : project(project_),
      selection(selection_),
      songContent(project_, frame_, selection_, chordSymbolisation, snapping, std::move(chordClicked),
                  commandManager),
      timeline(project_, selection_, transport, frame_, snapping, insertionHover),
      frame(frame_)
{
    content.addAndMakeVisible(songContent);
    content.addAndMakeVisible(timeline);
    // false because the header owns content as a member, so the viewport must not delete it.
    viewport.setViewedComponent(&content, false);
    // The horizontal scrollbar is shown when needed and the vertical one never is. Horizontal
    // scrolling is still allowed without the bar.
    viewport.setScrollBarsShown(false, true, false, true);
    addAndMakeVisible(viewport);

    viewport.onVisibleAreaChanged = [this](juce::Rectangle<int> area) { followViewport(area); };
    projectSubscription = project.changed.subscribe([this] { layOutContent(); });
    // A handle rather than a permanent subscription: the frame outlives the header.
    frameSubscription = frame.event.subscribe([this] { followFrame(); });
    timeline.startTimer(timelineRepaintMs);
}

HeaderComponent::~HeaderComponent()
{
    // Replaced with a no-op so that a visible-area change fired while the members are torn down no
    // longer writes to the frame.
    viewport.onVisibleAreaChanged = [](juce::Rectangle<int>) {};
}

void HeaderComponent::resized()
{
    // The band shrinks to the header's height when the header is shorter than 20 px, so the
    // viewport's height never goes below zero.
    const auto band = std::min(getHeight(), emptyBandHeight);
    viewport.setBounds(0, band, getWidth(), getHeight() - band);
    followFrame();
}

void HeaderComponent::layOutContent()
{
    // At least the header's width, so a short song still fills the strip.
    const auto width = std::max(getWidth(), content_width(project, frame.get()));
    // The scrollbar's thickness is taken off so the content does not need vertical scrolling.
    const auto height = std::max(0, viewport.getHeight() - viewport.getScrollBarThickness());
    content.setSize(width, height);
    songContent.setBounds(0, 0, width, songContentHeight);
    // The timeline gets whatever is left below the 81 px song content, or nothing.
    timeline.setBounds(0, songContentHeight, width, std::max(0, height - songContentHeight));
}

void HeaderComponent::followFrame()
{
    // The layout comes first so the content is already wide enough for frame.x, which stops the
    // viewport from clamping the position to an older width.
    layOutContent();
    viewport.setViewPosition(frame.get().x, viewport.getViewPositionY());
    repaint();
}

void HeaderComponent::followViewport(juce::Rectangle<int> visibleArea)
{
    const auto x = std::max(0, visibleArea.getX());
    // This check ends the round trip: followFrame's setViewPosition calls back here with the x
    // that the frame already holds.
    if (x == frame.get().x)
        return;
    frame.modify([x](SongFrame& f) { f.x = x; });
}

void HeaderComponent::mouseUp(const juce::MouseEvent& event)
{
    // Only a click clears the selection; a drag does not.
    if (!event.mouseWasDraggedSinceMouseDown())
        selection.set(std::monostate{});
}

void HeaderComponent::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!event.mods.isAltDown())
    {
        // Without Alt the wheel keeps its default handling.
        juce::Component::mouseWheelMove(event, wheel);
        return;
    }
    auto factor = wheel_zoom_factor(wheel.deltaX);
    // The vertical delta is used only when the horizontal one gives no zoom, as with a plain
    // vertical wheel.
    if (factor == 1.0f)
        factor = wheel_zoom_factor(wheel.deltaY);
    // The anchor is the mouse in content coordinates, so the time under it stays put.
    const auto& f = frame.get();
    frame.set(zoom_horizontally_at(f, factor, static_cast<double>(event.position.x) + f.x));
}
} // namespace orbelane::music::ui
