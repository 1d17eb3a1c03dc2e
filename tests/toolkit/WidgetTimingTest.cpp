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
    // JUCE starts its timer thread from the message loop: started here, it counts from the
    // first trigger on, as it does in a running editor.
    bool timersRun = false;
    juce::Timer::callAfterDelay(1, [&] { timersRun = true; });
    ASSERT_TRUE(pump_until([&] { return timersRun; }));
    // The message loop does not run between the triggers, so however slow the machine, the
    // action cannot run before the last one. The clock is read before the last trigger reads
    // it, so an action that waits a whole interval from its trigger is never seen early.
    trigger();
    juce::Thread::sleep(40);
    trigger();
    juce::Thread::sleep(40);
    const auto lastTrigger = now_ms();
    trigger();
    ASSERT_TRUE(pump_until([&] { return runs > 0; }));
    gui_test::pump_for(150);
    EXPECT_EQ(runs, 1);
    EXPECT_GE(ranAt - lastTrigger, 100.0);
}

// A restarted juce::Timer may tick before its interval is over; a tick in the interval's
// last millisecond leaves the action waiting.
TEST(ThrottledAction, ATickInsideTheIntervalDoesNotRunTheAction)
{
    int runs = 0;
    ThrottledAction action{100, [&] { ++runs; }};
    const auto beforeTrigger = now_ms();
    action();
    juce::Thread::sleep(95);
    while (now_ms() < beforeTrigger + 99.5)
    {
    }
    action.timerCallback();
    if (now_ms() - beforeTrigger >= 100.0)
        GTEST_SKIP() << "the machine stalled past the interval";
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(action.isTimerRunning());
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
