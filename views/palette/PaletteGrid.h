#pragma once

#include "model/ChordPalette.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

namespace orbelane::music::ui
{
// The palette's cells, one vector per column (scale degree), cell 0 the bottom row. Every
// column has the same number of cells; an empty cell offers no chord.
using PaletteCells = std::vector<std::vector<std::optional<chords::Entry>>>;

// The triads share one row; the suspended chords go below it, the extended ones above.
PaletteCells palette_cells(const std::vector<chords::DegreeChords>& degrees);

// Where the tiles of a grid of columns × rows go in content of a given width. A grid without
// columns places nothing, and tiles never get a negative size, however narrow the content.
struct PaletteLayout
{
    int contentWidth = 0;
    int columns = 0;
    int rows = 0;

    static constexpr int largestTile = 75;
    static constexpr int gap = 5;

    int tileSize() const;
    int contentHeight() const;
    // Row 0 at the bottom; the top row starts a gap below the top.
    juce::Rectangle<int> tileBounds(int column, int row) const;
};
} // namespace orbelane::music::ui
