/*
 * Tests the track list by driving it with simulated mouse and key input, then checking song state
 * through queries, undo stack sizes and rendered pixels. Each test starts from a project of four
 * tracks, ids 201 to 204, on fake instruments. TrackListHarness puts the track list on the desktop
 * at 270 by 640, with the current track, selection and chord-palette flag an editor would give it.
 * A selector's icon is identified by snapshotting it and comparing it pixel by pixel with an icon
 * button built the same way. The fixture's members are initialised in declaration order, so the
 * project exists before the outputs, the outputs before the harness and the harness before the
 * desktop.
 */
#include "toolkit/IconButton.h"
#include "toolkit/PopupContainerComponent.h"
#include "toolkit/TessaroLookAndFeel.h"
#include "model/CurrentTrack.h"
#include "model/Observable.h"
#include "model/Project.h"
#include "model/Query.h"
#include "model/SelectionModel.h"
#include "model/TrackCommands.h"
#include "model/TrackQueries.h"
#include "resources/Resources.h"
#include "tests/support/gui/FakeOutputs.h"
#include "tests/support/gui/Keyboard.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/PopupMenus.h"
#include "tests/support/gui/Snapshots.h"
#include "tests/model/SongBuilders.h"
#include "views/tracklist/TrackListComponent.h"
#include "views/tracklist/TrackRowLayout.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
using gui_test::Mouse;
using music::testing::leaf;
using music::testing::song_of;
using music::testing::track;
using tracklist::row_height;

// Track ids count up from 201 and each name uses id minus 200, so four instruments give tracks 201
// to 204 named "Track 1" to "Track 4". The tests below rely on track 202 being named "Track 2".
std::unique_ptr<Project> project_with_tracks(const std::vector<std::string>& instruments)
{
    std::vector<Track> tracks;
    std::uint32_t id = 201;
    for (const auto& instrument : instruments)
    {
        TrackSettings settings;
        settings.instrument = instrument;
        tracks.push_back(track(id, "Track " + std::to_string(id - 200), settings));
        ++id;
    }
    auto project = std::make_unique<Project>();
    // The song is a single leaf of 4 * 10368 ticks holding all the tracks, and it replaces
    // whatever song the new project had.
    project->replaceSong(song_of({leaf(4 * 10368)}, tracks));
    return project;
}

// What an instrument selector shows when its button carries that icon of the embedded set: a
// button like its own, in its colours, at its size.
juce::Image instrument_icon_as_shown(const char* icon, const InstrumentSelector& selector)
{
    // The embedded resource supplies the SVG's bytes and length, from which the icon button draws
    // its image.
    const auto svg = resources::get(icon);
    IconButton button{"Inst.", svg.data(), svg.size()};
    apply_icon_button_colours(button);
    // The text colour is the same value the accent bar check in SoloMuteAndEveryInstrumentKind
    // looks for.
    button.setColour(juce::DrawableButton::textColourId, juce::Colour{0xff3c519b});
    // The size matches the selector because same_pixels returns false as soon as the two images'
    // bounds differ.
    button.setSize(selector.getWidth(), selector.getHeight());
    return gui_test::snapshot(button);
}

// The comparison is exact, with no colour tolerance, so any hover tint or stray pixel makes two
// images differ. Two empty images of equal bounds count as the same.
bool same_pixels(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

bool shows_icon(InstrumentSelector& selector, const char* icon)
{
    // A selector showing its hover colours will not match, so callers move the mouse away before
    // checking.
    return same_pixels(gui_test::snapshot(selector), instrument_icon_as_shown(icon, selector));
}

// A track list with the edit state an editor gives it, inside a popup container.
class TrackListHarness : public PopupContainerComponent
{
public:
    // trackList is declared last, so the current track, selection and chord-palette flag it is
    // handed by reference are built before it. inChordPalette starts true from its member
    // initialiser.
    TrackListHarness(Project& project, Outputs& outputs)
        : currentTrack(project), selection(project), trackList(project, outputs, currentTrack, selection, inChordPalette)
    {
        addAndMakeVisible(trackList);
    }

    void resized() override { trackList.setBounds(getLocalBounds()); }

    // The index is the row's position in the list, not a track id, so after a move the same index
    // reaches a different track. at() throws for an index past the last row.
    StandardTrackEntryComponent& row(std::size_t index)
    {
        return *trackList.getContent().standardTracks.getRows().at(index);
    }

    // A point of the row's background, right of its widgets, in the harness's coordinates.
    juce::Point<float> backgroundOf(juce::Component& rowComponent)
    {
        // The point 255, 30 lies inside the 270 px wide row and clear of its widgets, so a press
        // there reaches the row itself rather than a button or field.
        return getLocalPoint(&rowComponent, juce::Point<float>{255.0f, 30.0f});
    }

    SharedLookAndFeel lookAndFeel;
    CurrentTrack currentTrack;
    SelectionModel selection;
    Observable<bool> inChordPalette{true};
    TrackListComponent trackList;
};

class TrackListGui : public ::testing::Test
{
protected:
    // Tests may pass other instrument ids; the default gives four tracks on fake instruments.
    explicit TrackListGui(std::vector<std::string> instruments = {"fake_a", "fake_b", "fake_c", "fake_d"})
        : project(project_with_tracks(instruments))
    {
    }

    // Ids come out in the song's track order, which is how the drag tests check where a moved
    // track landed.
    std::vector<std::uint32_t> trackIds()
    {
        std::vector<std::uint32_t> ids;
        for (const auto& t : query<std::vector<Track>>(project->song, all_standard_tracks{}))
            ids.push_back(t.id);
        return ids;
    }

    std::unique_ptr<Project> project;
    gui_test::FakeOutputs outputs{*project};
    TrackListHarness harness{*project, outputs.outputs()};
    gui_test::OnDesktop desktop{harness, {100, 100, 270, 640}};
    Mouse mouse;
};

// The add button appends track 205 on the built-in grand piano, makes it current and scrolls the
// list so that it is in view.
TEST_F(TrackListGui, AddingATrackMakesItCurrentAndScrollsToIt)
{
    auto& button = harness.trackList.getAddButton();
    mouse.click(button, button.getLocalBounds().getCentre().toFloat());
    const auto ids = trackIds();
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(harness.currentTrack.get(), TrackHandle{ids.back()});
    const auto settings = query<TrackSettings>(project->song, track_settings{ids.back()});
    EXPECT_EQ(settings.instrument, "built_in_grand_piano");
    auto& viewport = harness.trackList.getViewport();
    // The expected scroll position puts the bottom of six rows of content at the bottom of the
    // viewport, which is the list scrolled all the way down.
    EXPECT_EQ(viewport.getViewPositionY(), 6 * row_height - viewport.getHeight());
    // Row bounds are relative to the standard-track container, so they are shifted by its Y into
    // content coordinates before being tested against the view area.
    EXPECT_TRUE(viewport.getViewArea().contains(
        harness.row(4).getBoundsInParent().translated(0, harness.trackList.getContent().standardTracks.getY())));
}

// The first click only changes the current track and leaves the section selection alone. The 500
// ms pause keeps the second click from counting as a double click, and that second click on the
// already current row clears the selection.
TEST_F(TrackListGui, ClickingARowMakesItCurrentAndASecondClickClearsTheSelection)
{
    harness.selection.set(section_selection({Path{0}}));
    mouse.click(harness, harness.backgroundOf(harness.row(2)));
    EXPECT_EQ(harness.currentTrack.get(), TrackHandle{203});
    EXPECT_EQ(harness.selection.get().index(), sections_selected);
    gui_test::pump_for(500);
    mouse.click(harness, harness.backgroundOf(harness.row(2)));
    EXPECT_EQ(harness.selection.get().index(), nothing_selected);
}

// Row 1 (track 202) dragged down one and a half rows in 12 steps ends up last: 201, 203, 204, 202.
// Every row then sits back at index * row_height, so no drag offset is left behind.
TEST_F(TrackListGui, DraggingRowTwoDownByOneAndAHalfRowsMovesTheTrack)
{
    const auto from = harness.backgroundOf(harness.row(1));
    mouse.drag(harness, from, from + juce::Point<float>{0.0f, 1.5f * row_height}, 12);
    EXPECT_EQ(trackIds(), (std::vector<std::uint32_t>{201, 203, 204, 202}));
    EXPECT_EQ(project->history.getUndoStack().size(), 1u);
    for (std::size_t index = 0; index < 4; ++index)
        EXPECT_EQ(harness.row(index).getY(), static_cast<int>(index) * row_height);
}

// Dropping past either end clamps to that end. Row 0 (201) dragged five rows down gives 202, 203,
// 204, 201. Row 2 is now 204, and dragging it four rows up puts it first: 204, 202, 203, 201.
TEST_F(TrackListGui, ARowDroppedBeyondTheListLandsAtItsNearestEnd)
{
    const auto first = harness.backgroundOf(harness.row(0));
    mouse.drag(harness, first, first + juce::Point<float>{0.0f, 5.0f * row_height}, 12);
    EXPECT_EQ(trackIds(), (std::vector<std::uint32_t>{202, 203, 204, 201}));

    const auto third = harness.backgroundOf(harness.row(2));
    mouse.drag(harness, third, third - juce::Point<float>{0.0f, 4.0f * row_height}, 12);
    EXPECT_EQ(trackIds(), (std::vector<std::uint32_t>{204, 202, 203, 201}));
    for (std::size_t index = 0; index < 4; ++index)
        EXPECT_EQ(harness.row(index).getBounds(), (juce::Rectangle<int>{0, static_cast<int>(index) * row_height, 270, row_height}));
}

// A three pixel drag in three steps stays under the move threshold: the row keeps its place and no
// undo step is recorded.
TEST_F(TrackListGui, ADragOfThreePixelsDoesNotMoveARow)
{
    const auto from = harness.backgroundOf(harness.row(1));
    mouse.drag(harness, from, from + juce::Point<float>{0.0f, 3.0f}, 3);
    EXPECT_EQ(harness.row(1).getY(), row_height);
    EXPECT_EQ(project->history.getUndoStack().size(), 0u);
}

// A name is the track's as it is typed, before the field is left: whatever saves or closes the
// song next finds it there, even a key pressed before any message is handled. One visit of the
// field is one undo step, however it ends.
TEST_F(TrackListGui, ATypedNameIsTheTracksAtOnceAndOneVisitIsOneUndoStep)
{
    struct Case
    {
        const char* what;
        std::optional<juce::KeyPress> leavingKey;
    };
    // The visit ends in a different way in each case: Return, Escape, or focus moving to another
    // name field.
    const std::vector<Case> cases{{"Return", juce::KeyPress(juce::KeyPress::returnKey)},
                                  {"Escape", juce::KeyPress(juce::KeyPress::escapeKey)},
                                  {"a click into another row's name", std::nullopt}};
    auto& editor = harness.row(1).getNameEditor();
    const auto name = [this] { return query<std::string>(project->song, track_name{202}); };
    for (const auto& [what, leavingKey] : cases)
    {
        SCOPED_TRACE(what);
        mouse.click(editor, editor.getLocalBounds().getCentre().toFloat());
        // Ctrl+A selects the whole name, so the typed text replaces "Track 2" instead of being
        // inserted into it.
        gui_test::press_key(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0));
        gui_test::type_text("Mel");
        // The name already reaches the song mid-visit, after each typed run, before the field is
        // left.
        EXPECT_EQ(name(), "Mel");
        gui_test::type_text("ody");
        EXPECT_EQ(name(), "Melody");
        // Several edits within one visit still add up to a single undo step.
        EXPECT_EQ(project->history.getUndoStack().size(), 1u);

        if (leavingKey)
        {
            gui_test::press_key(*leavingKey);
        }
        else
        {
            auto& other = harness.row(2).getNameEditor();
            mouse.click(other, other.getLocalBounds().getCentre().toFloat());
        }
        // The field reports Return, Escape and the focus loss through its message queue.
        EXPECT_TRUE(gui_test::pump_until([&] { return !editor.hasKeyboardFocus(true); }));
        // The extra pause lets any late message from leaving the field be handled, so the checks
        // below would see Escape reverting the name or a second step being added.
        gui_test::pump_for(100);
        EXPECT_EQ(name(), "Melody");
        EXPECT_EQ(project->history.getUndoStack().size(), 1u);
        // Undo restores the song's name and also refreshes the field's text.
        project->history.undo();
        EXPECT_EQ(name(), "Track 2");
        EXPECT_EQ(editor.getText(), "Track 2");
        // Clearing the history makes each case start from an empty undo stack, so its count of one
        // step holds again.
        project->history.clear();
    }
}

// Two visits that type are two undo steps; a visit that only moves the caret adds none.
TEST_F(TrackListGui, EachVisitThatTypesIsAStepOfItsOwn)
{
    auto& editor = harness.row(1).getNameEditor();
    // A visit clicks into the field, presses the keys, commits with Return and waits until the
    // field has lost focus.
    const auto visit = [&](const std::vector<juce::KeyPress>& keys) {
        mouse.click(editor, editor.getLocalBounds().getCentre().toFloat());
        for (const auto& key : keys)
            gui_test::press_key(key);
        gui_test::press_key(juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_TRUE(gui_test::pump_until([&] { return !editor.hasKeyboardFocus(true); }));
    };
    // Home and End only move the caret, so this visit adds no step.
    visit({juce::KeyPress(juce::KeyPress::homeKey), juce::KeyPress(juce::KeyPress::endKey)});
    EXPECT_EQ(project->history.getUndoStack().size(), 0u);
    // End before each character makes it append; each of these two visits adds one step.
    visit({juce::KeyPress(juce::KeyPress::endKey), juce::KeyPress('!', {}, '!')});
    visit({juce::KeyPress(juce::KeyPress::endKey), juce::KeyPress('?', {}, '?')});
    EXPECT_EQ(query<std::string>(project->song, track_name{202}), "Track 2!?");
    EXPECT_EQ(project->history.getUndoStack().size(), 2u);
    // Undo takes back only the second visit, leaving "Track 2!".
    project->history.undo();
    EXPECT_EQ(editor.getText(), "Track 2!");
}

// An undo during a visit of a name (Edit > Undo, the field keeping the focus) takes back what was
// typed and ends the visit's undo step: what is typed next is the track's again, a step of its own.
TEST_F(TrackListGui, WhatIsTypedAfterAnUndoDuringAVisitIsTheTracksAgain)
{
    auto& editor = harness.row(1).getNameEditor();
    const auto name = [this] { return query<std::string>(project->song, track_name{202}); };
    // End places the caret after the existing name, so the text is appended instead of landing
    // where the click put the caret.
    const auto typeAtTheEnd = [](const juce::String& text) {
        gui_test::press_key(juce::KeyPress(juce::KeyPress::endKey));
        gui_test::type_text(text);
    };
    mouse.click(editor, editor.getLocalBounds().getCentre().toFloat());
    typeAtTheEnd(" bis");
    ASSERT_EQ(name(), "Track 2 bis");

    // The undo happens while the field still has focus, and it takes back " bis".
    project->history.undo();
    EXPECT_EQ(editor.getText(), "Track 2");
    ASSERT_TRUE(editor.hasKeyboardFocus(false));
    typeAtTheEnd(" ter");
    EXPECT_EQ(name(), "Track 2 ter");
    // Only the " ter" step is on the undo stack, because the " bis" step was undone; typing after
    // the undo opened a new step.
    EXPECT_EQ(project->history.getUndoStack().size(), 1u);
    project->history.undo();
    // Undo goes back to the original name, not to "Track 2 bis", because the two were separate
    // steps.
    EXPECT_EQ(name(), "Track 2");
}

TEST_F(TrackListGui, ARebuildKeepsANameBeingTypedAndRefreshesEverythingElse)
{
    auto& row = harness.row(1);
    auto& editor = row.getNameEditor();
    mouse.click(editor, editor.getLocalBounds().getCentre().toFloat());
    gui_test::type_text(" bis");
    // Muting from the model while the field is being typed in makes the list refresh its rows.
    project->history.apply(toggle_mute{202}, false);
    // The refresh keeps the unsaved text in the field yet updates the mute button.
    EXPECT_EQ(editor.getText(), "Track 2 bis");
    EXPECT_TRUE(row.getMuteSolo().muteButton().getToggleState());
    gui_test::press_key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_TRUE(
        gui_test::pump_until([&] { return query<std::string>(project->song, track_name{202}) == "Track 2 bis"; }));
}

// Each drag runs from 10 px inside one end of the slider to 10 px inside the other, in 20 steps.
// Every drag is one undo step and pushes the volume above 0.9 or below 0.1.
TEST_F(TrackListGui, AVolumeDragIsOneUndoStepAndTheNextDragAnother)
{
    auto& slider = harness.row(0).getVolume().getSlider();
    const auto y = static_cast<float>(slider.getHeight()) / 2.0f;
    const auto left = harness.getLocalPoint(&slider, juce::Point<float>{10.0f, y});
    const auto right = harness.getLocalPoint(&slider, juce::Point<float>{static_cast<float>(slider.getWidth()) - 10.0f, y});
    mouse.drag(harness, left, right, 20);
    EXPECT_EQ(project->history.getUndoStack().size(), 1u);
    EXPECT_GT(query<TrackSettings>(project->song, track_settings{201}).volume, 0.9f);
    mouse.drag(harness, right, left, 20);
    EXPECT_EQ(project->history.getUndoStack().size(), 2u);
    EXPECT_LT(query<TrackSettings>(project->song, track_settings{201}).volume, 0.1f);
}

// Pressing Voicing leaves the chord palette and makes the chord track, TrackHandle{}, current
// instead of track 202. Its button is toggled on and Chords is toggled off.
TEST_F(TrackListGui, VoicingShowsThePianoRollForTheChordTrack)
{
    auto& chordTrack = harness.trackList.getContent().chordTrack;
    harness.currentTrack.set(202);
    mouse.click(chordTrack.voicingButton(), chordTrack.voicingButton().getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE(harness.inChordPalette.get());
    EXPECT_EQ(harness.currentTrack.get(), TrackHandle{});
    EXPECT_TRUE(chordTrack.voicingButton().getToggleState());
    EXPECT_FALSE(chordTrack.chordsButton().getToggleState());
}

TEST_F(TrackListGui, SoloMuteAndEveryInstrumentKind)
{
    // Tracks are set up with four instrument kinds: built-in SoundFont, direct MIDI out, track
    // plugin and, on 204, the empty id.
    outputs.connectTrackPlugin("Track plugin", "track-plugin-1");
    DirectMidiOut direct;
    outputs.outputs().registerDirectMidiOut(direct);
    project->history.apply(set_instrument{201, "built_in_grand_piano", {}}, false);
    project->history.apply(set_instrument{202, DirectMidiOut::defaultId, {}}, false);
    project->history.apply(set_instrument{203, "track-plugin-1", {}}, false);
    project->history.apply(set_instrument{204, "", {}}, false);
    project->history.apply(toggle_solo{201}, false);
    project->history.apply(toggle_mute{203}, false);
    harness.currentTrack.set(202);
    // The commands make the list rebuild its rows, so the test waits until the rows are showing
    // again before snapshotting.
    ASSERT_TRUE(gui_test::pump_until([&] { return harness.row(2).getSelector().isShowing(); }));

    EXPECT_TRUE(harness.row(0).getMuteSolo().soloButton().getToggleState());
    EXPECT_TRUE(harness.row(2).getMuteSolo().muteButton().getToggleState());
    const auto image = gui_test::write_snapshot(harness, "tracklist_solo_mute_current_instruments");
    EXPECT_EQ(image.getWidth(), 270);
    // The accent bar marks the current track's row, the second standard one, and no other.
    const auto accent = juce::Colour{0xff3c519b};
    EXPECT_TRUE(gui_test::near_colour(image.getPixelAt(1, 2 * row_height + 69), accent));
    // The other rows are checked with a tolerance of 20 so that nothing close to the accent counts
    // either.
    EXPECT_FALSE(gui_test::near_colour(image.getPixelAt(1, row_height + 69), accent, 20));
    EXPECT_FALSE(gui_test::near_colour(image.getPixelAt(1, 69), accent, 20));

    struct Case
    {
        std::size_t row;
        const char* icon;
    };
    // SoundFont, MIDI out, Track plugin, none.
    for (const auto& c :
         {Case{0, "headset_svg"}, Case{1, "evplug_svg"}, Case{2, "evplug_svg"}, Case{3, "morehoriz_svg"}})
        EXPECT_TRUE(shows_icon(harness.row(c.row).getSelector(), c.icon)) << "row " << c.row << " " << c.icon;
    // The chord track's selector shows the same icon as a track with no instrument.
    EXPECT_TRUE(shows_icon(harness.trackList.getContent().chordTrack.getSelector(), "morehoriz_svg"));
}

// Each solo and mute button is clicked on and then off, and each click should be an undo step of
// its own, both for the chord track, TrackHandle{}, and for track 202.
TEST_F(TrackListGui, SAndMSwitchTheirTracksSoloAndMuteEachAsOneUndoStep)
{
    struct Case
    {
        const char* what;
        TrackHandle track;
        TrackMuteSoloControl& control;
    };
    const std::vector<Case> cases{
        {"chord track", TrackHandle{}, harness.trackList.getContent().chordTrack.getMuteSolo()},
        {"second track", TrackHandle{202}, harness.row(1).getMuteSolo()},
    };
    const auto settings = [this](const TrackHandle& track) {
        return query<TrackSettings>(project->song, track_settings{track});
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (auto* button : {&c.control.soloButton(), &c.control.muteButton()})
        {
            const auto isSolo = button == &c.control.soloButton();
            const auto state = [&] { return isSolo ? settings(c.track).solo : settings(c.track).mute; };
            const auto steps = project->history.getUndoStack().size();
            for (const auto expected : {true, false})
            {
                mouse.click(*button, button->getLocalBounds().getCentre().toFloat());
                EXPECT_EQ(state(), expected) << button->getButtonText();
                EXPECT_EQ(button->getToggleState(), expected) << button->getButtonText();
                // Without the pause the second click could be taken as a double click.
                gui_test::pump_for(400); // no double click
            }
            EXPECT_EQ(project->history.getUndoStack().size(), steps + 2) << button->getButtonText();
        }
    }
    // Neither touched another track.
    for (const auto id : {201u, 203u, 204u})
        EXPECT_FALSE(settings(id).solo || settings(id).mute) << id;
}

TEST_F(TrackListGui, AnInstrumentChosenFromARowsMenuGoesToItsTrackAndChangesTheIcon)
{
    DirectMidiOut direct;
    outputs.outputs().registerDirectMidiOut(direct);
    auto& selector = harness.row(1).getSelector();
    ASSERT_TRUE(shows_icon(selector, "morehoriz_svg"));

    auto& button = selector.getButton();
    mouse.click(button, button.getLocalBounds().getCentre().toFloat());
    // Choosing the direct MIDI out from the row's menu sets only track 202's instrument, in one
    // step, while track 201 keeps fake_a.
    ASSERT_TRUE(gui_test::choose_menu_item(mouse, "Tessaro Main Midi Out"));
    EXPECT_TRUE(gui_test::pump_until([&] {
        return query<TrackSettings>(project->song, track_settings{202}).instrument == DirectMidiOut::defaultId;
    }));
    EXPECT_EQ(project->history.getUndoStack().size(), 1u);
    EXPECT_EQ(query<TrackSettings>(project->song, track_settings{201}).instrument, "fake_a");

    // Away from the button, which would show its hover colours.
    mouse.move(harness, harness.backgroundOf(harness.row(0)));
    // The icon is redrawn after the change is handled, so the test polls until the selector shows
    // the plug icon.
    EXPECT_TRUE(gui_test::pump_until([&] { return shows_icon(harness.row(1).getSelector(), "evplug_svg"); }));
}

// The chord track row acts like a standard row: the first click makes it current and keeps the
// selection, and a later click clears the selection.
TEST_F(TrackListGui, ClickingTheChordTrackRowMakesItCurrentAndASecondClickClearsTheSelection)
{
    auto& chordTrack = harness.trackList.getContent().chordTrack;
    harness.currentTrack.set(202);
    harness.selection.set(section_selection({Path{0}}));
    const auto background = harness.getLocalPoint(&chordTrack, juce::Point<float>{255.0f, 30.0f});
    mouse.click(harness, background);
    EXPECT_EQ(harness.currentTrack.get(), TrackHandle{});
    EXPECT_EQ(harness.selection.get().index(), sections_selected);
    gui_test::pump_for(500);
    mouse.click(harness, background);
    EXPECT_EQ(harness.currentTrack.get(), TrackHandle{});
    EXPECT_EQ(harness.selection.get().index(), nothing_selected);
}
} // namespace
} // namespace orbelane::music::ui
