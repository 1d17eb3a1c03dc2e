#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::music::ui
{
// The ids under which the editor registers its commands with its command manager. Menus of
// the views add their edit items by these ids, so they show the same names, keys and enabled
// states as the menu bar.
enum EditorCommandId : juce::CommandID
{
    newProject = 1,
    openProject = 2,
    saveProject = 3,
    saveProjectAs = 4,
    exportProject = 5,
    importProject = 6,
    undo = 7,
    redo = 8,
    deleteSelection = 9,
    deleteActiveTrack = 10,
    selectAllSections = 11,
    selectAllNotes = 12,
    findMatchingChords = 13,
    zoomInHorizontal = 14,
    zoomOutHorizontal = 15,
    zoomInVertical = 16,
    zoomOutVertical = 17,
    transposeUp = 18,
    transposeDown = 19,
    octaveUp = 20,
    octaveDown = 21,
    moveLeft = 22,
    moveRight = 23,
    cut = 24,
    copy = 25,
    paste = 26,
    onlineHelp = 27,
    audioSettings = 28,
};

// Appends the command's item: its name, its enabled state and its first key. JUCE's own command
// items list every key bound to the command, which makes a menu of the zoom commands, with their
// several keys for "+", run off the window.
void add_command_item(juce::PopupMenu& menu, juce::ApplicationCommandManager& commandManager, juce::CommandID id);

// Appends a separator, Cut, Copy, Paste, a separator, Delete and a separator.
void add_edit_command_items(juce::PopupMenu& menu, juce::ApplicationCommandManager& commandManager);
} // namespace orbelane::music::ui
