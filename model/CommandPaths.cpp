/*
 * Path helpers for commands. parent_path drops the last index. without_descendants keeps only
 * those paths that no other kept path encloses.
 */
#include "model/CommandPaths.h"

#include <algorithm>
#include <stdexcept>

namespace orbelane::music
{
Path parent_path(const Path& path)
{
    if (path.empty())
        throw std::out_of_range("the top level has no parent");
    // {2, 0, 3} gives {2, 0}.
    return Path(path.begin(), path.end() - 1);
}

std::set<Path> without_descendants(const std::set<Path>& paths)
{
    std::set<Path> kept;
    // Ascending order meets every ancestor before its descendants.
    for (const auto& path : paths)
    {
        // Each path is checked against every path kept so far.
        const bool underKept = std::any_of(kept.begin(), kept.end(),
                                           [&](const Path& ancestor) { return !paths_diverge(ancestor, path); });
        if (!underKept)
            kept.insert(path);
    }
    return kept;
}
} // namespace orbelane::music
