#pragma once

#include "editor/EditorMenu.h"
#include "toolkit/PopupContainerComponent.h"
#include "toolkit/TessaroLookAndFeel.h"
#include "model/Clipboard.h"
#include "model/CurrentTrack.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "model/Snapping.h"
#include "views/frame/InsertionHover.h"
#include "views/frame/SongFrame.h"
#include "views/song/SongContentComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

namespace orbelane::music::ui::testing
{
// Starts a drag of chord entries when the mouse drags it, as a tile of the chord palette does.
class ChordTile : public juce::Component
{
public:
    explicit ChordTile(std::vector<ChordEntry> entries);

    void paint(juce::Graphics& g) override;
    void mouseDrag(const juce::MouseEvent& event) override;

private:
    std::vector<ChordEntry> entries;
};

// The song content view with the edit state and the real menu commands of an editor, inside
// a popup container that is also the drag-and-drop container, on the editor's look-and-feel.
// The view is 1400 px wide at the top; a palette tile lies below it.
class SongViewHarness : public PopupContainerComponent, public juce::DragAndDropContainer
{
public:
    SongViewHarness(Project& project, float wholeNoteWidth);
    ~SongViewHarness() override;

    void resized() override;

    SharedLookAndFeel lookAndFeel;
    Project& project;
    juce::ApplicationCommandManager commandManager;
    Observable<SongFrame> frame;
    Observable<bool> inChordPalette{true};
    Observable<std::optional<NoteSelection>> notesToMatch;
    CurrentTrack currentTrack;
    SelectionModel selection;
    Observable<Clipboard> clipboard;
    InsertionHover insertionHover;
    Observable<Snapping> snapping{Snapping{"1/8 ", 1296}};
    Observable<int> chordSymbolStyle{1};
    std::vector<std::optional<Chord>> chordsClicked;
    EditorMenu menu;
    SongContentComponent view;
    ChordTile tile;
};
} // namespace orbelane::music::ui::testing
