#pragma once

#include "engine/ChordPreviewPlayer.h"
#include "model/Observable.h"
#include "model/Selection.h"
#include "model/SelectionModel.h"
#include "model/Song.h"
#include "views/palette/ModeSelector.h"
#include "views/palette/PreviewSettings.h"
#include "views/palette/RelationsHighlightSwitch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace orbelane::music::ui
{
// The strip below the palette's grid: whose chords it shows, what the tiles match and how
// chords are previewed. It only reads and writes the palette's values.
class ChordPaletteToolbar : public juce::Component
{
public:
    ChordPaletteToolbar(Observable<int>& relationsMode, SelectionModel& selection,
                        Observable<std::optional<NoteSelection>>& notesToMatch, Observable<Scale>& selectedScale,
                        Observable<Scale>& homeScale, ChordPreviewPlayer& previewPlayer);

    void paint(juce::Graphics& g) override;
    void resized() override;

    ModeSelector modeSelector;
    RelationsHighlightSwitch relationsSwitch;
    PreviewSettings previewSettings;
};
} // namespace orbelane::music::ui
