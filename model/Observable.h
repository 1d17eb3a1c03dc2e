#pragma once

#include "model/Event.h"

#include <functional>
#include <utility>

namespace orbelane
{
// A value of one editor's state together with an event that fires after every change, also
// a change to an equal value. No lock: it lives on the message thread.
template <typename T>
class Observable
{
public:
    Observable() = default;
    explicit Observable(T initial) : value(std::move(initial)) {}

    void set(T newValue)
    {
        value = std::move(newValue);
        event.notify();
    }

    void modify(const std::function<void(T&)>& change)
    {
        change(value);
        event.notify();
    }

    void subscribePermanently(std::function<void()> handler)
    {
        event.subscribePermanently(std::move(handler));
    }

    const T& get() const { return value; }

    T value{};
    Event event;
};
} // namespace orbelane
