/*
 * Builds a test component that puts the song content view and a chord palette tile inside a
 * drag-and-drop container, with an editor menu attached so key commands act on the shared
 * selection. Members are initialised in declaration order, so the frame, current track and
 * selection exist before the menu and the view take them by reference. Chords clicked in the view
 * are appended to chordsClicked, and dragging the tile starts a drag of its chord entries.
 */
#include "tests/views/song/SongViewHarness.h"

#include "views/song/DragDescriptions.h"

namespace orbelane::music::ui::testing
{
ChordTile::ChordTile(std::vector<ChordEntry> entries_) : entries(std::move(entries_)) {}

void ChordTile::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::darkgrey);
}

void ChordTile::mouseDrag(const juce::MouseEvent& event)
{
    // No drag starts without an enclosing container, while another drag is active, or before the
    // mouse has moved 5 px, so a plain click on the tile never drags.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container == nullptr || container->isDragAndDropActive() || event.getDistanceFromDragStart() < 5)
        return;
    // The drag image is a single cleared pixel, so the drag carries its description without
    // showing a picture.
    juce::Image image{juce::Image::RGB, 1, 1, true};
    container->startDragging(chord_entries_drag_description(entries), this, juce::ScaledImage{image}, false);
}

namespace
{
SongFrame frame_of(float wholeNoteWidth)
{
    SongFrame frame;
    frame.wholeNoteWidth = wholeNoteWidth;
    return frame;
}
} // namespace

// The tile holds one entry, the same chord as dMinor in song_view_song, lasting 10368 ticks, which
// is one whole note in that song.
SongViewHarness::SongViewHarness(Project& project_, float wholeNoteWidth)
    : project(project_),
      frame(frame_of(wholeNoteWidth)),
      currentTrack(project),
      selection(project),
      menu(project, frame, inChordPalette, notesToMatch, currentTrack, selection, clipboard, insertionHover,
           commandManager, nullptr),
      view(project, frame, selection, chordSymbolStyle, snapping,
           [this](std::optional<Chord> chord) { chordsClicked.push_back(std::move(chord)); }, commandManager),
      tile({ChordEntry{Chord{2, {3, 7}}, 10368, {}}})
{
    // The editor's keys reach the editor's commands, Backspace deleting the selection.
    menu.attachTo(*this);
    addAndMakeVisible(view);
    addAndMakeVisible(tile);
    setSize(1400, 200);
}

SongViewHarness::~SongViewHarness() = default;

void SongViewHarness::resized()
{
    // The view takes the full harness width at the song content height; the tile has fixed bounds
    // at y 120 in the 200 px tall harness.
    view.setBounds(0, 0, getWidth(), song_content::height);
    tile.setBounds(20, 120, 60, 40);
}
} // namespace orbelane::music::ui::testing
