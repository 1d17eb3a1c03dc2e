#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>

#include <fcntl.h>
#include <unistd.h>

// JUCE's child processes as our build patches them. A child that a process with other threads
// forks may make only async-signal-safe calls before it execs: an allocation there can wait
// forever on an allocator lock that another thread held at the fork, and such a child spins
// on after its parent is gone. AddressSanitizer's allocation hooks see the child's allocations.
#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*mallocHook)(const volatile void*, std::size_t), void (*freeHook)(const volatile void*));

namespace orbelane
{
namespace
{
pid_t watchedParent = 0;
// The write end of a pipe that closes on exec, so that only a child still before its exec
// writes to it; -1 while nothing is watched.
std::atomic<int> childAllocations{-1};

void note_child_allocation(const volatile void*, std::size_t)
{
    const auto pipe = childAllocations.load();
    if (pipe >= 0 && getpid() != watchedParent)
    {
        [[maybe_unused]] const auto written = write(pipe, "a", 1);
    }
}

void ignore_free(const volatile void*)
{
}

TEST(ChildProcess, TheForkedChildAllocatesNothingBeforeItStartsTheProgram)
{
    static const bool hooked =
        __sanitizer_install_malloc_and_free_hooks(note_child_allocation, ignore_free) != 0;
    ASSERT_TRUE(hooked);
    int allocations[2] = {};
    ASSERT_EQ(pipe2(allocations, O_CLOEXEC | O_NONBLOCK), 0);
    watchedParent = getpid();
    childAllocations = allocations[1];

    juce::ChildProcess child;
    const auto started = child.start(juce::StringArray{"/bin/true", "with", "four", "arguments"});
    childAllocations = -1;
    close(allocations[1]);
    ASSERT_TRUE(started);
    ASSERT_TRUE(child.waitForProcessToFinish(10000));

    char mark = 0;
    EXPECT_LE(read(allocations[0], &mark, 1), 0) << "the child allocated before its exec";
    close(allocations[0]);
}
} // namespace
} // namespace orbelane
#endif
