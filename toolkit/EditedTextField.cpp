#include "toolkit/EditedTextField.h"

namespace orbelane
{
bool EditedTextField::keyPressed(const juce::KeyPress& key)
{
    auto used = false;
    edit([&] { used = juce::TextEditor::keyPressed(key); });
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

void EditedTextField::edit(const std::function<void()>& change)
{
    if (editing)
    {
        change();
        return;
    }
    const auto before = getText();
    {
        const juce::ScopedValueSetter<bool> inEdit(editing, true);
        change();
    }
    if (getText() != before && onEdit)
        onEdit();
}
} // namespace orbelane
