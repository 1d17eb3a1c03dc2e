#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Tests run on JUCE's message thread; a test that waits for posted messages or windows runs the
// dispatch loop itself (juce::MessageManager::runDispatchLoopUntil).
int main(int argc, char** argv)
{
    // JUCE sets X11 up for threads and ignores X errors (which come, for example, from asking for
    // window-manager state under Xvfb, where no window manager runs) only in a standalone app, which
    // it recognises by an application factory. None is ever called.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
