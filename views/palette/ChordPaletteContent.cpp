/*
 * Builds the grid of chord tiles for the selected scale, lays it out and keeps the target that
 * sizes the tiles up to date. The constructor installs a factory that makes one ChordPaletteItem
 * per chord entry and then builds once. A change of the selected scale rebuilds every tile, while
 * a change of the selected chord or of the relations mode only recomputes the target through
 * palette_target, which the tiles animate towards. Tiles are placed by PaletteLayout after each
 * rebuild and resize, and the columns structure owns them, so replacing it destroys the old tiles.
 */
#include "views/palette/ChordPaletteContent.h"

#include "views/palette/ChordPaletteItem.h"
#include "views/palette/PaletteTarget.h"

namespace orbelane::music::ui
{
int ChordPaletteColumns::rowCount() const
{
    // Only the first column is read, which relies on every column having the same number of cells,
    // as palette_cells builds them; with no columns the grid has no rows.
    return columns.empty() ? 0 : static_cast<int>(columns.front().size());
}

ChordPaletteContent::ChordPaletteContent(Observable<int>& chordSymbolisation_, Observable<int>& relationsMode_,
                                         Observable<std::optional<NoteSelection>>& notesToMatch_,
                                         Observable<Scale>& selectedScale_, Observable<Scale>& homeScale_,
                                         ChordPreviewPlayer& previewPlayer_)
    : chordSymbolisation(chordSymbolisation_),
      relationsMode(relationsMode_),
      notesToMatch(notesToMatch_),
      selectedScale(selectedScale_),
      homeScale(homeScale_),
      previewPlayer(previewPlayer_)
{
    // The factory has to exist before the rebuild below, which calls it once for each non-empty
    // cell; every tile shares the same observables and preview player.
    itemFactory = [this](const chords::Entry& entry) -> std::unique_ptr<juce::Component> {
        return std::make_unique<ChordPaletteItem>(entry, homeScale, chordSymbolisation, selectedChord, target,
                                                  previewPlayer);
    };
    rebuild();
    // selectedChord is this content's own member, so its subscription needs no handle to end it.
    selectedChord.subscribePermanently([this] { updateTarget(); });
    // The palette owns these observables and outlives this content, but a subscription that
    // ends with the content keeps that from mattering.
    relationsModeChanged = relationsMode.event.subscribe([this] { updateTarget(); });
    selectedScaleChanged = selectedScale.event.subscribe([this] { rebuild(); });
}

// Runs inside notifications of the scales, while old tiles are still subscribed to them: the
// old tiles unsubscribe as they go, so none of their handlers runs after this.
void ChordPaletteContent::rebuild()
{
    ChordPaletteColumns rebuilt{selectedScale.get(), {}};
    for (const auto& column : palette_cells(chords::palette_entries(selectedScale.get())))
    {
        // An empty cell still gets a slot holding null, so column and row indices stay in step
        // with the layout and with tileAt.
        auto& tiles = rebuilt.columns.emplace_back();
        for (const auto& cell : column)
        {
            auto& tile = tiles.emplace_back();
            if (!cell)
                continue;
            tile = itemFactory(*cell);
            addAndMakeVisible(*tile, -1);
        }
    }
    // Replacing the columns destroys the previous tiles, and their subscriptions end with them.
    columns = std::move(rebuilt);
    layOutTiles();
    repaint();
}

void ChordPaletteContent::updateTarget()
{
    target.set(palette_target(relationsMode.get(), selectedChord.get(), notesToMatch.get()));
}

PaletteLayout ChordPaletteContent::layoutFor(int width) const
{
    return PaletteLayout{width, static_cast<int>(columns.columns.size()), columns.rowCount()};
}

juce::Component* ChordPaletteContent::tileAt(int column, int row) const
{
    // Anything out of range gives null; in an empty grid rowCount is 0, so every lookup returns
    // null.
    if (column < 0 || row < 0 || column >= static_cast<int>(columns.columns.size()) || row >= columns.rowCount())
        return nullptr;
    return columns.columns[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)].get();
}

void ChordPaletteContent::layOutTiles()
{
    const auto layout = layoutFor(getWidth());
    // Empty cells are skipped because tileAt returns null for them.
    for (int column = 0; column < layout.columns; ++column)
        for (int row = 0; row < layout.rows; ++row)
            if (auto* tile = tileAt(column, row))
                tile->setBounds(layout.tileBounds(column, row));
}

void ChordPaletteContent::resized()
{
    layOutTiles();
}

void ChordPaletteContent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour{background});
}
} // namespace orbelane::music::ui
