#include "toolkit/EditedTextField.h"

#include "tests/support/gui/Keyboard.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/OnDesktop.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orbelane
{
namespace
{
// Each edit of the user's is reported while it is made, before any message is handled, and
// nothing else is: not a caret move, not Return, not a text the program sets.
TEST(EditedTextField, ReportsEachEditAtOnceAndNothingElse)
{
    EditedTextField field;
    auto edits = 0;
    juce::String reported;
    field.onEdit = [&] {
        ++edits;
        reported = field.getText();
    };
    const gui_test::OnDesktop desktop{field, {100, 100, 200, 30}};
    field.grabKeyboardFocus();
    ASSERT_TRUE(gui_test::pump_until([&] { return field.hasKeyboardFocus(false); }));

    struct Step
    {
        const char* what;
        std::function<void()> action;
        bool edit;
        juce::String text;
    };
    const std::vector<Step> steps{
        {"a text the program sets", [&] { field.setText("Verse", juce::dontSendNotification); }, false, "Verse"},
        {"End", [] { gui_test::press_key(juce::KeyPress{juce::KeyPress::endKey}); }, false, "Verse"},
        {"a character", [] { gui_test::type_text("s"); }, true, "Verses"},
        {"a caret move", [] { gui_test::press_key(juce::KeyPress{juce::KeyPress::leftKey}); }, false, "Verses"},
        {"Backspace", [] { gui_test::press_key(juce::KeyPress{juce::KeyPress::backspaceKey}); }, true, "Verss"},
        {"the field's own undo", [] { gui_test::press_key(juce::KeyPress('z', juce::ModifierKeys::ctrlModifier, 0)); },
         true, "Verses"},
        {"Return", [] { gui_test::press_key(juce::KeyPress{juce::KeyPress::returnKey}); }, false, "Verses"},
        {"a paste from its menu",
         [&] {
             juce::SystemClipboard::copyTextToClipboard("Chorus");
             field.selectAll();
             field.performPopupMenuAction(juce::StandardApplicationCommandIDs::paste);
         },
         true, "Chorus"},
    };
    for (const auto& [what, action, edit, text] : steps)
    {
        SCOPED_TRACE(what);
        const auto before = edits;
        action();
        EXPECT_EQ(field.getText(), text);
        EXPECT_EQ(edits, before + (edit ? 1 : 0));
        if (edit)
            EXPECT_EQ(reported, text);
    }
    gui_test::pump_for(100);
}
} // namespace
} // namespace orbelane
