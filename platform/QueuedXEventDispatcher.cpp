// JUCE declares its X11 classes only for sources that ask for them; this one is compiled on its
// own, so that the X headers' macros reach no other source.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/QueuedXEventDispatcher.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orbelane::platform
{
QueuedXEventDispatcher::QueuedXEventDispatcher()
{
    startTimer(checkIntervalMs);
}

QueuedXEventDispatcher::~QueuedXEventDispatcher()
{
    stopTimer();
}

bool QueuedXEventDispatcher::dispatchQueuedEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    auto& x11 = *juce::X11Symbols::getInstance();
    {
        // Counts the queue only: no round trip, no read of the socket.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x11.xEventsQueued(display, QueuedAlready) == 0)
            return false;
    }
    // JUCE's own reader of the connection: it takes every queued event, as when the socket wakes it.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(x11.xConnectionNumber(display));
    return true;
}

void QueuedXEventDispatcher::timerCallback()
{
    dispatchQueuedEvents();
}
} // namespace orbelane::platform
