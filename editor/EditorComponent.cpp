/*
 * Builds the whole editor window: it owns the project-bound models, the shared observables and
 * every panel, hands each panel the references it needs, lays them out and keeps either the piano
 * roll or the chord palette visible. Visibility follows inChordPalette and the current track
 * through permanent subscriptions made in the constructor. getUiState and setUiState turn the
 * editor state into JSON and back, and the menu, attached in the constructor, runs the commands
 * over the same state.
 */
#include "editor/EditorComponent.h"

#include "toolkit/EditedTextField.h"
#include "model/ChordSymbols.h"
#include "model/JsonNumbers.h"
#include "model/SongJson.h"

#include <iostream>
#include <limits>

namespace orbelane::music::ui
{
// The header and the menu are handed parts of chordPalette, and several panels share selection,
// currentTrack, frame, snapping and insertionHover.
EditorComponent::EditorComponent(Project& project_, Outputs& outputs_, TransportControl& transport_,
                                 StandaloneFileHandling* fileHandler_)
    : project(project_),
      outputs(outputs_),
      transport(transport_),
      notePreviewPlayer(outputs_.callbacks()),
      currentTrack(project_),
      selection(project_),
      fileHandler(fileHandler_),
      chordPalette(project_, outputs_, chordSymbolisation, selection),
      projectSettings(project_, selection, transport_),
      header(project_, frame, selection, transport_, chordSymbolisation, snapping, insertionHover,
             chordPalette.onSongChordSelected, commandManager),
      trackList(project_, outputs_, currentTrack, selection, inChordPalette),
      pianoroll(project_, currentTrack, selection, frame, snapping, insertionHover, notePreviewPlayer, commandManager),
      toolbar(project_, selection, transport_, snapping, chordSymbolisation),
      menu(project_, frame, inChordPalette, chordPalette.notesToMatch, currentTrack, selection, clipboard,
           insertionHover, commandManager, fileHandler_),
      midiClip(project_, selection, currentTrack)
{
    setLookAndFeel(&lookAndFeel.get());
    menu.attachTo(*this);

    // These panels are visible from the start; the piano roll and chord palette are then shown or
    // hidden by updatePanelVisibility.
    for (auto* panel : std::initializer_list<juce::Component*>{&toolbar, &trackList, &chordPalette, &projectSettings,
                                                              &header, &pianoroll, &midiClip})
        addAndMakeVisible(panel);
    // addChildComponent adds the tooltip window without making it visible.
    addChildComponent(tooltipWindow);

    inChordPalette.subscribePermanently([this] { updatePanelVisibility(); });
    currentTrack.subscribePermanently([this] { updatePanelVisibility(); });
    // Set only after both subscriptions exist, so any notification it causes reaches
    // updatePanelVisibility.
    inChordPalette.set(true);

    tooltipWindow.setOpaque(false);
}

EditorComponent::~EditorComponent()
{
    // JUCE expects a component to stop using a LookAndFeel before that object is destroyed, and
    // lookAndFeel is a member.
    setLookAndFeel(nullptr);
}

bool EditorComponent::showsPianoRoll()
{
    // The same rule as piano_roll_visible, read from the editor's own members.
    return !inChordPalette.get() || currentTrack.isStandardTrack();
}

void EditorComponent::commitTypedText()
{
    commit_focused_field(*this);
}

void EditorComponent::updatePanelVisibility()
{
    const auto pianoRollShown = showsPianoRoll();
    // Exactly one of the two panels is visible at any time.
    pianoroll.setVisible(pianoRollShown);
    chordPalette.setVisible(!pianoRollShown);
}

void EditorComponent::paint(juce::Graphics& g)
{
    // Places between the panels (the band above the song header) show the editor's colour.
    g.fillAll(getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId));
}

void EditorComponent::resized()
{
    // Without a menu bar it gets no height in the layout.
    const auto menuBarHeight = menu.hasMenuBar() ? getLookAndFeel().getDefaultMenuBarHeight() : 0;
    const auto places =
        editor_layout(getWidth(), getHeight(), menuBarHeight, getLookAndFeel().getDefaultScrollbarWidth());
    menu.setMenuBarBounds(places.menuBar);
    toolbar.setBounds(places.toolbar);
    projectSettings.setBounds(places.projectSettings);
    header.setBounds(places.header);
    trackList.setBounds(places.trackList);
    chordPalette.setBounds(places.chordPalette);
    pianoroll.setBounds(places.pianoroll);
    midiClip.setBounds(places.midiClip);
}

nlohmann::json EditorComponent::getUiState()
{
    nlohmann::json state;
    state["snapping"] = snapping.get();
    state["current_track"] = track_handle_to_json(currentTrack.get());
    state["frame"] = frame.get();
    state["in_chord_palette"] = inChordPalette.get();
    state["chord_symbolisation"] = chordSymbolisation.get();
    state["selection"] = selection.toJson();
    state["chord_palette"] = chordPalette.getUiState();
    state["pianoroll"] = pianoroll.getUiState();
    return state;
}

void EditorComponent::setUiState(const nlohmann::json& state)
{
    try
    {
        readUiState(state);
    }
    catch (const std::exception& error)
    {
        // A failed read is only printed; fields read before the failure keep their new values, so
        // a missing "selection" leaves snapping, track, frame, palette flag and symbolisation
        // restored but not the two panels.
        std::cout << error.what() << std::endl;
    }
}

void EditorComponent::readUiState(const nlohmann::json& state)
{
    snapping.set(state.at("snapping").get<Snapping>());
    // The current track is restored before the selection and panels that may depend on it.
    currentTrack.set(track_handle_from_json(state.at("current_track")));
    SongFrame restoredFrame;
    from_json(state.at("frame"), restoredFrame);
    frame.set(restoredFrame);
    inChordPalette.set(state.at("in_chord_palette").get<bool>());
    // Any int: every view draws a value other than roman numerals as pitch names, and the
    // switch then shows neither of its buttons on.
    chordSymbolisation.set(integer_at<int>(state, "chord_symbolisation", std::numeric_limits<int>::min(),
                                           std::numeric_limits<int>::max()));
    selection.fromJson(state.at("selection"));
    chordPalette.setUiState(state.at("chord_palette"));
    pianoroll.setUiState(state.at("pianoroll"));
}
} // namespace orbelane::music::ui
