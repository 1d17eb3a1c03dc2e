#include "views/song/GridTimes.h"

namespace orbelane::music::ui
{
std::vector<MusicalTime> grid_times(MusicalTime from, MusicalTime to, MusicalTime step)
{
    std::vector<MusicalTime> times;
    const auto s = step.ticks();
    if (s <= 0)
        return times;
    // The first multiple at or after from, negative times included.
    const auto f = from.ticks();
    auto t = f / s * s;
    if (t < f)
        t += s;
    for (; t <= to.ticks(); t += s)
        times.emplace_back(t);
    return times;
}
} // namespace orbelane::music::ui
