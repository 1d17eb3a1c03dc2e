/*
 * Tests four small toolkit helpers by driving their timers by hand or through the message pump.
 * ThrottledAction collapses repeated triggers into one delayed run, Animated steps a value towards
 * a target on a timer, ComponentWatchdog calls back when its component is deleted, and
 * LambdaViewport reports its visible area as it changes.
 */
#include "toolkit/Animated.h"
#include "toolkit/ComponentWatchdog.h"
#include "toolkit/LambdaViewport.h"
#include "toolkit/ThrottledAction.h"

#include "tests/support/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orbelane
{
namespace
{
using gui_test::pump_until;

TEST(ThrottledAction, CopiesDebounceOnTheirOwnTimers)
{
    int runs = 0;
    const ThrottledAction refresh{20, [&] { ++runs; }};
    // Each conversion makes a copy with its own timer. The two triggers of fromSelection merge
    // into one run and fromClipboard adds a second, giving two runs, not one or three.
    std::function<void()> fromSelection = refresh;
    std::function<void()> fromClipboard = refresh;
    fromSelection();
    fromClipboard();
    fromSelection();
    ASSERT_TRUE(pump_until([&] { return runs == 2; }, 2000));
    // Waits past the interval to show that no third run follows.
    gui_test::pump_for(60);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(refresh.isTimerRunning()); // the original was never triggered
}

TEST(ThrottledAction, DestroyingAPendingActionCancelsIt)
{
    int runs = 0;
    {
        ThrottledAction pending{10, [&] { ++runs; }};
        // Triggered, then destroyed before its 10 ms interval ends.
        pending();
    }
    gui_test::pump_for(50);
    EXPECT_EQ(runs, 0);
}

TEST(ThrottledAction, AnEmptyActionThrowsWhenItFires)
{
    ThrottledAction empty{10, {}};
    // Calling the timer callback by hand runs the empty function straight away.
    EXPECT_THROW(empty.timerCallback(), std::bad_function_call); // never triggered: nothing to wait for
}

TEST(Animated, StepsFrom09To03In18TicksAndCallsBackOnTheStoppingTick)
{
    Animated<double> scale{60, 0.9};
    std::vector<double> values;
    scale.onChange = [&] { values.push_back(scale.current); };
    scale.animateTo(0.3);
    // The step is the distance divided by the ticks: (0.3 − 0.9) / (0.3 × 60) = −0.6 / 18 ≈
    // −0.0333 per tick, on a 16 ms timer.
    EXPECT_DOUBLE_EQ(scale.step, -0.6 / 0.3 / 60.0);
    EXPECT_EQ(scale.getTimerInterval(), 16);

    // Ticks by hand instead of waiting for the timer; the bound of 100 stops a timer that never
    // ends from looping forever.
    while (scale.isTimerRunning() && values.size() < 100)
        scale.timerCallback();
    // 18 or 19 moving ticks, as rounding of the steps falls, then one that stops.
    ASSERT_GE(values.size(), 19u);
    ASSERT_LE(values.size(), 20u);
    EXPECT_LT(values[0], 0.9);
    // The last moving tick lands exactly on the target, and the stopping tick reports it once
    // more.
    EXPECT_EQ(values[values.size() - 2], 0.3);
    EXPECT_EQ(values.back(), 0.3);
    for (std::size_t i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i], values[i - 1]);
}

TEST(Animated, WithoutFramesItStaysWhereItIs)
{
    Animated<double> scale{0, 0.5};
    scale.onChange = [] {};
    scale.animateTo(1.0);
    // With zero frames no timer starts and the value does not move.
    EXPECT_FALSE(scale.isTimerRunning());
    EXPECT_EQ(scale.current, 0.5);
}

TEST(ComponentWatchdog, CallsBackOnceOnDeletionAndReleasesWhatTheCallbackHeld)
{
    auto component = std::make_unique<juce::Component>();
    auto captured = std::make_shared<int>(7);
    int calls = 0;
    ComponentWatchdog watchdog{*component, [&calls, captured] { ++calls; }};
    EXPECT_EQ(watchdog.getComponent(), component.get());
    // The watchdog's callback holds the second reference.
    EXPECT_EQ(captured.use_count(), 2);
    component.reset();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(watchdog.getComponent(), nullptr);
    // After firing, the watchdog releases its callback along with the captured copy.
    EXPECT_EQ(captured.use_count(), 1);
}

TEST(ComponentWatchdog, AWatchdogGoneFirstStopsListening)
{
    juce::Component component;
    int calls = 0;
    {
        const ComponentWatchdog watchdog{component, [&] { ++calls; }};
    }
    // A change made to the component after the watchdog is gone.
    component.setBounds(0, 0, 10, 10);
    EXPECT_EQ(calls, 0);
}

TEST(LambdaViewport, ReportsEveryNewVisibleArea)
{
    LambdaViewport viewport;
    EXPECT_TRUE(viewport.getName().isEmpty());
    juce::Component content;
    content.setSize(1000, 500);
    std::vector<juce::Rectangle<int>> areas;
    viewport.onVisibleAreaChanged = [&](juce::Rectangle<int> area) { areas.push_back(area); };
    viewport.setViewedComponent(&content, false);
    viewport.setBounds(0, 0, 200, 100);
    // The last area reported starts where the view was scrolled to.
    viewport.setViewPosition(300, 40);
    ASSERT_FALSE(areas.empty());
    EXPECT_EQ(areas.back().getPosition(), (juce::Point<int>{300, 40}));
}
} // namespace
} // namespace orbelane
