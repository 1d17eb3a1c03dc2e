/*
 * Paints the timeline strip and lets the mouse move or resize the loop region. The timer builds a
 * Shown snapshot of everything painted, compares it with the last one, and repaints only on a
 * difference. paint draws the loop bar first, then the ruler lines over it, then the loop handles,
 * the play line and the insertion line on top. A mouse-down on the region creates a LoopDrag. Each
 * drag step turns the snapped mouse change into a set_loop_region command applied through its
 * gesture, and mouse-up drops the drag.
 */
#include "views/timeline/TimelineComponent.h"

#include "model/Query.h"
#include "model/SongQueries.h"
#include "model/TrackCommands.h"
#include "toolkit/Colours.h"

#include <cmath>

namespace orbelane::music::ui
{
namespace
{
int x_of(MusicalTime t, float wholeNoteWidth)
{
    // Truncated towards zero: at wholeNoteWidth 100, a quarter of ticks_per_whole_note lands at 25
    // px and a third of it at 33 px.
    return static_cast<int>(std::trunc(wholeNoteWidth * static_cast<double>(t.ticks()) / ticks_per_whole_note));
}

// The loop bar is a shade darker than the handles at its ends.
juce::Colour darkened(juce::Colour colour)
{
    // Each colour channel is scaled by about 5/6 and truncated, so 240 becomes 199 (240 ×
    // 0.8333333 = 199.99999); alpha is kept as it is.
    constexpr auto factor = 0.8333333;
    const auto channel = [](juce::uint8 value) { return static_cast<juce::uint8>(value * factor); };
    return juce::Colour{channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha()};
}
} // namespace

TimelineComponent::TimelineComponent(Project& project_, SelectionModel& selection_, TransportControl& transport_,
                                     Observable<SongFrame>& frame_, Observable<Snapping>& snapping_,
                                     InsertionHover& insertionHover_)
    : project(project_),
      selection(selection_),
      transport(transport_),
      frame(frame_),
      snapping(snapping_),
      insertionHover(insertionHover_)
{
}

TimelineComponent::~TimelineComponent() = default;

void TimelineComponent::timerCallback()
{
    // Every repaint renders a whole frame of the window; most ticks change nothing shown.
    auto now = shown();
    // lastShown starts empty, so the first tick always repaints. playX is in whole pixels, so
    // playback that moves less than a pixel repaints nothing.
    if (lastShown == now)
        return;
    lastShown = std::move(now);
    repaint();
}

TimelineComponent::Shown TimelineComponent::shown() const
{
    const auto wholeNoteWidth = frame.get().wholeNoteWidth;
    const auto& hover = insertionHover.get();
    // hoverTime is set only when the insertion can happen, the same test paint uses before drawing
    // the hover line.
    return {x_of(transport.getPosition(), wholeNoteWidth),
            loopRegion(),
            query<MusicalTime>(project.song, song_length{}),
            wholeNoteWidth,
            snapping.get(),
            hover && hover->canInsert ? std::optional(hover->time) : std::nullopt};
}

LoopRegion TimelineComponent::loopRegion() const
{
    return query<LoopRegion>(project.song, looping{});
}

void TimelineComponent::paint(juce::Graphics& g)
{
    // The ruler, the handle lines and the play line are limited to this clip area.
    const auto area = g.getClipBounds();
    const auto wholeNoteWidth = frame.get().wholeNoteWidth;
    const auto region = loopRegion();
    // A disabled region paints its bar and handles in transparent black, so nothing of it shows.
    const auto handleColour = region.enabled ? findColour(juce::TextButton::buttonOnColourId)
                                             : juce::Colours::transparentBlack;

    g.fillAll(colours::panelBackground);

    const auto startX = x_of(region._start, wholeNoteWidth);
    // The bar width comes from the region's length, truncated on its own, not from the end's x
    // minus the start's x.
    const auto barWidth = static_cast<int>(
        std::trunc(wholeNoteWidth * static_cast<double>((region._end - region._start).ticks()) / ticks_per_whole_note));
    g.setColour(region.enabled ? darkened(handleColour) : juce::Colours::transparentBlack);
    g.fillRect(startX, handleTop, barWidth, loopBarHeight);

    // The ruler comes after the bar so that its lines show over it.
    paintRuler(g, area);

    const auto bottom = static_cast<float>(getHeight());
    const auto inArea = [&](int x) { return area.getX() <= x && x < area.getRight(); };
    g.setColour(handleColour);
    for (const auto end : {region._start, region._end})
        if (const auto x = x_of(end, wholeNoteWidth); inArea(x))
            g.drawVerticalLine(x, static_cast<float>(handleTop), bottom);

    if (const auto x = x_of(transport.getPosition(), wholeNoteWidth); inArea(x))
    {
        g.setColour(juce::Colours::white);
        g.drawVerticalLine(x, 0.0f, bottom);
    }

    // Drawn last, at half alpha, and without the clip-area test that the handle and play lines
    // get.
    if (const auto& hover = insertionHover.get(); hover && hover->canInsert)
    {
        g.setColour(juce::Colours::white.withAlpha(static_cast<juce::uint8>(0x80)));
        g.drawVerticalLine(x_of(hover->time, wholeNoteWidth), static_cast<float>(hoverLineTop), bottom);
    }
}

void TimelineComponent::paintRuler(juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto& f = frame.get();
    // pixels20 is the time that 20 px stand for. pixels40 doubles it through double arithmetic, so
    // 960 ticks give 1920.
    const auto pixels20 = time_at_x(f, 20.0f);
    const MusicalTime pixels40{static_cast<std::int64_t>(
        static_cast<double>(pixels20.ticks()) / ticks_per_whole_note * 2.0 * ticks_per_whole_note)};
    const auto from = time_at_x(f, static_cast<float>(area.getX()));
    // Lines stop at the song's end even when the clip area reaches past it.
    const auto to = std::min(query<MusicalTime>(project.song, song_length{}),
                             time_at_x(f, static_cast<float>(area.getRight())));

    const auto bottom = static_cast<float>(getHeight());
    g.setColour(minorLineColour);
    // Minor lines go first, so major lines drawn after them cover them where both fall.
    for (const auto t : minor_grid_times(from, to, snapping.get(), pixels20))
        g.drawVerticalLine(x_of(t, f.wholeNoteWidth), static_cast<float>(minorLineTop), bottom);
    g.setColour(majorLineColour);
    for (const auto t : major_grid_times(from, to, pixels40))
        g.drawVerticalLine(x_of(t, f.wholeNoteWidth), static_cast<float>(majorLineTop), bottom);
}

void TimelineComponent::mouseMove(const juce::MouseEvent& event)
{
    const auto region = loopRegion();
    // With the loop disabled, the cursor is left as it was.
    if (!region.enabled)
        return;
    const auto grab = loop_grab_at(region, frame.get().wholeNoteWidth, event.position.x);
    if (!grab)
        setMouseCursor(juce::MouseCursor::ParentCursor);
    else if (*grab == LoopDragMode::whole)
        setMouseCursor(juce::MouseCursor::UpDownLeftRightResizeCursor);
    else
        setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

void TimelineComponent::mouseDown(const juce::MouseEvent& event)
{
    const auto region = loopRegion();
    if (!region.enabled)
        return;
    const auto wholeNoteWidth = frame.get().wholeNoteWidth;
    const auto grab = loop_grab_at(region, wholeNoteWidth, event.position.x);
    if (!grab)
        return;
    const auto mouse = time_at_x(frame.get(), event.position.x);
    // The snapper starts from the grabbed edge: the end for an end drag, the start for a start or
    // whole drag.
    const auto edge = *grab == LoopDragMode::end ? region._end : region._start;
    drag = std::make_unique<LoopDrag>(project, *grab, DragSnapper{mouse, edge, snapping.get()});
}

void TimelineComponent::mouseDrag(const juce::MouseEvent& event)
{
    if (!drag)
        return;
    const auto change = drag->snapper.update(time_at_x(frame.get(), event.position.x));
    // A zero change, such as snapping holding the edge still, sends no command.
    if (change != MusicalTime{0})
    {
        const auto region = loopRegion();
        // An undo, a redo or a new song meanwhile ends the drag.
        if (!drag->gesture.apply(set_loop_region{dragged_loop_region(region, drag->mode, change), {}}))
        {
            drag.reset();
            return;
        }
    }
    // Scrolling runs even when the change is zero.
    autoScroll(event);
}

void TimelineComponent::autoScroll(const juce::MouseEvent& event)
{
    // Auto-repeat makes JUCE resend drag events every 10 ms while the button is held, so the
    // viewport keeps scrolling with the mouse held still. It scrolls while the mouse is within 14
    // px of the viewport's edge.
    juce::Desktop::getInstance().beginDragAutoRepeat(10);
    if (auto* viewport = findParentComponentOfClass<juce::Viewport>())
    {
        const auto position = viewport->getLocalPoint(this, event.getPosition());
        viewport->autoScroll(position.x, position.y, 14, 1);
    }
}

void TimelineComponent::mouseUp(const juce::MouseEvent& event)
{
    // A click without a drag clears a chord or section selection; other kinds of selection stay.
    if (!event.mouseWasDraggedSinceMouseDown())
    {
        const auto kind = selection.get().index();
        if (kind == chords_selected || kind == sections_selected)
            selection.set(std::monostate{});
    }
    // Dropping the drag also ends its gesture, so the next mouse-down starts a new one.
    drag.reset();
}

void TimelineComponent::mouseMagnify(const juce::MouseEvent& event, float scaleFactor)
{
    frame.set(zoom_at_mouse(frame.get(), event, scaleFactor));
}
} // namespace orbelane::music::ui
