/*
 * Runs a watcher thread that a gtest event listener arms at each test's start and at environment
 * set-up and tear-down, and disarms at their end. arm and disarm change the shared name, deadline
 * and flags under the one mutex and wake the thread. The thread sleeps on the condition variable
 * until the deadline. If the deadline passes while still armed, it prints the name, has gdb or
 * else eu-stack print every thread's stack, and aborts. The destructor sets stopping and joins the
 * thread.
 */
#include "tests/support/TestWatchdog.h"

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

// posix_spawnp hands the program's own environment to the debugger through this.
extern char** environ;

namespace orbelane::testing
{
namespace
{
int deadline_seconds()
{
    const char* chosen = std::getenv("TESSARO_TEST_DEADLINE_SECONDS");
    // A missing, zero, negative or unreadable value (atoi gives 0 for "abc") falls back to the
    // default.
    const int seconds = chosen != nullptr ? std::atoi(chosen) : 0;
    return seconds > 0 ? seconds : TestWatchdog::defaultDeadlineSeconds;
}

// Runs the command with its standard output on our standard error; false when it cannot start.
bool run_to_stderr(std::vector<std::string> command)
{
    // posix_spawnp wants mutable char* words ending in a null pointer. The strings belong to the
    // by-value parameter, so they outlive the spawn.
    std::vector<char*> argv;
    for (auto& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes a copy of standard error, so the debugger's report
    // lands next to the watchdog's message.
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    const auto started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Success needs the child to start, be reaped and exit with status 0. A debugger that cannot
    // attach and exits nonzero makes the caller try the next one.
    return started && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void print_all_stacks()
{
    const auto pid = std::to_string(getpid());
    // A debugger that the program starts is its child, which Yama's default scope does not let
    // attach to its parent without leave.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    // --nx skips gdb's init files, and --batch makes it exit after the one command.
    if (run_to_stderr({"gdb", "--nx", "--batch", "-p", pid, "-ex", "thread apply all backtrace"}))
        return;
    if (run_to_stderr({"eu-stack", "-p", pid}))
        return;
    std::fputs("neither gdb nor eu-stack could print the threads' stacks\n", stderr);
}
} // namespace

TestWatchdog::TestWatchdog()
    : thread([this] { watch(); })
{
}

TestWatchdog::~TestWatchdog()
{
    {
        const std::scoped_lock lock{mutex};
        // Set under the mutex, so the watcher cannot miss it between checking the flag and
        // starting to wait.
        stopping = true;
    }
    changed.notify_one();
    thread.join();
}

// Setting up may wait, for example for a port that another test program holds.
void TestWatchdog::OnEnvironmentsSetUpStart(const ::testing::UnitTest&)
{
    arm("Setting up the tests' environments");
}

void TestWatchdog::OnEnvironmentsSetUpEnd(const ::testing::UnitTest&)
{
    disarm();
}

void TestWatchdog::OnEnvironmentsTearDownStart(const ::testing::UnitTest&)
{
    arm("Tearing down the tests' environments");
}

void TestWatchdog::OnEnvironmentsTearDownEnd(const ::testing::UnitTest&)
{
    disarm();
}

void TestWatchdog::OnTestStart(const ::testing::TestInfo& test)
{
    arm(std::string(test.test_suite_name()) + "." + test.name());
}

void TestWatchdog::OnTestEnd(const ::testing::TestInfo&)
{
    disarm();
}

void TestWatchdog::arm(std::string what)
{
    {
        const std::scoped_lock lock{mutex};
        armed = true;
        watched = std::move(what);
        // Each arm starts a fresh deadline from now and reads the environment variable again.
        deadline = Clock::now() + std::chrono::seconds(deadline_seconds());
    }
    changed.notify_one();
}

void TestWatchdog::disarm()
{
    {
        const std::scoped_lock lock{mutex};
        armed = false;
    }
    changed.notify_one();
}

void TestWatchdog::watch()
{
    std::unique_lock lock{mutex};
    for (;;)
    {
        if (stopping)
            return;
        // A notify from arm or disarm, or a spurious wake, ends the wait without a timeout. The
        // loop then looks again, so a re-arm waits on the new deadline and a disarm goes back to
        // waiting untimed.
        if (!armed)
            changed.wait(lock);
        else if (changed.wait_until(lock, deadline) == std::cv_status::timeout && armed && Clock::now() >= deadline)
            break;
    }
    // The mutex is still held here, so a test thread reaching disarm blocks instead of slipping
    // past the report.
    std::fprintf(stderr, "\n%s ran out of its %d s; the stacks of its threads:\n", watched.c_str(), deadline_seconds());
    std::fflush(stderr);
    print_all_stacks();
    // abort rather than exit: no destructors run and the process ends by SIGABRT, which the
    // watchdog's own test checks for.
    std::abort();
}
} // namespace orbelane::testing
