/*
 * GUI tests that drive the song content view with real mouse and key events on a desktop window.
 * They pump the message loop until an effect shows, then read the project's song, undo stack,
 * selection and drop indicator. The SongView fixture loads song_view_song into a Project and wraps
 * the view in SongViewHarness at 130 px per whole note, on the desktop. Its helpers query the song
 * again for every check, so each expectation sees the latest edits. Several tests write snapshots
 * or probe pixels, and nested_song and read_back tie the section depth limits to what the song
 * file reader accepts.
 */
#include "model/NoteQueries.h"
#include "model/Query.h"
#include "model/SectionCommands.h"
#include "model/SectionTree.h"
#include "model/SongFile.h"
#include "model/SongQueries.h"
#include "tests/model/SongBuilders.h"
#include "tests/support/gui/Keyboard.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/PopupMenus.h"
#include "tests/support/gui/Snapshots.h"
#include "tests/views/song/SongViewHarness.h"
#include "tests/views/song/SongViewSongs.h"
#include "views/song/SectionSettings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// The song content view driven through its window's peer. At 130 px per whole note the song of
// SongViewSongs.h lies: Verse 0 to 520 px with Am 0 to 130, F 130 to 260, G 260 to 390; Bridge
// 520 to 1040 with its two subsections closed (Inner 520 to 780, Empty 780 to 1040); Outro
// closed at 1040 to 1300. The band is y 0 to 31, the content row y 32 and below.
namespace orbelane::music::ui::testing
{
namespace
{
using gui_test::Mouse;
using music::testing::leaf;
using music::testing::nested_sections;
using music::testing::song_of;

// y coordinates used for clicks in the content row and in the section band.
constexpr float row = 50.0f;
constexpr float band = 10.0f;
const Chord aMinor{9, {3, 7}};
const Chord fMajor{5, {4, 7}};

// Searches depth-first, each child before its next sibling. Returns the first component of type T,
// or nullptr when there is none.
template <typename T>
T* find_child(juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<T*>(child))
            return found;
        if (auto* found = find_child<T>(*child))
            return found;
    }
    return nullptr;
}

// One menu item as the tests compare it: its text and whether it is enabled.
struct MenuLine
{
    std::string text;
    bool enabled;

    friend bool operator==(const MenuLine&, const MenuLine&) = default;
};

// gtest prints mismatching menu lines through this, with disabled ones marked.
std::ostream& operator<<(std::ostream& out, const MenuLine& line)
{
    return out << line.text << (line.enabled ? "" : " (disabled)");
}

// Separators are skipped, so expected lists hold only real items, in menu order.
std::vector<MenuLine> lines_of(const juce::PopupMenu& menu)
{
    std::vector<MenuLine> lines;
    for (juce::PopupMenu::MenuItemIterator it{menu}; it.next();)
    {
        const auto& item = it.getItem();
        if (!item.isSeparator)
            lines.push_back({item.text.toStdString(), item.isEnabled});
    }
    return lines;
}

// Returns false both for a disabled item and for a missing one.
bool enabled_in(const juce::PopupMenu& menu, const std::string& text)
{
    for (const auto& line : lines_of(menu))
        if (line.text == text)
            return line.enabled;
    return false;
}

// The path of the innermost of nested_sections at [0].
Path at_depth(int depth)
{
    // depth copies of index 0; depth 3 gives {0, 0, 0}.
    return Path(static_cast<std::size_t>(depth), 0u);
}

// nested_sections at [0] (0 to 520 px) and a leaf "Loose" at [1] (520 to 1040 px).
Song nested_song(int depth)
{
    // 41472 ticks are four whole notes, so each top-level section is 520 px wide at 130 px.
    return song_of({nested_sections(depth), leaf(41472, {}, {}, "Loose")});
}

// What the song reader makes of the song once it was written.
Song read_back(const Song& song)
{
    // Comparing read_back(song) with song checks that the song survives being written and opened
    // again.
    return read_song_file(write_song_file(song, std::nullopt)).song;
}

class SongView : public ::testing::Test
{
protected:
    // Every test starts from the same fixture song.
    SongView() { project.replaceSong(song_view_song()); }

    // A call-out left open owns itself; it goes before the project does.
    ~SongView() override
    {
        // The destructor body runs before any member is destroyed. Cancelling modal components and
        // pumping here therefore removes them while the harness and the project still exist.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        gui_test::pump_for(100);
    }

    // Returns a fresh copy on each call.
    Song song() const { return query<Song>(project.song, full_song{}); }
    std::size_t undoSteps() const { return project.history.getUndoStack().size(); }

    const Section& section(const Path& path) const
    {
        // The copy is kept in current so the returned reference outlives this call. The reference
        // stays valid only until section() runs again, which roots() and chordLength() also do.
        // Walking the path uses at() and std::get, so a bad index or a section on the path that
        // holds chords throws.
        current = song();
        const Section* node = &current.sections.at(path.front());
        for (std::size_t i = 1; i < path.size(); ++i)
            node = &std::get<std::vector<Section>>(node->children).at(path[i]);
        return *node;
    }

    std::vector<int> roots(const Path& path) const
    {
        std::vector<int> result;
        // The section must hold Clips; one holding subsections throws.
        for (const auto& entry : std::get<Clips>(section(path).children).chords)
            result.push_back(entry.chord.root);
        return result;
    }

    MusicalTime chordLength(const Path& sectionPath, std::size_t index) const
    {
        return std::get<Clips>(section(sectionPath).children).chords.at(index).length;
    }

    // nullopt when no chords are selected.
    std::optional<std::set<Path>> chords() const { return harness.selection.selectedChords(); }
    std::optional<std::set<Path>> sections() const { return harness.selection.selectedSections(); }

    bool dragging() { return harness.isDragAndDropActive(); }

    // Drags with the mouse through these points, one move each, then lets go and waits for the
    // drag and drop to end.
    void dragThrough(juce::Component& from, juce::Point<float> start, const std::vector<juce::Point<float>>& points)
    {
        mouse.down(from, start);
        for (const auto& point : points)
            mouse.dragTo(view, point);
        mouse.up(view, points.back());
        // points must not be empty, because the release happens at its last element.
        gui_test::pump_until([this] { return !dragging(); });
    }

    void openMenuAt(juce::Point<float> point)
    {
        // A right-button click, which opens the context menu of whatever it hits.
        mouse.click(view, point, juce::ModifierKeys::rightButtonModifier);
    }

    void closeMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // The view takes clicks again only once the container has seen the menu close.
        gui_test::pump_until([this] {
            // Both menus used by the tests are checked, since either may have been open.
            return gui_test::find_menu_item("Cut") == nullptr && gui_test::find_menu_item("New Section") == nullptr
                   && harness.getBlockDepth() == 0;
        });
        gui_test::pump_for(100);
    }

    SectionSettings* openSectionSettings(juce::Point<float> bandPoint)
    {
        // The left click selects the section first, so the menu then acts on it. Returns nullptr
        // when the menu item cannot be chosen.
        mouse.click(view, bandPoint);
        openMenuAt(bandPoint);
        if (!gui_test::choose_menu_item(mouse, "Name and Color"))
            return nullptr;
        gui_test::pump_until([this] { return find_child<SectionSettings>(harness) != nullptr; });
        return find_child<SectionSettings>(harness);
    }

    // The declaration order matters: the harness takes the project, and the desktop and view take
    // the harness. Members are destroyed in reverse order, so the window goes first and the
    // project last.
    Project project;
    SongViewHarness harness{project, 130.0f};
    gui_test::OnDesktop desktop{harness, {40, 40, 1400, 200}};
    SongContentComponent& view = harness.view;
    Mouse mouse;
    // The backing store for the reference that section() returns.
    mutable Song current;
};

TEST_F(SongView, ClickingAChordSelectsItAndHandsItToThePalette)
{
    // 195 px lies inside F (130 to 260). The click selects [0, 1] and hands F to the palette.
    mouse.click(view, {195, row});
    EXPECT_EQ(chords(), (std::set<Path>{{0, 1}}));
    ASSERT_FALSE(harness.chordsClicked.empty());
    EXPECT_EQ(harness.chordsClicked.back(), fMajor);

    // The only selected chord, clicked again: deselected, and the palette gets nothing.
    mouse.click(view, {200, row});
    EXPECT_FALSE(chords().has_value());
    EXPECT_EQ(harness.chordsClicked.back(), std::nullopt);

    mouse.click(view, {65, row});
    EXPECT_EQ(harness.chordsClicked.back(), aMinor);
    // With two chords selected, the palette gets nullopt rather than either chord.
    mouse.holdKeys(view, juce::ModifierKeys::shiftModifier);
    mouse.click(view, {195, row});
    mouse.holdKeys(view, {});
    EXPECT_EQ(chords(), (std::set<Path>{{0, 0}, {0, 1}}));
    EXPECT_EQ(harness.chordsClicked.back(), std::nullopt);

    // Shift-click on a selected chord removes it.
    mouse.holdKeys(view, juce::ModifierKeys::shiftModifier);
    mouse.click(view, {65, row});
    mouse.holdKeys(view, {});
    EXPECT_EQ(chords(), (std::set<Path>{{0, 1}}));
}

TEST_F(SongView, CtrlExtendsTheSelectionAsShiftDoes)
{
    for (const auto extend : {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier})
    {
        // The body runs once with Shift and once with Ctrl, expecting the same selections each
        // time.
        SCOPED_TRACE(extend == juce::ModifierKeys::shiftModifier ? "Shift" : "Ctrl");
        mouse.click(view, {65, row});
        mouse.holdKeys(view, extend);
        mouse.click(view, {195, row});
        EXPECT_EQ(chords(), (std::set<Path>{{0, 0}, {0, 1}}));
        EXPECT_EQ(harness.chordsClicked.back(), std::nullopt);
        mouse.click(view, {65, row});
        EXPECT_EQ(chords(), (std::set<Path>{{0, 1}}));
        // Where there is nothing, an extending click keeps the selection.
        mouse.click(view, {1350, row});
        EXPECT_EQ(chords(), (std::set<Path>{{0, 1}}));
        mouse.holdKeys(view, {});

        // 200 px in the band is the Verse and 650 px is the Bridge. The extending click adds the
        // Bridge to the Verse.
        mouse.click(view, {200, band});
        mouse.holdKeys(view, extend);
        mouse.click(view, {650, band});
        mouse.holdKeys(view, {});
        EXPECT_EQ(sections(), (std::set<Path>{{0}, {1}}));
        // A plain click beyond the song, at 1350 px, clears the selection.
        mouse.click(view, {1350, row});
        EXPECT_EQ(harness.selection.get().index(), nothing_selected);
        gui_test::pump_for(400); // no double click
    }
}

TEST_F(SongView, ClicksOnSectionsAndEmptySpace)
{
    // The empty part of the content row below a section selects that section.
    mouse.click(view, {450, row});
    EXPECT_EQ(sections(), (std::set<Path>{{0}}));
    mouse.click(view, {650, band});
    EXPECT_EQ(sections(), (std::set<Path>{{1}}));
    // A closed subsection is an item of the content row.
    mouse.click(view, {650, row});
    EXPECT_EQ(sections(), (std::set<Path>{{1, 0}}));
    // Beyond the song: nothing.
    mouse.click(view, {1350, row});
    EXPECT_EQ(harness.selection.get().index(), nothing_selected);
}

TEST_F(SongView, DraggingAChordsEndByThreeGridStepsIsOneUndoStep)
{
    mouse.click(view, {65, row});
    const auto before = undoSteps();
    // 2 px left of Am's end; an eighth note is 16.25 px.
    mouse.drag(view, {128, row}, {128 + 3 * 16.25f, row});
    // Three eighths added: 3 × 1296 = 3888 ticks. The many mouse moves still count as a single
    // undo step.
    EXPECT_EQ(chordLength({0}, 0), 10368 + 3 * 1296);
    EXPECT_EQ(undoSteps(), before + 1);
    project.history.undo();
    EXPECT_EQ(chordLength({0}, 0), 10368);
}

TEST_F(SongView, TheShortestChordLengthHolds)
{
    mouse.click(view, {65, row});
    const auto before = undoSteps();
    // Dragged nearly to the chord's start, the length stops at 1296, an eighth.
    mouse.drag(view, {128, row}, {1, row}, 16);
    EXPECT_EQ(chordLength({0}, 0), 1296);
    EXPECT_EQ(undoSteps(), before + 1);
    project.history.undo();
    EXPECT_EQ(chordLength({0}, 0), 10368);
}

TEST_F(SongView, TheResizeCursorShowsNearAnItemsEnd)
{
    // 120 px is 10 px from Am's end at 130 and shows the resize cursor; 110 px (20 px away) does
    // not.
    mouse.move(view, {120, row});
    EXPECT_EQ(view.getMouseCursor(), juce::MouseCursor{juce::MouseCursor::LeftRightResizeCursor});
    mouse.move(view, {110, row});
    EXPECT_EQ(view.getMouseCursor(), juce::MouseCursor{juce::MouseCursor::ParentCursor});
}

TEST_F(SongView, UndoDuringAResizeEndsIt)
{
    mouse.click(view, {65, row});
    mouse.down(view, {128, row});
    mouse.dragTo(view, {170, row});
    ASSERT_GT(chordLength({0}, 0), 10368);
    // Undo in the middle of a drag restores the length. The further drag and the release apply
    // nothing, and the step stays available to redo.
    project.history.undo();
    mouse.dragTo(view, {200, row});
    mouse.up(view, {200, row});
    EXPECT_EQ(chordLength({0}, 0), 10368);
    EXPECT_TRUE(project.history.canRedo());
}

TEST_F(SongView, DraggingAChordOntoAnothersStartMovesIt)
{
    // 325 px is inside G (260 to 390).
    mouse.click(view, {325, row});
    const auto before = undoSteps();
    mouse.down(view, {325, row});
    for (const float x : {310.0f, 260.0f, 200.0f, 140.0f})
        mouse.dragTo(view, {x, row});
    // 10 px after F's start: before F.
    EXPECT_EQ(view.getDropIndicator(), (DropIndicator{InsertionPoint{10368, content_row}}));
    gui_test::write_snapshot(harness, "song-view-mid-drag");
    mouse.up(view, {140, row});
    gui_test::pump_until([this] { return !dragging(); });

    // G moved before F, and the moved chord stays selected at its new index.
    EXPECT_EQ(roots({0}), (std::vector<int>{9, 7, 5}));
    EXPECT_EQ(chords(), (std::set<Path>{{0, 1}}));
    EXPECT_EQ(undoSteps(), before + 1);
    // The indicator is cleared once the drop has finished.
    EXPECT_EQ(view.getDropIndicator(), (DropIndicator{std::monostate{}}));
    project.history.undo();
    // Undo puts G back after F.
    EXPECT_EQ(roots({0}), (std::vector<int>{9, 5, 7}));
}

TEST_F(SongView, AltCopiesADraggedChord)
{
    mouse.click(view, {325, row});
    // Alt pressed only after the drag began: the drop reads the keys held when it happens.
    mouse.down(view, {325, row});
    mouse.dragTo(view, {300, row});
    mouse.dragTo(view, {100, row});
    mouse.holdKeys(view, juce::ModifierKeys::altModifier);
    mouse.dragTo(view, {5, row});
    // The cursor shown while Alt is held; it changes as Alt is released and returns when Alt is
    // held again.
    const auto copying = view.getMouseCursor();
    mouse.holdKeys(view, {});
    mouse.dragTo(view, {6, row});
    EXPECT_NE(view.getMouseCursor(), copying);
    mouse.holdKeys(view, juce::ModifierKeys::altModifier);
    mouse.dragTo(view, {5, row});
    EXPECT_EQ(view.getMouseCursor(), copying);
    mouse.up(view, {5, row});
    mouse.holdKeys(view, {});
    gui_test::pump_until([this] { return !dragging(); });

    // Dropped 5 px into Am, before it: a copy of G comes first, and the original G stays last.
    // Only the copy is selected.
    EXPECT_EQ(roots({0}), (std::vector<int>{7, 9, 5, 7}));
    EXPECT_EQ(chords(), (std::set<Path>{{0, 0}}));
}

TEST_F(SongView, AChordDragOfLessThanTenPixelsMovesNothing)
{
    mouse.click(view, {325, row});
    // An 8 px move stays under the 10 px threshold, so no drag starts.
    mouse.drag(view, {325, row}, {317, row});
    EXPECT_FALSE(dragging());
    EXPECT_EQ(roots({0}), (std::vector<int>{9, 5, 7}));
}

TEST_F(SongView, WithNotesSelectedADragMovesNothing)
{
    auto withNotes = song_view_song();
    // A track id added only for this test, holding one note in the Verse.
    constexpr std::uint32_t bass = 301;
    withNotes.tracks.push_back(music::testing::track(bass, "Bass"));
    std::get<Clips>(withNotes.sections[0].children).clipByTrack[bass] = {Note{0, 2592, 45, 0.8f}};
    project.replaceSong(withNotes);
    harness.selection.selectNotes(query<std::vector<Note>>(project.song, all_notes_in_track{bass}), bass);
    const auto selected = harness.selection.get();
    ASSERT_EQ(selected.index(), notes_selected);
    const auto before = song();
    const auto steps = undoSteps();

    // From beyond the song's end, where a press selects nothing, over the chords and sections.
    mouse.down(view, {1350, row});
    for (const float x : {1300.0f, 1000.0f, 600.0f, 200.0f})
    {
        mouse.dragTo(view, {x, row});
        EXPECT_FALSE(dragging()) << x;
    }
    mouse.up(view, {200, row});
    gui_test::pump_until([this] { return !dragging(); });

    // The drag leaves the song, the undo stack and the note selection exactly as they were.
    EXPECT_EQ(song(), before);
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_EQ(harness.selection.get(), selected);
}

TEST_F(SongView, ASectionDraggedIntoItsOwnChildIsRefused)
{
    // The Bridge, [1], is selected in the band.
    mouse.click(view, {650, band});
    ASSERT_EQ(sections(), (std::set<Path>{{1}}));
    const auto before = song();
    const auto steps = undoSteps();

    mouse.down(view, {650, band});
    mouse.dragTo(view, {640, band});
    mouse.dragTo(view, {10, band});
    // Over the band before the Verse, a valid insertion point at 0 is shown.
    EXPECT_EQ(view.getDropIndicator(), (DropIndicator{InsertionPoint{0, sections_band}}));
    // 600 px in the row is the Bridge's own closed subsection. The indicator goes away there, and
    // releasing changes nothing.
    mouse.dragTo(view, {600, row});
    EXPECT_EQ(view.getDropIndicator(), (DropIndicator{std::monostate{}}));
    mouse.up(view, {600, row});
    gui_test::pump_until([this] { return !dragging(); });

    EXPECT_EQ(song(), before);
    EXPECT_EQ(undoSteps(), steps);
}

TEST_F(SongView, ASectionDraggedBeforeAnotherMovesAsOneUndoStep)
{
    mouse.click(view, {650, band});
    const auto steps = undoSteps();
    // Released 10 px into the Verse's band, the Bridge is placed before it and stays selected at
    // [0].
    dragThrough(view, {650, band}, {{630, band}, {300, band}, {10, band}});
    EXPECT_EQ(section({0}).name, "Bridge");
    EXPECT_EQ(section({1}).name, "Verse");
    EXPECT_EQ(sections(), (std::set<Path>{{0}}));
    EXPECT_EQ(undoSteps(), steps + 1);
    project.history.undo();
    EXPECT_EQ(section({0}).name, "Verse");
}

TEST_F(SongView, ASongReplacedDuringADragDropsNothing)
{
    mouse.click(view, {325, row});
    mouse.down(view, {325, row});
    mouse.dragTo(view, {300, row});
    mouse.dragTo(view, {200, row});
    ASSERT_TRUE(dragging());
    auto replacement = song_view_song();
    // The replacement drops the Outro, [2], while the drag is running.
    replacement.sections.erase(replacement.sections.begin() + 2);
    project.replaceSong(replacement);
    mouse.dragTo(view, {5, row});
    // After the replacement, the drag shows no target and releasing applies nothing.
    EXPECT_EQ(view.getDropIndicator(), (DropIndicator{std::monostate{}}));
    mouse.up(view, {5, row});
    gui_test::pump_until([this] { return !dragging(); });
    EXPECT_EQ(song(), replacement);
}

TEST_F(SongView, PaletteChordsDropWhereTheIndicatorShows)
{
    const auto dMinor = Chord{2, {3, 7}};
    // The middle of F: replaced, and the new chord selected.
    dragThrough(harness.tile, {30, 20}, {{40, 20}, {195, 60}, {195, row}});
    // The middle of F is replaced by D minor, and the new chord is selected.
    EXPECT_EQ(roots({0}), (std::vector<int>{9, 2, 7}));
    EXPECT_EQ(chords(), (std::set<Path>{{0, 1}}));

    // 10 px after the first chord's start: before it.
    dragThrough(harness.tile, {30, 20}, {{40, 20}, {10, 60}, {10, row}});
    // 10 px into Am, the chord is inserted before it at [0, 0].
    EXPECT_EQ(roots({0}), (std::vector<int>{2, 9, 2, 7}));
    EXPECT_EQ(chords(), (std::set<Path>{{0, 0}}));

    // Beyond the song's end: a new section holding it, selected.
    dragThrough(harness.tile, {30, 20}, {{40, 20}, {1350, 60}, {1350, row}});
    ASSERT_EQ(song().sections.size(), 4u);
    EXPECT_EQ(roots({3}), (std::vector<int>{2}));
    EXPECT_EQ(sections(), (std::set<Path>{{3}}));
    EXPECT_EQ(std::get<Clips>(section({3}).children).chords.front().chord, dMinor);

    // Each of the three drops is one undo step, so three undos restore the fixture song.
    for (int i = 0; i < 3; ++i)
        project.history.undo();
    EXPECT_EQ(song().sections.size(), 3u);
    EXPECT_EQ(roots({0}), (std::vector<int>{9, 5, 7}));
}

TEST_F(SongView, ContextMenusOfferTheirItems)
{
    // The menus are built from the selection passed in, or from the current selection, without
    // being opened on screen.
    auto& menus = view.getContextMenu();
    mouse.click(view, {65, row});
    EXPECT_EQ(lines_of(menus.chordMenu()),
              (std::vector<MenuLine>{{"Cut", true}, {"Copy", true}, {"Paste", false}, {"Delete", true}}));

    mouse.click(view, {650, band});
    EXPECT_EQ(lines_of(menus.sectionMenu({{1}})), (std::vector<MenuLine>{{"Name and Color", true},
                                                                          {"Cut", true},
                                                                          {"Copy", true},
                                                                          {"Paste", false},
                                                                          {"Delete", true},
                                                                          {"Set Playback Region", true},
                                                                          {"Insert New Sub-Section", true},
                                                                          {"Wrap In New Section", false},
                                                                          {"Select All Sections", true}}));
    const auto enabledOf = [](const juce::PopupMenu& menu, const std::string& text) {
        for (const auto& line : lines_of(menu))
            if (line.text == text)
                return line.enabled;
        return false;
    };
    // A section holding chords takes no subsection; two sections do not, but can be wrapped
    // when they are siblings.
    EXPECT_FALSE(enabledOf(menus.sectionMenu({{0}}), "Insert New Sub-Section"));
    EXPECT_FALSE(enabledOf(menus.sectionMenu({{0}, {2}}), "Insert New Sub-Section"));
    EXPECT_TRUE(enabledOf(menus.sectionMenu({{0}, {2}}), "Wrap In New Section"));
    // [1, 0] and [1, 1] are siblings and can be wrapped; [1, 0] and [2] lie at different levels
    // and cannot.
    EXPECT_TRUE(enabledOf(menus.sectionMenu({{1, 0}, {1, 1}}), "Wrap In New Section"));
    EXPECT_FALSE(enabledOf(menus.sectionMenu({{1, 0}, {2}}), "Wrap In New Section"));

    // With nothing selected, only the empty-space menu applies.
    harness.selection.set(std::monostate{});
    EXPECT_EQ(lines_of(menus.emptyMenu()), (std::vector<MenuLine>{{"New Section", true},
                                                                   {"Select All Sections", true},
                                                                   {"Cut", false},
                                                                   {"Copy", false},
                                                                   {"Paste", false},
                                                                   {"Delete", false}}));
}

TEST_F(SongView, ARightClickOpensTheMenuOfWhatItSelects)
{
    // An unselected chord is selected on mouse-down: the chord menu.
    openMenuAt({65, row});
    ASSERT_TRUE(gui_test::pump_until([] { return gui_test::find_menu_item("Cut") != nullptr; }));
    EXPECT_EQ(chords(), (std::set<Path>{{0, 0}}));
    // The chord menu carries no "Name and Color" item.
    EXPECT_EQ(gui_test::find_menu_item("Name and Color"), nullptr);
    gui_test::write_snapshot(harness, "song-view-chord-menu");
    closeMenus();

    // A right click in the band opens the section menu.
    openMenuAt({450, band});
    ASSERT_TRUE(gui_test::pump_until([] { return gui_test::find_menu_item("Name and Color") != nullptr; }));
    gui_test::write_snapshot(harness, "song-view-section-menu");
    closeMenus();

    // Empty space clears the selection, notes included, and offers a new section.
    harness.selection.selectNotes({Note{0, 1296, 60, 0.8f}}, std::nullopt);
    openMenuAt({1350, row});
    ASSERT_TRUE(gui_test::pump_until([] { return gui_test::find_menu_item("New Section") != nullptr; }));
    EXPECT_EQ(harness.selection.get().index(), nothing_selected);
    gui_test::write_snapshot(harness, "song-view-empty-menu");
    const auto steps = undoSteps();
    // Choosing "New Section" appends a fourth section as one undo step.
    ASSERT_TRUE(gui_test::choose_menu_item(mouse, "New Section"));
    gui_test::pump_until([this] { return song().sections.size() == 4; });
    EXPECT_EQ(song().sections.size(), 4u);
    EXPECT_EQ(undoSteps(), steps + 1);
}

// A song nested deeper than the reader takes could be saved but never opened again.
TEST_F(SongView, SectionMenuNestsNoDeeperThanTheSongReaderAccepts)
{
    auto& menus = view.getContextMenu();
    // The innermost section already sits at the deepest accepted level, so it takes no subsection.
    // Wrapping [0] and [1] would push that section one level deeper.
    project.replaceSong(nested_song(max_section_depth));
    EXPECT_FALSE(enabled_in(menus.sectionMenu({at_depth(max_section_depth)}), "Insert New Sub-Section"));
    EXPECT_FALSE(enabled_in(menus.sectionMenu({{0}, {1}}), "Wrap In New Section"));
    // 260 px in the band lands on the innermost of the nested sections, which the right click
    // selects.
    openMenuAt({260, band});
    ASSERT_TRUE(gui_test::pump_until([] { return gui_test::find_menu_item("Name and Color") != nullptr; }));
    EXPECT_EQ(sections(), (std::set<Path>{at_depth(max_section_depth)}));
    gui_test::write_snapshot(harness, "song-view-section-menu-at-the-deepest-level");
    closeMenus();

    struct Case
    {
        const char* item;
        std::set<Path> selected;
        // Over a selected section in the band: the menu keeps the selection.
        juce::Point<float> at;
    };
    // One level short of the limit, each action must stay allowed, and the result must reach
    // exactly the limit.
    const std::vector<Case> cases{
        {"Insert New Sub-Section", {at_depth(max_section_depth - 1)}, {260, band}},
        {"Wrap In New Section", {{0}, {1}}, {650, band}},
    };
    for (const auto& [item, selected, at] : cases)
    {
        SCOPED_TRACE(item);
        project.replaceSong(nested_song(max_section_depth - 1));
        // The selection is set directly; the right click over a selected section in the band keeps
        // it.
        harness.selection.set(section_selection(selected));
        openMenuAt(at);
        ASSERT_EQ(sections(), selected);
        ASSERT_TRUE(gui_test::choose_menu_item(mouse, item));
        // Each case replaced the song just before, and the test waits for the one step the command
        // adds.
        ASSERT_TRUE(gui_test::pump_until([this] { return undoSteps() == 1; }));
        const auto nested = song();
        EXPECT_EQ(section_levels(nested.sections), max_section_depth);
        // The deepest song the menu can make must still read back unchanged.
        EXPECT_EQ(read_back(nested), nested);
        closeMenus();
    }
}

TEST_F(SongView, DroppedSectionsNestNoDeeperThanTheSongReaderAccepts)
{
    for (const auto depth : {max_section_depth - 1, max_section_depth})
    {
        SCOPED_TRACE(depth);
        project.replaceSong(nested_song(depth));
        const auto before = song();
        // 650 px in the band is "Loose", [1].
        mouse.click(view, {650, band});
        ASSERT_EQ(sections(), (std::set<Path>{{1}}));

        // Into the innermost section, an empty leaf that takes subsections.
        mouse.down(view, {650, band});
        mouse.dragTo(view, {630, band});
        // 260 px in the row lies over the innermost nested section, an empty leaf.
        mouse.dragTo(view, {260, row});
        const auto refused = depth == max_section_depth;
        // At the full depth the drop would go one level too deep, so no indicator shows. One level
        // shallower, it is accepted.
        EXPECT_EQ(view.getDropIndicator() == DropIndicator{std::monostate{}}, refused);
        mouse.up(view, {260, row});
        gui_test::pump_until([this] { return !dragging(); });

        const auto after = song();
        if (refused)
        {
            EXPECT_EQ(after, before);
            continue;
        }
        // Loose now sits inside the nested sections, so only one top-level section remains.
        EXPECT_EQ(after.sections.size(), 1u);
        EXPECT_EQ(section_levels(after.sections), max_section_depth);
        EXPECT_EQ(read_back(after), after);
    }
}

TEST_F(SongView, SetPlaybackRegionSpansTheSelectedSections)
{
    // The selection skips the Bridge, yet the region runs from the Verse's start to the Outro's
    // end at 103680.
    harness.selection.set(section_selection({{0}, {2}}));
    openMenuAt({200, band});
    ASSERT_TRUE(gui_test::choose_menu_item(mouse, "Set Playback Region"));
    ASSERT_TRUE(gui_test::pump_until([this] { return query<LoopRegion>(project.song, looping{}).enabled; }));
    EXPECT_EQ(query<LoopRegion>(project.song, looping{}), (LoopRegion{true, 0, 103680}));
}

TEST_F(SongView, SectionSettingsRenameAndRecolourAsOneUndoStep)
{
    auto* settings = openSectionSettings({200, band});
    ASSERT_NE(settings, nullptr);
    auto& name = settings->getNameEditor();
    ASSERT_TRUE(gui_test::pump_until([&] { return name.hasKeyboardFocus(false); }));
    EXPECT_EQ(name.getText(), "Verse");
    gui_test::write_snapshot(harness, "song-view-section-settings");
    const auto steps = undoSteps();

    // Backspace edits the name; it never reaches the editor's Delete.
    for (int i = 0; i < 5; ++i)
        gui_test::press_key(juce::KeyPress{juce::KeyPress::backspaceKey});
    EXPECT_EQ(name.getText(), "");
    EXPECT_TRUE(name.hasKeyboardFocus(false));
    EXPECT_EQ(song().sections.size(), 3u);

    gui_test::type_text("Chorus");
    gui_test::press_key(juce::KeyPress{juce::KeyPress::returnKey});
    EXPECT_TRUE(gui_test::pump_until([this] { return section({0}).name == "Chorus"; }));
    // Two colour clicks: only the last one stays. The name and both colours together make up a
    // single undo step.
    for (const std::size_t colour : {2u, 4u})
    {
        auto& button = settings->getColourButton(colour);
        mouse.click(button, button.getLocalBounds().getCentre().toFloat());
    }
    EXPECT_EQ(section({0}).color, section_colour_table[4]);
    EXPECT_EQ(undoSteps(), steps + 1);

    project.history.undo();
    // One undo restores both the old name and the first colour.
    EXPECT_EQ(section({0}).name, "Verse");
    EXPECT_EQ(section({0}).color, section_colour_table[0]);
}

TEST_F(SongView, SectionSettingsKeepAChangedNameWhenAClickAwayClosesThem)
{
    struct Case
    {
        const char* what;
        juce::String typed;
        std::optional<std::size_t> colour;
    };
    const std::vector<Case> cases{{"a name", "Chorus", std::nullopt},
                                  {"a name, then a colour", "Chorus", 3u},
                                  {"nothing", "", std::nullopt}};
    for (const auto& [what, typed, colour] : cases)
    {
        SCOPED_TRACE(what);
        const auto before = song();
        const auto steps = undoSteps();
        auto* settings = openSectionSettings({200, band});
        ASSERT_NE(settings, nullptr);
        auto& name = settings->getNameEditor();
        ASSERT_TRUE(gui_test::pump_until([&] { return name.hasKeyboardFocus(false); }));
        if (typed.isNotEmpty())
        {
            // One backspace per existing character, so the typed name replaces the old one.
            for (auto length = name.getText().length(); length > 0; --length)
                gui_test::press_key(juce::KeyPress{juce::KeyPress::backspaceKey});
            gui_test::type_text(typed);
        }
        if (colour)
        {
            auto& button = settings->getColourButton(*colour);
            mouse.click(button, button.getLocalBounds().getCentre().toFloat());
        }

        // The click away lands in the Bridge, which closes the panel.
        mouse.click(view, {900, row});

        ASSERT_TRUE(gui_test::pump_until(
            [this] { return find_child<SectionSettings>(harness) == nullptr && harness.getBlockDepth() == 0; }));
        EXPECT_EQ(section({0}).name, typed.isEmpty() ? "Verse" : typed.toStdString());
        EXPECT_EQ(section({0}).color, section_colour_table[colour.value_or(0)]);
        // An untouched name adds no step. A name, with or without a colour after it, adds exactly
        // one.
        EXPECT_EQ(undoSteps(), steps + (typed.isEmpty() ? 0 : 1));
        if (undoSteps() > steps)
            project.history.undo();
        EXPECT_EQ(song(), before);
    }
}

// The name is the sections' as it is typed, before Return or a click away: whatever saves,
// closes or replaces the song next finds it there, even a key pressed before any message is
// handled. Return and Escape hand the keyboard focus to the panel, where the editor's command
// keys are heard, and keep the panel and its one undo step; a further Escape there closes it.
// An untouched panel adds no step; an edit from elsewhere shows in the field.
TEST_F(SongView, SectionSettingsApplyTheNameAsItIsTyped)
{
    const auto steps = undoSteps();
    auto* settings = openSectionSettings({200, band});
    ASSERT_NE(settings, nullptr);
    auto& name = settings->getNameEditor();
    ASSERT_TRUE(gui_test::pump_until([&] { return name.hasKeyboardFocus(false); }));
    // Return without any edit moves focus to the panel and adds no step.
    gui_test::press_key(juce::KeyPress{juce::KeyPress::returnKey});
    EXPECT_TRUE(settings->hasKeyboardFocus(false));
    gui_test::pump_for(100);
    EXPECT_EQ(undoSteps(), steps);

    for (const auto& key : {juce::KeyPress{juce::KeyPress::returnKey}, juce::KeyPress{juce::KeyPress::escapeKey}})
    {
        SCOPED_TRACE(key.getTextDescription());
        mouse.click(name, name.getLocalBounds().getCentre().toFloat());
        // Ctrl+A selects the whole name, so the typing below replaces it.
        gui_test::press_key(juce::KeyPress('a', juce::ModifierKeys::ctrlModifier, 0));
        gui_test::type_text("Cho");
        // Each keystroke reaches the section at once, and only the Verse changes.
        EXPECT_EQ(section({0}).name, "Cho");
        gui_test::type_text("rus");
        EXPECT_EQ(section({0}).name, "Chorus");
        EXPECT_EQ(section({1}).name, "Bridge");
        // Both rounds of editing keep to the one step the panel opened.
        EXPECT_EQ(undoSteps(), steps + 1);

        gui_test::press_key(key);
        EXPECT_TRUE(settings->hasKeyboardFocus(false));
        gui_test::pump_for(100);
        // Neither Return nor Escape in the editor closes the panel.
        EXPECT_EQ(find_child<SectionSettings>(harness), settings);
        EXPECT_EQ(section({0}).name, "Chorus");
        EXPECT_EQ(undoSteps(), steps + 1);
    }

    project.history.undo();
    EXPECT_EQ(section({0}).name, "Verse");
    // Undo also resets the field to the restored name.
    EXPECT_EQ(name.getText(), "Verse");
    EXPECT_EQ(undoSteps(), steps);

    // Escape while the panel itself has focus closes it.
    gui_test::press_key(juce::KeyPress{juce::KeyPress::escapeKey});
    EXPECT_TRUE(gui_test::pump_until([this] { return find_child<SectionSettings>(harness) == nullptr; }));
}

TEST_F(SongView, SectionSettingsCloseWithoutApplyingOnceTheTreeChanged)
{
    auto* settings = openSectionSettings({200, band});
    ASSERT_NE(settings, nullptr);
    // Another edit takes the section away; [0] is now the Bridge.
    project.history.apply(remove_sections{std::set<Path>{{0}}}, false);
    const auto after = song();
    auto& button = settings->getColourButton(4);
    // The colour click closes the panel and leaves the song as the removal left it.
    mouse.click(button, button.getLocalBounds().getCentre().toFloat());
    EXPECT_TRUE(gui_test::pump_until([this] { return find_child<SectionSettings>(harness) == nullptr; }));
    EXPECT_EQ(song(), after);
}

TEST_F(SongView, SectionSettingsEditAllSelectedSectionsAtOnce)
{
    mouse.click(view, {200, band});
    mouse.holdKeys(view, juce::ModifierKeys::shiftModifier);
    mouse.click(view, {650, band});
    mouse.holdKeys(view, {});
    openMenuAt({650, band});
    ASSERT_TRUE(gui_test::choose_menu_item(mouse, "Name and Color"));
    ASSERT_TRUE(gui_test::pump_until([this] { return find_child<SectionSettings>(harness) != nullptr; }));
    auto& name = find_child<SectionSettings>(harness)->getNameEditor();
    ASSERT_TRUE(gui_test::pump_until([&] { return name.hasKeyboardFocus(false); }));
    // The two sections have different names, so the field opens empty.
    EXPECT_EQ(name.getText(), "");
    gui_test::type_text("Part");
    gui_test::press_key(juce::KeyPress{juce::KeyPress::returnKey});
    EXPECT_TRUE(gui_test::pump_until([this] { return section({0}).name == "Part"; }));
    // Both selected sections are renamed, while the Outro is left alone.
    EXPECT_EQ(section({1}).name, "Part");
    EXPECT_EQ(section({2}).name, "Outro");
}

TEST_F(SongView, PaintsSectionsChordsAndSelection)
{
    harness.selection.set(section_selection({{0}}));
    const auto image = gui_test::write_snapshot(view, "song-view-sections-selected");
    // Am's box in its quality colour; the Verse's box tinted by its colour.
    EXPECT_TRUE(gui_test::near_colour(image.getPixelAt(65, 40), juce::Colour{0xffa03788}));
    // The empty part of the selected Verse is drawn with a translucent tint blended over the
    // background.
    EXPECT_TRUE(gui_test::near_colour(image.getPixelAt(450, 50),
                                      gui_test::blended(juce::Colour{0xff0e1848}, juce::Colour{0x32a03788})));
    // The closed subsection in its own colour at full alpha.
    EXPECT_TRUE(gui_test::near_colour(image.getPixelAt(650, 60), juce::Colour{0xff376ea0}));

    harness.selection.set(chord_selection({{0, 1}}));
    harness.chordSymbolStyle.set(0);
    gui_test::write_snapshot(view, "song-view-chord-selected-roman");
    // A saved state may hold any style: drawn as pitch names.
    harness.chordSymbolStyle.set(7);
    const auto odd = gui_test::snapshot(view);
    harness.chordSymbolStyle.set(1);
    const auto names = gui_test::snapshot(view);
    // Samples F's box (130 to 260 px). Style 7 must draw exactly what style 1 draws.
    for (int x = 130; x < 260; x += 3)
        for (int y = 33; y < 70; y += 3)
            ASSERT_EQ(odd.getPixelAt(x, y), names.getPixelAt(x, y)) << x << " " << y;
}

TEST_F(SongView, PinchZoomKeepsTheTimeUnderTheMouse)
{
    // Pinching by 2 at 260 px doubles the width to 260 px per whole note. The time under the
    // mouse, two whole notes, now lies at 520 px, and a frame x of 260 matches bringing it back
    // under x 260.
    mouse.magnify(view, {260, row}, 2.0f);
    EXPECT_EQ(harness.frame.get().wholeNoteWidth, 260.0f);
    EXPECT_EQ(harness.frame.get().x, 260);
}
TEST(SectionSettings, Layout)
{
    Project project;
    // A panel with nothing selected, at its default size.
    SectionSettings settings({}, project);
    // Name field and buttons use a 20 px margin; buttons are 40 px wide, 50 px apart, in a row at
    // y 52.
    EXPECT_EQ(settings.getNameEditor().getBounds(), (juce::Rectangle<int>{20, 20, 240, 22}));
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(settings.getColourButton(i).getBounds(),
                  (juce::Rectangle<int>{20 + 50 * static_cast<int>(i), 52, 40, 40}));

    // Too narrow for all five: the last ones get what is left, down to nothing.
    settings.setSize(200, 60);
    // At 200 × 60 the name field narrows to 200 − 2 × 20 = 160 and the buttons move up to y 40.
    // Button 3 is clipped at the right margin (180 − 170 = 10), and button 4 gets no width.
    EXPECT_EQ(settings.getNameEditor().getBounds(), (juce::Rectangle<int>{20, 20, 160, 20}));
    EXPECT_EQ(settings.getColourButton(2).getBounds(), (juce::Rectangle<int>{120, 40, 40, 40}));
    EXPECT_EQ(settings.getColourButton(3).getBounds(), (juce::Rectangle<int>{170, 40, 10, 40}));
    EXPECT_EQ(settings.getColourButton(4).getBounds().getWidth(), 0);
}
} // namespace
} // namespace orbelane::music::ui::testing
