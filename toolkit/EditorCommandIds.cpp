/*
 * Builds popup-menu items from the command manager's registrations, so view menus show the same
 * name, enabled and ticked state, and first key as the menu bar.
 */
#include "toolkit/EditorCommandIds.h"

namespace orbelane::music::ui
{
void add_command_item(juce::PopupMenu& menu, juce::ApplicationCommandManager& commandManager, juce::CommandID id)
{
    const auto* registered = commandManager.getCommandForID(id);
    // An id that was never registered adds nothing, not even an empty item.
    if (registered == nullptr)
        return;
    auto info = *registered;
    // getTargetForCommand refreshes info from the current target, so the flags read below are up
    // to date. Without a target the item is greyed out.
    const auto* target = commandManager.getTargetForCommand(id, info);
    juce::PopupMenu::Item item(info.shortName);
    item.itemID = static_cast<int>(id);
    item.commandManager = &commandManager;
    item.isEnabled = target != nullptr && (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    item.isTicked = (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
    const auto keys = commandManager.getKeyMappings()->getKeyPressesAssignedToCommand(id);
    if (!keys.isEmpty())
        item.shortcutKeyDescription = keys.getFirst().getTextDescriptionWithIcons();
    menu.addItem(std::move(item));
}

void add_edit_command_items(juce::PopupMenu& menu, juce::ApplicationCommandManager& commandManager)
{
    menu.addSeparator();
    add_command_item(menu, commandManager, cut);
    add_command_item(menu, commandManager, copy);
    add_command_item(menu, commandManager, paste);
    menu.addSeparator();
    add_command_item(menu, commandManager, deleteSelection);
    menu.addSeparator();
}
} // namespace orbelane::music::ui
