/*
 * Pins the editor menu's command registration against a fixed table of 28 commands and checks the
 * menus, key mappings and refresh timing built from it. EditFixture supplies the command manager,
 * selection and menu, optionally over a StandaloneFileHandling document. With a document the menu
 * registers New, Open, Save, Save As and Audio Settings; without one it registers Import and
 * Export instead. Helpers read back the registered ids and flatten a PopupMenu into strings, so a
 * whole menu compares in one expectation.
 */
#include "EditFixture.h"

#include "editor/CommandTable.h"
#include "model/juce/StandaloneFileHandling.h"
#include "tests/support/UniqueTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbelane::music::ui::testing
{
namespace
{
// One row of the expected table, in the form JUCE reports through ApplicationCommandInfo and the
// key mappings.
struct ExpectedCommand
{
    juce::CommandID id;
    std::string shortName;
    std::string description;
    std::string category;
    // As JUCE describes the first default key; empty for none.
    std::string key;
};

// Kept in id order with no gaps, because a later test finds a row by itemID - 1. Ids 1 to 4 and 28
// need a project document; 5 and 6 exist only without one.
const std::vector<ExpectedCommand> expected_table{
    {1, "New", "Start a new Tessaro Project", "File", "ctrl + N"},
    {2, "Open", "Open Tessaro Project", "File", "ctrl + O"},
    {3, "Save", "Save Tessaro Project", "File", "ctrl + S"},
    {4, "Save As", "Save Tessaro Project", "File", "ctrl + shift + S"},
    {5, "Export Tessaro Project", "Export Tessaro Project", "File", ""},
    {6, "Import Tessaro Project", "Import Tessaro Project", "File", ""},
    {7, "Undo", "Undoes the last change to your project", "Edit", "ctrl + Z"},
    {8, "Redo", "Redoes the last undone change to your project", "Edit", "ctrl + shift + Z"},
    {9, "Delete", "", "Edit", "backspace"},
    {10, "Delete Active Track", "", "Edit", "alt + backspace"},
    {11, "Select All Sections", "", "Edit", "ctrl + alt + A"},
    {12, "Select All Notes", "", "Edit", "ctrl + A"},
    {13, "Find Matching Chords", "", "Edit", ""},
    {14, "Zoom In (Horizontal)", "Zooms in horizontally", "View", "ctrl + +"},
    {15, "Zoom Out (Horizontal)", "Zooms out horizontally", "View", "ctrl + -"},
    {16, "Zoom In (Vertical)", "Zooms in vertically", "View", "ctrl + alt + +"},
    {17, "Zoom Out (vertical)", "Zooms out vertically", "View", "ctrl + alt + -"},
    {18, "Transpose Up", "Transposes up by a half step", "Edit", "alt + cursor up"},
    {19, "Transpose Down", "Transposes down by a half step", "Edit", "alt + cursor down"},
    {20, "Octave Up", "Transposes up by an octave", "Edit", "shift + alt + cursor up"},
    {21, "Octave Down", "Transposes down by an octave", "Edit", "shift + alt + cursor down"},
    {22, "Move Left", "Moves left by an eigth note", "Edit", "alt + cursor left"},
    {23, "Move Right", "Moves right by an eigth note", "Edit", "alt + cursor right"},
    {24, "Cut", "Cut the current selection", "Edit", "ctrl + X"},
    {25, "Copy", "Copy the current selection", "Edit", "ctrl + C"},
    {26, "Paste", "Paste the current selection", "Edit", "ctrl + V"},
    {27, "Online Help", "Get Help online", "View", ""},
    {28, "Audio Settings", "Edit Audio Output Settings", "File", ""},
};

// Compares one registered command with its row; stops this check if the id is not registered at
// all.
void expect_registered_as_in_table(juce::ApplicationCommandManager& manager, const ExpectedCommand& expected)
{
    const auto* info = manager.getCommandForID(expected.id);
    ASSERT_NE(info, nullptr) << expected.id;
    EXPECT_EQ(info->shortName.toStdString(), expected.shortName) << expected.id;
    EXPECT_EQ(info->description.toStdString(), expected.description) << expected.id;
    EXPECT_EQ(info->categoryName.toStdString(), expected.category) << expected.id;
    // Masks out isDisabled, which follows the editor's state at the time, and requires every other
    // flag to be clear.
    EXPECT_EQ(info->flags & ~juce::ApplicationCommandInfo::isDisabled, 0) << expected.id;
    const auto keys = manager.getKeyMappings()->getKeyPressesAssignedToCommand(expected.id);
    // An empty key means the command has no key press at all. Otherwise at least one must exist
    // and only the first is compared, so extra keys such as the zoom alternatives are allowed.
    if (expected.key.empty())
    {
        EXPECT_TRUE(keys.isEmpty()) << expected.id;
    }
    else
    {
        ASSERT_FALSE(keys.isEmpty()) << expected.id;
    }
    if (!keys.isEmpty())
    {
        EXPECT_EQ(keys[0].getTextDescription().toStdString(), expected.key) << expected.id;
    }
}

// Ids in the order getAllCommands reports them, so the tests pin the order as well as the set.
std::vector<juce::CommandID> registered_ids(EditorMenu& menu)
{
    juce::Array<juce::CommandID> ids;
    menu.getAllCommands(ids);
    return {ids.begin(), ids.end()};
}

// The menu's entries: "|" for a separator, a submenu's name followed by " >" and "(off)" for
// a disabled entry.
std::vector<std::string> entries(const juce::PopupMenu& menu)
{
    std::vector<std::string> result;
    for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
    {
        const auto& item = items.getItem();
        if (item.isSeparator)
        {
            result.push_back("|");
            continue;
        }
        auto text = item.text.toStdString();
        if (item.subMenu != nullptr)
            text += " >";
        if (!item.isEnabled)
            text += " (off)";
        result.push_back(text);
    }
    return result;
}

// Inclusive at both ends: ids_from(7, 27) gives 21 ids.
std::vector<juce::CommandID> ids_from(juce::CommandID first, juce::CommandID last)
{
    std::vector<juce::CommandID> ids;
    for (auto id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

// Without a document the list starts 6 then 5, Import before Export, followed by 7 to 27; 1 to 4
// and 28 must be unknown to the command manager.
TEST(EditorMenuTable, WithoutAProjectDocumentRegistersImportAndExportAndTheEditCommands)
{
    EditFixture fixture;
    auto expectedIds = std::vector<juce::CommandID>{6, 5};
    for (const auto id : ids_from(7, 27))
        expectedIds.push_back(id);
    EXPECT_EQ(registered_ids(*fixture.menu), expectedIds);

    for (const auto& expected : expected_table)
    {
        if (expected.id <= 4 || expected.id == 28)
            EXPECT_EQ(fixture.commandManager.getCommandForID(expected.id), nullptr) << expected.id;
        else
            expect_registered_as_in_table(fixture.commandManager, expected);
    }
}

// With a document, 1 to 4 and 28 come first, and 5 and 6 are not registered.
TEST(EditorMenuTable, WithAProjectDocumentRegistersTheDocumentsCommandsInsteadOfImportAndExport)
{
    Project documentProject;
    juce::PropertySet settings;
    StandaloneFileHandling document(documentProject, settings);
    EditFixture fixture(&document);
    auto expectedIds = std::vector<juce::CommandID>{1, 2, 3, 4, 28};
    for (const auto id : ids_from(7, 27))
        expectedIds.push_back(id);
    EXPECT_EQ(registered_ids(*fixture.menu), expectedIds);

    for (const auto& expected : expected_table)
    {
        if (expected.id == 5 || expected.id == 6)
            EXPECT_EQ(fixture.commandManager.getCommandForID(expected.id), nullptr) << expected.id;
        else
            expect_registered_as_in_table(fixture.commandManager, expected);
    }
}

// Each key press is looked up in the key mappings. Each zoom in accepts the shifted and unshifted
// key and the number pad key. Delete with no modifiers maps to no command (0), since the table's
// Delete takes backspace.
TEST(EditorMenuTable, ZoomInTakesEveryKeyThatTypesAPlusOnAUsKeyboard)
{
    EditFixture fixture;
    auto* mappings = fixture.commandManager.getKeyMappings();
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;
    struct Case
    {
        juce::KeyPress key;
        juce::CommandID command;
    };
    const std::vector<Case> cases{
        {juce::KeyPress('+', ctrl, 0), zoomInHorizontal},
        {juce::KeyPress('+', ctrl | shift, 0), zoomInHorizontal},
        {juce::KeyPress('=', ctrl, 0), zoomInHorizontal},
        {juce::KeyPress('=', ctrl | shift, 0), zoomInHorizontal},
        {juce::KeyPress(juce::KeyPress::numberPadAdd, ctrl, 0), zoomInHorizontal},
        {juce::KeyPress('-', ctrl, 0), zoomOutHorizontal},
        {juce::KeyPress('=', ctrl | alt, 0), zoomInVertical},
        {juce::KeyPress('+', ctrl | alt | shift, 0), zoomInVertical},
        {juce::KeyPress(juce::KeyPress::numberPadAdd, ctrl | alt, 0), zoomInVertical},
        {juce::KeyPress('-', ctrl | alt, 0), zoomOutVertical},
        {juce::KeyPress(juce::KeyPress::deleteKey, 0, 0), 0},
    };
    for (const auto& [key, command] : cases)
        EXPECT_EQ(mappings->findCommandForKeyPress(key), command) << key.getTextDescription();
}

// Menus as a fresh fixture without a document leaves them: File holds only Import and Export, and
// in Edit only Select All Sections is on.
TEST(EditorMenuBar, WithoutAProjectDocumentShowsTheFourMenusWithImportAndExport)
{
    EditFixture fixture;
    auto& menu = *fixture.menu;
    EXPECT_EQ(menu.getMenuBarNames(), (juce::StringArray{"File", "Edit", "View", "Help"}));
    EXPECT_EQ(entries(menu.getMenuForIndex(0, "File")),
              (std::vector<std::string>{"Import Tessaro Project", "Export Tessaro Project"}));
    EXPECT_EQ(entries(menu.getMenuForIndex(1, "Edit")),
              (std::vector<std::string>{"Undo (off)", "Redo (off)", "|", "Select All Sections",
                                        "Select All Notes (off)", "|", "Cut (off)", "Copy (off)", "Paste (off)", "|",
                                        "Transpose Up (off)", "Transpose Down (off)", "|", "Octave Up (off)",
                                        "Octave Down (off)", "|", "Delete (off)", "|", "Delete Active Track (off)"}));
    EXPECT_EQ(entries(menu.getMenuForIndex(2, "View")),
              (std::vector<std::string>{"Zoom In (Horizontal)", "Zoom Out (Horizontal)", "|", "Zoom In (Vertical)",
                                        "Zoom Out (vertical)"}));
    // The version line is a disabled plain item, not a command.
    EXPECT_EQ(entries(menu.getMenuForIndex(3, "Help")),
              (std::vector<std::string>{"Online Help", "|", "Tessaro Version: 2.2.0 (off)"}));
}

// A temporary folder lets one recorded recent file exist on disk while another is missing.
TEST(EditorMenuBar, WithAProjectDocumentOffersItsCommandsAndTheRecentProjectsThatExist)
{
    const auto folder = orbelane::testing::unique_temp_folder("menu-test");
    Project documentProject;
    juce::PropertySet settings;
    StandaloneFileHandling document(documentProject, settings);
    EditFixture fixture(&document);
    auto& menu = *fixture.menu;

    // Before any file is recorded, Open Recent and Save are both off.
    EXPECT_EQ(entries(menu.getMenuForIndex(0, "File")),
              (std::vector<std::string>{"New", "|", "Open", "Open Recent > (off)", "|", "Save (off)", "Save As", "|",
                                        "Audio Settings"}));

    // Only kept.tsr is created; gone.tsr is recorded but never exists, so the recent list must
    // leave it out.
    const auto kept = folder.getChildFile("kept.tsr");
    kept.create();
    document.setLastDocumentOpened(kept);
    document.setLastDocumentOpened(folder.getChildFile("gone.tsr"));
    // After the recent files are recorded and the song replaced, Save and Open Recent both turn
    // on.
    documentProject.replaceSong(Song{});

    const auto file = menu.getMenuForIndex(0, "File");
    EXPECT_EQ(entries(file), (std::vector<std::string>{"New", "|", "Open", "Open Recent >", "|", "Save", "Save As",
                                                        "|", "Audio Settings"}));
    // Finds the File menu's one submenu and expects exactly one recent item, kept.tsr, numbered
    // recentItemBaseId + 1.
    for (juce::PopupMenu::MenuItemIterator items(file); items.next();)
        if (items.getItem().subMenu != nullptr)
        {
            juce::PopupMenu::MenuItemIterator recent(*items.getItem().subMenu);
            ASSERT_TRUE(recent.next());
            EXPECT_EQ(recent.getItem().itemID, EditorMenu::recentItemBaseId + 1);
            EXPECT_EQ(recent.getItem().text, "kept.tsr");
            EXPECT_FALSE(recent.next());
        }
    // Removes the folder and the file made in it.
    folder.deleteRecursively();
}

TEST(EditorMenuBar, EveryCommandItemShowsTheOneKeyOfTheTable)
{
    Project documentProject;
    juce::PropertySet settings;
    StandaloneFileHandling document(documentProject, settings);
    EditFixture fixture(&document);
    // Counts only items carrying a command manager, so the Open Recent submenu and the version
    // line are skipped. With a document that is 5 in File, 13 in Edit, 4 in View and 1 in Help:
    // 23.
    int commandItems = 0;
    for (int index = 0; index < 4; ++index)
    {
        const auto menu = fixture.menu->getMenuForIndex(index, {});
        for (juce::PopupMenu::MenuItemIterator items(menu); items.next();)
            if (const auto& item = items.getItem(); item.commandManager != nullptr)
            {
                ++commandItems;
                // at() throws on an id past the table, failing the test rather than reading beyond
                // it.
                const auto& expected = expected_table.at(static_cast<std::size_t>(item.itemID - 1));
                EXPECT_EQ(item.shortcutKeyDescription.toStdString(), expected.key) << expected.shortName;
            }
    }
    EXPECT_EQ(commandItems, 23);
}

TEST(EditorMenuBar, EditCommandItemsOfContextMenusShareTheTable)
{
    EditFixture fixture;
    juce::PopupMenu menu;
    menu.addItem(1, "Rename");
    // Appends after the existing item a separator, Cut, Copy, Paste, a separator, Delete and a
    // trailing separator.
    add_edit_command_items(menu, fixture.commandManager);
    EXPECT_EQ(entries(menu), (std::vector<std::string>{"Rename", "|", "Cut (off)", "Copy (off)", "Paste (off)", "|",
                                                       "Delete (off)", "|"}));
}

// Checks that menu refreshes are debounced: a burst of selection changes must produce one
// command-list notification, no sooner than about 100 ms after the last change.
TEST(EditorMenuRefresh, ABurstOfChangesTellsTheCommandManagerOnce100MsAfterTheLast)
{
    EditFixture fixture;
    juce::Component editor;
    fixture.menu->attachTo(editor);

    struct Counter : juce::ApplicationCommandManagerListener
    {
        void applicationCommandInvoked(const juce::ApplicationCommandTarget::InvocationInfo&) override {}
        void applicationCommandListChanged() override { calls.push_back(juce::Time::getMillisecondCounter()); }
        std::vector<juce::uint32> calls;
    } counter;
    // Registering the commands announced itself; that is not what is counted.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    fixture.commandManager.addListener(&counter);

    juce::uint32 lastChange = 0;
    for (int i = 0; i < 5; ++i)
    {
        // Alternates between section 0 and section 1, so every set is a real change; five changes
        // 10 ms apart fall well inside one 100 ms delay.
        fixture.selection.set(section_selection({{static_cast<unsigned>(i % 2)}}));
        lastChange = juce::Time::getMillisecondCounter();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    // Runs long enough for the delay to expire after the last change and for any second
    // notification to show up.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(400);
    ASSERT_EQ(counter.calls.size(), 1u);
    // JUCE's timers keep their interval within a few milliseconds.
    EXPECT_GE(counter.calls[0] - lastChange, 80u);
    // Both listeners are removed before counter and editor go out of scope; the key mappings were
    // put on editor by attachTo.
    fixture.commandManager.removeListener(&counter);
    editor.removeKeyListener(fixture.commandManager.getKeyMappings());
}
} // namespace
} // namespace orbelane::music::ui::testing
