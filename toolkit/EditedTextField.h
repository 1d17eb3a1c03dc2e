#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace orbelane
{
// A text field that reports each edit of the user's while it is being made: a key, a paste, a
// choice of its popup menu. JUCE's own text-change callback comes later, through a posted
// message, so a key pressed right after an edit (a save, a close) would act before it.
// Changes made with setText are not edits.
//
// It also asks its owner to commit the text, at once: when the focus leaves it, and before a
// key that it does not use goes on to the window's commands, so that a save by its key finds
// what was typed. Return and Escape hand the keyboard focus to the nearest enclosing component
// that takes it, as a click beside the field would: the window's command keys listen there,
// and with the focus nowhere (JUCE's way) they would not hear the next key.
class EditedTextField : public juce::TextEditor
{
public:
    // Called after an edit that changed the text.
    std::function<void()> onEdit;
    // Called when the text is to be committed; the field may keep the focus.
    std::function<void()> onCommit;
    // Called once the focus has left the field, after the commit: the next edit belongs to
    // another visit of the field.
    std::function<void()> onVisitEnd;

    // Asks the owner to commit the text now, the focus staying where it is.
    void commit();

    bool keyPressed(const juce::KeyPress& key) override;
    void insertTextAtCaret(const juce::String& text) override;
    void performPopupMenuAction(int menuItemId) override;
    void focusLost(FocusChangeType cause) override;

protected:
    void returnPressed() override;
    void escapePressed() override;

private:
    // Runs the edit and reports it when it changed the text; an edit inside another is
    // reported by the outer one.
    void edit(const std::function<void()>& change);
    void handOnTheFocus();

    bool editing = false;
    // Return or Escape was pressed within the key being handled.
    bool leaving = false;
};

// Asks the field within the component that has the keyboard focus, if any, to commit its text:
// for whatever is about to save, close or replace what the field edits.
void commit_focused_field(juce::Component& within);
} // namespace orbelane
