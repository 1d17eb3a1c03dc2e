#pragma once

#include <juce_events/juce_events.h>

namespace orbelane::platform
{
// Hands JUCE the X events that wait in Xlib's queue with nothing to wake the message loop.
// JUCE reads X events only when the server connection's socket turns readable, but any round
// trip made elsewhere (a repaint waiting for the server, a focus query, another thread's
// OpenGL swap) reads whatever has arrived into Xlib's queue and leaves the socket empty. An
// event caught so, often a key's release that a dialog button acts on, would wait for the
// next event: a key would seem to do nothing until the mouse moved. One per process is enough.
class QueuedXEventDispatcher : private juce::Timer
{
public:
    QueuedXEventDispatcher();
    ~QueuedXEventDispatcher() override;

    // Dispatches the events waiting in the queue, if any; true when there were some.
    static bool dispatchQueuedEvents();

    // Short enough that no one sees a key act late, long enough to cost nothing when idle.
    static constexpr int checkIntervalMs = 10;

private:
    void timerCallback() override;
};
} // namespace orbelane::platform
