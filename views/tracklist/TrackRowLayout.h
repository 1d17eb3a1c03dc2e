#pragma once

namespace orbelane::music::ui::tracklist
{
inline constexpr int row_width = 270;
inline constexpr int row_height = 138;
// The mouse must move further than this from the mouse-down before a row is dragged.
inline constexpr int drag_threshold = 3;

// The index under the centre of a dragged row whose top is at rowTop; may lie outside the
// list.
int drop_index(int rowTop);
// Where a dropped row lands in a list of rowCount rows: the nearest end when outside.
int clamped_drop_index(int index, int rowCount);
// The place a row that is not dragged takes while the row from fromIndex is held over
// toIndex: the rows in between move one place towards the dragged row's origin.
int place_while_dragging(int index, int fromIndex, int toIndex);
} // namespace orbelane::music::ui::tracklist
