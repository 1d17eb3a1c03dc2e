#pragma once

#include "model/Path.h"

#include <set>

namespace orbelane::music
{
// The path without its last index: the node whose list holds the item at path. The empty
// path has no parent and raises std::out_of_range.
Path parent_path(const Path& path);

// The paths of the set without those whose ancestor is in the set too.
std::set<Path> without_descendants(const std::set<Path>& paths);
} // namespace orbelane::music
