/*
 * Checks the palette grid's layout code without a window. palette_cells arranges a scale's palette
 * entries into columns of cells, and PaletteLayout turns a width, a column count and a row count
 * into tile rectangles and a content height. The cell tests render each cell as its C major
 * pitch-name symbol so the whole grid compares as text, and the layout tests are table-driven
 * through TileCase.
 */
#include "views/palette/PaletteGrid.h"

#include "model/ChordSymbols.h"
#include "model/Scales.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
// Each cell as its pitch-name symbol in C major, "" for an empty cell; rows from the top.
std::vector<std::vector<std::string>> symbols_from_the_top(const PaletteCells& cells)
{
    std::vector<std::vector<std::string>> rows;
    // Takes the row count from the first column, so every column is assumed to be that long; the
    // test checks this before calling.
    const auto rowCount = cells.empty() ? 0 : cells.front().size();
    // Counts down from rowCount - 1 to 0 without unsigned wrap-around, so the top row comes first.
    for (auto row = rowCount; row-- > 0;)
    {
        auto& line = rows.emplace_back();
        for (const auto& column : cells)
        {
            if (!column[row])
            {
                line.emplace_back();
                continue;
            }
            // Spells every chord in C major, whatever scale built the cells.
            const auto symbol = chord_symbols(column[row]->chord, c_major).at(ChordSymbolisation::pitch_names);
            line.push_back(symbol.head + symbol.suffix);
        }
    }
    return rows;
}

TEST(PaletteCells, CMajorStacksExtensionsAboveAndSuspensionsBelowTheTriadRow)
{
    const auto cells = palette_cells(chords::palette_entries(c_major));
    ASSERT_EQ(cells.size(), 7u);
    for (const auto& column : cells)
        EXPECT_EQ(column.size(), 9u);

    // Rows run from row 8 at the top down to row 0; E gets one extension, and B only its triad and
    // m7b5.
    const std::vector<std::vector<std::string>> expected{
        {"CΔ7/9", "Dm7/9", "", "FΔ7/9", "G7/9", "", ""},
        {"Cadd9", "Dmadd9", "", "Fadd9", "Gadd9", "", ""},
        {"C6/9", "Dm6/9", "", "F6/9", "G6/9", "Am7/9", ""},
        {"CΔ7", "Dm7", "", "FΔ7", "G7", "Amadd9", ""},
        {"C6", "Dm6", "Em7", "F6", "G6", "Am7", "Bm7b5"},
        {"C", "Dm", "Em", "F", "G", "Am", "Bmb5"},
        {"C5", "D5", "E5", "F5", "G5", "A5", ""},
        {"Csus2", "Dsus2", "Esus4", "Fsus2", "Gsus2", "Asus2", ""},
        {"Csus4", "Dsus4", "", "", "Gsus4", "Asus4", ""},
    };
    EXPECT_EQ(symbols_from_the_top(cells), expected);
}

TEST(PaletteCells, NoColumnsForAScaleWithoutTriads)
{
    const Scale noSteps{0, ScaleType{"Empty", {}}};
    const Scale wholeTones{0, ScaleType{"Whole tone", {2, 2, 2, 2, 2, 2}}};
    EXPECT_TRUE(palette_cells(chords::palette_entries(noSteps)).empty());
    EXPECT_TRUE(palette_cells(chords::palette_entries(wholeTones)).empty());
}

struct TileCase
{
    // Becomes the generated test's name.
    const char* name;
    PaletteLayout layout;
    int column;
    int row;
    juce::Rectangle<int> expected;
    int contentHeight;
};

class PaletteLayoutTiles : public ::testing::TestWithParam<TileCase>
{
};

TEST_P(PaletteLayoutTiles, PlacesTheTile)
{
    const auto& param = GetParam();
    // The cases expect tiles of min(75, column width - 10), never below 0, with rows a tile plus 5
    // apart under a 5 px top margin. For example, 350 px gives 50 per column, 40 px tiles, a 45 px
    // pitch and a height of 9 * 45 + 5 = 410; 49 px gives 0 px tiles and a height of 50.
    EXPECT_EQ(param.layout.tileBounds(param.column, param.row), param.expected);
    EXPECT_EQ(param.layout.contentHeight(), param.contentHeight);
}

// 630 / 7 = 90 per column: tiles of 75 centred, 7.5 px on each side, truncated.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PaletteLayoutTiles,
    ::testing::Values(
        TileCase{"wideTopLeft", {630, 7, 9}, 0, 8, {7, 5, 75, 75}, 725},
        TileCase{"wideBottomRight", {630, 7, 9}, 6, 0, {547, 645, 75, 75}, 725},
        TileCase{"wideTriadRow", {630, 7, 9}, 3, 3, {277, 405, 75, 75}, 725},
        TileCase{"tilesCappedAt75", {1600, 7, 9}, 1, 8, {305, 5, 75, 75}, 725},
        TileCase{"narrowShrinksTiles", {350, 7, 9}, 2, 8, {105, 5, 40, 40}, 410},
        TileCase{"tooNarrowGivesEmptyTiles", {49, 7, 9}, 6, 0, {45, 45, 0, 0}, 50},
        TileCase{"noColumnsPlacesNothing", {630, 0, 0}, 0, 0, {}, 5},
        TileCase{"noColumnsWithRowsLeft", {630, 0, 9}, 0, 0, {}, 5}),
    [](const auto& info) { return std::string{info.param.name}; });
} // namespace
} // namespace orbelane::music::ui
