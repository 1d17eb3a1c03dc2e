#include "toolkit/EditorCommandIds.h"

namespace orbelane::music::ui
{
void add_edit_command_items(juce::PopupMenu& menu, juce::ApplicationCommandManager& commandManager)
{
    menu.addSeparator();
    menu.addCommandItem(&commandManager, cut);
    menu.addCommandItem(&commandManager, copy);
    menu.addCommandItem(&commandManager, paste);
    menu.addSeparator();
    menu.addCommandItem(&commandManager, deleteSelection);
    menu.addSeparator();
}
} // namespace orbelane::music::ui
