#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace orbelane::music::track_plugins::testing
{
// A listener on 127.0.0.1 run by the unprivileged user "nobody" in a child process: what a
// Track plugin must never talk to. It records every connection made to it, with the moment it
// was accepted and whether the other end sent anything before closing. Needs root.
class StrangerListener
{
public:
    struct Visit
    {
        std::chrono::steady_clock::time_point acceptedAt;
        bool sentBytes = false;
    };

    static bool canRun();

    explicit StrangerListener(int port);
    ~StrangerListener();
    StrangerListener(const StrangerListener&) = delete;
    StrangerListener& operator=(const StrangerListener&) = delete;

    bool isListening() const { return listening; }

    // Stops the listener and returns every visit it had.
    std::vector<Visit> stop();

private:
    void kill();

    int report[2] = {-1, -1};
    pid_t child = -1;
    bool listening = false;
};
} // namespace orbelane::music::track_plugins::testing
