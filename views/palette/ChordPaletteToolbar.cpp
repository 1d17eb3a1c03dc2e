/*
 * Holds the palette's mode selector, relations switch and preview settings, giving each the
 * palette's shared values, lays them out in a strip with fixed margins and fills the strip with
 * the window background.
 */
#include "views/palette/ChordPaletteToolbar.h"

namespace orbelane::music::ui
{
ChordPaletteToolbar::ChordPaletteToolbar(Observable<int>& relationsMode, SelectionModel& selection,
                                         Observable<std::optional<NoteSelection>>& notesToMatch,
                                         Observable<Scale>& selectedScale, Observable<Scale>& homeScale,
                                         ChordPreviewPlayer& previewPlayer)
    : modeSelector(selectedScale, homeScale),
      relationsSwitch(relationsMode, selection, notesToMatch),
      previewSettings(previewPlayer)
{
    addAndMakeVisible(modeSelector);
    addAndMakeVisible(relationsSwitch);
    addAndMakeVisible(previewSettings);
}

void ChordPaletteToolbar::resized()
{
    auto area = getLocalBounds();
    area.removeFromTop(19);
    area.removeFromBottom(20);
    area.removeFromLeft(10);
    area.removeFromRight(181);
    // For a width of 800 the margins leave 609 px; preview settings take the right 40, a 10 px gap
    // follows, the mode selector takes 200 from the left and the relations switch 157 from the
    // right, leaving 202 px empty between them.
    previewSettings.setBounds(area.removeFromRight(40));
    area.removeFromRight(10);
    modeSelector.setBounds(area.removeFromLeft(200));
    relationsSwitch.setBounds(area.removeFromRight(157));
}

void ChordPaletteToolbar::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}
} // namespace orbelane::music::ui
