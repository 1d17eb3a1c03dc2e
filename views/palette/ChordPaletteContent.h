#pragma once

#include "engine/ChordPreviewPlayer.h"
#include "model/ChordPalette.h"
#include "model/Chroma.h"
#include "model/Event.h"
#include "model/Observable.h"
#include "model/Selection.h"
#include "model/Song.h"
#include "views/palette/PaletteGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orbelane::music::ui
{
// The tiles of one scale, one column per degree with the same number of cells each, cell 0
// the bottom row; an empty cell holds nothing. The columns own the tiles.
struct ChordPaletteColumns
{
    Scale scale;
    std::vector<std::vector<std::unique_ptr<juce::Component>>> columns;

    int rowCount() const;
};

// The grid of chord tiles of the selected scale, with the selected chord and the target that
// sizes the tiles.
class ChordPaletteContent : public juce::Component
{
public:
    static constexpr juce::uint32 background = 0xff0c1647;

    ChordPaletteContent(Observable<int>& chordSymbolisation, Observable<int>& relationsMode,
                        Observable<std::optional<NoteSelection>>& notesToMatch,
                        Observable<Scale>& selectedScale, Observable<Scale>& homeScale,
                        ChordPreviewPlayer& previewPlayer);

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The grid's tile places for a content width.
    PaletteLayout layoutFor(int width) const;
    // The tile of the cell, or null for an empty cell or one outside the grid.
    juce::Component* tileAt(int column, int row) const;

    Observable<std::optional<Chord>> selectedChord;
    Observable<std::optional<Chroma>> target;
    std::function<std::unique_ptr<juce::Component>(const chords::Entry&)> itemFactory;
    ChordPaletteColumns columns;

private:
    void rebuild();
    void updateTarget();
    void layOutTiles();

    Observable<int>& chordSymbolisation;
    Observable<int>& relationsMode;
    Observable<std::optional<NoteSelection>>& notesToMatch;
    Observable<Scale>& selectedScale;
    Observable<Scale>& homeScale;
    ChordPreviewPlayer& previewPlayer;
    Event::Subscription relationsModeChanged;
    Event::Subscription selectedScaleChanged;
};
} // namespace orbelane::music::ui
