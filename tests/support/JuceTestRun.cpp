#include "tests/support/JuceTestRun.h"
#include "tests/support/TestWatchdog.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace orbelane::testing
{
int run_tests_on_message_thread(int argc, char** argv)
{
    // Made first, so that it still watches while JUCE shuts down.
    TestWatchdog watchdog;
    // JUCE sets X11 up for threads and ignores X errors (which come, for example, from asking for
    // window-manager state under Xvfb, where no window manager runs) only in a standalone app, which
    // it recognises by an application factory. None is ever called.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(&watchdog);
    const auto result = RUN_ALL_TESTS();
    listeners.Release(&watchdog);
    watchdog.arm("The test program's shutdown");
    return result;
}
} // namespace orbelane::testing
