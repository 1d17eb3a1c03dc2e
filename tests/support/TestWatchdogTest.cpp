#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

namespace orbelane::testing
{
namespace
{
// Kept out of line, so that the stacks name them.
[[gnu::noinline]] void wait_beside_the_hang()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

[[gnu::noinline]] void hang_until_the_watchdog_ends_the_program()
{
    std::thread beside(wait_beside_the_hang);
    beside.detach();
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Run only by the test below, in a program of its own.
TEST(TestWatchdog, DISABLED_Hangs)
{
    hang_until_the_watchdog_ends_the_program();
}

struct Ended
{
    std::string output;
    int status = 0;
};

// This program again, running the one test with a deadline of a second; standard error goes
// with standard output.
Ended run_hanging_test()
{
    const auto program = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto command = "TESSARO_TEST_DEADLINE_SECONDS=1 '" + program
                         + "' --gtest_filter=TestWatchdog.DISABLED_Hangs --gtest_also_run_disabled_tests 2>&1";
    Ended ended;
    auto* const pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return ended;
    std::array<char, 4096> chunk{};
    while (const auto read = std::fread(chunk.data(), 1, chunk.size(), pipe))
        ended.output.append(chunk.data(), read);
    ended.status = ::pclose(pipe);
    return ended;
}

bool aborted(int status)
{
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT)
           || (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGABRT);
}

TEST(TestWatchdog, PrintsTheStacksOfAllThreadsOfATestPastItsDeadlineAndAborts)
{
    const auto ended = run_hanging_test();

    EXPECT_TRUE(aborted(ended.status)) << ended.status;
    const auto& output = ended.output;
    EXPECT_NE(output.find("TestWatchdog.DISABLED_Hangs ran out of its 1 s"), std::string::npos) << output;
    EXPECT_NE(output.find("hang_until_the_watchdog_ends_the_program"), std::string::npos) << output;
    EXPECT_NE(output.find("wait_beside_the_hang"), std::string::npos) << output;
}
} // namespace
} // namespace orbelane::testing
