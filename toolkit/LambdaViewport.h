#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A viewport that reports every change of its visible area to a function its owner sets.
class LambdaViewport : public juce::Viewport
{
public:
    void visibleAreaChanged(const juce::Rectangle<int>& newVisibleArea) override;

    // Throws std::bad_function_call when it is empty as the area changes.
    std::function<void(juce::Rectangle<int>)> onVisibleAreaChanged = [](juce::Rectangle<int>) {};
};
