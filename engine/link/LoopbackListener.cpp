#include "engine/link/LoopbackListener.h"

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
    socket = LinkSocket::listenOnLoopback(port);
    if (!socket.isOpen())
        return false;
    startThread();
    return true;
}

void LoopbackListener::stop()
{
    signalThreadShouldExit();
    // Wakes the accept call; closing alone would not on Linux.
    socket.shutdown();
    stopThread(-1);
    socket.close();
}

int LoopbackListener::port() const
{
    return socket.localPort();
}

void LoopbackListener::run()
{
    while (!threadShouldExit())
    {
        if (auto accepted = socket.accept(); accepted.isOpen())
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
