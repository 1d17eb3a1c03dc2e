/*
 * Every user edit of the text goes through edit(), which compares the text before and after and
 * calls onEdit once. Afterwards, keyPressed either hands the focus on (after Return or Escape) or
 * commits the text (when the key went unused). focusLost commits and then ends the visit.
 */
#include "toolkit/EditedTextField.h"

#include <utility>

namespace orbelane
{
void EditedTextField::commit()
{
    if (onCommit)
        onCommit();
}

bool EditedTextField::keyPressed(const juce::KeyPress& key)
{
    auto used = false;
    // The base handler may call returnPressed or escapePressed, which set leaving, so the flag is
    // read only after it returns.
    edit([&] { used = juce::TextEditor::keyPressed(key); });
    // exchange tests the flag and also clears it for the next key. After Return or Escape the
    // focus moves on, and focusLost commits as it leaves.
    if (std::exchange(leaving, false))
        handOnTheFocus();
    else if (!used)
        commit();
    return used;
}

void EditedTextField::insertTextAtCaret(const juce::String& text)
{
    edit([&] { juce::TextEditor::insertTextAtCaret(text); });
}

void EditedTextField::performPopupMenuAction(int menuItemId)
{
    edit([&] { juce::TextEditor::performPopupMenuAction(menuItemId); });
}

void EditedTextField::focusLost(FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    commit();
    if (onVisitEnd)
        onVisitEnd();
}

void EditedTextField::returnPressed()
{
    leaving = true;
    juce::TextEditor::returnPressed();
}

void EditedTextField::escapePressed()
{
    leaving = true;
    juce::TextEditor::escapePressed();
}

void EditedTextField::handOnTheFocus()
{
    for (auto* parent = getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
    {
        if (parent->getWantsKeyboardFocus())
        {
            parent->grabKeyboardFocus();
            break;
        }
    }
    // If no parent takes the focus, the field still gives it away, so Return or Escape ends the
    // visit either way.
    if (hasKeyboardFocus(false))
        giveAwayKeyboardFocus();
}

void EditedTextField::edit(const std::function<void()>& change)
{
    if (editing)
    {
        change();
        return;
    }
    // Only the outermost edit compares texts. For example, a paste from the popup menu goes
    // through the overridden insertTextAtCaret, so edit runs twice but reports once.
    const auto before = getText();
    {
        const juce::ScopedValueSetter<bool> inEdit(editing, true);
        change();
    }
    if (getText() != before && onEdit)
        onEdit();
}

void commit_focused_field(juce::Component& within)
{
    auto* field = dynamic_cast<EditedTextField*>(juce::Component::getCurrentlyFocusedComponent());
    if (field != nullptr && within.isParentOf(field))
        field->commit();
}
} // namespace orbelane
