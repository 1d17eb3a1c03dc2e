/*
 * Computes the editor's rectangles from the top down. Each band's height is clamped to what the
 * bands above leave, so a window shorter than the fixed bands gets empty bands at the bottom,
 * never negative ones.
 */
#include "editor/EditorLayout.h"

#include <algorithm>

namespace orbelane::music::ui
{
EditorLayout editor_layout(int width, int height, int menuBarHeight, int scrollBarWidth)
{
    EditorLayout layout;
    const auto m = std::min(height, menuBarHeight);
    layout.menuBar = {0, 0, width, m};

    const auto belowMenu = height - m;
    const auto toolbar = std::min(belowMenu, EditorLayout::toolbarHeight);
    layout.toolbar = {0, m, width, toolbar};

    const auto bandTop = m + toolbar;
    const auto belowToolbar = belowMenu - toolbar;
    const auto band = std::min(belowToolbar, EditorLayout::headerHeight);
    const auto left = std::min(width, EditorLayout::leftColumnWidth);
    layout.projectSettings = {0, bandTop, left, band};
    layout.header = {left, bandTop, width - left, band};

    const auto lowerTop = bandTop + band;
    const auto lower = belowToolbar - band;
    layout.trackList = {0, lowerTop, left, lower};
    layout.chordPalette = {left, lowerTop, width - left, lower};
    // The top is scrollBarWidth above lowerTop and the height grows by the same amount, so the
    // bottom edge lines up with the chord palette's.
    layout.pianoroll = {left, lowerTop - scrollBarWidth, width - left, std::max(0, lower + scrollBarWidth)};

    // A fixed 150 by 35 box, 21 pixels in from the right and bottom edges; for 1000 by 700 it sits
    // at x 829, y 644.
    layout.midiClip = {width - 171, height - 56, 150, 35};
    return layout;
}
} // namespace orbelane::music::ui
