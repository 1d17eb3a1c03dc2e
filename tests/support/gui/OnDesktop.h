#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::gui_test
{
// Puts a component on the desktop as a window of its own, shows it and waits until the X
// server has mapped it and given it the keyboard focus; takes it off again when destroyed.
// Throws std::runtime_error when the window never becomes ready (no display).
class OnDesktop
{
public:
    explicit OnDesktop(juce::Component& component, juce::Rectangle<int> screenBounds = {100, 100, 800, 600});
    ~OnDesktop();
    OnDesktop(const OnDesktop&) = delete;
    OnDesktop& operator=(const OnDesktop&) = delete;

    juce::ComponentPeer& peer() const;

private:
    juce::Component& component;
};
} // namespace orbelane::gui_test
