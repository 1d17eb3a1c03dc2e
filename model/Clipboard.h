#pragma once

#include "model/Song.h"

#include <set>
#include <variant>
#include <vector>

namespace orbelane::music::ui
{
// What Cut or Copy put aside, each editor its own: nothing, copies of sections, copies of
// chord entries, or notes at their absolute positions (without their track).
using Clipboard = std::variant<std::monostate, std::vector<Section>, std::vector<ChordEntry>, std::set<Note>>;
} // namespace orbelane::music::ui
