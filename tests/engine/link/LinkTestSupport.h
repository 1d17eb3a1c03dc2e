#pragma once

#include "engine/link/Frame.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <string>

namespace orbelane::music::track_plugins::testing
{
// Runs the message loop (tests run on the message thread) until the condition holds.
inline bool pump_until(const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }
    return true;
}

// Runs the message loop for a while, for what must not happen.
inline void pump_for(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

// Captures standard output from every thread until text() or the end of the scope.
class CapturedStdout
{
public:
    CapturedStdout() { ::testing::internal::CaptureStdout(); }
    ~CapturedStdout() { text(); }

    const std::string& text()
    {
        if (!taken)
        {
            captured = ::testing::internal::GetCapturedStdout();
            taken = true;
        }
        return captured;
    }

private:
    bool taken = false;
    std::string captured;
};

// {"<name>":[[…]]}: an object holding arrays nested `arrays` deep.
inline std::string nested_message(const std::string& name, std::size_t arrays)
{
    return "{\"" + name + "\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
}

// The message `name` nested as deep as a frame of the largest length allows.
inline std::string deepest_message(const std::string& name)
{
    return nested_message(name, (maxFramePayloadSize - name.size() - 5) / 2);
}

inline std::string new_instance_id()
{
    return juce::Uuid().toString().toStdString();
}
} // namespace orbelane::music::track_plugins::testing
