/*
 * Connects the menu bar to its model and shows it inside the editor.
 */
#include "editor/MenuStyle.h"

void WindowMenu::attach(juce::Component& editor, juce::MenuBarModel& model)
{
    menuBar.setModel(&model);
    editor.addAndMakeVisible(menuBar);
}

void WindowMenu::setMenuBarBounds(juce::Rectangle<int> bounds)
{
    menuBar.setBounds(bounds);
}
