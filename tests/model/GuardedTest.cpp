/*
 * Tests Guarded, which gives callbacks access to a value under a lock. write holds the lock
 * exclusively and read holds it shared. tryRead and tryWrite return false instead of waiting, and
 * they skip the callback when the lock is busy. LockHolder keeps the lock busy on another thread,
 * so the try variants can be checked against a held lock. Other tests cover exceptions leaving the
 * lock free, accessors stored as std::function, concurrent use, and a debug-build assertion on
 * re-entry from a callback.
 */
#include "model/Guarded.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orbelane
{
namespace
{
// Holds the guarded value's lock on another thread until released.
template <typename T>
class LockHolder
{
public:
    // Starts a thread that takes the lock and then waits. The constructor returns only once that
    // thread holds the lock.
    LockHolder(Guarded<T>& guarded, bool exclusive)
    {
        thread = std::thread{[this, &guarded, exclusive] {
            auto hold = [this](auto&) {
                // Signals the constructor, then blocks inside the callback, so the lock stays held
                // until the destructor counts down release.
                acquired.count_down();
                release.wait();
            };
            if (exclusive)
                guarded.write([&](T& v) { hold(v); });
            else
                guarded.read([&](const T& v) { hold(v); });
        }};
        acquired.wait();
    }

    ~LockHolder()
    {
        // release must be counted down before join; otherwise the thread would wait forever inside
        // the callback.
        release.count_down();
        thread.join();
    }

private:
    std::latch acquired{1};
    std::latch release{1};
    std::thread thread;
};

TEST(Guarded, WriteThenRead)
{
    Guarded<std::vector<int>> guarded{{1, 2}};
    guarded.write([](std::vector<int>& v) { v.push_back(3); });
    std::vector<int> copy;
    guarded.read([&](const std::vector<int>& v) { copy = v; });
    EXPECT_EQ(copy, (std::vector<int>{1, 2, 3}));
}

TEST(Guarded, TryReadFailsWhileAnotherThreadWrites)
{
    Guarded<int> guarded{5};
    LockHolder holder{guarded, true};
    bool called = false;
    // With a writer holding the lock, both try calls fail and neither callback runs.
    EXPECT_FALSE(guarded.tryRead([&](const int&) { called = true; }));
    EXPECT_FALSE(guarded.tryWrite([&](int&) { called = true; }));
    EXPECT_FALSE(called);
}

TEST(Guarded, TryReadSucceedsBesideReadersButTryWriteDoesNot)
{
    Guarded<int> guarded{5};
    LockHolder holder{guarded, false};
    int seen = 0;
    // Shared readers admit another reader but not a writer.
    EXPECT_TRUE(guarded.tryRead([&](const int& v) { seen = v; }));
    EXPECT_EQ(seen, 5);
    EXPECT_FALSE(guarded.tryWrite([](int& v) { v = 6; }));
}

TEST(Guarded, TryWriteSucceedsWhenFree)
{
    Guarded<int> guarded{5};
    EXPECT_TRUE(guarded.tryWrite([](int& v) { v = 6; }));
    int seen = 0;
    EXPECT_TRUE(guarded.tryRead([&](const int& v) { seen = v; }));
    EXPECT_EQ(seen, 6);
}

TEST(Guarded, ThrowingCallbackReleasesTheLockAndKeepsItsChanges)
{
    Guarded<int> guarded{1};
    EXPECT_THROW(guarded.write([](int& v) {
        v = 2;
        throw std::runtime_error("callback failed");
    }),
                 std::runtime_error);
    EXPECT_THROW(guarded.read([](const int&) { throw std::logic_error("reader failed"); }), std::logic_error);
    int seen = 0;
    EXPECT_TRUE(guarded.tryWrite([&](int& v) { seen = v; }));
    // The write that threw still kept v = 2, and tryWrite succeeding shows both locks were
    // released.
    EXPECT_EQ(seen, 2);
}

TEST(Guarded, AccessorsCanBeHandedOut)
{
    Guarded<int> guarded{1};
    // write and tryRead are objects that can be stored as std::function and called later.
    const std::function<void(std::function<void(int&)>)> write = guarded.write;
    write([](int& v) { v = 7; });
    int seen = 0;
    const std::function<void(std::function<void(const int&)>)> tryRead = guarded.tryRead;
    tryRead([&](const int& v) { seen = v; });
    EXPECT_EQ(seen, 7);
}

TEST(Guarded, EmptyCallbackRaisesBadFunctionCall)
{
    Guarded<int> guarded;
    EXPECT_THROW(guarded.write(std::function<void(int&)>{}), std::bad_function_call);
    EXPECT_THROW(guarded.read(std::function<void(const int&)>{}), std::bad_function_call);
    EXPECT_THROW(guarded.tryWrite(std::function<void(int&)>{}), std::bad_function_call);
    // The lock is free again after the empty callbacks threw.
    EXPECT_TRUE(guarded.tryWrite([](int&) {})); // the lock was released
}

TEST(Guarded, StringConveniences)
{
    Guarded<std::string> text{"a"};
    text.assign("bc");
    EXPECT_EQ(text.get(), "bc");
}

TEST(Guarded, ConcurrentWritersAndReadersSeeWholeValues)
{
    struct Pair
    {
        long a = 0;
        long b = 0;
    };
    Guarded<Pair> guarded;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    // Two writers each make 2000 increments, so a ends at 4000. Readers flag a torn value if they
    // ever see a != b mid-write.
    for (int w = 0; w < 2; ++w)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
                guarded.write([](Pair& p) {
                    ++p.a;
                    ++p.b;
                });
        });
    for (int r = 0; r < 2; ++r)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                guarded.read([&](const Pair& p) { torn = torn || p.a != p.b; });
                guarded.tryRead([&](const Pair& p) { torn = torn || p.a != p.b; });
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(torn);
    guarded.read([](const Pair& p) { EXPECT_EQ(p.a, 4000); });
}

#ifndef NDEBUG
TEST(GuardedDeathTest, ReachingTheSameValueFromItsOwnCallbackAsserts)
{
    // The "threadsafe" style runs each death statement in a freshly started process, which gtest
    // advises when threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Guarded<int> guarded;
    // Re-entering the same Guarded from its own callback, in either mode, must stop with a message
    // containing "reached again".
    EXPECT_DEATH(guarded.write([&](int&) { guarded.read([](const int&) {}); }), "reached again");
    EXPECT_DEATH(guarded.read([&](const int&) { guarded.tryRead([](const int&) {}); }), "reached again");
}
#endif
} // namespace
} // namespace orbelane
