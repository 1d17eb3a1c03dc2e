#include "toolkit/Animated.h"
#include "toolkit/ThrottledAction.h"

#include "tests/support/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>

// The widgets' timers against the wall clock.
namespace orbelane
{
namespace
{
using gui_test::pump_until;

double now_ms()
{
    return juce::Time::getMillisecondCounterHiRes();
}

TEST(ThrottledAction, ThreeTriggersRunTheActionOnceAnIntervalAfterTheLast)
{
    int runs = 0;
    double ranAt = 0.0;
    std::function<void()> trigger = ThrottledAction{100, [&] {
                                                        ++runs;
                                                        ranAt = now_ms();
                                                    }};
    const auto firstTrigger = now_ms();
    trigger();
    gui_test::pump_for(20);
    trigger();
    gui_test::pump_for(20);
    trigger();
    const auto lastTrigger = now_ms();
    ASSERT_LT(lastTrigger - firstTrigger, 100.0) << "the machine stalled";
    ASSERT_TRUE(pump_until([&] { return runs > 0; }, 2000));
    gui_test::pump_for(150);
    EXPECT_EQ(runs, 1);
    EXPECT_GE(ranAt - lastTrigger, 99.0);
}

TEST(Animated, ReachesItsTargetInAboutATransitionOnTheTimer)
{
    Animated<double> scale{60, 0.0};
    int changes = 0;
    scale.onChange = [&] { ++changes; };
    const auto start = now_ms();
    scale.animateTo(1.0);
    ASSERT_TRUE(pump_until([&] { return !scale.isTimerRunning(); }, 5000));
    EXPECT_EQ(scale.current, 1.0);
    EXPECT_GE(now_ms() - start, 0.25 * 1000.0);
    EXPECT_GE(changes, 19);
}

} // namespace
} // namespace orbelane
