#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::gui_test
{
// The user's mouse. Every event goes through the peer of the target's window, as the X server's
// events do, so hover, drag thresholds, double-click counting and drag and drop behave as for a
// user. Positions are in the target component's coordinates; the target must be showing.
class Mouse
{
public:
    // Keyboard modifiers (Shift, Ctrl, Alt, Cmd) held from now on, delivered as a modifier change.
    void holdKeys(juce::Component& target, juce::ModifierKeys keys);

    void move(juce::Component& target, juce::Point<float> position);
    // Moves there first when the mouse is elsewhere, as a real mouse does.
    void down(juce::Component& target, juce::Point<float> position,
              juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier);
    // Moves with the buttons of down held.
    void dragTo(juce::Component& target, juce::Point<float> position);
    void up(juce::Component& target, juce::Point<float> position);

    void click(juce::Component& target, juce::Point<float> position,
               juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier);
    void doubleClick(juce::Component& target, juce::Point<float> position);
    // Down at from, steps moves on the straight line to to, up at to.
    void drag(juce::Component& target, juce::Point<float> from, juce::Point<float> to, int steps = 8);

    // Positive deltaY turns the wheel away from the user.
    void wheel(juce::Component& target, juce::Point<float> position, float deltaX, float deltaY);
    // A pinch: scale above 1 zooms in.
    void magnify(juce::Component& target, juce::Point<float> position, float scale);

private:
    void send(juce::Component& target, juce::Point<float> position);
    juce::ComponentPeer& peerOf(juce::Component& target) const;
    juce::Point<float> inPeer(juce::Component& target, juce::Point<float> position) const;
    juce::int64 nextTime();
    void publishModifiers() const;

    juce::ModifierKeys keys;
    juce::ModifierKeys buttons;
    juce::Component::SafePointer<juce::Component> lastTarget;
    juce::Point<float> lastPosition;
    juce::int64 lastTime = 0;
};
} // namespace orbelane::gui_test
