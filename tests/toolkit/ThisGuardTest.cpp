/*
 * Tests that callbacks wrapped by a ThisGuard run only while that guard lives, and that destroying
 * one guard silences only its own callbacks.
 */
#include "toolkit/ThisGuard.h"

#include <gtest/gtest.h>

#include <optional>

namespace orbelane
{
namespace
{
TEST(ThisGuard, WrappedCallbackRunsOnlyWhileTheGuardLives)
{
    int calls = 0;
    std::optional<ThisGuard> guard(std::in_place);
    const auto wrapped = guard->wrap([&] { ++calls; });
    wrapped();
    wrapped();
    EXPECT_EQ(calls, 2);

    guard.reset();
    // The guard is gone, so the call does nothing.
    wrapped();
    EXPECT_EQ(calls, 2);
}

TEST(ThisGuard, CallbacksOfOneGuardDieTogetherAndOthersLiveOn)
{
    int calls = 0;
    const ThisGuard survivor;
    std::optional<ThisGuard> gone(std::in_place);
    const auto first = gone->wrap([&] { ++calls; });
    const auto second = gone->wrap([&] { ++calls; });
    const auto other = survivor.wrap([&] { calls += 10; });
    gone.reset();
    first();
    second();
    other();
    EXPECT_EQ(calls, 10);
}
} // namespace
} // namespace orbelane
