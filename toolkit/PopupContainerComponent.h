#pragma once

#include "toolkit/ComponentWatchdog.h"
#include "toolkit/ThisGuard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace orbelane
{
// Hosts the popup menus and call-out boxes of the components inside it and keeps its other
// children from taking clicks while any of them is open (nested popups count).
class PopupContainerComponent : public juce::Component
{
public:
    PopupContainerComponent() = default;
    ~PopupContainerComponent() override;

    // Shows the menu at the mouse; afterClose is posted to the message queue once it has
    // closed, whatever was chosen, and after the children take clicks again.
    void showMenu(juce::PopupMenu menu, std::function<void()> afterClose);
    // A call-out box owning content, pointing at point (in this component's coordinates).
    void showCallout(std::unique_ptr<juce::Component> content, juce::Point<int> point);

    void blockChildren();
    void unblockChildren();

    // How many popups are open.
    int getBlockDepth() const { return blockDepth; }

private:
    struct BlockedChild
    {
        std::shared_ptr<ComponentWatchdog> watchdog;
        bool interceptsClicks;
        bool interceptsChildClicks;
    };

    void recordChildren();

    ThisGuard guard;
    int blockDepth = 0;
    std::vector<BlockedChild> blockedChildren;
};

// Opens the menu in the first PopupContainerComponent above opener (its parent first).
// Throws std::runtime_error when there is none.
void show_popup_menu(juce::PopupMenu menu, juce::Component& opener, std::function<void()> afterClose);

// The same for a call-out; point is in the container's coordinates. Without a container
// the content is destroyed and std::runtime_error thrown.
void show_callout(std::unique_ptr<juce::Component> content, juce::Component& opener, juce::Point<int> point);
} // namespace orbelane
