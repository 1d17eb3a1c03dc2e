#include "platform/Clock.h"

#include <ctime>
#include <utility>

namespace orbelane::platform
{
namespace
{
double system_now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// Only tests replace it, before the threads that read it start.
std::function<double()>& clock_source()
{
    static std::function<double()> source;
    return source;
}
} // namespace

double now_ms()
{
    const auto& source = clock_source();
    return source ? source() : system_now_ms();
}

ScopedClockOverride::ScopedClockOverride(std::function<double()> clock)
    : previous(std::exchange(clock_source(), std::move(clock)))
{
}

ScopedClockOverride::~ScopedClockOverride()
{
    clock_source() = std::move(previous);
}
} // namespace orbelane::platform
