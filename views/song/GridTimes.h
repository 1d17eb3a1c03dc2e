#pragma once

#include "model/MusicalTime.h"

#include <vector>

namespace orbelane::music::ui
{
// The multiples of step from the first one at or after from up to and including to; none
// when that first one lies beyond to or step is not positive.
std::vector<MusicalTime> grid_times(MusicalTime from, MusicalTime to, MusicalTime step);
} // namespace orbelane::music::ui
