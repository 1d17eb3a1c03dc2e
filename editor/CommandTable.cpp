/*
 * Defines every editor command once, as a row with id, names, menu category and default keys, and
 * answers lookups by id and the list of ids a command target registers. The table is built on the
 * first call to command_table and lives for the rest of the program, so the span and the
 * references command_row returns stay valid. editor_command_ids picks the file commands by whether
 * a standalone file handler exists, then adds the editing commands by id range.
 */
#include "editor/CommandTable.h"

#include <algorithm>
#include <stdexcept>

namespace orbelane::music::ui
{
namespace
{
using juce::KeyPress;
using juce::ModifierKeys;

// ModifierKeys::commandModifier is Command on macOS and Ctrl elsewhere, so one table serves both.
constexpr int ctrl = ModifierKeys::commandModifier;
constexpr int shift = ModifierKeys::shiftModifier;
constexpr int alt = ModifierKeys::altModifier;

// Key presses carry no text character, so they match on key code and modifiers alone.
KeyPress key(int code, int modifiers = 0)
{
    return KeyPress(code, ModifierKeys(modifiers), 0);
}

// "+" as a US keyboard types it: Shift with "=", or "=" alone where the host drops the Shift,
// and the keypad's plus.
std::vector<KeyPress> zoom_in_keys(int modifiers)
{
    // Both "+" and "=" are taken with and without Shift, so Ctrl with "=" and Ctrl Shift "=" both
    // zoom in; the first entry is what menus show.
    return {key('+', modifiers), key('+', modifiers | shift), key('=', modifiers), key('=', modifiers | shift),
            key(KeyPress::numberPadAdd, modifiers)};
}

std::vector<KeyPress> zoom_out_keys(int modifiers)
{
    // Zoom out needs no Shift variants, as "-" is typed unshifted.
    return {key('-', modifiers), key(KeyPress::numberPadSubtract, modifiers)};
}

// Horizontal and vertical zoom share keys and differ only by the added Alt.
std::vector<CommandRow> make_table()
{
    return {
        {newProject, "New", "Start a new Tessaro Project", "File", {key('n', ctrl)}},
        {openProject, "Open", "Open Tessaro Project", "File", {key('o', ctrl)}},
        {saveProject, "Save", "Save Tessaro Project", "File", {key('s', ctrl)}},
        {saveProjectAs, "Save As", "Save Tessaro Project", "File", {key('s', ctrl | shift)}},
        {exportProject, "Export Tessaro Project", "Export Tessaro Project", "File", {}},
        {importProject, "Import Tessaro Project", "Import Tessaro Project", "File", {}},
        {undo, "Undo", "Undoes the last change to your project", "Edit", {key('z', ctrl)}},
        {redo, "Redo", "Redoes the last undone change to your project", "Edit", {key('z', ctrl | shift)}},
        {deleteSelection, "Delete", "", "Edit", {key(KeyPress::backspaceKey)}},
        {deleteActiveTrack, "Delete Active Track", "", "Edit", {key(KeyPress::backspaceKey, alt)}},
        {selectAllSections, "Select All Sections", "", "Edit", {key('a', ctrl | alt)}},
        {selectAllNotes, "Select All Notes", "", "Edit", {key('a', ctrl)}},
        {findMatchingChords, "Find Matching Chords", "", "Edit", {}},
        {zoomInHorizontal, "Zoom In (Horizontal)", "Zooms in horizontally", "View", zoom_in_keys(ctrl)},
        {zoomOutHorizontal, "Zoom Out (Horizontal)", "Zooms out horizontally", "View", zoom_out_keys(ctrl)},
        {zoomInVertical, "Zoom In (Vertical)", "Zooms in vertically", "View", zoom_in_keys(ctrl | alt)},
        {zoomOutVertical, "Zoom Out (vertical)", "Zooms out vertically", "View", zoom_out_keys(ctrl | alt)},
        {transposeUp, "Transpose Up", "Transposes up by a half step", "Edit", {key(KeyPress::upKey, alt)}},
        {transposeDown, "Transpose Down", "Transposes down by a half step", "Edit", {key(KeyPress::downKey, alt)}},
        {octaveUp, "Octave Up", "Transposes up by an octave", "Edit", {key(KeyPress::upKey, shift | alt)}},
        {octaveDown, "Octave Down", "Transposes down by an octave", "Edit", {key(KeyPress::downKey, shift | alt)}},
        {moveLeft, "Move Left", "Moves left by an eigth note", "Edit", {key(KeyPress::leftKey, alt)}},
        {moveRight, "Move Right", "Moves right by an eigth note", "Edit", {key(KeyPress::rightKey, alt)}},
        {cut, "Cut", "Cut the current selection", "Edit", {key('x', ctrl)}},
        {copy, "Copy", "Copy the current selection", "Edit", {key('c', ctrl)}},
        {paste, "Paste", "Paste the current selection", "Edit", {key('v', ctrl)}},
        {onlineHelp, "Online Help", "Get Help online", "View", {}},
        {audioSettings, "Audio Settings", "Edit Audio Output Settings", "File", {}},
    };
}
} // namespace

std::span<const CommandRow> command_table()
{
    // A function-local static is initialised once, on first use, even with several threads
    // calling.
    static const auto table = make_table();
    return table;
}

const CommandRow& command_row(juce::CommandID id)
{
    const auto table = command_table();
    // A linear search over 28 rows; the first row with a matching id wins.
    const auto found = std::find_if(table.begin(), table.end(), [id](const CommandRow& row) { return row.id == id; });
    // An id with no row is an error rather than an empty row, so callers never get a dangling
    // reference.
    if (found == table.end())
        throw std::out_of_range("no editor command " + std::to_string(id));
    return *found;
}

juce::Array<juce::CommandID> editor_command_ids(bool hasFileHandler)
{
    juce::Array<juce::CommandID> ids;
    // With a file handler the project document commands and Audio Settings are offered; without
    // one only Import and Export.
    if (hasFileHandler)
        ids.addArray({newProject, openProject, saveProject, saveProjectAs, audioSettings});
    else
        ids.addArray({importProject, exportProject});
    // Adds each integer id from undo through onlineHelp inclusive, in ascending order.
    for (juce::CommandID id = undo; id <= onlineHelp; ++id)
        ids.add(id);
    return ids;
}
} // namespace orbelane::music::ui
