#pragma once

#include "tests/support/PortLock.h"
#include "tests/trackplugin/FakeMain.h"

#include <chrono>
#include <thread>

namespace orbelane::music::track_plugins::testing
{
// A port on 127.0.0.1 that nothing listens on now.
inline int unused_port()
{
    return FakeMain().port();
}

// Waits a while for another program to let go of the port.
inline bool wait_until_port_free(int port, std::chrono::milliseconds patience = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!orbelane::testing::is_port_free(port))
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

inline std::chrono::milliseconds elapsed_ms(SteadyTime from, SteadyTime to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from);
}
} // namespace orbelane::music::track_plugins::testing
