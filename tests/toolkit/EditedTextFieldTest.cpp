#include "toolkit/EditedTextField.h"

#include "tests/support/gui/Keyboard.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/OnDesktop.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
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
        {
            EXPECT_EQ(reported, text);
        }
    }
    gui_test::pump_for(100);
}

// A field on a panel that takes no keyboard focus, in a window content that takes it and hears
// the keys that go past the field, as the editor's command keys do. Logs what reaches whom.
class FieldInAWindow : public juce::Component
{
public:
    FieldInAWindow()
    {
        setWantsKeyboardFocus(true);
        addAndMakeVisible(panel);
        panel.addAndMakeVisible(field);
        panel.setBounds(0, 0, 200, 60);
        field.setBounds(10, 10, 180, 30);
        field.onCommit = [this] { log.push_back("commit " + field.getText().toStdString()); };
        field.onVisitEnd = [this] { log.push_back("visit end"); };
    }

    bool keyPressed(const juce::KeyPress& key) override
    {
        log.push_back("window hears " + key.getTextDescription().toStdString());
        return true;
    }

    void type(const juce::String& text)
    {
        field.grabKeyboardFocus();
        ASSERT_TRUE(gui_test::pump_until([&] { return field.hasKeyboardFocus(false); }));
        gui_test::type_text(text);
    }

    juce::Component panel;
    EditedTextField field;
    std::vector<std::string> log;
};

// Return and Escape end the visit at once, as a click beside the field would: the text is
// committed and the focus goes to the window content, whose command keys hear the next key.
TEST(EditedTextField, ReturnAndEscapeCommitAtOnceAndHandTheFocusToTheWindow)
{
    for (const auto key : {juce::KeyPress::returnKey, juce::KeyPress::escapeKey})
    {
        SCOPED_TRACE(key);
        FieldInAWindow window;
        const gui_test::OnDesktop desktop{window, {100, 100, 200, 60}};
        window.type("96");

        gui_test::press_key(juce::KeyPress(key));
        EXPECT_TRUE(window.hasKeyboardFocus(false));
        gui_test::press_key(juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 0));
        EXPECT_EQ(window.log, (std::vector<std::string>{"commit 96", "visit end", "window hears ctrl + S"}));
        gui_test::pump_for(50);
        EXPECT_EQ(window.log.size(), 3u);
    }
}

// A key the field does not use goes on to the window's commands once the text is committed; the
// visit goes on.
TEST(EditedTextField, AKeyTheFieldDoesNotUseGoesOnAfterTheCommit)
{
    FieldInAWindow window;
    const gui_test::OnDesktop desktop{window, {100, 100, 200, 60}};
    window.type("96");

    gui_test::press_key(juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(window.log, (std::vector<std::string>{"commit 96", "window hears ctrl + S"}));
    EXPECT_TRUE(window.field.hasKeyboardFocus(false));

    window.log.clear();
    window.panel.setVisible(false);
    EXPECT_EQ(window.log, (std::vector<std::string>{"commit 96", "visit end"}));
}
} // namespace
} // namespace orbelane
