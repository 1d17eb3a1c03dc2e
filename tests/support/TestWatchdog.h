#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace orbelane::testing
{
// Gives every test a deadline. A test that runs past it (a deadlock, a wait that never ends) has
// the stacks of all the program's threads printed on standard error, by gdb or eu-stack when one
// is installed, and the program aborts: a hang explains itself before CTest's timeout ends it
// without a word. TESSARO_TEST_DEADLINE_SECONDS sets the deadline; the default lies below CTest's
// timeout of 600 s (cmake/TessaroTesting.cmake).
class TestWatchdog : public ::testing::EmptyTestEventListener
{
public:
    static constexpr int defaultDeadlineSeconds = 540;

    TestWatchdog();
    ~TestWatchdog() override;
    TestWatchdog(const TestWatchdog&) = delete;
    TestWatchdog& operator=(const TestWatchdog&) = delete;

    void OnEnvironmentsSetUpStart(const ::testing::UnitTest& unitTest) override;
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest& unitTest) override;
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;
    void OnEnvironmentsTearDownStart(const ::testing::UnitTest& unitTest) override;
    void OnEnvironmentsTearDownEnd(const ::testing::UnitTest& unitTest) override;

    // Watches what runs from now on under the name, for example the program's shutdown.
    void arm(std::string what);
    void disarm();

private:
    using Clock = std::chrono::steady_clock;

    void watch();

    std::mutex mutex;
    std::condition_variable changed;
    bool armed = false;
    bool stopping = false;
    std::string watched;
    Clock::time_point deadline;
    std::thread thread;
};
} // namespace orbelane::testing
