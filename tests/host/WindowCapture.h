#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orbelane::test_host
{
// Has the X server keep the pixels of a component's window, native child windows (a plugin's own
// view) included, apart from the screen, so that what it captures stays the same when a window
// of another test covers it. Make it after the component is on the desktop and before it is
// shown.
class WindowCapture
{
public:
    // Throws std::runtime_error when there is no display or the component has no window.
    explicit WindowCapture(const juce::Component& onDesktop);
    ~WindowCapture();
    WindowCapture(const WindowCapture&) = delete;
    WindowCapture& operator=(const WindowCapture&) = delete;

    // What the window shows now. Throws std::runtime_error when the screen is not true colour.
    juce::Image capture() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

// Writes image to file as PNG, replacing it; returns whether that worked.
bool save_png(const juce::Image& image, const juce::File& file);
} // namespace orbelane::test_host
