#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// Gives the keyboard focus back to a component of the main window when a dialog of the program
// (a file chooser, a prompt, Audio Settings) closes, so that its shortcuts work at once. JUCE
// gives the focus back only when it sees the window manager hand the window the X focus, and it
// misses that when the focus arrives while the dialog is still being taken down.
class FocusAfterDialogs : private juce::FocusChangeListener
{
public:
    explicit FocusAfterDialogs(juce::Component& receiver);
    ~FocusAfterDialogs() override;

private:
    // A dialog is a modal window other than the receiver's that took the focus.
    void globalFocusChanged(juce::Component* focused) override;
    void dialogClosed();

    juce::Component& receiver;
    juce::Component::SafePointer<juce::Component> watchedDialog;

    JUCE_DECLARE_WEAK_REFERENCEABLE(FocusAfterDialogs)
};
} // namespace orbelane::music::ui
