#include "toolkit/PopupContainerComponent.h"
#include "toolkit/TessaroLookAndFeel.h"
#include "model/NoteQueries.h"
#include "model/Query.h"
#include "model/SectionCommands.h"
#include "model/SongQueries.h"
#include "model/TrackCommands.h"
#include "tests/support/gui/FixtureSongs.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/Snapshots.h"
#include "views/timeline/TimelineComponent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace orbelane::music::ui
{
namespace
{
using gui_test::Mouse;
using gui_test::near_colour;

constexpr int timelineHeight = 21;
const juce::Colour handleColour{0xff2b428a};
// The handle colour with each channel times 0.8333333, truncated.
const juce::Colour loopBarColour{0xff233672};
const juce::Colour background{0xff0e1848};

// A timeline in a scrolling viewport, with the edit state an editor gives it, on the editor's
// look-and-feel. The sketch song is seven whole notes long: 910 px at the default zoom.
class TimelineHarness : public PopupContainerComponent
{
public:
    explicit TimelineHarness(Project& project)
        : selection(project),
          timeline(project, selection, transport, frame, snapping, insertionHover)
    {
        transport.getPosition = [this] { return MusicalTime{position.load()}; };
        viewport.setViewedComponent(&timeline, false);
        viewport.setScrollBarsShown(false, false, false, true);
        addAndMakeVisible(viewport);
        timeline.setSize(1040, timelineHeight);
        timeline.startTimer(40);
    }

    void resized() override { viewport.setBounds(getLocalBounds()); }

    SharedLookAndFeel lookAndFeel;
    SelectionModel selection;
    std::atomic<std::int64_t> position{0};
    TransportControl transport;
    Observable<SongFrame> frame;
    Observable<Snapping> snapping;
    InsertionHover insertionHover;
    juce::Viewport viewport;
    TimelineComponent timeline;
};

std::unique_ptr<Project> sketch_looping(bool enabled)
{
    auto project = gui_test::fixture_project("sketch");
    project->history.apply(set_loop_region{{enabled, 10368, 31104}, {}}, false);
    project->history.clear();
    return project;
}

class TimelineGui : public ::testing::Test
{
protected:
    LoopRegion region() { return query<LoopRegion>(project->song, looping{}); }

    juce::Colour pixel(const juce::Image& image, int x, int y) { return image.getPixelAt(x, y); }

    std::unique_ptr<Project> project = sketch_looping(true);
    TimelineHarness harness{*project};
    gui_test::OnDesktop desktop{harness, {100, 100, 1040, timelineHeight}};
    Mouse mouse;
    // At 130 px per whole note the loop region 10368..31104 runs from x 130 to x 390.
    static constexpr float startX = 130.0f;
    static constexpr float endX = 390.0f;
    static constexpr float y = 14.0f;
};

TEST_F(TimelineGui, TheStartDraggedPastTheEndPushesItAlongInOneUndoStep)
{
    mouse.drag(harness.timeline, {startX, y}, {450.0f, y});
    // x 450 is tick 35889, whose nearest eighth is 36288; the end keeps an eighth after it.
    EXPECT_EQ(region(), (LoopRegion{true, 36288, 37584}));
    ASSERT_EQ(project->history.getUndoStack().size(), 1u);
    project->history.undo();
    EXPECT_EQ(region(), (LoopRegion{true, 10368, 31104}));
}

TEST_F(TimelineGui, EachPartOfTheRegionDragsAsTheMouseGrabsIt)
{
    struct Case
    {
        const char* what;
        float from, to;
        LoopRegion expected;
    };
    const std::vector<Case> cases{
        // The end: x 300 is tick 23925, on the eighth grid 23328.
        {"end", endX + 3.0f, 300.0f - 3.0f, {true, 10368, 23328}},
        // The body keeps its length and moves by whole eighths.
        {"body", 260.0f, 260.0f + 65.0f, {true, 15552, 36288}},
        // Left of time 0 the body's start stops and the region shrinks.
        {"body against zero", 260.0f, 40.0f, {true, 0, 14256}},
    };
    for (const auto& c : cases)
    {
        project->history.apply(set_loop_region{{true, 10368, 31104}, {}}, false);
        const auto steps = project->history.getUndoStack().size();
        mouse.drag(harness.timeline, {c.from, y}, {c.to, y});
        EXPECT_EQ(region(), c.expected) << c.what;
        EXPECT_EQ(project->history.getUndoStack().size(), steps + 1) << c.what;
        gui_test::pump_for(400); // no double click
    }
}

TEST_F(TimelineGui, WithLoopingOffTheTimelineNeitherDragsNorChangesTheCursor)
{
    harness.setVisible(false);
    auto disabled = sketch_looping(false);
    TimelineHarness off{*disabled};
    gui_test::OnDesktop offDesktop{off, {100, 200, 1040, timelineHeight}};
    mouse.move(off.timeline, {startX, y});
    EXPECT_EQ(off.timeline.getMouseCursor(), juce::MouseCursor{});
    mouse.drag(off.timeline, {startX, y}, {450.0f, y});
    mouse.drag(off.timeline, {260.0f, y}, {500.0f, y});
    EXPECT_EQ(query<LoopRegion>(disabled->song, looping{}), (LoopRegion{false, 10368, 31104}));
    EXPECT_EQ(disabled->history.getUndoStack().size(), 0u);
}

TEST_F(TimelineGui, TheCursorTellsWhatAPressWouldGrab)
{
    struct Case
    {
        float x;
        juce::MouseCursor::StandardCursorType expected;
    };
    for (const auto& c : {Case{startX + 5.0f, juce::MouseCursor::LeftRightResizeCursor},
                          Case{endX - 5.0f, juce::MouseCursor::LeftRightResizeCursor},
                          Case{260.0f, juce::MouseCursor::UpDownLeftRightResizeCursor},
                          Case{600.0f, juce::MouseCursor::ParentCursor}})
    {
        mouse.move(harness.timeline, {c.x, y});
        EXPECT_EQ(harness.timeline.getMouseCursor(), juce::MouseCursor{c.expected}) << c.x;
    }
}

TEST_F(TimelineGui, AClickClearsAChordOrSectionSelectionButKeepsNotes)
{
    harness.selection.set(chord_selection({Path{0, 0, 0}}));
    ASSERT_EQ(harness.selection.get().index(), chords_selected);
    mouse.click(harness.timeline, {600.0f, y});
    EXPECT_EQ(harness.selection.get().index(), nothing_selected);

    harness.selection.set(section_selection({Path{1}}));
    ASSERT_EQ(harness.selection.get().index(), sections_selected);
    gui_test::pump_for(400);
    mouse.click(harness.timeline, {260.0f, y});
    EXPECT_EQ(harness.selection.get().index(), nothing_selected);

    const auto bass = query<std::vector<Track>>(project->song, [](const Song& song, std::vector<Track>& tracks) {
        tracks = song.tracks;
    }).front().id;
    harness.selection.selectNotes(query<std::vector<Note>>(project->song, all_notes_in_track{bass}), bass);
    ASSERT_EQ(harness.selection.get().index(), notes_selected);
    const auto notes = harness.selection.get();
    gui_test::pump_for(400);
    mouse.click(harness.timeline, {600.0f, y});
    EXPECT_EQ(harness.selection.get(), notes);
}

TEST_F(TimelineGui, AnUndoDuringTheDragEndsIt)
{
    mouse.down(harness.timeline, {startX, y});
    mouse.dragTo(harness.timeline, {startX + 40.0f, y});
    ASSERT_NE(region(), (LoopRegion{true, 10368, 31104}));
    project->history.undo();
    mouse.dragTo(harness.timeline, {startX + 80.0f, y});
    mouse.up(harness.timeline, {startX + 80.0f, y});
    EXPECT_EQ(region(), (LoopRegion{true, 10368, 31104}));
    EXPECT_EQ(project->history.getUndoStack().size(), 0u);
    EXPECT_EQ(project->history.getRedoStack().size(), 1u);
}

TEST_F(TimelineGui, PaintsRulerLoopPlayPositionAndInsertionPoint)
{
    harness.position = 5 * 10368 + 2592; // x 682
    harness.insertionHover.set(InsertionHoverPoint{6 * 10368 + 1296, true}); // x 796
    harness.snapping.set(Snapping{"1/4 ", 2592});
    const auto image = gui_test::write_snapshot(harness, "timeline_loop_play_hover");

    // Bar lines from y 2, quarter lines from y 7, none after the song's end at x 910.
    EXPECT_TRUE(near_colour(pixel(image, 520, 3), TimelineComponent::majorLineColour));
    EXPECT_TRUE(near_colour(pixel(image, 910, 3), TimelineComponent::majorLineColour));
    EXPECT_TRUE(near_colour(pixel(image, 552, 3), background));
    EXPECT_TRUE(near_colour(pixel(image, 552, 10), TimelineComponent::minorLineColour));
    EXPECT_TRUE(near_colour(pixel(image, 942, 10), background));
    EXPECT_TRUE(near_colour(pixel(image, 1040 - 1, 3), background));
    // The loop bar and its handles; the bar line at 260 covers the bar.
    EXPECT_TRUE(near_colour(pixel(image, 200, 14), loopBarColour));
    EXPECT_TRUE(near_colour(pixel(image, 130, 14), handleColour));
    EXPECT_TRUE(near_colour(pixel(image, 390, 14), handleColour));
    EXPECT_TRUE(near_colour(pixel(image, 200, 4), background));
    // The play position from the top, the insertion point from y 6.
    EXPECT_TRUE(near_colour(pixel(image, 682, 0), juce::Colours::white));
    EXPECT_TRUE(near_colour(pixel(image, 796, 10), gui_test::blended(background, juce::Colours::white.withAlpha(0.5f)), 2));
    EXPECT_TRUE(near_colour(pixel(image, 796, 4), background));

    // The point where no note could go is not drawn.
    harness.insertionHover.set(InsertionHoverPoint{6 * 10368 + 1296, false});
    EXPECT_TRUE(near_colour(pixel(gui_test::snapshot(harness), 796, 10), background));

    // With looping off the region is still there but neither the bar nor its handles show:
    // the handles' places show the bar lines under them.
    project->history.apply(set_loop_region{{false, 10368, 31104}, {}}, false);
    const auto off = gui_test::write_snapshot(harness, "timeline_looping_off");
    EXPECT_TRUE(near_colour(pixel(off, 200, 14), background));
    EXPECT_TRUE(near_colour(pixel(off, 130, 14), TimelineComponent::majorLineColour));
    EXPECT_TRUE(near_colour(pixel(off, 390, 14), TimelineComponent::majorLineColour));
    EXPECT_TRUE(near_colour(pixel(off, 552, 10), TimelineComponent::minorLineColour));
}
// Lies over the harness and paints nothing: every repaint of the timeline under it reaches it.
class PaintCounter : public juce::Component
{
public:
    explicit PaintCounter(juce::Component& over)
    {
        setInterceptsMouseClicks(false, false);
        setBounds(over.getLocalBounds());
        over.addAndMakeVisible(this);
    }

    void paint(juce::Graphics&) override { ++paints; }

    int paints = 0;
};

struct ShownChange
{
    const char* name;
    std::function<void(TimelineHarness&, Project&)> change;
};

class TimelineRepaints : public TimelineGui, public ::testing::WithParamInterface<ShownChange>
{
};

// Each repaint renders a frame of the whole window: an idle timeline repaints nothing, and
// anything it shows that changes is repainted within a tick of its timer.
TEST_P(TimelineRepaints, OnlyWhenSomethingShownChanges)
{
    PaintCounter counter(harness);
    gui_test::pump_for(300);
    counter.paints = 0;
    gui_test::pump_for(400);
    EXPECT_EQ(counter.paints, 0) << "repainted while nothing changed";

    GetParam().change(harness, *project);
    EXPECT_TRUE(gui_test::pump_until([&] { return counter.paints > 0; })) << GetParam().name;
    harness.removeChildComponent(&counter);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TimelineRepaints,
    ::testing::Values(
        ShownChange{"PlayPosition", [](TimelineHarness& h, Project&) { h.position = 10368; }},
        ShownChange{"LoopRegion",
                    [](TimelineHarness&, Project& p) { p.history.apply(set_loop_region{{true, 0, 31104}, {}}, false); }},
        ShownChange{"SongLength",
                    [](TimelineHarness&, Project& p) { p.history.apply(new_section_at_root{}, false); }},
        ShownChange{"Zoom", [](TimelineHarness& h, Project&) { h.frame.modify([](SongFrame& f) { f.wholeNoteWidth = 200; }); }},
        ShownChange{"Snapping", [](TimelineHarness& h, Project&) { h.snapping.set(Snapping{"1/4 ", 2592}); }},
        ShownChange{"InsertionPoint",
                    [](TimelineHarness& h, Project&) { h.insertionHover.set(InsertionHoverPoint{10368, true}); }}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
} // namespace orbelane::music::ui
