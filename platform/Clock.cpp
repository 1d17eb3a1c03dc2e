/*
 * Reads wall-clock and monotonic time in milliseconds, each through a replaceable function kept in
 * a function-local static. When no function is installed, the real clock is read with
 * clock_gettime. The scoped override classes install a function and put the previous one back on
 * destruction, so overrides nest.
 */
#include "platform/Clock.h"

#include <ctime>
#include <utility>

namespace orbelane::platform
{
namespace
{
double milliseconds_of(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    // Example: 2 s and 500000 ns give 2000.5 ms.
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// Only tests replace them, before the threads that read them start.
std::function<double()>& clock_source()
{
    static std::function<double()> source;
    return source;
}

std::function<double()>& steady_clock_source()
{
    static std::function<double()> source;
    return source;
}
} // namespace

double now_ms()
{
    const auto& source = clock_source();
    // An empty function means no override is active, so the system clock is read.
    return source ? source() : milliseconds_of(CLOCK_REALTIME);
}

double steady_now_ms()
{
    const auto& source = steady_clock_source();
    return source ? source() : milliseconds_of(CLOCK_MONOTONIC);
}

ScopedClockOverride::ScopedClockOverride(std::function<double()> clock)
    : previous(std::exchange(clock_source(), std::move(clock)))
{
}

ScopedClockOverride::~ScopedClockOverride()
{
    clock_source() = std::move(previous);
}

ScopedSteadyClockOverride::ScopedSteadyClockOverride(std::function<double()> clock)
    : previous(std::exchange(steady_clock_source(), std::move(clock)))
{
}

ScopedSteadyClockOverride::~ScopedSteadyClockOverride()
{
    steady_clock_source() = std::move(previous);
}
} // namespace orbelane::platform
