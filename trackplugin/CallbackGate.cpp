/*
 * Every wrapped callback keeps its own pointer to the shared open flag and mutex, so it can
 * outlive the gate. Running a callback and closing both take that mutex, which is how close waits
 * for a running callback.
 */
#include "trackplugin/CallbackGate.h"

#include <mutex>
#include <utility>

namespace orbelane::music::track_plugins
{
struct CallbackGate::State
{
    std::mutex mutex;
    bool open = true;
};

CallbackGate::CallbackGate() : state(std::make_shared<State>()) {}

CallbackGate::~CallbackGate()
{
    close();
}

std::function<void()> CallbackGate::wrap(std::function<void()> callback) const
{
    return [gate = state, callback = std::move(callback)] {
        // The lock is held for the whole call, not just the check, so close blocks until the
        // callback returns.
        const std::lock_guard lock(gate->mutex);
        if (gate->open)
            callback();
    };
}

void CallbackGate::close()
{
    const std::lock_guard lock(state->mutex);
    state->open = false;
}
} // namespace orbelane::music::track_plugins
