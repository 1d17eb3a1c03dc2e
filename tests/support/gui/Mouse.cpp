/*
 * Drives a component through its window's peer, the way the X server's pointer events would. Mouse
 * keeps the held keys and buttons, the last target and position, and the last timestamp. Every
 * event publishes keys plus buttons as JUCE's current modifiers and reaches the peer in peer
 * coordinates with a rising time. down and up first move to the point when the mouse is elsewhere,
 * then change the buttons and send again. click, doubleClick and drag are built from those and
 * stop once the target is deleted.
 */
#include "tests/support/gui/Mouse.h"

#include <stdexcept>

namespace orbelane::gui_test
{
namespace
{
constexpr auto mouseType = juce::MouseInputSource::InputSourceType::mouse;
}

void Mouse::holdKeys(juce::Component& target, juce::ModifierKeys newKeys)
{
    // Mouse buttons in the argument are dropped; only down and up change the buttons.
    keys = newKeys.withoutMouseButtons();
    publishModifiers();
    // Without this call JUCE would not tell the component; the kit's test expects "keys alt" from
    // it.
    peerOf(target).handleModifierKeysChange();
}

void Mouse::move(juce::Component& target, juce::Point<float> position)
{
    send(target, position);
}

void Mouse::down(juce::Component& target, juce::Point<float> position, juce::ModifierKeys button)
{
    // A popup menu may take its items away as soon as the mouse moves onto one.
    const juce::Component::SafePointer<juce::Component> alive{&target};
    // The extra move is skipped when the mouse is already there, as on the second click of a
    // double click.
    if (lastTarget != &target || lastPosition != position)
        send(target, position);
    buttons = button.withOnlyMouseButtons();
    // If the move deleted the target, no press is sent, and the buttons stay set until the caller
    // clears them.
    if (alive != nullptr)
        send(target, position);
}

void Mouse::dragTo(juce::Component& target, juce::Point<float> position)
{
    send(target, position);
}

void Mouse::up(juce::Component& target, juce::Point<float> position)
{
    const juce::Component::SafePointer<juce::Component> alive{&target};
    if (lastTarget != &target || lastPosition != position)
        send(target, position);
    // Buttons are cleared before the second send, so the peer sees an event without them and
    // reports the release.
    buttons = {};
    if (alive != nullptr)
        send(target, position);
}

void Mouse::click(juce::Component& target, juce::Point<float> position, juce::ModifierKeys button)
{
    const juce::Component::SafePointer<juce::Component> alive{&target};
    down(target, position, button);
    // If the press removed the target there is nothing to release on. The buttons must still be
    // cleared, or the next event would carry a held button.
    if (alive != nullptr)
        up(target, position);
    else
        buttons = {};
}

void Mouse::doubleClick(juce::Component& target, juce::Point<float> position)
{
    click(target, position);
    click(target, position);
}

void Mouse::drag(juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps)
{
    const juce::Component::SafePointer<juce::Component> alive{&target};
    down(target, from);
    for (int step = 1; step <= steps && alive != nullptr; ++step)
        dragTo(target, from + (to - from) * (static_cast<float>(step) / static_cast<float>(steps)));
    if (alive != nullptr)
        up(target, to);
}

void Mouse::wheel(juce::Component& target, juce::Point<float> position, float deltaX, float deltaY)
{
    // Moving there first lets JUCE route the wheel to the component under the mouse.
    send(target, position);
    juce::MouseWheelDetails details{};
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    peerOf(target).handleMouseWheel(mouseType, inPeer(target, position), nextTime(), details, 0);
}

void Mouse::magnify(juce::Component& target, juce::Point<float> position, float scale)
{
    send(target, position);
    peerOf(target).handleMagnifyGesture(mouseType, inPeer(target, position), nextTime(), scale, 0);
}

void Mouse::send(juce::Component& target, juce::Point<float> position)
{
    auto& peer = peerOf(target);
    const auto where = inPeer(target, position);
    lastTarget = &target;
    // Stored before the event is handled, because handling may delete the target; lastTarget is
    // only ever compared, never dereferenced.
    lastPosition = position;
    publishModifiers();
    peer.handleMouseEvent(mouseType, where, keys.withFlags(buttons.getRawFlags()),
                          juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                          nextTime());
}

juce::ComponentPeer& Mouse::peerOf(juce::Component& target) const
{
    auto* peer = target.getPeer();
    if (peer == nullptr)
        throw std::logic_error("the mouse can only reach a component that is on the desktop");
    return *peer;
}

juce::Point<float> Mouse::inPeer(juce::Component& target, juce::Point<float> position) const
{
    // Converts from the target's coordinates to the peer component's: (10,20) in the log at
    // (50,40) of the window becomes (60,60).
    return peerOf(target).getComponent().getLocalPoint(&target, position);
}

// Strictly rising, as the server's timestamps are.
juce::int64 Mouse::nextTime()
{
    // One past the last time or the clock, whichever is later. Two events within one millisecond
    // therefore still get distinct times.
    lastTime = std::max(lastTime + 1, juce::Time::currentTimeMillis());
    return lastTime;
}

void Mouse::publishModifiers() const
{
    juce::ModifierKeys::currentModifiers = keys.withFlags(buttons.getRawFlags());
}
} // namespace orbelane::gui_test
