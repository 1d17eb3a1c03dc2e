// The piano roll's main mouse gestures, each through the window's peer as a user makes it.

#include "tests/views/pianoroll/PianorollOnDesktop.h"

#include "tests/support/gui/PopupMenus.h"
#include "tests/support/gui/XdoTool.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

namespace orbelane::music::ui::testing
{
namespace
{
using durations::eighth_note;
using durations::quarter_note;
using durations::whole_note;

class PianorollGestures : public PianorollOnDesktop
{
protected:
    // The bass notes a gesture takes hold of: 45 at 0 and 48 at 1296 (16 px wide), 43 at 2592
    // (32 px wide, from x 32 to 65) and 52 at 5184.
    const Note& lowA = bass_notes[0];
    const Note& cAbove = bass_notes[1];
    const Note& lowG = bass_notes[2];
    const Note& highE = bass_notes[3];

    // Lets the next click count as a click of its own, not as the second of a double click.
    static void waitOutDoubleClick() { gui_test::pump_for(juce::MouseEvent::getDoubleClickTimeout() + 100); }
};

enum class Zoom
{
    none,
    in,
    out,
};

void expect_zoom(float before, float after, Zoom zoom)
{
    switch (zoom)
    {
    case Zoom::none:
        EXPECT_EQ(after, before);
        break;
    case Zoom::in:
        EXPECT_GT(after, before);
        break;
    case Zoom::out:
        EXPECT_LT(after, before);
        break;
    }
}

TEST_F(PianorollGestures, AltWheelAndPinchZoomTheirAxesAroundTheMouse)
{
    struct Case
    {
        const char* gesture;
        int keys;
        float deltaX, deltaY;
        // A pinch when not 0.
        float scale;
        Zoom horizontal, vertical;
    };
    constexpr int alt = juce::ModifierKeys::altModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    const Case cases[]{
        {"Alt and the wheel turned towards the user", alt, 0.0f, -0.5f, 0.0f, Zoom::none, Zoom::in},
        {"Alt and the wheel turned away", alt, 0.0f, 0.5f, 0.0f, Zoom::none, Zoom::out},
        {"Alt, Shift and the wheel", alt | shift, 0.0f, -0.5f, 0.0f, Zoom::in, Zoom::none},
        {"Alt and the wheel tilted sideways", alt, -0.5f, 0.0f, 0.0f, Zoom::in, Zoom::none},
        {"Alt and a diagonal wheel", alt, -0.5f, 0.5f, 0.0f, Zoom::in, Zoom::out},
        {"the wheel alone scrolls", 0, 0.0f, -0.5f, 0.0f, Zoom::none, Zoom::none},
        {"a pinch", 0, 0.0f, 0.0f, 1.25f, Zoom::in, Zoom::none},
        {"a pinch with Alt", alt, 0.0f, 0.0f, 0.8f, Zoom::none, Zoom::out},
    };

    auto& viewport = harness.pianoroll.getViewport();
    // Scrolled into a song twice as wide as the window, so that zooming out keeps its anchor too.
    auto start = harness.frame.get();
    start.wholeNoteWidth = 260.0f;
    start.x = 400;
    start.y = 900;
    // Away from the middle of the view, which a zoom without an anchor keeps in place.
    const juce::Point<int> mouseInView{300, 201};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.gesture);
        harness.frame.set(start);
        ASSERT_EQ(viewport.getViewPosition(), juce::Point<int>(start.x, start.y));
        const auto position = grid().getLocalPoint(&viewport, mouseInView).toFloat();

        mouse.holdKeys(grid(), juce::ModifierKeys{c.keys});
        if (c.scale != 0.0f)
            mouse.magnify(grid(), position, c.scale);
        else
            mouse.wheel(grid(), position, c.deltaX, c.deltaY);
        mouse.holdKeys(grid(), {});

        const auto& f = harness.frame.get();
        expect_zoom(start.wholeNoteWidth, f.wholeNoteWidth, c.horizontal);
        expect_zoom(start.pitchHeight, f.pitchHeight, c.vertical);
        EXPECT_EQ(viewport.getViewPosition(), juce::Point<int>(f.x, f.y));
        // The time and the pitch under the mouse stay there, within the pixel that the scroll
        // offset is truncated to.
        const auto underMouse = mouseInView.toFloat() + juce::Point<int>(f.x, f.y).toFloat();
        if (c.horizontal != Zoom::none)
        {
            EXPECT_NEAR(underMouse.x / f.wholeNoteWidth, position.x / start.wholeNoteWidth, 1.0 / f.wholeNoteWidth);
        }
        if (c.vertical != Zoom::none)
        {
            EXPECT_NEAR(underMouse.y / f.pitchHeight, position.y / start.pitchHeight, 1.0 / f.pitchHeight);
        }
    }
}

TEST_F(PianorollGestures, DraggingANotesStartOrEndResizesItAndItsMiddleMovesIt)
{
    // Grabbed a pixel or two inside its start or its end, or in its middle, the low G is
    // dragged one eighth note (16.25 px) along its row.
    struct Case
    {
        const char* part;
        MusicalTime grabbedAt;
        float dragBy;
        MusicalTime position, length;
    };
    const auto start = lowG.position + 120;
    const auto end = lowG.position + lowG.length - 120;
    const auto middle = lowG.position + eighth_note;
    const Case cases[]{
        {"start, to the left", start, -16.25f, lowG.position - eighth_note, lowG.length + eighth_note},
        {"end, to the right", end, 16.25f, lowG.position, lowG.length + eighth_note},
        {"end, to the left", end, -16.25f, lowG.position, lowG.length - eighth_note},
        {"middle, to the right", middle, 16.25f, lowG.position + eighth_note, lowG.length},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.part);
        const auto from = at(c.grabbedAt, lowG.pitch);
        mouse.drag(grid(), from, from + juce::Point<float>{c.dragBy, 0.0f});
        const Note result{c.position, c.length, lowG.pitch, lowG.velocity};

        auto expected = bass_notes;
        expected[2] = result;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(notesOf(bass), expected);
        EXPECT_EQ(selectedNotes(), (std::set<Note>{result}));
        ASSERT_EQ(project->history.getUndoStack().size(), 1u);
        project->history.undo();
        project->history.clear();
        ASSERT_EQ(notesOf(bass), bass_notes);
    }
}

TEST_F(PianorollGestures, ShiftAndCtrlClicksAddAndRemoveNotesWhereAPlainClickSelectsOne)
{
    struct Step
    {
        const char* click;
        int keys;
        const Note& note;
        std::set<Note> selected;
    };
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    constexpr int ctrl = juce::ModifierKeys::ctrlModifier;
    const Step steps[]{
        {"a plain click", 0, lowA, {lowA}},
        {"Shift adds", shift, cAbove, {lowA, cAbove}},
        {"Ctrl adds", ctrl, lowG, {lowA, cAbove, lowG}},
        {"Shift on a selected note removes it", shift, lowA, {cAbove, lowG}},
        {"Ctrl on a selected note removes it", ctrl, cAbove, {lowG}},
        {"Shift adds again", shift, highE, {lowG, highE}},
        {"a plain click on one of several selected selects only it", 0, highE, {highE}},
        {"a plain click on the only selected note deselects it", 0, highE, {}},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.click);
        mouse.holdKeys(grid(), juce::ModifierKeys{step.keys});
        mouse.click(grid(), middleOf(step.note));
        mouse.holdKeys(grid(), {});
        EXPECT_EQ(selectedNotes(), step.selected);
        waitOutDoubleClick();
    }
    EXPECT_EQ(notesOf(bass), bass_notes);
    EXPECT_EQ(project->history.getUndoStack().size(), 0u);
}

TEST_F(PianorollGestures, ALassoWithShiftAddsWhatItCoversAndWithCtrlOrAltRemovesIt)
{
    struct Case
    {
        const char* lasso;
        int keys;
        std::vector<Note> selectedBefore;
        std::set<Note> selectedAfter;
    };
    const Case cases[]{
        {"Shift", juce::ModifierKeys::shiftModifier, {lowG}, {lowA, cAbove, lowG}},
        {"Ctrl", juce::ModifierKeys::ctrlModifier, {lowA, cAbove, lowG}, {lowG}},
        {"Alt", juce::ModifierKeys::altModifier, {lowA, cAbove, lowG}, {lowG}},
    };
    // From the start, pitch 49, to a little after the first beat, pitch 44: the notes at 0
    // (45) and 1296 (48) lie inside, the one at 2592 (43) lies below.
    const auto from = at(0, 49) + juce::Point<float>{2.0f, -7.0f};
    const auto to = at(quarter_note + 600, 44);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.lasso);
        harness.selection.selectNotes(c.selectedBefore, bass);
        mouse.holdKeys(grid(), juce::ModifierKeys{c.keys});
        mouse.drag(grid(), from, to);
        mouse.holdKeys(grid(), {});
        EXPECT_EQ(selectedNotes(), c.selectedAfter);
    }
    EXPECT_EQ(notesOf(bass), bass_notes);
    EXPECT_EQ(project->history.getUndoStack().size(), 0u);
}

TEST_F(PianorollGestures, MovingTheMouseSetsTheHoverTimeAndLeavingClearsIt)
{
    harness.snapping.set(Snapping{"1/16", 648});
    struct Case
    {
        const char* where;
        juce::Point<float> position;
        InsertionHoverPoint hover;
    };
    const Case cases[]{
        // 98.5 px is tick 7876: the sixteenth at or before it.
        {"over empty space", at(3 * quarter_note + 100, 47), {3 * quarter_note, true}},
        // 45.5 px is tick 3628, over the low G.
        {"over a note", at(lowG.position + 1000, lowG.pitch), {5 * 648, false}},
        // The song ends at 7 whole notes.
        {"after the end of the song", at(7 * whole_note + 100, 47), {7 * whole_note, false}},
        {"back over empty space", at(2 * whole_note + 100, 60), {2 * whole_note, true}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        mouse.move(grid(), c.position);
        EXPECT_EQ(harness.insertionHover.get(), std::optional<InsertionHoverPoint>{c.hover});
    }

    // Onto the strip below the note grid.
    mouse.move(harness.pianoroll, {10.0f, static_cast<float>(harness.pianoroll.getHeight() - 10)});
    EXPECT_EQ(harness.insertionHover.get(), std::nullopt);
}

// Whether the menu item with this text below the component can be chosen: a menu offers only
// its enabled items to the user (and to accessibility) as items. Nothing when there is none.
std::optional<bool> menu_item_enabled_below(juce::Component& component, const juce::String& text)
{
    if (auto* handler = component.getAccessibilityHandler();
        handler != nullptr && handler->getTitle() == text && component.isShowing())
        return handler->getRole() == juce::AccessibilityRole::menuItem;
    for (auto* child : component.getChildren())
        if (const auto found = menu_item_enabled_below(*child, text))
            return found;
    return std::nullopt;
}

// The same for every open menu.
std::optional<bool> menu_item_enabled(const juce::String& text)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (const auto found = menu_item_enabled_below(*desktop.getComponent(i), text))
            return found;
    return std::nullopt;
}

TEST_F(PianorollGestures, TheContextMenuOffersItsCommandsAndTransposesOnlyASelection)
{
    struct Case
    {
        const char* rightClick;
        juce::Point<float> position;
        bool transposeEnabled;
    };
    const Case cases[]{
        {"on empty space", at(3 * quarter_note + 100, 47), false},
        {"on a note", middleOf(lowG), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rightClick);
        mouse.click(grid(), c.position, juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE(gui_test::pump_until([] { return menu_item_enabled("Select All Notes").has_value(); }));
        for (const auto* item : {"Find Matching Chords", "Cut", "Copy", "Paste", "Delete", "Select All Notes"})
            EXPECT_EQ(menu_item_enabled(item), std::optional<bool>{true}) << item;
        EXPECT_EQ(menu_item_enabled("Transpose"), std::optional<bool>{c.transposeEnabled});

        if (c.transposeEnabled)
        {
            // A submenu opens when the display's pointer rests on its item.
            auto* transpose = gui_test::find_menu_item("Transpose");
            ASSERT_NE(transpose, nullptr);
            const auto pointer = juce::Desktop::getMousePosition();
            const auto item = transpose->getScreenBounds().getCentre();
            ASSERT_TRUE(gui_test::xdotool({"mousemove", "--sync", juce::String(item.x), juce::String(item.y)}));
            EXPECT_TRUE(gui_test::pump_until([] { return gui_test::find_menu_item("Octave Down") != nullptr; }));
            for (const auto* entry : {"Transpose Up", "Transpose Down", "Octave Up", "Octave Down"})
                EXPECT_NE(gui_test::find_menu_item(entry), nullptr) << entry;
            ASSERT_TRUE(gui_test::xdotool({"mousemove", "--sync", juce::String(pointer.x), juce::String(pointer.y)}));
        }
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(gui_test::pump_until([&] { return harness.getBlockDepth() == 0; }));
        waitOutDoubleClick();
    }
}

TEST_F(PianorollGestures, TheCursorOverANoteShowsWhatADragThereDoes)
{
    using Cursor = juce::MouseCursor::StandardCursorType;
    struct Case
    {
        const char* where;
        bool velocityMode;
        int keys;
        juce::Point<float> position;
        Cursor cursor;
    };
    // The low G is 32 px wide: its first and last 6 px resize it.
    const auto start = at(lowG.position, lowG.pitch) + juce::Point<float>{1.0f, 0.0f};
    const auto end = at(lowG.position + lowG.length, lowG.pitch) - juce::Point<float>{2.0f, 0.0f};
    const auto middle = middleOf(lowG);
    const auto empty = at(3 * quarter_note + 100, 47);
    constexpr int alt = juce::ModifierKeys::altModifier;
    const Case cases[]{
        {"the start", false, 0, start, Cursor::LeftRightResizeCursor},
        {"the end", false, 0, end, Cursor::LeftRightResizeCursor},
        {"the middle", false, 0, middle, Cursor::UpDownLeftRightResizeCursor},
        {"empty space", false, 0, empty, Cursor::ParentCursor},
        {"the start in velocity mode", true, 0, start, Cursor::UpDownResizeCursor},
        {"the middle in velocity mode", true, 0, middle, Cursor::UpDownResizeCursor},
        {"empty space in velocity mode", true, 0, empty, Cursor::ParentCursor},
        {"the start with Alt", false, alt, start, Cursor::LeftRightResizeCursor},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        harness.pianoroll.velocityMode.set(c.velocityMode);
        mouse.holdKeys(grid(), juce::ModifierKeys{c.keys});
        mouse.move(grid(), c.position);
        mouse.holdKeys(grid(), {});
        EXPECT_EQ(grid().getMouseCursor(), juce::MouseCursor{c.cursor});
    }

    // With Alt held the middle shows that a drag copies: a cursor of its own.
    harness.pianoroll.velocityMode.set(false);
    mouse.holdKeys(grid(), juce::ModifierKeys::altModifier);
    mouse.move(grid(), middle + juce::Point<float>{1.0f, 0.0f});
    const auto copying = grid().getMouseCursor();
    mouse.holdKeys(grid(), {});
    for (const auto standard : {Cursor::UpDownLeftRightResizeCursor, Cursor::LeftRightResizeCursor,
                                Cursor::ParentCursor, Cursor::NormalCursor})
        EXPECT_NE(copying, juce::MouseCursor{standard});
    mouse.move(grid(), middle);
    EXPECT_EQ(grid().getMouseCursor(), juce::MouseCursor{Cursor::UpDownLeftRightResizeCursor});
}
} // namespace
} // namespace orbelane::music::ui::testing
