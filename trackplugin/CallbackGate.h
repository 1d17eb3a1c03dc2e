#pragma once

#include <functional>
#include <memory>

namespace orbelane::music::track_plugins
{
// Lets callbacks that run later on another thread (posted to the message thread, delayed by a
// timer) reach their owner only while it lives. Unlike a bare alive flag, closing waits for a
// callback that is running: on Linux a host may destroy a plugin on its own thread while the
// plugin's message thread is inside one of its callbacks.
class CallbackGate
{
public:
    CallbackGate();
    // Closes the gate.
    ~CallbackGate();

    CallbackGate(const CallbackGate&) = delete;
    CallbackGate& operator=(const CallbackGate&) = delete;

    // The callback, run only while the gate is open and never while it is being closed.
    // A wrapped callback must not close its own gate.
    std::function<void()> wrap(std::function<void()> callback) const;

    // After this returns no wrapped callback runs, and none is running.
    void close();

private:
    struct State;
    std::shared_ptr<State> state;
};
} // namespace orbelane::music::track_plugins
