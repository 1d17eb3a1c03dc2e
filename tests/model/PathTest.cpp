/*
 * Tests the Path helpers, where a path is a sequence of indices, one per depth. They cover sibling
 * and child paths, divergence, ordering, how a path shifts when other paths are removed, and
 * reducing a set to its topmost paths.
 */
#include "model/Path.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orbelane::music
{
namespace
{
TEST(Path, NextSibling)
{
    EXPECT_EQ(next_sibling_path({1, 4}), (Path{1, 5}));
    // An empty path has no last index to raise, so it stays empty.
    EXPECT_EQ(next_sibling_path({}), Path{});
}

TEST(Path, Diverge)
{
    struct Case
    {
        Path a, b;
        bool diverge;
    };
    // Paths diverge only when they differ at a depth both have; a prefix, an equal path or the
    // empty path never diverges.
    const Case cases[] = {
        {{1, 2}, {1, 2, 0}, false}, {{1, 2, 0}, {1, 2}, false}, {{1, 2}, {1, 3}, true},
        {{}, {4}, false},           {{4}, {}, false},           {{1, 2}, {1, 2}, false},
        {{0, 5}, {1}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paths_diverge(c.a, c.b), c.diverge) << ::testing::PrintToString(c.a) << " "
                                                        << ::testing::PrintToString(c.b);
}

TEST(Path, SiblingPaths)
{
    EXPECT_EQ(sibling_paths({0, 3}, 3), (std::vector<Path>{{0, 3}, {0, 4}, {0, 5}}));
    EXPECT_TRUE(sibling_paths({0, 3}, 0).empty());
    // An empty start has no index to count from and throws std::out_of_range.
    EXPECT_THROW(sibling_paths({}, 2), std::out_of_range);
}

TEST(Path, PathsSortBeforeTheirDescendants)
{
    const std::set<Path> paths{{1, 0}, {0}, {1}, {0, 7}, {}};
    // Order is lexicographic, so a path comes right before its own descendants.
    EXPECT_EQ(std::vector<Path>(paths.begin(), paths.end()), (std::vector<Path>{{}, {0}, {0, 7}, {1}, {1, 0}}));
}

TEST(Path, AfterRemoval)
{
    struct Case
    {
        Path path;
        std::set<Path> removed;
        Path expected;
    };
    // A removed path lowers the index at its own last depth when it shares the path's prefix up to
    // there and has a smaller index; removals inside another branch or after the path change
    // nothing. For example, [2, 1, 4] minus [0], [2, 0] and [2, 1, 1] lowers each depth once,
    // giving [1, 0, 3].
    const Case cases[] = {
        {{1, 3}, {{1, 0}, {1, 1}}, {1, 1}},
        {{1, 3}, {{2}}, {1, 3}},
        {{1, 3}, {{0}}, {0, 3}},
        {{1, 3}, {{1, 5}}, {1, 3}},
        {{1, 3}, {{0, 0}}, {1, 3}},               // inside an earlier branch
        {{1, 3}, {{0}, {1, 0}, {1, 2}}, {0, 1}},  // both depths at once
        {{2, 1, 4}, {{0}, {2, 0}, {2, 1, 1}, {2, 1, 5}, {3}}, {1, 0, 3}},
        {{2, 1, 4}, {{2, 0, 9}, {1, 1, 1}}, {2, 1, 4}},
        {{3}, {{0}, {1}, {2}}, {0}},
        {{3}, {}, {3}},
        {{}, {{0}}, {}},
        // Compared against the path passed in: [2] removed lowers [3] once, even though
        // [2] itself would become [1] after [0] goes.
        {{3}, {{0}, {2}}, {1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(path_after_removal(c.path, c.removed), c.expected)
            << ::testing::PrintToString(c.path) << " minus " << ::testing::PrintToString(c.removed);
}

TEST(Path, Sets)
{
    EXPECT_EQ(path_set({{2}, {1}, {2}}), (std::set<Path>{{1}, {2}}));
    EXPECT_EQ(path_set_of_one({0, 1}), (std::set<Path>{{0, 1}}));
}

TEST(Path, RelatedPathSet)
{
    struct Case
    {
        std::vector<Path> added;
        std::set<Path> expected;
    };
    // Only paths with no ancestor in the input stay, duplicates collapse, and the empty path,
    // ancestor of every path, leaves only itself.
    const Case cases[] = {
        {{{1}, {1, 2}, {3}}, {{1, 2}, {3}}},
        {{{1, 2}, {1}}, {{1}}},
        {{{1, 2}, {1, 3}, {1}}, {{1}}},
        {{{1, 2}, {1, 3}}, {{1, 2}, {1, 3}}},
        {{{0}, {1}, {}}, {{}}},
        {{{}, {4, 1}}, {{4, 1}}},
        {{{2}, {2}}, {{2}}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(related_path_set(c.added), c.expected) << ::testing::PrintToString(c.added);
}

TEST(Path, ChildPath)
{
    EXPECT_EQ(child_path({}, 2), Path{2});
    EXPECT_EQ(child_path({1, 0}, 3), (Path{1, 0, 3}));
}
} // namespace
} // namespace orbelane::music
