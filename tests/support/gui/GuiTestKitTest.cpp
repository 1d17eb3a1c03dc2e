/*
 * Tests the GUI test kit against a component that logs what reaches it. It covers synthetic mouse
 * and key input through the window's peer, a real X click via xdotool, choosing a popup menu item,
 * the message pump's deadline, fixture songs, the fake outputs, and snapshot colour blending. Each
 * fixture puts the log at (50, 40) inside a window shown at (100, 100), so points given relative
 * to the log come back unchanged.
 */
#include "tests/support/gui/FakeOutputs.h"
#include "tests/support/gui/FixtureSongs.h"
#include "tests/support/gui/Keyboard.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/PopupMenus.h"
#include "tests/support/gui/Snapshots.h"
#include "tests/support/gui/XdoTool.h"

#include "model/Query.h"
#include "model/SongQueries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbelane::gui_test
{
namespace
{
// Writes down every mouse and key event it gets: "<kind> <x>,<y>", "key <description>" and
// "keys <held modifiers>".
class EventLog : public juce::Component
{
public:
    // Without this, grabKeyboardFocus in the key test would not take, and keyPressed would never
    // be called.
    EventLog() { setWantsKeyboardFocus(true); }

    void mouseDown(const juce::MouseEvent& e) override { add("down", e); }
    void mouseDrag(const juce::MouseEvent& e) override
    {
        // JUCE calls mouseDrag for any move with a button held. Only moves past its drag threshold
        // are logged, which the threshold test relies on.
        if (e.mouseWasDraggedSinceMouseDown())
            add("drag", e);
    }
    void mouseUp(const juce::MouseEvent& e) override { add("up", e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { add("double", e); }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        add("wheel " + juce::String{wheel.deltaY}.toStdString(), e);
    }
    void mouseMagnify(const juce::MouseEvent& e, float scale) override
    {
        add("magnify " + juce::String{scale}.toStdString(), e);
    }
    void modifierKeysChanged(const juce::ModifierKeys& keys) override
    {
        // Only alt and ctrl are logged. The key test's command modifier shows as ctrl on Linux.
        events.push_back(std::string{"keys"} + (keys.isAltDown() ? " alt" : "") + (keys.isCtrlDown() ? " ctrl" : ""));
    }
    bool keyPressed(const juce::KeyPress& key) override
    {
        events.push_back("key " + key.getTextDescription().toStdString());
        // Every key is consumed, so none passes on to the window.
        return true;
    }

    std::vector<std::string> events;

private:
    void add(const std::string& kind, const juce::MouseEvent& e)
    {
        events.push_back(kind + " " + std::to_string(e.x) + "," + std::to_string(e.y));
    }
};

struct GuiTestKit : ::testing::Test
{
    juce::Component window;
    EventLog log;

    GuiTestKit()
    {
        window.addAndMakeVisible(log);
        log.setBounds(50, 40, 200, 100);
    }
};

TEST_F(GuiTestKit, MouseEventsArriveThroughThePeerInTheTargetsCoordinates)
{
    const OnDesktop shown{window, {100, 100, 400, 300}};
    Mouse mouse;
    mouse.click(log, {10, 20});
    mouse.doubleClick(log, {30, 20});
    // Three steps from (30,30) to (90,60) move by (20,10) each, reaching (50,40), (70,50) and
    // (90,60), as the expected log shows.
    mouse.drag(log, {30, 30}, {90, 60}, 3);
    mouse.wheel(log, {5, 5}, 0.0f, 0.5f);
    mouse.magnify(log, {6, 7}, 1.25f);

    // The double click logs two full clicks, and the double event comes after the second
    // button-up.
    const std::vector<std::string> expected{
        "down 10,20", "up 10,20",
        "down 30,20", "up 30,20", "down 30,20", "up 30,20", "double 30,20",
        "down 30,30", "drag 50,40", "drag 70,50", "drag 90,60", "up 90,60",
        "wheel 0.5 5,5", "magnify 1.25 6,7"};
    EXPECT_EQ(log.events, expected);
}

TEST_F(GuiTestKit, AMoveWithinTheDragThresholdIsNoDrag)
{
    const OnDesktop shown{window, {100, 100, 400, 300}};
    Mouse mouse;
    // A move of (2,1) stays inside JUCE's drag threshold, so only down and up are logged.
    mouse.drag(log, {30, 30}, {32, 31}, 2);
    EXPECT_EQ(log.events, (std::vector<std::string>{"down 30,30", "up 32,31"}));
}

TEST_F(GuiTestKit, KeysReachTheFocusedComponentAndModifiersTheOneUnderTheMouse)
{
    const OnDesktop shown{window, {100, 100, 400, 300}};
    log.grabKeyboardFocus();
    ASSERT_TRUE(log.hasKeyboardFocus(true));
    // press_key holds ctrl first, so "keys ctrl" comes before the key. Restoring the modifiers
    // afterwards gives the bare "keys".
    press_key(juce::KeyPress{'z', juce::ModifierKeys::commandModifier, 'z'});
    Mouse mouse;
    mouse.move(log, {10, 10});
    // Modifier changes go to the component under the mouse, which is why the move comes first.
    mouse.holdKeys(log, juce::ModifierKeys::altModifier);
    mouse.holdKeys(log, {});
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"keys ctrl", "key ctrl + Z", "keys", "keys alt", "keys"}));
}

TEST_F(GuiTestKit, ARealXClickFromXdotoolReachesOurWindow)
{
    const OnDesktop shown{window, {100, 100, 400, 300}};
    // The window's top left is at screen (100,100). So (80,70) in the window is (30,30) in the log
    // at (50,40); --sync waits until the pointer has moved.
    ASSERT_TRUE(xdotool({"mousemove", "--sync", "--window", x_window_id(window), "80", "70", "click", "1"}));
    // X events arrive asynchronously, so the loop must run until both down and up are logged.
    ASSERT_TRUE(pump_until([&] { return log.events.size() >= 2; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"down 30,30", "up 30,30"}));
}

TEST_F(GuiTestKit, AMenuItemIsChosenWithTheMouse)
{
    const OnDesktop shown{window, {100, 100, 400, 300}};
    int chosen = -1;
    juce::PopupMenu menu;
    menu.addItem(1, "First");
    menu.addItem(2, "Second");
    // The callback sets chosen when the menu closes; -1 means it has not closed yet.
    menu.showMenuAsync(juce::PopupMenu::Options{}.withParentComponent(&window).withTargetComponent(&log),
                       [&](int result) { chosen = result; });
    Mouse mouse;
    ASSERT_TRUE(choose_menu_item(mouse, "Second"));
    ASSERT_TRUE(pump_until([&] { return chosen != -1; }));
    EXPECT_EQ(chosen, 2);
    // After the choice the menu is gone, so its items can no longer be found.
    EXPECT_EQ(find_menu_item("First"), nullptr);
}

TEST(MessagePump, StopsAtTheConditionOrTheDeadline)
{
    bool posted = false;
    juce::MessageManager::callAsync([&] { posted = true; });
    // A callAsync call only runs while the loop runs, so posted turns true inside pump_until.
    EXPECT_TRUE(pump_until([&] { return posted; }, 2000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE(pump_until([] { return false; }, 50));
    // A condition that never holds pumps until the deadline has passed, never less.
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - start, 50.0);
}

TEST(FixtureSongs, ReadTheSongsOfTheFixtureFolder)
{
    const auto project = fixture_project("sketch");
    // Checks the sketch song's computed length, so an edit of the fixture that changes it fails
    // here.
    EXPECT_EQ(music::query<music::MusicalTime>(project->song, music::song_length{}), music::MusicalTime{72576});
    EXPECT_TRUE(fixture_song("empty").sections.empty());
    // A missing file throws runtime_error.
    EXPECT_THROW(fixture_song("no such song"), std::runtime_error);
}

TEST(FakeOutputs, RecordNotesOfEveryInstrumentAndListConnectedPlugins)
{
    const auto project = fixture_project("empty");
    FakeOutputs fake{*project};
    // Velocity goes in as a float, here 1.0f, and is recorded as 127.
    fake.outputs().noteOn("fake_lead", 60, 1.0f, 0.0);
    fake.outputs().noteOff("fake_lead", 60, 12.5);
    EXPECT_EQ(fake.notes(), (std::vector<RecordedNote>{{true, "fake_lead", 60, 127, 0.0}, {false, "fake_lead", 60, 0, 12.5}}));

    int changes = 0;
    fake.outputs().changed.subscribePermanently([&] { ++changes; });
    fake.connectTrackPlugin("Track 1", "plugin-1");
    EXPECT_EQ(changes, 1);
    // The connected id now counts as a Track-plugin output.
    EXPECT_EQ(fake.outputs().outputKind("plugin-1"), music::output_kind::trackPlugin);
    fake.clearNotes();
    EXPECT_TRUE(fake.notes().empty());
}

TEST(Snapshots, BlendsAreComputedNotTyped)
{
    const juce::Colour background{0xff0e1848};
    // White at alpha 0x80 over the opaque background.
    const auto over = juce::Colours::white.withAlpha(juce::uint8{0x80});
    juce::Image image{juce::Image::ARGB, 4, 4, true};
    {
        juce::Graphics g{image};
        g.fillAll(background);
        g.fillAll(over);
    }
    // The expected pixel comes from blended, not from a typed constant.
    EXPECT_TRUE(near_colour(image.getPixelAt(1, 1), blended(background, over)));
}
} // namespace
} // namespace orbelane::gui_test
