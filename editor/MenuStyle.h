#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Where an editor's menu bar goes. The editor always draws it inside its own window.
class MenuStyle
{
public:
    virtual ~MenuStyle() = default;

    virtual void attach(juce::Component& editor, juce::MenuBarModel& model) = 0;
    virtual bool hasMenuBar() const { return false; }
    virtual void setMenuBarBounds(juce::Rectangle<int>) {}
};

// A menu bar component at the top of the editor.
class WindowMenu : public MenuStyle
{
public:
    void attach(juce::Component& editor, juce::MenuBarModel& model) override;
    bool hasMenuBar() const override { return true; }
    void setMenuBarBounds(juce::Rectangle<int> bounds) override;

    juce::MenuBarComponent menuBar;
};
