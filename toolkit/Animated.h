#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace orbelane
{
// A value that moves towards its target in equal steps on a timer, calling onChange on every
// step, the last one (where it reaches the target and the timer stops) included.
// Message thread only.
template <typename T>
class Animated : public juce::Timer
{
public:
    // A transition takes this long whatever the distance.
    static constexpr double transitionSeconds = 0.3;

    explicit Animated(int framesPerSecond, T initial = T{})
        : framesPerSecond(framesPerSecond), current(initial), target(initial)
    {
    }
    ~Animated() override { stopTimer(); }

    // Starts moving to newTarget; without frames (below 1 per second) it stays where it is.
    void animateTo(T newTarget)
    {
        target = newTarget;
        if (framesPerSecond < 1)
        {
            stopTimer();
            return;
        }
        step = static_cast<T>((target - current) / transitionSeconds / framesPerSecond);
        startTimer(1000 / framesPerSecond);
    }

    // Jumps there at once, without a call of onChange.
    void setImmediately(T value)
    {
        stopTimer();
        current = target = value;
        step = T{};
    }

    void timerCallback() override
    {
        if (target > current)
            current = current + step < target ? current + step : target;
        else if (target < current)
            current = current + step > target ? current + step : target;
        else
            stopTimer();
        onChange();
    }

    int framesPerSecond;
    // Throws std::bad_function_call when it fires empty; owners always set it.
    std::function<void()> onChange;
    T current;
    T target;
    T step{};
};
} // namespace orbelane
