/*
 * Drives a ChordPalette on the desktop through real mouse clicks, drags and popup menus. It checks
 * the grid, tile sizes, toolbar, note preview and saved state. Each test gets a fresh
 * PaletteWindow built in SetUp from the fixture's empty project and fake outputs, and the palette
 * shares a SelectionModel and a chord symbolisation setting owned by that window. Tests change the
 * palette's observable values or the project's history, then pump the message loop through
 * pump_until or settled until animations and asynchronous menus catch up. Several tests write
 * snapshot images of the window.
 */
#include "toolkit/PopupContainerComponent.h"
#include "toolkit/TessaroLookAndFeel.h"
#include "model/KeySpelling.h"
#include "model/Project.h"
#include "model/Scales.h"
#include "model/SelectionModel.h"
#include "model/SongJson.h"
#include "model/TrackCommands.h"
#include "tests/model/SongBuilders.h"
#include "tests/support/gui/FakeOutputs.h"
#include "tests/support/gui/FixtureSongs.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/PopupMenus.h"
#include "tests/support/gui/Snapshots.h"
#include "views/palette/ChordPalette.h"
#include "views/palette/ChordPaletteItem.h"
#include "views/palette/PaletteTarget.h"
#include "views/song/DragDescriptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
using namespace orbelane::gui_test;
using music::testing::note;

// The chord with root pitch class 0 and intervals 4 and 7, which the palette labels C.
const Chord c_major_triad{0, {4, 7}};

// Looks the mode up by name in scale_types and throws on an unknown name, so a misspelt mode fails
// the test loudly.
Scale scale_named(int root, const std::string& mode)
{
    for (const auto& type : scale_types)
        if (type.name == mode)
            return Scale{root, type};
    throw std::invalid_argument("no mode " + mode);
}

// Gives the string that button and menu texts are compared against: with_accidental_symbols
// rewrites the text, and the UTF-8 decode keeps any non-ASCII symbol intact in the juce::String.
juce::String screen_text(const std::string& text)
{
    return juce::String::fromUTF8(with_accidental_symbols(text).c_str());
}

// Records what a drag carries when it is dropped beside the palette.
class DropRecorder : public juce::Component, public juce::DragAndDropTarget
{
public:
    // Accepting every drag lets a tile be dropped here, and each drop's description is appended in
    // arrival order.
    bool isInterestedInDragSource(const SourceDetails&) override { return true; }
    void itemDropped(const SourceDetails& details) override { descriptions.push_back(details.description); }

    std::vector<juce::var> descriptions;
};

// A palette of one editor, with a drop place to its right, inside the popup and drag
// containers an editor is.
class PaletteWindow : public PopupContainerComponent, public juce::DragAndDropContainer
{
public:
    // The palette takes the left 900 px and the drop place the last 100, so a drag can leave the
    // palette to its right and land on the recorder.
    PaletteWindow(Project& project, Outputs& outputs)
        : selection(project), palette(project, outputs, chordSymbolisation, selection)
    {
        addAndMakeVisible(palette);
        addAndMakeVisible(dropPlace);
        setSize(1000, 600);
        palette.setBounds(0, 0, 900, 600);
        dropPlace.setBounds(900, 0, 100, 600);
    }

    // Declared, with selection, before palette so both are constructed when the palette's
    // constructor receives references to them; moving palette above them would hand it
    // unconstructed members. Pitch names make the labels read as "C", "Dm".
    Observable<int> chordSymbolisation{static_cast<int>(ChordSymbolisation::pitch_names)};
    SelectionModel selection;
    ChordPalette palette;
    DropRecorder dropPlace;
};

class ChordPaletteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window is built here, not in the member list, because it needs the project and fake
        // outputs initialised above; shown puts it on the desktop at 50, 50.
        window = std::make_unique<PaletteWindow>(*project, fakeOutputs.outputs());
        shown = std::make_unique<OnDesktop>(*window, juce::Rectangle<int>{50, 50, 1000, 600});
        // Waits up to 2000 for the viewport to move off the top, so every test starts after the
        // palette's first scroll; a palette that never scrolls fails here.
        ASSERT_TRUE(pump_until([&] { return palette().viewport.getViewPositionY() != 0; }, 2000));
    }

    ChordPalette& palette() { return window->palette; }
    ChordPaletteContent& content() { return palette().content; }

    // Column counts degrees from the left and row counts from the bottom, with row 3 holding the
    // triads in C major. Throws rather than returning null, so a missing tile fails with its
    // coordinates.
    ChordPaletteItem& tile(int column, int row)
    {
        auto* item = dynamic_cast<ChordPaletteItem*>(content().tileAt(column, row));
        if (item == nullptr)
            throw std::runtime_error("no tile at " + std::to_string(column) + ", " + std::to_string(row));
        return *item;
    }

    // The tile of the chord in the grid, or null.
    ChordPaletteItem* tileOf(const Chord& chord)
    {
        // Matches by chord value, so it finds a tile wherever the current scale placed it; the
        // first match wins.
        for (auto& column : content().columns.columns)
            for (auto& cell : column)
                if (auto* item = dynamic_cast<ChordPaletteItem*>(cell.get()); item && item->entry.chord == chord)
                    return item;
        return nullptr;
    }

    // Scrolls so the tile sits 20 px below the viewport top before clicking its centre, so the
    // click lands on a visible tile.
    void clickTile(ChordPaletteItem& item)
    {
        palette().viewport.setViewPosition(0, item.getY() - 20);
        mouse.click(item, item.getLocalBounds().getCentre().toFloat());
    }

    // Only the home, left and right buttons of the mode selector are searched, by component name
    // such as "to_left"; any other name throws.
    juce::Button& toolbarButton(const juce::String& name)
    {
        auto& selector = palette().toolbar.modeSelector;
        for (auto* button : std::initializer_list<juce::Button*>{&selector.homeButton, &selector.leftButton,
                                                                 &selector.rightButton})
            if (button->getName() == name)
                return *button;
        throw std::runtime_error("no button " + name.toStdString());
    }

    void click(juce::Component& component) { mouse.click(component, component.getLocalBounds().getCentre().toFloat()); }

    // Waits until every tile's animation has reached its score.
    bool settled()
    {
        // Polls up to 8000 until no tile's currentScale differs from its targetScale; the
        // comparison is exact, so each animation must land exactly on its target.
        const auto done = pump_until(
            [&] {
                for (auto& column : content().columns.columns)
                    for (auto& cell : column)
                        if (auto* item = dynamic_cast<ChordPaletteItem*>(cell.get());
                            item && item->currentScale() != item->targetScale())
                            return false;
                return true;
            },
            8000);
        // On timeout, prints each unsettled tile's label with its current and target scale,
        // showing which animation stalled.
        if (!done)
            for (auto& column : content().columns.columns)
                for (auto& cell : column)
                    if (auto* item = dynamic_cast<ChordPaletteItem*>(cell.get());
                        item && item->currentScale() != item->targetScale())
                        std::cout << item->label().head << item->label().suffix << " " << item->currentScale()
                                  << " -> " << item->targetScale() << std::endl;
        return done;
    }

    void setSongScale(const Scale& scale)
    {
        // Goes through the project's history, so the key change can be undone, as the last test
        // does.
        project->history.apply(set_song_scale{scale, {}}, false);
    }

    // Members are built top to bottom and destroyed in reverse: fakeOutputs needs the project
    // first, and window and shown, filled in SetUp, are destroyed before fakeOutputs and project.
    SharedLookAndFeel lookAndFeel;
    std::unique_ptr<Project> project = gui_test::fixture_project("empty");
    FakeOutputs fakeOutputs{*project};
    std::unique_ptr<PaletteWindow> window;
    std::unique_ptr<OnDesktop> shown;
    Mouse mouse;
};

TEST_F(ChordPaletteTest, CMajorHasAColumnPerDegreeWithTheTriadsInOneRow)
{
    const auto& grid = content().columns;
    // Seven degrees give seven columns; nine rows hold three suspension rows, the triads and five
    // extension rows.
    ASSERT_EQ(grid.columns.size(), 7u);
    EXPECT_EQ(grid.rowCount(), 9);
    const std::vector<std::string> triads{"C", "Dm", "Em", "F", "G", "Am", "Bm"};
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(tile(column, 3).label().head, triads[static_cast<std::size_t>(column)]) << column;
    // The triad on B is diminished, shown as Bm with a b5 suffix.
    EXPECT_EQ(tile(6, 3).label().suffix, "b5");
    // Suspended chords below: C5, Csus2, Csus4; E has no sus2 and B none at all.
    EXPECT_EQ(tile(0, 0).entry.chord, (Chord{0, {5, 7}}));
    EXPECT_EQ(tile(0, 2).entry.chord, (Chord{0, {7}}));
    EXPECT_EQ(content().tileAt(2, 0), nullptr);
    EXPECT_NE(content().tileAt(2, 1), nullptr);
    // Column 6, B, has no power chord in row 2.
    EXPECT_EQ(content().tileAt(6, 2), nullptr);
    // Five extended chords above C, one above E.
    EXPECT_NE(content().tileAt(0, 8), nullptr);
    EXPECT_NE(content().tileAt(2, 4), nullptr);
    // E carries a single extension, in row 4, so row 5 above it is empty.
    EXPECT_EQ(content().tileAt(2, 5), nullptr);

    // 900 wide less the scroll bar: columns of 127 px, tiles of 75, 5 apart from the top.
    const auto width = palette().viewport.getWidth() - palette().viewport.getScrollBarThickness();
    EXPECT_EQ(content().getWidth(), width);
    // Nine rows at an 80 px pitch (75 px tile plus 5 px gap) plus the 5 px top margin: 725.
    EXPECT_EQ(content().getHeight(), 80 * 9 + 5);
    EXPECT_EQ(tile(0, 8).getBounds(), (juce::Rectangle<int>{26, 5, 75, 75}));
    // Row 3 lies five rows below the top row 8: 5 * 80 + 5 = 405.
    EXPECT_EQ(tile(6, 3).getBounds().getY(), 5 * 80 + 5);
    // The toolbar fills the bottom 74 px of the 600 px palette, from y 526.
    EXPECT_EQ(palette().toolbar.getBounds(), (juce::Rectangle<int>{0, 526, 900, 74}));

    write_snapshot(*window, "palette_c_major_no_target");
}

TEST_F(ChordPaletteTest, ASelectedChordSizesTheTilesByWhatTheyShareWithIt)
{
    ASSERT_TRUE(settled());
    // With nothing selected, every tile rests at 0.9.
    EXPECT_DOUBLE_EQ(tileOf(c_major_triad)->currentScale(), 0.9);

    clickTile(*tileOf(c_major_triad));
    EXPECT_EQ(content().selectedChord.get(), c_major_triad);
    ASSERT_TRUE(settled());
    EXPECT_NEAR(tileOf(c_major_triad)->currentScale(), 1.0, 1e-9);
    // A minor shares two of its three pitch classes with C major, giving 0.5 + 0.5 * 2/3 ≈ 0.833.
    // D minor shares none and drops to 0.5.
    EXPECT_NEAR(tileOf(Chord{9, {3, 7}})->currentScale(), 0.5 + 0.5 * 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(tileOf(Chord{2, {3, 7}})->currentScale(), 0.5, 1e-9);
    write_snapshot(*window, "palette_c_major_c_selected");

    // A second click on the selected tile clears the selection, and the tiles return to the
    // resting size.
    clickTile(*tileOf(c_major_triad));
    EXPECT_EQ(content().selectedChord.get(), std::nullopt);
    ASSERT_TRUE(settled());
    EXPECT_NEAR(tileOf(Chord{2, {3, 7}})->currentScale(), 0.9, 1e-9);
}

TEST_F(ChordPaletteTest, NotesToMatchSwitchTheModeAndWeighTheTiles)
{
    // C and G weigh 0.45 each, E 0.1: the power chord on C outgrows the triad.
    palette().notesToMatch.set(NoteSelection{
        {note(0, 4665, 60, 1.0f), note(0, 1037, 64, 1.0f), note(0, 4666, 67, 1.0f)}, TrackHandle{}});
    // Setting notes to match switches relationsMode to match_notes on its own and relabels the
    // toolbar switch.
    EXPECT_EQ(palette().relationsMode.get(), static_cast<int>(RelationsMode::match_notes));
    EXPECT_EQ(palette().toolbar.relationsSwitch.button.getButtonText(), "Match Notes");
    ASSERT_TRUE(settled());
    // The lengths 4665, 1037 and 4666 sum to 10368, giving weights of about 0.45, 0.1 and 0.45.
    // The C power chord then scores about 1.04, above the triad, whose E holds only 0.1.
    EXPECT_NEAR(tileOf(Chord{0, {7}})->currentScale(), 1.04, 0.01);
    EXPECT_GT(tileOf(Chord{0, {7}})->currentScale(), tileOf(c_major_triad)->currentScale());
}

TEST_F(ChordPaletteTest, NotesWithoutWeightAreNoTarget)
{
    // One note has zero length and the other zero velocity, so neither adds weight and no target
    // forms.
    palette().notesToMatch.set(NoteSelection{{note(0, 0, 60, 1.0f), note(0, 2592, 64, 0.0f)}, TrackHandle{}});
    EXPECT_EQ(content().target.get(), std::nullopt);
    ASSERT_TRUE(settled());
    for (auto& column : content().columns.columns)
        for (auto& cell : column)
            if (auto* item = dynamic_cast<ChordPaletteItem*>(cell.get()))
            {
                // Exactly the resting size for every tile, never a NaN size.
                EXPECT_EQ(item->currentScale(), 0.9);
            }
}

TEST_F(ChordPaletteTest, BorrowedChordsOfGMajorAreOutlinedAndNamedInTheSongsKey)
{
    // The home scale stays the song's key, C major here, while the palette shows G major. Tiles
    // outside the home scale report inHomeScale false.
    palette().selectedScale.set(scale_named(7, "Major"));
    auto* d = tileOf(Chord{2, {4, 7}});
    auto* g = tileOf(Chord{7, {4, 7}});
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->currentState().inHomeScale);
    EXPECT_TRUE(g->currentState().inHomeScale);
    // B minor, F# diminished and G major seventh belong to G major but not to the home key.
    EXPECT_FALSE(tileOf(Chord{11, {3, 7}})->currentState().inHomeScale);
    EXPECT_FALSE(tileOf(Chord{6, {3, 6}})->currentState().inHomeScale);
    EXPECT_FALSE(tileOf(Chord{7, {4, 7, 11}})->currentState().inHomeScale);

    // Roman numerals count from the song's key, so D is II and G is V even while G major is shown.
    window->chordSymbolisation.set(static_cast<int>(ChordSymbolisation::roman_numerals));
    EXPECT_EQ(d->label().head, "II");
    EXPECT_EQ(g->label().head, "V");

    // An outlined tile shows the grid's background inside its border, a fitting one its fill.
    palette().viewport.setViewPosition(0, d->getY() - 20);
    const auto image = write_snapshot(*window, "palette_g_major_borrowed_roman");
    // Samples 10 px inside each tile's top-left corner, turning screen positions into
    // window-relative image coordinates.
    const auto inside = [&](ChordPaletteItem* item) {
        return image.getPixelAt(item->getScreenX() - window->getScreenX() + 10,
                                item->getScreenY() - window->getScreenY() + 10);
    };
    EXPECT_TRUE(near_colour(inside(d), juce::Colour{ChordPaletteContent::background}));
    EXPECT_TRUE(near_colour(inside(g), juce::Colour{0xff104163}));
}

TEST_F(ChordPaletteTest, StepsByFifthsSpellingTheKeyAsTheSongDoes)
{
    auto& selector = palette().toolbar.modeSelector;
    // to_left steps down a fifth, C to F, and stops following the home key.
    click(toolbarButton("to_left"));
    EXPECT_EQ(palette().selectedScale.get(), scale_named(5, "Major"));
    EXPECT_FALSE(selector.followsHome.get());
    click(toolbarButton("to_left"));
    // A second step reaches pitch class 10, spelled A# as the song's key spells it, on the key
    // button and on the tile.
    EXPECT_EQ(palette().selectedScale.get(), scale_named(10, "Major"));
    EXPECT_EQ(selector.keyButton.getButtonText(), screen_text("A#"));
    EXPECT_EQ(selector.modeButton.getButtonText(), "Major");
    EXPECT_TRUE(selector.keyButton.getToggleState());
    EXPECT_FALSE(selector.homeButton.getToggleState());
    EXPECT_EQ(tileOf(Chord{10, {4, 7}})->label().head, "A#");

    palette().selectedScale.set(c_major);
    // From C, to_right steps up a fifth to G.
    click(toolbarButton("to_right"));
    EXPECT_EQ(palette().selectedScale.get(), scale_named(7, "Major"));
}

TEST_F(ChordPaletteTest, HomeFollowsTheSongsKeyUntilSwitchedOff)
{
    auto& selector = palette().toolbar.modeSelector;
    // While following, a change of song key moves both homeScale and selectedScale.
    setSongScale(scale_named(2, "Minor"));
    EXPECT_EQ(palette().homeScale.get(), scale_named(2, "Minor"));
    EXPECT_EQ(palette().selectedScale.get(), scale_named(2, "Minor"));
    EXPECT_EQ(selector.keyButton.getButtonText(), "D");

    // Pressed while following: following stops, the scale stays.
    click(toolbarButton("home"));
    EXPECT_FALSE(selector.followsHome.get());
    setSongScale(scale_named(4, "Phrygian"));
    EXPECT_EQ(palette().homeScale.get(), scale_named(4, "Phrygian"));
    EXPECT_EQ(palette().selectedScale.get(), scale_named(2, "Minor"));

    // Pressed again: following starts and the palette jumps to the song's key.
    click(toolbarButton("home"));
    EXPECT_TRUE(selector.followsHome.get());
    EXPECT_TRUE(selector.homeButton.getToggleState());
    EXPECT_EQ(palette().selectedScale.get(), scale_named(4, "Phrygian"));
}

TEST_F(ChordPaletteTest, TheMenusChangeModeOrKeyAndKeepTheOther)
{
    auto& selector = palette().toolbar.modeSelector;
    palette().selectedScale.set(scale_named(2, "Minor"));
    // Opening the mode menu stops following the home key.
    click(selector.modeButton);
    EXPECT_FALSE(selector.followsHome.get());
    // The popup opens asynchronously, so the loop is pumped until a mode item exists before one is
    // chosen.
    ASSERT_TRUE(pump_until([] { return find_menu_item("Locrian") != nullptr; }));
    write_snapshot(*window, "palette_mode_menu");
    ASSERT_TRUE(choose_menu_item(mouse, "Dorian"));
    // Choosing Dorian keeps root 2.
    ASSERT_TRUE(pump_until([&] { return palette().selectedScale.get() == scale_named(2, "Dorian"); }));

    palette().selectedScale.set(scale_named(4, "Phrygian"));
    click(selector.keyButton);
    ASSERT_TRUE(pump_until([] { return find_menu_item(screen_text("A#")) != nullptr; }));
    write_snapshot(*window, "palette_key_menu");
    ASSERT_TRUE(choose_menu_item(mouse, "A"));
    // Choosing key A keeps Phrygian and moves the root to 9.
    ASSERT_TRUE(pump_until([&] { return palette().selectedScale.get() == scale_named(9, "Phrygian"); }));
    EXPECT_EQ(selector.keyButton.getButtonText(), "A");
}

TEST_F(ChordPaletteTest, ATileClickSoundsThroughTheChordPreviewAndASecondStopsIt)
{
    clickTile(*tileOf(c_major_triad));
    // The preview plays through the fake outputs; waits for at least three recorded events.
    ASSERT_TRUE(pump_until([&] { return fakeOutputs.notes().size() >= 3; }, 2000));
    std::vector<int> pitches;
    for (const auto& recorded : fakeOutputs.notes())
        if (recorded.on)
            pitches.push_back(recorded.pitch);
    // Only note-ons are kept: the triad from pitch 48, at 48, 52 and 55.
    EXPECT_EQ(pitches, (std::vector<int>{48, 52, 55}));

    // Clearing first leaves only the second click's events, and all of them must be note-offs.
    fakeOutputs.clearNotes();
    clickTile(*tileOf(c_major_triad));
    ASSERT_TRUE(pump_until([&] { return fakeOutputs.notes().size() >= 3; }, 2000));
    for (const auto& recorded : fakeOutputs.notes())
        EXPECT_FALSE(recorded.on);
}

TEST_F(ChordPaletteTest, ASongChordClickSelectsAndSoundsOnlyWhileThePaletteShows)
{
    // A chord picked in the song selects its tile and sounds while the palette is visible.
    palette().onSongChordSelected(Chord{9, {3, 7}});
    EXPECT_EQ(content().selectedChord.get(), (Chord{9, {3, 7}}));
    ASSERT_TRUE(pump_until([&] { return fakeOutputs.notes().size() >= 3; }, 2000));

    palette().setVisible(false);
    // Once hidden, even clearing the selection is ignored, so A minor stays selected.
    palette().onSongChordSelected(std::nullopt);
    EXPECT_EQ(content().selectedChord.get(), (Chord{9, {3, 7}}));
}

TEST_F(ChordPaletteTest, ADraggedTileCarriesItsChordAsOneWholeNoteVoicedInRange)
{
    // A high octave, 12, pushes the voicing up, so the test checks it still stays within 0 to 127.
    palette().previewPlayer.octave = 12;
    // Root B with intervals 3, 6 and 10: four notes, so the voicing has four pitches.
    auto& item = *tileOf(Chord{11, {3, 6, 10}});
    palette().viewport.setViewPosition(0, item.getY() - 20);
    const auto from = item.getLocalBounds().getCentre().toFloat();
    // The drop point (50, 300) inside the drop place, converted into the tile's coordinates for
    // the drag.
    const auto to = item.getLocalPoint(&window->dropPlace, juce::Point<float>{50.0f, 300.0f});
    mouse.drag(item, from, to, 12);
    ASSERT_TRUE(pump_until([&] { return !window->dropPlace.descriptions.empty(); }, 2000));

    const auto& description = window->dropPlace.descriptions.front();
    // The tag must be present before the description is decoded into chord entries.
    ASSERT_TRUE(has_drag_tag(description, drag_tags::chord_entries));
    const auto entries = chord_entries_from_drag(description);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].chord, (Chord{11, {3, 6, 10}}));
    // 10368 is one whole note, the length a dragged chord carries.
    EXPECT_EQ(entries[0].length, MusicalTime{10368});
    ASSERT_EQ(entries[0].voicing.size(), 4u);
    for (const auto& voiced : entries[0].voicing)
    {
        EXPECT_GE(voiced.pitch, 0);
        EXPECT_LE(voiced.pitch, 127);
        EXPECT_EQ(voiced.velocity, 1.0f);
    }
    // The mouse-down that started the drag selected the tile.
    EXPECT_EQ(content().selectedChord.get(), (Chord{11, {3, 6, 10}}));
}

// The item of the menu, or of one of its submenus, with this text.
juce::PopupMenu::Item item_of(const juce::PopupMenu& menu, const juce::String& text)
{
    // Iterates submenus too and returns a copy of the first item with that text; throws if there
    // is none.
    for (juce::PopupMenu::MenuItemIterator items(menu, true); items.next();)
        if (items.getItem().text == text)
            return items.getItem();
    throw std::runtime_error("no menu item " + text.toStdString());
}

TEST_F(ChordPaletteTest, TheRelationsMenuMatchesSelectedNotesOnlyWhenThereAreSome)
{
    auto& relations = palette().toolbar.relationsSwitch;
    EXPECT_EQ(relations.button.getButtonText(), "Chord Relations");
    // With no notes selected, the match item is disabled and chord-to-chord relations is the
    // ticked mode.
    EXPECT_FALSE(item_of(relations.modeMenu(), "Match against Notes").isEnabled);
    EXPECT_TRUE(item_of(relations.modeMenu(), "Highlight Chord-to-Chord Relations").isTicked);
    click(relations.button);
    ASSERT_TRUE(pump_until([] { return find_menu_item("Disabled") != nullptr; }));
    write_snapshot(*window, "palette_relations_menu");
    ASSERT_TRUE(choose_menu_item(mouse, "Disabled"));
    // Disabled is mode 2, labelled No Matching.
    ASSERT_TRUE(pump_until([&] { return palette().relationsMode.get() == 2; }));
    EXPECT_EQ(relations.button.getButtonText(), "No Matching");

    project->replaceSong(gui_test::fixture_song("sketch"));
    // Loading the sketch song and selecting a note on track handle 11 puts the selection into
    // notes_selected, which enables the match item.
    window->selection.selectNotes({note(0, 1296, 45, 0.5f)}, TrackHandle{11u});
    ASSERT_EQ(window->selection.get().index(), notes_selected);
    const auto matchNotes = item_of(relations.modeMenu(), "Match against Notes");
    ASSERT_TRUE(matchNotes.isEnabled);
    // Running the item's action directly, without a popup, sets notesToMatch and switches to mode
    // 1.
    matchNotes.action();
    EXPECT_TRUE(palette().notesToMatch.get().has_value());
    EXPECT_EQ(palette().relationsMode.get(), 1);
}

TEST_F(ChordPaletteTest, ThePreviewMenuSetsOctaveAndStrummingTickingOnlyKnownValues)
{
    auto& settings = palette().toolbar.previewSettings;
    click(settings.button);
    ASSERT_TRUE(pump_until([] { return find_menu_item("Octave") != nullptr; }));
    write_snapshot(*window, "palette_preview_menu");
    // Closes the popup and pumps so no menu stays open; the rest inspects menus built directly.
    juce::PopupMenu::dismissAllActiveMenus();
    pump_for(100);

    EXPECT_TRUE(item_of(settings.settingsMenu(), "4").isTicked);
    EXPECT_TRUE(item_of(settings.settingsMenu(), "None").isTicked);
    // Triggers items through their actions: octave 7, and 1/32 strumming, which is 10368 / 32 =
    // 324.
    item_of(settings.settingsMenu(), "7").action();
    item_of(settings.settingsMenu(), "1/32").action();
    EXPECT_EQ(palette().previewPlayer.octave, 7);
    EXPECT_EQ(palette().previewPlayer.strumming, MusicalTime{324});

    // Values with no menu entry leave every item unticked.
    palette().previewPlayer.strumming = MusicalTime{100};
    palette().previewPlayer.octave = 13;
    const auto menu = settings.settingsMenu();
    for (juce::PopupMenu::MenuItemIterator items(menu, true); items.next();)
        EXPECT_FALSE(items.getItem().isTicked) << items.getItem().text;
}

TEST_F(ChordPaletteTest, ItsStateReadsBackAndAFaultyStateStopsWhereItFails)
{
    palette().viewport.setViewPosition(0, 100);
    palette().relationsMode.set(2);
    palette().selectedScale.set(scale_named(4, "Phrygian"));
    palette().previewPlayer.octave = 6;
    const auto state = palette().getUiState();
    // nlohmann::json objects keep their keys sorted, so the dump is a fixed string.
    EXPECT_EQ(state.dump(), R"({"content_offset":100,"preview":{"octave":6,"strumming":0.0,"velocity":1.0},)"
                            R"("relationsMode":2,"selectedScale":)"
                                + nlohmann::json(scale_named(4, "Phrygian")).dump() + "}");

    // A second window on the same project reads the state back, and its grid takes the saved
    // scale.
    PaletteWindow second(*project, fakeOutputs.outputs());
    second.palette.setUiState(state);
    EXPECT_EQ(second.palette.getUiState(), state);
    EXPECT_EQ(second.palette.content.columns.scale, scale_named(4, "Phrygian"));

    // A negative octave never becomes the octave; a faulty key stops the reading and says why.
    auto faulty = state;
    faulty["preview"]["octave"] = -3;
    faulty["relationsMode"] = "two";
    std::ostringstream printed;
    // Redirects stdout to capture the message printed for a faulty key, and restores it before any
    // assertion so later output reaches the console.
    auto* previous = std::cout.rdbuf(printed.rdbuf());
    second.palette.setUiState(faulty);
    // The second read has a valid mode but still octave -3, so the bounds below test the octave
    // alone.
    faulty["relationsMode"] = 0;
    second.palette.setUiState(faulty);
    std::cout.rdbuf(previous);
    EXPECT_NE(printed.str().find('\n'), std::string::npos);
    EXPECT_GE(second.palette.previewPlayer.octave, 0);
    EXPECT_LE(second.palette.previewPlayer.octave, 12);
}

TEST_F(ChordPaletteTest, AScaleWithoutColumnsLaysOutNothing)
{
    // An empty step list and two tritone steps; neither should give any column.
    for (const auto& steps : {std::vector<std::uint16_t>{}, std::vector<std::uint16_t>{6, 6}})
    {
        auto state = palette().getUiState();
        // The scale goes in through the UI state, as a saved state would bring it.
        state["selectedScale"] = nlohmann::json(Scale{0, ScaleType{"Odd", steps}});
        palette().setUiState(state);
        EXPECT_TRUE(content().columns.columns.empty());
        EXPECT_EQ(content().getNumChildComponents(), 0);
        // Changing the width and back forces a relayout, since JUCE skips resized for an unchanged
        // size. The height is then only the 5 px top margin.
        palette().setSize(901, 600);
        palette().setSize(900, 600);
        EXPECT_EQ(content().getHeight(), 5);
        // Renders the empty grid, so painting runs with no tiles.
        snapshot(*window);
    }
}

// A key change of the song rebuilds the grid inside the notification the old tiles are
// subscribed to; under AddressSanitizer a handler of a destroyed tile would be a fault.
TEST_F(ChordPaletteTest, RepeatedSongKeyChangesWhileFollowingRebuildCleanly)
{
    window->chordSymbolisation.set(0);
    for (int i = 0; i < 60; ++i)
    {
        // Roots advance seven semitones mod 12, walking the circle of fifths, while modes cycle
        // through scale_types, so the key changes at nearly every step.
        const auto scale = Scale{(i * 7) % 12, scale_types[static_cast<std::size_t>(i) % scale_types.size()]};
        setSongScale(scale);
        ASSERT_EQ(content().columns.scale, scale);
        ASSERT_EQ(content().columns.columns.size(), 7u);
        int tiles = 0;
        for (auto& column : content().columns.columns)
            for (auto& cell : column)
                tiles += cell != nullptr ? 1 : 0;
        // The child count must equal the non-null cells, so no tile of a replaced grid remains a
        // child.
        ASSERT_EQ(content().getNumChildComponents(), tiles);
        // Every tenth change pumps the message loop so queued callbacks run between rebuilds.
        if (i % 10 == 0)
            pump_for(20);
    }
    // Undo reverts the last key change, and the grid follows the restored home scale.
    project->history.undo();
    EXPECT_EQ(content().columns.scale, palette().homeScale.get());
}
} // namespace
} // namespace orbelane::music::ui
