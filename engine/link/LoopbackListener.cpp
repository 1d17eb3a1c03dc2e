#include "engine/link/LoopbackListener.h"

#include <sys/socket.h>

namespace orbelane::music::track_plugins
{
LoopbackListener::LoopbackListener(AcceptCallback callback)
    : juce::Thread("Track link server"), onAccepted(std::move(callback))
{
}

LoopbackListener::~LoopbackListener()
{
    stop();
}

bool LoopbackListener::start(int port)
{
    if (!socket.createListener(port, "127.0.0.1"))
        return false;
    startThread();
    return true;
}

void LoopbackListener::stop()
{
    signalThreadShouldExit();
    // Wakes the accept call; closing alone would not on Linux.
    if (const int fd = socket.getRawSocketHandle(); fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
    stopThread(-1);
    socket.close();
}

int LoopbackListener::port() const
{
    return socket.getBoundPort();
}

void LoopbackListener::run()
{
    while (!threadShouldExit())
    {
        if (std::unique_ptr<juce::StreamingSocket> accepted{socket.waitForNextConnection()})
        {
            if (!threadShouldExit())
                onAccepted(std::move(accepted));
        }
        else if (!threadShouldExit())
        {
            // Out of file handles or similar: try again later instead of spinning.
            wait(50);
        }
    }
}
} // namespace orbelane::music::track_plugins
