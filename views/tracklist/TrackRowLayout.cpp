/*
 * Integer arithmetic for dragged rows: the drop index under a row's centre, its clamp to the list,
 * and where the other rows move.
 */
#include "views/tracklist/TrackRowLayout.h"

#include <algorithm>

namespace orbelane::music::ui::tracklist
{
int drop_index(int rowTop)
{
    // A top of 70 gives (70 + 69) / 138 = 1; the cast truncates towards zero.
    return static_cast<int>((rowTop + row_height / 2.0) / row_height);
}

int clamped_drop_index(int index, int rowCount)
{
    return std::clamp(index, 0, std::max(0, rowCount - 1));
}

int place_while_dragging(int index, int fromIndex, int toIndex)
{
    if (fromIndex < toIndex)
        return index - (fromIndex < index ? 1 : 0) + (toIndex < index ? 1 : 0);
    return index + (index < fromIndex ? 1 : 0) - (index < toIndex ? 1 : 0);
}
} // namespace orbelane::music::ui::tracklist
