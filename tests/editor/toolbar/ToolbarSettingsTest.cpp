/*
 * Checks the snapping selector and the chord symbolisation switch through the observables they
 * edit. Menu contents are read and chosen by walking the selector's grid menu directly, without
 * opening it. One test opens the menu with a real click to check that it shows in the editor
 * window and that dismissing it changes nothing.
 */
#include "editor/toolbar/ChordSymbolisationSwitch.h"
#include "editor/toolbar/SnappingSelector.h"

#include "toolkit/PopupContainerComponent.h"
#include "toolkit/TessaroLookAndFeel.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"

#include <gtest/gtest.h>

namespace orbelane::music::ui
{
namespace
{
using namespace orbelane::gui_test;

struct MenuItem
{
    std::string text;
    bool ticked;
    friend bool operator==(const MenuItem&, const MenuItem&) = default;
    friend std::ostream& operator<<(std::ostream& out, const MenuItem& item)
    {
        return out << item.text << (item.ticked ? " (ticked)" : "");
    }
};

// Walks the menu's items in order, recording each item's text and tick.
std::vector<MenuItem> items_of(const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.push_back({it.getItem().text.toStdString(), it.getItem().isTicked});
    return items;
}

// Runs the action of the first item whose text matches, as a click on it would; a missing item
// throws.
void choose(const juce::PopupMenu& menu, const std::string& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text.toStdString() == text)
            return it.getItem().action();
    throw std::runtime_error("no menu item " + text);
}

// The expected grid menu: seven fixed labels with only the named one ticked, so an empty name
// ticks none.
std::vector<MenuItem> grid_items(const std::string& ticked)
{
    std::vector<MenuItem> items;
    for (const auto* label : {"none", "1/32", "1/16", "1/8", "1/4", "1/8 triplets", "1/16 triplets"})
        items.push_back({label, label == ticked});
    return items;
}

class ToolbarSettingsTest : public ::testing::Test
{
protected:
    ToolbarSettingsTest()
    {
        window.addAndMakeVisible(selector);
        window.addAndMakeVisible(symbols);
        selector.setBounds(10, 10, 80, 33);
        symbols.setBounds(100, 10, 90, 33);
    }

    juce::Button& buttonOf(juce::Component& component, int index)
    {
        return dynamic_cast<juce::Button&>(*component.getChildComponent(index));
    }

    SharedLookAndFeel lookAndFeel;
    Observable<Snapping> snapping{Snapping{}};
    Observable<int> chordSymbolisation{1};
    PopupContainerComponent window;
    SnappingSelector selector{snapping};
    ChordSymbolisationSwitch symbols{chordSymbolisation};
    Mouse mouse;
};

TEST_F(ToolbarSettingsTest, TheGridMenuTicksByWidthAndReplacesTheWholeSnapping)
{
    EXPECT_EQ(buttonOf(selector, 0).getButtonText(), "1/8 ");
    EXPECT_EQ(items_of(selector.gridMenu()), grid_items("1/8"));

    choose(selector.gridMenu(), "1/8");
    EXPECT_EQ(buttonOf(selector, 0).getButtonText(), "1/8");

    // A choice replaces the whole snapping, name and width together: none has width 1 and 1/16
    // triplets has 432.
    choose(selector.gridMenu(), "none");
    EXPECT_EQ(snapping.get(), (Snapping{"none", 1}));
    choose(selector.gridMenu(), "1/16 triplets");
    EXPECT_EQ(snapping.get(), (Snapping{"1/16 triplets", 432}));

    // A snapping that matches no entry shows its own name and ticks nothing.
    snapping.set(Snapping{"odd", 100});
    EXPECT_EQ(buttonOf(selector, 0).getButtonText(), "odd");
    EXPECT_EQ(items_of(selector.gridMenu()), grid_items(""));
}

TEST_F(ToolbarSettingsTest, AClickOpensTheGridMenuInTheEditor)
{
    const OnDesktop shown{window, {100, 100, 300, 60}};
    mouse.click(buttonOf(selector, 0), {40, 16});
    // The menu counts as open while the window reports one level of blocking; dismissing it must
    // bring that back to 0 without changing the snapping.
    EXPECT_TRUE(pump_until([&] { return window.getBlockDepth() == 1; }, 2000));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(pump_until([&] { return window.getBlockDepth() == 0; }, 2000));
    EXPECT_EQ(snapping.get(), Snapping{});
}

TEST_F(ToolbarSettingsTest, TheSymbolSwitchFollowsItsValue)
{
    const OnDesktop shown{window, {100, 100, 300, 60}};
    auto& pitchNames = buttonOf(symbols, 0);
    auto& romanNumerals = buttonOf(symbols, 1);
    EXPECT_EQ(pitchNames.getButtonText(), "Am");
    EXPECT_TRUE(pitchNames.getToggleState());
    EXPECT_FALSE(romanNumerals.getToggleState());

    int notifications = 0;
    // Clicking the already chosen roman numerals button again still notifies, so two clicks give
    // two notifications while the value stays 0.
    chordSymbolisation.subscribePermanently([&] { ++notifications; });
    mouse.click(romanNumerals, {20, 16});
    mouse.click(romanNumerals, {20, 16});
    EXPECT_EQ(chordSymbolisation.get(), 0);
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(romanNumerals.getToggleState());
    EXPECT_FALSE(pitchNames.getToggleState());

    // A value that is neither 0 nor 1 leaves both buttons off, and a click on pitch names sets 1
    // again.
    chordSymbolisation.set(7);
    EXPECT_FALSE(pitchNames.getToggleState());
    EXPECT_FALSE(romanNumerals.getToggleState());
    mouse.click(pitchNames, {20, 16});
    EXPECT_EQ(chordSymbolisation.get(), 1);

    // The switch's 90-pixel width is split evenly into two 45-pixel buttons.
    EXPECT_EQ(pitchNames.getBounds(), (juce::Rectangle<int>{0, 0, 45, 33}));
    EXPECT_EQ(romanNumerals.getBounds(), (juce::Rectangle<int>{45, 0, 45, 33}));
}
} // namespace
} // namespace orbelane::music::ui
