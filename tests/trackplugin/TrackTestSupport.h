#pragma once

#include "tests/trackplugin/FakeMain.h"

#include <chrono>

namespace orbelane::music::track_plugins::testing
{
// A port on 127.0.0.1 that nothing listens on now.
inline int unused_port()
{
    return FakeMain().port();
}

inline std::chrono::milliseconds elapsed_ms(SteadyTime from, SteadyTime to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from);
}
} // namespace orbelane::music::track_plugins::testing
