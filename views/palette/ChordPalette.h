#pragma once

#include "toolkit/LambdaViewport.h"
#include "toolkit/ThisGuard.h"
#include "engine/ChordPreviewPlayer.h"
#include "engine/Outputs.h"
#include "model/Event.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/Selection.h"
#include "model/SelectionModel.h"
#include "model/Song.h"
#include "views/palette/ChordPaletteContent.h"
#include "views/palette/ChordPaletteToolbar.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace orbelane::music::ui
{
// The panel in which the user picks chords: the grid of chord tiles of the selected key and
// mode, named and judged against the song's key, above its toolbar.
class ChordPalette : public juce::Component
{
public:
    // The view position the grid opens at, with the triads in sight.
    static constexpr int initialContentOffset = 229;
    static constexpr int toolbarHeight = 74;

    ChordPalette(Project& project, Outputs& outputs, Observable<int>& chordSymbolisation, SelectionModel& selection);

    // {"content_offset", "relationsMode", "selectedScale", "preview"}.
    nlohmann::json getUiState() const;
    // Reads the keys in that order, applying each before the next; a key that is missing or
    // cannot be read stops the reading, printed as one line on standard output.
    void setUiState(const nlohmann::json& state);

    void visibilityChanged() override;
    void resized() override;
    void paint(juce::Graphics& g) override;

    // Set by Find Matching Chords; a new value switches to matching notes.
    Observable<std::optional<NoteSelection>> notesToMatch;
    // For the song view: a chord clicked there becomes the palette's selected chord and sounds.
    std::function<void(std::optional<Chord>)> onSongChordSelected;

private:
    void followSongScale();
    void readUiState(const nlohmann::json& state);

    Project& project;
    Event::Subscription projectChanged;
    SelectionModel& selection;
    Event::Subscription notesToMatchChanged;

public:
    Observable<int> relationsMode{0};
    // The song's key, against which tiles are named and judged.
    Observable<Scale> homeScale;
    // The key and mode whose chords the tiles are.
    Observable<Scale> selectedScale;
    ChordPreviewPlayer previewPlayer;
    ChordPaletteContent content;
    ChordPaletteToolbar toolbar;
    LambdaViewport viewport;

private:
    ThisGuard guard;
};
} // namespace orbelane::music::ui
