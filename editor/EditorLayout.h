#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orbelane::music::ui
{
// Where the editor puts its menu bar and panels, for its width and height: the menu bar on
// top, the toolbar below it, then a band with the project settings on the left and the song
// header on the right, then the track list on the left and the chord palette or the piano
// roll on the right. The piano roll reaches up into the header band by one scroll bar width,
// and the MIDI clip box floats over its bottom right corner.
struct EditorLayout
{
    static constexpr int toolbarHeight = 69;
    static constexpr int headerHeight = 122;
    static constexpr int leftColumnWidth = 270;

    juce::Rectangle<int> menuBar;
    juce::Rectangle<int> toolbar;
    juce::Rectangle<int> projectSettings;
    juce::Rectangle<int> header;
    juce::Rectangle<int> trackList;
    juce::Rectangle<int> chordPalette;
    juce::Rectangle<int> pianoroll;
    juce::Rectangle<int> midiClip;
};

// menuBarHeight is 0 without a menu bar.
EditorLayout editor_layout(int width, int height, int menuBarHeight, int scrollBarWidth);
} // namespace orbelane::music::ui
