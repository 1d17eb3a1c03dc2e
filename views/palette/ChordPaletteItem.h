#pragma once

#include "toolkit/Animated.h"
#include "engine/ChordPreviewPlayer.h"
#include "model/ChordPalette.h"
#include "model/ChordSymbols.h"
#include "model/Chroma.h"
#include "model/Event.h"
#include "model/Observable.h"
#include "model/Song.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <optional>

namespace orbelane::music::ui
{
// What a tile shows of its chord, always judged against the song's key.
struct ChordPaletteItemState
{
    bool inHomeScale = false;
    std::map<ChordSymbolisation, ChordSymbol> symbols;
    Chroma chroma{};
};

ChordPaletteItemState palette_item_state(const chords::Entry& entry, const Scale& homeScale);

// One chord of the palette: a square filled in its quality's colour (only outlined when the
// chord is borrowed from outside the song's key), sized by how well it matches the target.
// A click selects and previews it, a drag carries it to the song's chord track.
class ChordPaletteItem : public juce::Component
{
public:
    // The observables belong to the palette and outlive the tile.
    ChordPaletteItem(chords::Entry entry, Observable<Scale>& homeScale, Observable<int>& chordSymbolisation,
                     Observable<std::optional<Chord>>& selectedChord, Observable<std::optional<Chroma>>& target,
                     ChordPreviewPlayer& previewPlayer);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;

    bool isSelected() const;
    // The fill's size relative to the tile, as drawn now.
    double currentScale() const { return scaleAnimation.current; }
    double targetScale() const { return scaleAnimation.target; }
    const ChordPaletteItemState& currentState() const { return state.get(); }
    // The symbol in the editor's current style.
    const ChordSymbol& label() const;

    const chords::Entry entry;

private:
    void animateToScore();
    juce::Colour fillColour() const;
    juce::Colour borderColour() const;

    Observable<Scale>& homeScale;
    Observable<int>& chordSymbolisation;
    Observable<std::optional<Chord>>& selectedChord;
    Observable<std::optional<Chroma>>& target;
    Event::Subscription homeScaleChanged;
    Event::Subscription symbolisationChanged;
    Event::Subscription selectedChordChanged;
    Event::Subscription targetChanged;
    Observable<ChordPaletteItemState> state;
    Animated<double> scaleAnimation;
    ChordPreviewPlayer& previewPlayer;
};
} // namespace orbelane::music::ui
