#include "tests/support/JuceTestRun.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace orbelane::testing
{
int run_tests_on_message_thread(int argc, char** argv)
{
    // JUCE sets X11 up for threads and ignores X errors (which come, for example, from asking for
    // window-manager state under Xvfb, where no window manager runs) only in a standalone app, which
    // it recognises by an application factory. None is ever called.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
} // namespace orbelane::testing
