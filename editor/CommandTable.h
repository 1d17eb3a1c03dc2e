#pragma once

#include "toolkit/EditorCommandIds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <span>
#include <vector>

namespace orbelane::music::ui
{
// One command as the editor registers it: what menus and the key-mapping editor show.
struct CommandRow
{
    EditorCommandId id;
    const char* shortName;
    const char* description;
    const char* category;
    // The first key is the one menus show; the zoom commands take the other keys a US
    // keyboard types for "+" as well.
    std::vector<juce::KeyPress> keys;
};

// All 28 commands, by ascending id.
std::span<const CommandRow> command_table();
const CommandRow& command_row(juce::CommandID id);

// The ids a target registers, in registration order: the project document's commands when
// the editor has one (New, Open, Save, Save As, Audio Settings), else Import and Export; then
// Undo to Online Help.
juce::Array<juce::CommandID> editor_command_ids(bool hasFileHandler);
} // namespace orbelane::music::ui
