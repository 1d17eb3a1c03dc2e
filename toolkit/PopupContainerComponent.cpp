/*
 * Opens menus and call-out boxes for the components inside the container and keeps its children
 * from taking clicks while any popup is open. Blocking records each child's click flags at depth
 * zero and switches them off. Each close unblocks once, and the last close restores the flags of
 * those children that still exist. Close callbacks are wrapped by the guard, so they do nothing
 * once the container is gone.
 */
#include "toolkit/PopupContainerComponent.h"

#include <stdexcept>
#include <utility>

namespace orbelane
{
namespace
{
PopupContainerComponent* container_above(juce::Component& opener)
{
    return opener.findParentComponentOfClass<PopupContainerComponent>();
}

// A watchdog that keeps itself alive until the component goes and it has called back.
void watch_until_deleted(juce::Component& component, std::function<void()> callback)
{
    // The watchdog's callback captures the shared slot that holds the watchdog itself, which keeps
    // it alive with no outside owner. The reset breaks that cycle after the callback has run, and
    // this is allowed because the watchdog moves its callback out before running it.
    auto self = std::make_shared<std::shared_ptr<ComponentWatchdog>>();
    *self = std::make_shared<ComponentWatchdog>(component, [self, callback = std::move(callback)] {
        callback();
        self->reset();
    });
}
} // namespace

// The children are being destroyed as well: they are not given their clicks back, and the
// guard's end turns a popup that closes later into a no-op.
PopupContainerComponent::~PopupContainerComponent() = default;

void PopupContainerComponent::showMenu(juce::PopupMenu menu, std::function<void()> afterClose)
{
    blockChildren();
    auto closed = guard.wrap([this, afterClose = std::move(afterClose)] {
        unblockChildren();
        juce::MessageManager::callAsync(afterClose);
    });
    // Every menu result, including a dismissal, ends in the same guarded close; the chosen item id
    // is ignored.
    menu.showMenuAsync(juce::PopupMenu::Options{}.withParentComponent(this), [closed](int) { closed(); });
}

void PopupContainerComponent::showCallout(std::unique_ptr<juce::Component> content, juce::Point<int> point)
{
    blockChildren();
    auto& box = juce::CallOutBox::launchAsynchronously(std::move(content), {point.x, point.y, 1, 1}, this);
    // Guarded: the box may outlive this container (the editor closed while it is open).
    watch_until_deleted(box, guard.wrap([this] { unblockChildren(); }));
}

void PopupContainerComponent::blockChildren()
{
    if (blockDepth == 0)
        recordChildren();
    ++blockDepth;
}

void PopupContainerComponent::unblockChildren()
{
    // Only the close of the outermost popup restores the children. With two popups open, the first
    // close leaves the depth at 1 and the children blocked.
    if (--blockDepth >= 1)
        return;
    blockDepth = 0;
    // A watchdog holds null for a child deleted while blocked, so that child is skipped.
    for (const auto& child : blockedChildren)
        if (auto* component = child.watchdog->getComponent())
            component->setInterceptsMouseClicks(child.interceptsClicks, child.interceptsChildClicks);
    blockedChildren.clear();
}

void PopupContainerComponent::recordChildren()
{
    blockedChildren.clear();
    for (auto* child : getChildren())
    {
        // The flags are read before being switched off, so unblocking can return each child to
        // exactly what it had.
        BlockedChild entry{std::make_shared<ComponentWatchdog>(*child), false, false};
        child->getInterceptsMouseClicks(entry.interceptsClicks, entry.interceptsChildClicks);
        child->setInterceptsMouseClicks(false, false);
        blockedChildren.push_back(std::move(entry));
    }
}

void show_popup_menu(juce::PopupMenu menu, juce::Component& opener, std::function<void()> afterClose)
{
    auto* container = container_above(opener);
    if (container == nullptr)
        throw std::runtime_error(
            "trying to show a popup without having a PopupContainerComponent in it's parental hierarchy");
    container->showMenu(std::move(menu), std::move(afterClose));
}

void show_callout(std::unique_ptr<juce::Component> content, juce::Component& opener, juce::Point<int> point)
{
    auto* container = container_above(opener);
    if (container == nullptr)
        throw std::runtime_error(
            "trying to show a callout without having a PopupContainerComponent in it's parental hierarchy");
    container->showCallout(std::move(content), point);
}
} // namespace orbelane
