#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <thread>

namespace orbelane::platform
{
// One running instance of a program per user: the first start holds a lock file and listens
// on a Unix socket beside it; a later start hands its command line over that socket and ends.
// Both live in a private folder of the user, and the listener accepts only processes of the
// same user.
class SingleInstance
{
public:
    // Longer command lines are refused by the listener.
    static constexpr int maxMessageBytes = 4096;

    // The lock and the socket are "<name>.lock" and "<name>.socket" in folder.
    SingleInstance(juce::File folder, juce::String name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock and starts listening; false when another process holds the lock.
    // Each command line that a later start hands over reaches onHandOver on its own thread.
    bool becomePrimary(std::function<void(const juce::String&)> onHandOver);

    // Hands a command line to the running primary; keeps trying while the primary is still
    // starting, up to the timeout. True once the primary confirmed its receipt.
    bool handOver(const juce::String& commandLine, int timeoutMs) const;

private:
    void listen();
    void serve(int connection) const;

    juce::File lockFile;
    juce::File socketFile;
    int lockFd = -1;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    std::function<void(const juce::String&)> onHandOver;
    std::thread listener;
};
} // namespace orbelane::platform
