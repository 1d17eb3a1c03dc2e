/*
 * Tests PopupContainerComponent's click blocking. blockChildren and unblockChildren keep a depth:
 * each block turns off mouse clicks on the children present, and only the last unblock gives each
 * such child back its own settings. show_popup_menu and show_callout raise that depth while they
 * are open and lower it when they close. Both throw when the opener has no container above it. The
 * fixture builds a 400×300 container split into two panels; the right panel holds an inner panel
 * and passes clicks only to its children.
 */
#include "toolkit/PopupContainerComponent.h"

#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace orbelane
{
namespace
{
using gui_test::pump_until;

struct Panel : juce::Component
{
    int clicks = 0;
    void mouseDown(const juce::MouseEvent&) override { ++clicks; }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkblue); }
};

// Reads both flags of getInterceptsMouseClicks as a (self, children) pair, so tests can compare
// them in one check.
std::pair<bool, bool> click_settings(const juce::Component& component)
{
    bool self = false;
    bool children = false;
    component.getInterceptsMouseClicks(self, children);
    return {self, children};
}

struct PopupContainer : ::testing::Test
{
    // Held in an optional so a test can destroy the container while its panels and any open menu
    // or callout still exist.
    std::optional<PopupContainerComponent> container{std::in_place};
    Panel left;
    Panel right;
    Panel inner;
    // The click settings of a new component.
    const std::pair<bool, bool> defaultSettings = click_settings(juce::Component{});

    PopupContainer()
    {
        container->setSize(400, 300);
        container->addAndMakeVisible(left);
        container->addAndMakeVisible(right);
        left.setBounds(0, 0, 200, 300);
        right.setBounds(200, 0, 200, 300);
        right.addAndMakeVisible(inner);
        inner.setBounds(10, 10, 50, 50);
        // A setting that differs from the default, so the tests can see that unblocking restores
        // this child's own (false, true) and not a default.
        right.setInterceptsMouseClicks(false, true);
    }

    void closeMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
    }
};

TEST_F(PopupContainer, NestedBlocksRestoreEachChildsOwnClickSettingsOnlyAtTheLastUnblock)
{
    container->blockChildren();
    container->blockChildren();
    EXPECT_EQ(container->getBlockDepth(), 2);
    EXPECT_EQ(click_settings(left), std::make_pair(false, false));
    EXPECT_EQ(click_settings(right), std::make_pair(false, false));

    // A child that comes while blocked is never blocked, so keeps its own settings.
    Panel late;
    late.setInterceptsMouseClicks(false, true);
    container->addAndMakeVisible(late);

    // Depth goes from 2 to 1, so the children stay blocked.
    container->unblockChildren();
    EXPECT_EQ(container->getBlockDepth(), 1);
    EXPECT_EQ(click_settings(right), std::make_pair(false, false));

    container->unblockChildren();
    EXPECT_EQ(container->getBlockDepth(), 0);
    // Even after two blocks, the last unblock restores (false, true), so the second block must not
    // replace what the first one saved.
    EXPECT_EQ(click_settings(right), std::make_pair(false, true));
    EXPECT_EQ(click_settings(left), defaultSettings);
    EXPECT_EQ(click_settings(late), std::make_pair(false, true));
}

TEST_F(PopupContainer, ChildrenDeletedWhileBlockedAreSkipped)
{
    std::optional<Panel> doomed{std::in_place};
    container->addAndMakeVisible(*doomed);
    container->blockChildren();
    // The child is destroyed while its settings are saved; unblocking must pass over it and still
    // restore the others.
    doomed.reset();
    container->unblockChildren();
    EXPECT_EQ(click_settings(left), defaultSettings);
}

TEST_F(PopupContainer, AnExtraUnblockLeavesTheDepthAtZero)
{
    // Unblocking at depth zero does not go below zero, so one later block gives depth 1 again.
    container->unblockChildren();
    EXPECT_EQ(container->getBlockDepth(), 0);
    container->blockChildren();
    EXPECT_EQ(container->getBlockDepth(), 1);
}

TEST_F(PopupContainer, WithoutAContainerNothingShowsAndTheTextSaysWhy)
{
    juce::Component lonely;
    Panel opener;
    lonely.addAndMakeVisible(opener);
    bool destroyed = false;
    struct Content : juce::Component
    {
        bool& destroyed;
        explicit Content(bool& flag) : destroyed(flag) {}
        ~Content() override { destroyed = true; }
    };
    try
    {
        // The opener's parent is a plain component, so no container is found and the call throws
        // before showing anything.
        show_popup_menu(juce::PopupMenu{}, opener, [] {});
        ADD_FAILURE();
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(),
                     "trying to show a popup without having a PopupContainerComponent in it's parental hierarchy");
    }
    try
    {
        show_callout(std::make_unique<Content>(destroyed), opener, {5, 5});
        ADD_FAILURE();
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(),
                     "trying to show a callout without having a PopupContainerComponent in it's parental hierarchy");
    }
    // show_callout took ownership of the content and destroyed it even though it threw.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(container->getBlockDepth(), 0);
}

TEST_F(PopupContainer, AnOpenMenuBlocksClicksOnThePanelsUntilItClosesThenTheAfterCloseRuns)
{
    const gui_test::OnDesktop shown{*container, {100, 100, 400, 300}};
    gui_test::Mouse mouse;
    juce::PopupMenu menu;
    menu.addItem("Rename", [] {});
    std::optional<bool> unblockedWhenAfterCloseRan;
    // The after-close callback records left's self flag at the moment it runs, so the test can
    // tell that unblocking happened before it.
    show_popup_menu(menu, inner, [&] { unblockedWhenAfterCloseRan = click_settings(left).first; });
    EXPECT_EQ(container->getBlockDepth(), 1);

    // A click on a plain panel and a click on a panel nested in the pass-through panel must both
    // be swallowed while blocked.
    mouse.click(left, {20, 20});
    mouse.click(inner, {5, 5});
    EXPECT_EQ(left.clicks, 0);
    EXPECT_EQ(inner.clicks, 0);

    closeMenus();
    // Dismissal finishes on the message loop, so the test pumps it until the after-close callback
    // has run.
    ASSERT_TRUE(pump_until([&] { return unblockedWhenAfterCloseRan.has_value(); }));
    EXPECT_TRUE(*unblockedWhenAfterCloseRan);
    mouse.click(left, {20, 20});
    mouse.click(inner, {5, 5});
    EXPECT_EQ(left.clicks, 1);
    EXPECT_EQ(inner.clicks, 1);
}

TEST_F(PopupContainer, ACalloutOpenedOverAMenuKeepsThePanelsBlockedUntilBothClose)
{
    const gui_test::OnDesktop shown{*container, {100, 100, 400, 300}};
    juce::PopupMenu menu;
    menu.addItem("Rename", [] {});
    bool menuClosed = false;
    show_popup_menu(menu, left, [&] { menuClosed = true; });
    auto content = std::make_unique<Panel>();
    content->setSize(120, 60);
    show_callout(std::move(content), left, {100, 100});
    // Each open popup adds one block level.
    EXPECT_EQ(container->getBlockDepth(), 2);

    closeMenus();
    ASSERT_TRUE(pump_until([&] { return menuClosed; }));
    // Only the menu's level is gone; the callout still keeps left blocked.
    EXPECT_EQ(container->getBlockDepth(), 1);
    EXPECT_EQ(click_settings(left), std::make_pair(false, false));

    juce::CallOutBox* box = nullptr;
    // The callout box is added as a child of the container, so it is found among its children.
    for (auto* child : container->getChildren())
        if (auto* callout = dynamic_cast<juce::CallOutBox*>(child))
            box = callout;
    ASSERT_NE(box, nullptr);
    box->dismiss();
    // Dismissing is asynchronous, so the test pumps until the depth reaches zero.
    ASSERT_TRUE(pump_until([&] { return container->getBlockDepth() == 0; }));
    EXPECT_EQ(click_settings(left), defaultSettings);
}

TEST_F(PopupContainer, DestroyingTheContainerWithACalloutOrMenuOpenLeavesTheirClosingHarmless)
{
    {
        // The desktop scope ends before the container is reset.
        const gui_test::OnDesktop shown{*container, {100, 100, 400, 300}};
        juce::PopupMenu menu;
        menu.addItem("Rename", [] {});
        show_popup_menu(menu, left, [] {});
        auto content = std::make_unique<Panel>();
        content->setSize(120, 60);
        show_callout(std::move(content), left, {100, 100});
    }
    // The container is destroyed with both popups still open, so their closing must not reach it.
    container.reset();
    closeMenus();
    // The call-out box is deleted from the message loop, its watchdog firing into a dead guard.
    gui_test::pump_for(300);
    // Once both popups are gone, nothing is left modal.
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
} // namespace
} // namespace orbelane
