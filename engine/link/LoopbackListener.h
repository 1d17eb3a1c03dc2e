#pragma once

#include "engine/link/LinkSocket.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace orbelane::music::track_plugins
{
// Accepts TCP connections on 127.0.0.1 only and hands each accepted socket to a callback on
// its own accept thread.
class LoopbackListener : private juce::Thread
{
public:
    using AcceptCallback = std::function<void(LinkSocket)>;

    explicit LoopbackListener(AcceptCallback onAccepted);
    ~LoopbackListener() override;

    // False when the port is taken. Port 0 picks a free port (see port()).
    bool start(int port);
    // Stops accepting and waits for the accept thread; the callback is not called afterwards.
    void stop();
    int port() const;

private:
    void run() override;

    AcceptCallback onAccepted;
    LinkSocket socket;
};
} // namespace orbelane::music::track_plugins
