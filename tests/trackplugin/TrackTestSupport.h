#pragma once

#include "tests/support/PortLock.h"
#include "tests/trackplugin/FakeMain.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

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

constexpr int linkPort = 9010;
// A Track plugin connects a second after it is built, plus an attempt; Main answers at once.
constexpr int settleMs = 2500;

// The module lies in <bundle>/Contents/<architecture>-linux/.
inline juce::File bundle_of(const char* moduleFile)
{
    return juce::File(moduleFile).getParentDirectory().getParentDirectory().getParentDirectory();
}

// Every instance of the Track bundle looks for Tessaro Main on the link's port, so a test that
// loads one holds the port for its whole run, whether it serves the port or not.
template <typename Fixture = ::testing::Test>
class HoldingTheLinkPort : public Fixture
{
protected:
    void SetUp() override
    {
        if (!wait_until_port_free(linkPort))
            GTEST_SKIP() << "port 9010 stays in use by another program";
    }

    const orbelane::testing::PortLock portLock{linkPort};
};

inline std::chrono::milliseconds elapsed_ms(SteadyTime from, SteadyTime to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from);
}
} // namespace orbelane::music::track_plugins::testing
