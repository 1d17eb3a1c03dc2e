// GoogleTest first: the X headers' macros (None, Bool) would break it.
#include <gtest/gtest.h>

// The X headers' macros must reach no other source of a batch: compiled on its own.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/QueuedXEventDispatcher.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/OnDesktop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace
{
// X's KeyPress event type, a macro that JUCE undefines for its own class of that name.
constexpr int xKeyPressEvent = 2;

using orbelane::platform::QueuedXEventDispatcher;

struct KeyCatcher : juce::Component
{
    KeyCatcher() { setWantsKeyboardFocus(true); }

    bool keyPressed(const juce::KeyPress& key) override
    {
        received = key;
        return true;
    }

    std::optional<juce::KeyPress> received;
};

// A key sent to the window and read into Xlib's queue by a round trip made outside JUCE's reader
// of the connection, as a repaint or a focus query makes one: the socket is empty afterwards,
// and nothing else is on its way to wake the message loop.
void strand_key_press(const juce::Component& window)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto& x11 = *juce::X11Symbols::getInstance();
    const auto windowId = reinterpret_cast<::Window>(window.getPeer()->getNativeHandle());
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XEvent event{};
    event.xkey.type = xKeyPressEvent;
    event.xkey.display = display;
    event.xkey.window = windowId;
    event.xkey.root = x11.xRootWindow(display, x11.xDefaultScreen(display));
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = x11.xKeysymToKeycode(display, XK_a);
    x11.xSendEvent(display, windowId, False, KeyPressMask, &event);
    x11.xSync(display, False);
}

class QueuedXEventDispatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Whatever the window's start brought (exposures, focus) is handled first.
        orbelane::gui_test::pump_for(500);
        ASSERT_TRUE(catcher.hasKeyboardFocus(false));
        strand_key_press(catcher);
    }

    KeyCatcher catcher;
    orbelane::gui_test::OnDesktop onDesktop{catcher, {100, 100, 300, 200}};
};

TEST_F(QueuedXEventDispatcherTest, WithoutItAKeyReadIntoTheQueueWaitsUntilSomethingTakesItOut)
{
    orbelane::gui_test::pump_for(500);
    EXPECT_FALSE(catcher.received.has_value()) << "the fixture left nothing waiting in the queue";

    EXPECT_TRUE(QueuedXEventDispatcher::dispatchQueuedEvents());
    ASSERT_TRUE(catcher.received.has_value());
    EXPECT_EQ(catcher.received->getTextCharacter(), 'a');
    EXPECT_FALSE(QueuedXEventDispatcher::dispatchQueuedEvents()) << "the queue is empty now";
}

TEST_F(QueuedXEventDispatcherTest, AKeyReadIntoTheQueueReachesItsWindowAtOnce)
{
    const QueuedXEventDispatcher dispatcher;
    EXPECT_TRUE(orbelane::gui_test::pump_until([this] { return catcher.received.has_value(); },
                                               20 * QueuedXEventDispatcher::checkIntervalMs));
}
} // namespace
