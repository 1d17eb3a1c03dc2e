/*
 * Turns per-degree chord lists into a rectangular grid and works out where each tile sits.
 * palette_cells puts every triad in one row, stacking suspended chords below it and extended ones
 * above, with one column per degree. PaletteLayout splits the content width into equal columns and
 * derives a square tile size capped at largestTile, counting rows from the bottom.
 */
#include "views/palette/PaletteGrid.h"

#include <algorithm>
#include <cstddef>

namespace orbelane::music::ui
{
namespace
{
std::size_t row_count(const std::vector<chords::DegreeChords>& degrees)
{
    std::size_t rows = 0;
    for (const auto& degree : degrees)
        rows = std::max(rows, 1 + degree.extended.size() + degree.suspended.size());
    return rows;
}

std::size_t triad_row(const std::vector<chords::DegreeChords>& degrees)
{
    std::size_t row = 0;
    for (const auto& degree : degrees)
        row = std::max(row, degree.suspended.size());
    return row;
}
} // namespace

PaletteCells palette_cells(const std::vector<chords::DegreeChords>& degrees)
{
    const auto rows = row_count(degrees);
    const auto triads = triad_row(degrees);
    PaletteCells cells;
    cells.reserve(degrees.size());
    for (const auto& degree : degrees)
    {
        auto& column = cells.emplace_back(rows);
        // With one suspended and one extended chord per degree: 3 rows, suspended at 0, triad at
        // 1, extended at 2.
        column[triads] = degree.triad;
        for (std::size_t i = 0; i < degree.extended.size(); ++i)
            column[triads + 1 + i] = degree.extended[i];
        for (std::size_t j = 0; j < degree.suspended.size(); ++j)
            column[triads - 1 - j] = degree.suspended[j];
    }
    return cells;
}

int PaletteLayout::tileSize() const
{
    if (columns <= 0)
        return 0;
    // Width 800 over 7 columns gives 114 − 10 = 104, capped to 75; width 50 gives 7 − 10 = −3,
    // clamped to 0.
    return std::clamp(contentWidth / columns - 2 * gap, 0, largestTile);
}

int PaletteLayout::contentHeight() const
{
    if (columns <= 0)
        return gap;
    // Three rows of 75 px tiles give (75 + 5) × 3 + 5 = 245 px.
    return (tileSize() + gap) * rows + gap;
}

juce::Rectangle<int> PaletteLayout::tileBounds(int column, int row) const
{
    if (columns <= 0)
        return {};
    const auto columnWidth = static_cast<float>(contentWidth) / static_cast<float>(columns);
    const auto size = tileSize();
    // Each tile is centred in its fractional column width: 800 over 7 columns gives columns of
    // about 114.3 px, so column 0 starts at x = 19.
    const auto x = static_cast<int>((columnWidth - static_cast<float>(size)) * 0.5f
                                    + static_cast<float>(column) * columnWidth);
    // The row is flipped so row 0 is at the bottom: with 3 rows of 75 px tiles, row 2 sits at y =
    // 5 and row 0 at y = 165.
    const auto y = (rows - row - 1) * (size + gap) + gap;
    return {x, y, size, size};
}
} // namespace orbelane::music::ui
