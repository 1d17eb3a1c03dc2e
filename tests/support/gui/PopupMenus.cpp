/*
 * Finds an open popup menu's item by its accessibility title and clicks it as a user would. The
 * item search walks each desktop window's component tree depth first. choose_menu_item first waits
 * for the item to show, then lets the menu settle, then looks the item up again before moving and
 * clicking, because the menu may change while messages run.
 */
#include "tests/support/gui/PopupMenus.h"

#include "tests/support/gui/MessagePump.h"

namespace orbelane::gui_test
{
namespace
{
// A component is tested before its children, so an outer match wins. It matches only if it has an
// accessibility handler with the menu-item role, its title equals text exactly, and it is showing.
juce::Component* find_item_below(juce::Component& component, const juce::String& text)
{
    if (auto* handler = component.getAccessibilityHandler();
        handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == text
        && component.isShowing())
        return &component;
    for (auto* child : component.getChildren())
        if (auto* item = find_item_below(*child, text))
            return item;
    return nullptr;
}

// A menu takes a click only when it is older than this.
constexpr int menuSettlingMs = 300;
} // namespace

juce::Component* find_menu_item(const juce::String& text)
{
    auto& desktop = juce::Desktop::getInstance();
    // Checks the desktop windows from the highest index down and returns the first match.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* item = find_item_below(*desktop.getComponent(i), text))
            return item;
    return nullptr;
}

bool choose_menu_item(Mouse& mouse, const juce::String& text, int timeoutMs)
{
    if (!pump_until([&] { return find_menu_item(text) != nullptr; }, timeoutMs))
        return false;
    // Pumps messages rather than sleeping, so the menu keeps handling its own events while it ages
    // past the settling time.
    pump_for(menuSettlingMs);
    auto* item = find_menu_item(text);
    // The item can close or be rebuilt during the settling pump, so a second miss returns false.
    if (item == nullptr)
        return false;
    const auto centre = item->getLocalBounds().getCentre().toFloat();
    // A move comes before the click, with a short pump between them, so the menu sees hover before
    // the press.
    mouse.move(*item, centre);
    pump_for(50);
    mouse.click(*item, centre);
    return true;
}
} // namespace orbelane::gui_test
