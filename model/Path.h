#pragma once

#include <deque>
#include <set>
#include <vector>

namespace orbelane::music
{
// Child indices from the top level down to one node of the section tree; a chord entry's
// path is its section's path followed by its index. The empty path is the top level.
using Path = std::deque<unsigned>;

// The path with its last index one higher; the empty path stays empty.
Path next_sibling_path(Path path);

// True when neither path is a prefix of the other.
bool paths_diverge(const Path& a, const Path& b);

// Whether the paths name children of one node: none is the top level itself, and they
// differ in their last index only. False for no paths.
bool are_siblings(const std::set<Path>& paths);

// The paths that a run of count items inserted at first occupies.
std::vector<Path> sibling_paths(const Path& first, unsigned count);

// Where the node at path ends up once the nodes at removed are taken out of the tree.
Path path_after_removal(const Path& path, const std::set<Path>& removed);

std::set<Path> path_set(const std::vector<Path>& paths);
std::set<Path> path_set_of_one(const Path& path);

// The paths added in order, each replacing any ancestor or descendant already present.
std::set<Path> related_path_set(const std::vector<Path>& paths);

// A copy of path with index appended.
Path child_path(const Path& path, unsigned index);
} // namespace orbelane::music
