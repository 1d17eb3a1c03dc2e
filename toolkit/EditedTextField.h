#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orbelane
{
// A text field that reports each edit of the user's while it is being made: a key, a paste, a
// choice of its popup menu. JUCE's own text-change callback comes later, through a posted
// message, so a key pressed right after an edit (a save, a close) would act before it.
// Changes made with setText are not edits.
class EditedTextField : public juce::TextEditor
{
public:
    // Called after an edit that changed the text.
    std::function<void()> onEdit;

    bool keyPressed(const juce::KeyPress& key) override;
    void insertTextAtCaret(const juce::String& text) override;
    void performPopupMenuAction(int menuItemId) override;

private:
    // Runs the edit and reports it when it changed the text; an edit inside another is
    // reported by the outer one.
    void edit(const std::function<void()>& change);

    bool editing = false;
};
} // namespace orbelane
