#pragma once

#include "editor/EditorLayout.h"
#include "editor/EditorMenu.h"
#include "editor/clip/MidiClipComponent.h"
#include "editor/settings/ProjectSettingsComponent.h"
#include "editor/toolbar/Toolbar.h"
#include "toolkit/PopupContainerComponent.h"
#include "toolkit/TessaroLookAndFeel.h"
#include "engine/NotePreviewPlayer.h"
#include "engine/Outputs.h"
#include "engine/TransportControl.h"
#include "model/ChordSymbols.h"
#include "model/Clipboard.h"
#include "model/CurrentTrack.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/SelectionModel.h"
#include "model/Snapping.h"
#include "model/juce/StandaloneFileHandling.h"
#include "platform/QueuedXEventDispatcher.h"
#include "views/frame/InsertionHover.h"
#include "views/frame/SongFrame.h"
#include "views/header/HeaderComponent.h"
#include "views/palette/ChordPalette.h"
#include "views/pianoroll/PianorollComponent.h"
#include "views/tracklist/TrackListComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <nlohmann/json.hpp>

#include <optional>

namespace orbelane::music::ui
{
// The whole editor as one component, in the Main plugin's window and in the standalone
// program's: the edit state that its panels share, the panels, the menu bar and the command
// manager. The standalone program hands in its project document; Tessaro Main has none.
class EditorComponent : public PopupContainerComponent, public juce::DragAndDropContainer
{
public:
    EditorComponent(Project& project, Outputs& outputs, TransportControl& transport,
                    StandaloneFileHandling* fileHandler);
    ~EditorComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // The editor state: {"snapping", "current_track", "frame", "in_chord_palette",
    // "chord_symbolisation", "selection", "chord_palette", "pianoroll"}.
    nlohmann::json getUiState();
    // Reads the keys in that order, applying each before the next. A key that is missing or
    // cannot be read stops the reading, printed as one line on standard output; what was
    // applied stays, the rest keeps its value.
    void setUiState(const nlohmann::json& state);

    // Whether the piano roll is shown; otherwise the chord palette is.
    bool showsPianoRoll();

    // Commits what a field of the editor holds typed and not yet committed (a tempo), the field
    // keeping the focus. Whatever saves, closes or replaces the song from outside the editor
    // calls it first; the editor's own commands do so themselves.
    void commitTypedText();

    juce::ApplicationCommandManager commandManager;
    SharedLookAndFeel lookAndFeel;
    Project& project;
    Outputs& outputs;
    TransportControl& transport;
    NotePreviewPlayer notePreviewPlayer;
    CurrentTrack currentTrack;
    SelectionModel selection;
    Observable<Clipboard> clipboard;
    Observable<Snapping> snapping{Snapping{"1/8 ", 1296}};
    Observable<SongFrame> frame;
    InsertionHover insertionHover;
    Observable<bool> inChordPalette{true};
    Observable<int> chordSymbolisation{static_cast<int>(ChordSymbolisation::pitch_names)};
    StandaloneFileHandling* fileHandler;

    // The panels, each in its place of the layout; a panel not built yet leaves its place
    // empty.
    ChordPalette chordPalette;
    ProjectSettingsComponent projectSettings;
    HeaderComponent header;
    TrackListComponent trackList;
    PianorollComponent pianoroll;
    Toolbar toolbar;
    EditorMenu menu;
    MidiClipComponent midiClip;
    juce::TooltipWindow tooltipWindow{this, 700};

private:
    // Keys must act at once in the editor and its dialogs, wherever the window is shown.
    juce::SharedResourcePointer<platform::QueuedXEventDispatcher> queuedXEvents;

    void updatePanelVisibility();
    void readUiState(const nlohmann::json& state);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EditorComponent)
};
} // namespace orbelane::music::ui
