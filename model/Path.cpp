/*
 * Does index arithmetic on section-tree paths: stepping to siblings, testing prefixes, and
 * shifting a path when nodes are removed. Paths in a std::set compare as deques do, index by index
 * from the top.
 */
#include "model/Path.h"

#include <algorithm>
#include <stdexcept>

namespace orbelane::music
{
Path next_sibling_path(Path path)
{
    if (!path.empty())
        ++path.back();
    return path;
}

bool paths_diverge(const Path& a, const Path& b)
{
    const auto common = std::min(a.size(), b.size());
    // Only the shared prefix is compared; e.g. {1,2} and {1,2,5} agree on it, so they do not
    // diverge.
    return !std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(common), b.begin());
}

bool are_siblings(const std::set<Path>& paths)
{
    if (paths.empty() || paths.begin()->empty())
        return false;
    const auto& first = *paths.begin();
    return std::all_of(paths.begin(), paths.end(), [&](const Path& path) {
        // Every path needs the first path's length and all but its last index; first.end() - 1
        // leaves the last index out.
        return path.size() == first.size() && std::equal(first.begin(), first.end() - 1, path.begin());
    });
}

std::vector<Path> sibling_paths(const Path& first, unsigned count)
{
    // The top level has no last index to step.
    if (first.empty())
        throw std::out_of_range("sibling paths of the top level");
    std::vector<Path> paths;
    paths.reserve(count);
    auto path = first;
    for (unsigned i = 0; i < count; ++i)
    {
        paths.push_back(path);
        ++path.back();
    }
    return paths;
}

namespace
{
// A removed path moves p at depth d when it names an earlier sibling of p's node at that
// depth: same parent as that node, smaller last index.
bool is_earlier_sibling_at_depth(const Path& removed, const Path& p, std::size_t depth)
{
    return removed.size() == depth + 1
           && std::equal(removed.begin(), removed.begin() + static_cast<std::ptrdiff_t>(depth), p.begin())
           && removed[depth] < p[depth];
}
} // namespace

Path path_after_removal(const Path& path, const std::set<Path>& removed)
{
    auto result = path;
    // Each removed earlier sibling at each depth lowers that index by one. The test reads the
    // original path, not result. e.g. {3,1} with {0} and {3,0} removed becomes {2,0}.
    for (std::size_t depth = 0; depth < path.size(); ++depth)
        for (const auto& r : removed)
            if (is_earlier_sibling_at_depth(r, path, depth))
                --result[depth];
    return result;
}

std::set<Path> path_set(const std::vector<Path>& paths)
{
    return {paths.begin(), paths.end()};
}

std::set<Path> path_set_of_one(const Path& path)
{
    return {path};
}

std::set<Path> related_path_set(const std::vector<Path>& paths)
{
    std::set<Path> result;
    for (const auto& added : paths)
    {
        // Drops every kept path that equals added or is its ancestor or descendant, so the later
        // path wins; e.g. {1} then {1,2} leaves only {1,2}.
        std::erase_if(result, [&](const Path& kept) { return !paths_diverge(kept, added); });
        result.insert(added);
    }
    return result;
}

Path child_path(const Path& path, unsigned index)
{
    auto child = path;
    child.push_back(index);
    return child;
}
} // namespace orbelane::music
