/*
 * Checks the editor's layout function and the editor component built on it. The layout function
 * maps a window size, menu bar height and scroll bar width to eight panel rectangles, and
 * resized() is expected to put each child exactly there. The fixture builds a two-section song
 * with standard tracks 7 and 8, and the tests set currentTrack and inChordPalette to see which of
 * the chord palette and the piano roll is shown. The last two tests write the editor's state to
 * JSON with getUiState and read it into fresh editors with setUiState, including states that fail
 * partway through.
 */
#include "../model/SongBuilders.h"

#include "editor/EditorComponent.h"
#include "model/SongJson.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
using nlohmann::json;
using namespace orbelane::music::testing;
using Rect = juce::Rectangle<int>;

TEST(EditorLayout, PlacesThePanelsBelowTheMenuBarAndTheToolbar)
{
    // One window size and the eight rectangles expected for it; the menu bar height and scroll bar
    // width passed to the layout stay 24 and 8 in every case.
    struct Case
    {
        int width, height;
        EditorLayout expected;
    };
    // At 600x400 the menu bar takes 24 px and the toolbar 69, so the panels start at y 93. The
    // left column is 270 wide and the right gets 600 - 270 = 330. The piano roll starts 8 px, the
    // scroll bar width, above the track list, at 207. The MIDI clip is 150x35 with 21 px spare on
    // the right and bottom: 600 - 171 = 429 and 400 - 56 = 344.
    const std::vector<Case> cases{
        {600, 400,
         {Rect(0, 0, 600, 24), Rect(0, 24, 600, 69), Rect(0, 93, 270, 122), Rect(270, 93, 330, 122),
          Rect(0, 215, 270, 185), Rect(270, 215, 330, 185), Rect(270, 207, 330, 193), Rect(429, 344, 150, 35)}},
        {900, 600,
         {Rect(0, 0, 900, 24), Rect(0, 24, 900, 69), Rect(0, 93, 270, 122), Rect(270, 93, 630, 122),
          Rect(0, 215, 270, 385), Rect(270, 215, 630, 385), Rect(270, 207, 630, 393), Rect(729, 544, 150, 35)}},
        // Lower than menu bar and toolbar: the toolbar gets the rest, the panels below nothing,
        // and the piano roll keeps the scroll bar's reach into the header band.
        {200, 50,
         {Rect(0, 0, 200, 24), Rect(0, 24, 200, 26), Rect(0, 50, 200, 0), Rect(200, 50, 0, 0), Rect(0, 50, 200, 0),
          Rect(200, 50, 0, 0), Rect(200, 42, 0, 8), Rect(29, -6, 150, 35)}},
    };
    for (const auto& [width, height, expected] : cases)
    {
        // The third and fourth arguments stand where the later test passes the look and feel's
        // menu bar height and scroll bar width.
        const auto layout = editor_layout(width, height, 24, 8);
        // Tags each failure with its size, since one loop checks all three cases.
        const auto label = std::to_string(width) + "x" + std::to_string(height);
        EXPECT_EQ(layout.menuBar, expected.menuBar) << label;
        EXPECT_EQ(layout.toolbar, expected.toolbar) << label;
        EXPECT_EQ(layout.projectSettings, expected.projectSettings) << label;
        EXPECT_EQ(layout.header, expected.header) << label;
        EXPECT_EQ(layout.trackList, expected.trackList) << label;
        EXPECT_EQ(layout.chordPalette, expected.chordPalette) << label;
        EXPECT_EQ(layout.pianoroll, expected.pianoroll) << label;
        EXPECT_EQ(layout.midiClip, expected.midiClip) << label;
    }
}

// Gives each test a project whose song has two sections and standard tracks 7 and 8, and an editor
// over it with a null last argument.
class EditorComponentTest : public ::testing::Test
{
protected:
    EditorComponentTest()
    {
        // The first section is 41472 long, split into two entries of 20736; its two notes on track
        // 7, at pitches 60 and 64, start 2592 apart.
        auto verse = leaf(41472, {entry(20736), entry(20736)}, {{7, {note(0, 1296, 60), note(2592, 1296, 64)}}});
        project.replaceSong(song_of({verse, leaf(20736)}, {track(7, "Bass"), track(8, "Lead")}));
    }

    // Declared in this order so the project exists before outputs and editor, which take it by
    // reference, and is destroyed after them.
    Project project;
    Outputs outputs{project};
    TransportControl transport;
    EditorComponent editor{project, outputs, transport, nullptr};
};

TEST_F(EditorComponentTest, ResizedPutsTheMenuBarAndEveryPanelInItsPlace)
{
    // Setting the size runs resized(). The expected places come from the same layout function with
    // the look and feel's own sizes, so these checks pin the wiring rather than the numbers.
    editor.setSize(900, 600);
    auto& lookAndFeel = editor.getLookAndFeel();
    const auto places = editor_layout(900, 600, lookAndFeel.getDefaultMenuBarHeight(),
                                      lookAndFeel.getDefaultScrollbarWidth());
    EXPECT_EQ(editor.menu.hasMenuBar(), true);
    EXPECT_EQ(editor.toolbar.getBounds(), places.toolbar);
    EXPECT_EQ(editor.projectSettings.getBounds(), places.projectSettings);
    EXPECT_EQ(editor.header.getBounds(), places.header);
    EXPECT_EQ(editor.trackList.getBounds(), places.trackList);
    EXPECT_EQ(editor.chordPalette.getBounds(), places.chordPalette);
    EXPECT_EQ(editor.pianoroll.getBounds(), places.pianoroll);
    EXPECT_EQ(editor.midiClip.getBounds(), places.midiClip);
    // The editor keeps the default look and feel rather than installing one of its own.
    EXPECT_EQ(&juce::LookAndFeel::getDefaultLookAndFeel(), &lookAndFeel);
}

TEST_F(EditorComponentTest, ShowsThePaletteForTheChordTrackAndThePianoRollForAStandardTrack)
{
    // As constructed, the editor has no current standard track, so the palette is the panel shown.
    EXPECT_TRUE(editor.chordPalette.isVisible());
    EXPECT_FALSE(editor.pianoroll.isVisible());

    // Making standard track 7 current swaps the palette for that track's piano roll.
    editor.currentTrack.set(7u);
    EXPECT_TRUE(editor.pianoroll.isVisible());
    EXPECT_FALSE(editor.chordPalette.isVisible());

    editor.currentTrack.set(std::nullopt);
    EXPECT_TRUE(editor.chordPalette.isVisible());

    // Editing the chord voicings.
    editor.inChordPalette.set(false);
    EXPECT_TRUE(editor.pianoroll.isVisible());
    EXPECT_FALSE(editor.chordPalette.isVisible());

    // Removing the current track brings the palette back.
    editor.inChordPalette.set(true);
    // Track 8 is current when the song is replaced by an empty one, so the current track
    // disappears and the editor falls back to the palette.
    editor.currentTrack.set(8u);
    project.replaceSong(Song{});
    EXPECT_TRUE(editor.chordPalette.isVisible());
}

TEST_F(EditorComponentTest, ASecondEditorOfTheProjectReadsBackWhatTheFirstWrote)
{
    // Sets each of the six values the state carries, plus a one-note selection on track 7.
    editor.snapping.set(Snapping{"1/16", 648});
    editor.currentTrack.set(7u);
    editor.frame.set(SongFrame{260.0f, 20.0f, 100, 300, 500, 200});
    editor.inChordPalette.set(false);
    editor.chordSymbolisation.set(0);
    editor.selection.selectNoteSet({note(0, 1296, 60)}, 7u);
    const auto state = editor.getUiState();

    // The second editor shares the project, so track 7 and the selected note still exist when the
    // state is read.
    EditorComponent second(project, outputs, transport, nullptr);
    second.setUiState(state);

    EXPECT_EQ(second.snapping.get(), (Snapping{"1/16", 648}));
    EXPECT_EQ(second.currentTrack.get(), TrackHandle{7u});
    EXPECT_EQ(second.frame.get(), (SongFrame{260.0f, 20.0f, 100, 300, 500, 200}));
    EXPECT_FALSE(second.inChordPalette.get());
    EXPECT_EQ(second.chordSymbolisation.get(), 0);
    EXPECT_EQ(second.selection.get(), editor.selection.get());
    // Writing the loaded state back gives the same JSON, so the round trip neither loses nor adds
    // anything.
    EXPECT_EQ(second.getUiState(), state);
    // A current standard track with inChordPalette false leads to the piano roll being shown after
    // loading.
    EXPECT_TRUE(second.pianoroll.isVisible());
}

TEST_F(EditorComponentTest, AStateThatFailsKeepsWhatWasReadBeforeAndPrintsOneLine)
{
    // A separate source editor supplies a full, valid state and the values each target is compared
    // against.
    EditorComponent source(project, outputs, transport, nullptr);
    source.snapping.set(Snapping{"1/4 ", 2592});
    source.currentTrack.set(8u);
    source.frame.set(SongFrame{260.0f, 20.0f, 100, 300, 500, 200});
    source.inChordPalette.set(false);
    source.chordSymbolisation.set(0);
    source.selection.set(section_selection({{1}}));
    const auto full = source.getUiState();

    struct Case
    {
        std::string label;
        json state;
        // How many of the keys, in reading order, are applied.
        int applied;
    };
    // Each variant spoils one key of the valid state: the key removed, a current track of 99 that
    // the song lacks, a frame missing one field, or a chord style of 7.
    auto withoutPalette = full;
    withoutPalette.erase("chord_palette");
    auto missingTrack = full;
    missingTrack["current_track"] = track_handle_to_json(99u);
    auto badFrame = full;
    badFrame["frame"].erase("_pitchHeight");
    auto badStyle = full;
    badStyle["chord_symbolisation"] = 7;
    // Keys are read in the order snapping, current track, frame, chord palette flag, chord
    // symbolisation, selection, and a failure leaves that value and every later one as the target
    // had them. The unknown track stops after snapping, so applied is 1; style 7 stops after four.
    // Null and an array fail before any key, while erasing chord_palette still lets all six
    // checked values through.
    const std::vector<Case> cases{
        {"null", json(), 0},
        {"not an object", json::array({1, 2}), 0},
        {"a track no longer there", missingTrack, 1},
        {"a frame without pitch height", badFrame, 2},
        {"an unknown chord style", badStyle, 4},
        {"no chord palette", withoutPalette, 6},
    };
    for (const auto& [label, state, applied] : cases)
    {
        // A fresh target for each case, so nothing read in one case carries into the next.
        EditorComponent target(project, outputs, transport, nullptr);
        ::testing::internal::CaptureStdout();
        target.setUiState(state);
        const auto printed = ::testing::internal::GetCapturedStdout();

        // Every failing state reports on exactly one line of standard output.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << label << ": " << printed;
        // A value equals the source's exactly when its place in reading order is within applied;
        // the rest must still differ, which relies on the source's values differing from a new
        // editor's.
        EXPECT_EQ(target.snapping.get() == source.snapping.get(), applied >= 1) << label;
        EXPECT_EQ(target.currentTrack.get() == source.currentTrack.get(), applied >= 2) << label;
        EXPECT_EQ(target.frame.get() == source.frame.get(), applied >= 3) << label;
        EXPECT_EQ(target.inChordPalette.get() == source.inChordPalette.get(), applied >= 4) << label;
        EXPECT_EQ(target.chordSymbolisation.get() == source.chordSymbolisation.get(), applied >= 5) << label;
        EXPECT_EQ(target.selection.get() == source.selection.get(), applied >= 6) << label;
    }
}
} // namespace
} // namespace orbelane::music::ui
