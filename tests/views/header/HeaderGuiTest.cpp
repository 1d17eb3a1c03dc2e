#include "toolkit/PopupContainerComponent.h"
#include "toolkit/TessaroLookAndFeel.h"
#include "model/NoteQueries.h"
#include "model/Query.h"
#include "model/SongQueries.h"
#include "model/TrackCommands.h"
#include "tests/support/gui/FixtureSongs.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/Snapshots.h"
#include "tests/support/gui/XdoTool.h"
#include "views/header/HeaderComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>

namespace orbelane::music::ui
{
namespace
{
using gui_test::Mouse;
using gui_test::near_colour;

constexpr int headerHeight = 122;

// A header with the edit state an editor gives it, in a popup container and drag container,
// on the editor's look-and-feel.
class HeaderHarness : public PopupContainerComponent, public juce::DragAndDropContainer
{
public:
    explicit HeaderHarness(Project& project)
        : selection(project),
          header(project, frame, selection, transport, chordSymbolisation, snapping, insertionHover,
                 [this](std::optional<Chord> chord) { clickedChord = chord; }, commandManager)
    {
        transport.getPosition = [this] { return MusicalTime{position.load()}; };
        addAndMakeVisible(header);
    }

    void resized() override { header.setBounds(getLocalBounds()); }

    SharedLookAndFeel lookAndFeel;
    juce::ApplicationCommandManager commandManager;
    SelectionModel selection;
    std::atomic<std::int64_t> position{0};
    TransportControl transport;
    Observable<SongFrame> frame;
    Observable<int> chordSymbolisation{1};
    Observable<Snapping> snapping;
    InsertionHover insertionHover;
    std::optional<Chord> clickedChord;
    HeaderComponent header;
};

// The sketch song, seven whole notes, looping from the second whole note to the fourth.
std::unique_ptr<Project> sketch_looping()
{
    auto project = gui_test::fixture_project("sketch");
    project->history.apply(set_loop_region{{true, 10368, 31104}, {}}, false);
    project->history.clear();
    return project;
}

class HeaderGui : public ::testing::Test
{
protected:
    const SongFrame& frame() const { return harness.frame.get(); }
    LambdaViewport& viewport() { return harness.header.getViewport(); }
    TimelineComponent& timeline() { return harness.header.getTimeline(); }

    // The x of time t in the header's coordinates, as the views draw it.
    float headerX(MusicalTime t) { return static_cast<float>(x_at_time(frame(), t) - frame().x); }

    std::unique_ptr<Project> project = sketch_looping();
    HeaderHarness harness{*project};
    gui_test::OnDesktop desktop{harness, {100, 100, 500, headerHeight}};
    Mouse mouse;
};

TEST_F(HeaderGui, LaysOutAnEmptyBandTheSongContentAndTheTimelineAboveTheScrollBar)
{
    const auto thickness = viewport().getScrollBarThickness();
    EXPECT_EQ(viewport().getBounds(), juce::Rectangle<int>(0, 20, 500, headerHeight - 20));
    EXPECT_EQ(harness.header.getSongContent().getBounds(), juce::Rectangle<int>(0, 0, 1040, 81));
    EXPECT_EQ(timeline().getBounds(), juce::Rectangle<int>(0, 81, 1040, headerHeight - 20 - thickness - 81));
    EXPECT_EQ(timeline().getHeight(), 13);

    // An empty song is one whole note wide, narrower than the header, which the content fills.
    project->replaceSong(gui_test::fixture_song("empty"));
    EXPECT_EQ(timeline().getWidth(), 500);
    harness.frame.modify([](SongFrame& f) { f.wholeNoteWidth = 1000.0f; });
    EXPECT_EQ(timeline().getWidth(), 1000);
}

TEST_F(HeaderGui, ScrollingTheHeaderMovesTheFrameAndTheFrameMovesTheHeader)
{
    mouse.wheel(timeline(), {200.0f, 5.0f}, 0.0f, -0.5f);
    ASSERT_TRUE(gui_test::pump_until([&] { return frame().x > 0; }));
    EXPECT_EQ(frame().x, viewport().getViewPositionX());

    harness.frame.modify([](SongFrame& f) { f.x = 321; });
    EXPECT_EQ(viewport().getViewPositionX(), 321);
    harness.frame.modify([](SongFrame& f) { f.x = 0; });
    EXPECT_EQ(viewport().getViewPositionX(), 0);
}

TEST_F(HeaderGui, AltWheelZoomKeepsTheTimeUnderTheMouse)
{
    harness.frame.modify([](SongFrame& f) { f.x = 300; });
    ASSERT_EQ(viewport().getViewPositionX(), 300);
    // 150 px into the header, content pixel 450: tick 35884 at 130 px per whole note.
    constexpr float mouseX = 150.0f;
    const auto underMouse = [&] { return time_at_x(frame(), mouseX + static_cast<float>(frame().x)); };

    struct Case
    {
        float deltaX, deltaY;
        bool zoomsIn;
    };
    for (const auto& c : {Case{0.0f, -0.5f, true}, Case{0.0f, 0.5f, false}, Case{-0.25f, 0.0f, true}})
    {
        const auto before = frame().wholeNoteWidth;
        const auto timeBefore = underMouse();
        mouse.holdKeys(timeline(), juce::ModifierKeys::altModifier);
        mouse.wheel(timeline(), {mouseX + static_cast<float>(frame().x), 5.0f}, c.deltaX, c.deltaY);
        mouse.holdKeys(timeline(), {});
        EXPECT_EQ(frame().wholeNoteWidth > before, c.zoomsIn) << c.deltaX << " " << c.deltaY;
        // Within the pixel that the scroll offset is truncated to; the anchor of the mouse in
        // the header alone would be 50 px off here.
        EXPECT_NEAR(static_cast<double>(underMouse().ticks()), static_cast<double>(timeBefore.ticks()),
                    10368.0 / frame().wholeNoteWidth)
            << c.deltaX << " " << c.deltaY;
        EXPECT_EQ(viewport().getViewPositionX(), frame().x);
    }
}

TEST_F(HeaderGui, AClickInTheEmptyBandClearsAnySelectionButADragFromItDoesNot)
{
    const auto bass = query<std::vector<Track>>(project->song, [](const Song& song, std::vector<Track>& tracks) {
        tracks = song.tracks;
    }).front().id;
    const auto notes = query<std::vector<Note>>(project->song, all_notes_in_track{bass});

    harness.selection.selectNotes(notes, bass);
    mouse.drag(harness.header, {100.0f, 10.0f}, {160.0f, 12.0f});
    EXPECT_EQ(harness.selection.get().index(), notes_selected);

    gui_test::pump_for(400);
    mouse.click(harness.header, {100.0f, 10.0f});
    EXPECT_EQ(harness.selection.get().index(), nothing_selected);

    harness.selection.set(section_selection({Path{1}}));
    gui_test::pump_for(400);
    mouse.click(harness.header, {300.0f, 10.0f});
    EXPECT_EQ(harness.selection.get().index(), nothing_selected);
}

TEST_F(HeaderGui, ALoopHandleDraggedInTheScrolledHeaderPushesTheOtherEnd)
{
    harness.frame.modify([](SongFrame& f) { f.x = 50; });
    const auto y = 5.0f;
    // The end handle at x 390 of the content is at 340 in the header's scrolled view.
    mouse.drag(timeline(), {390.0f, y}, {100.0f, y});
    // x 100 is tick 7975, on the eighth grid 7776; the start keeps an eighth before it.
    EXPECT_EQ(query<LoopRegion>(project->song, looping{}), (LoopRegion{true, 6480, 7776}));
    EXPECT_EQ(project->history.getUndoStack().size(), 1u);
}

TEST_F(HeaderGui, DraggingTheSongViewNearTheHeadersEdgeScrollsIt)
{
    harness.frame.modify([](SongFrame& f) { f.x = 540; });
    ASSERT_EQ(viewport().getViewPositionX(), 540);
    auto& songContent = harness.header.getSongContent();
    const auto inHeader = [&](float x) {
        return songContent.getLocalPoint(&harness.header, juce::Point<float>{x, 70.0f});
    };
    // From beyond the song's end (content x 950), where a press selects nothing and no item is
    // dragged, into the header's left 14 px, where every move scrolls by one pixel.
    mouse.down(songContent, {950.0f, 50.0f});
    mouse.dragTo(songContent, inHeader(200.0f));
    ASSERT_EQ(frame().x, 540);
    for (int step = 0; step < 20; ++step)
        mouse.dragTo(songContent, inHeader(step % 2 == 0 ? 4.0f : 5.0f));
    mouse.up(songContent, inHeader(5.0f));
    EXPECT_EQ(frame().x, 520);
    EXPECT_EQ(viewport().getViewPositionX(), frame().x);
    EXPECT_EQ(harness.selection.get().index(), nothing_selected);
    EXPECT_EQ(project->history.getUndoStack().size(), 0u);
}

TEST_F(HeaderGui, ADragHeldStillNearTheEdgeGoesOnScrolling)
{
    harness.frame.modify([](SongFrame& f) { f.x = 540; });
    ASSERT_EQ(viewport().getViewPositionX(), 540);
    // The repeat asks the X server whether the button is still down: real X input. Pressed
    // beyond the song's end (content x 950), held 4 px from the header's left edge.
    const auto window = gui_test::x_window_id(harness);
    EXPECT_TRUE(gui_test::xdotool({"mousemove", "--sync", "--window", window, "410", "70", "mousedown", "1"}));
    EXPECT_TRUE(gui_test::xdotool({"mousemove", "--sync", "--window", window, "200", "70"}));
    EXPECT_TRUE(gui_test::xdotool({"mousemove", "--sync", "--window", window, "4", "70"}));
    const auto scrolled = gui_test::pump_until([&] { return frame().x <= 500; }, 3000);
    // Released whatever happened, so that no later case starts with the button down.
    EXPECT_TRUE(gui_test::xdotool({"mouseup", "1"}));
    EXPECT_TRUE(scrolled) << frame().x;
    EXPECT_EQ(viewport().getViewPositionX(), frame().x);
}

TEST_F(HeaderGui, SnapshotWithSectionsChordsSelectionAndLoop)
{
    harness.setSize(900, headerHeight);
    harness.selection.set(chord_selection({Path{0, 0, 1}}));
    harness.position = 4 * 10368 + 2592;
    const auto image = gui_test::write_snapshot(harness, "header_sections_chords_selection_loop");
    const auto at = [&image](int x, int y) { return image.getPixelAt(x, y); };

    // The song content 20 px down: the Verse opened, its name in the band; Am (0 to 260) and the
    // selected F7 (260 to 520) in their quality colours, only F7 outlined along its top.
    constexpr int content = 20;
    EXPECT_GT(gui_test::pixels_unlike(image, {13, content, 60, 32}, at(200, content + 20), 8), 20);
    EXPECT_TRUE(near_colour(at(20, content + 66), juce::Colour{0xffa03788}));
    EXPECT_TRUE(near_colour(at(270, content + 66), juce::Colour{0xff36a09a}));
    const auto outline = juce::Colours::white.withAlpha(juce::uint8{0x6b});
    EXPECT_TRUE(near_colour(at(390, content + 31), gui_test::blended(at(130, content + 31), outline), 2));
    EXPECT_FALSE(near_colour(at(130, content + 31), at(390, content + 31), 8));

    // The timeline 81 px below: the play position's white line at x 552, the loop bar from 130
    // to 390 and nothing of it beyond.
    constexpr int timeline = content + 81;
    EXPECT_TRUE(near_colour(at(552, timeline + 3), juce::Colours::white));
    EXPECT_FALSE(near_colour(at(549, timeline + 3), juce::Colours::white, 60));
    EXPECT_TRUE(near_colour(at(200, timeline + 10), juce::Colour{0xff233672}));
    EXPECT_TRUE(near_colour(at(450, timeline + 10), juce::Colour{0xff0e1848}));
}
} // namespace
} // namespace orbelane::music::ui
