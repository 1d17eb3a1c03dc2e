#pragma once

#include <functional>

namespace orbelane::platform
{
// Wall-clock time in milliseconds since 1970-01-01 UTC, with a fractional part.
// Both plugins and every thread read the same clock, so time stamps cross the link as they are.
double now_ms();

// Milliseconds on a clock that never steps (the time since boot): the measure of how long
// something took, untouched when the wall clock is set. Its readings mean nothing across
// processes or machines, so none of them crosses the link.
double steady_now_ms();

// Replaces the clock for the life of the object; tests use it to step time by hand.
class ScopedClockOverride
{
public:
    explicit ScopedClockOverride(std::function<double()> clock);
    ~ScopedClockOverride();
    ScopedClockOverride(const ScopedClockOverride&) = delete;
    ScopedClockOverride& operator=(const ScopedClockOverride&) = delete;

private:
    std::function<double()> previous;
};

// Replaces the steady clock for the life of the object, as ScopedClockOverride the wall clock.
class ScopedSteadyClockOverride
{
public:
    explicit ScopedSteadyClockOverride(std::function<double()> clock);
    ~ScopedSteadyClockOverride();
    ScopedSteadyClockOverride(const ScopedSteadyClockOverride&) = delete;
    ScopedSteadyClockOverride& operator=(const ScopedSteadyClockOverride&) = delete;

private:
    std::function<double()> previous;
};
} // namespace orbelane::platform
