#include "editor/EditorComponent.h"
#include "engine/HighResProjectPlayer.h"
#include "model/Query.h"
#include "tests/support/gui/FakeOutputs.h"
#include "tests/support/gui/FixtureSongs.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/Snapshots.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orbelane::music::ui
{
namespace
{
// The song header in the real editor: scrolling it writes the shared frame, which every view
// follows, and a frame written elsewhere scrolls it.
class EditorHeader : public ::testing::Test
{
protected:
    std::unique_ptr<Project> project = gui_test::fixture_project("sketch");
    gui_test::FakeOutputs outputs{*project};
    HighResProjectPlayer player{*project};
    TransportControl transport = transport_control_of(player);
    EditorComponent editor{*project, outputs.outputs(), transport, nullptr};
    gui_test::OnDesktop desktop{editor, {100, 100, 900, 600}};
    gui_test::Mouse mouse;
};

TEST_F(EditorHeader, ScrollingTheHeaderMovesTheFrameAndTheFrameMovesTheHeader)
{
    auto& header = editor.header;
    auto& timeline = header.getTimeline();
    // The sketch song is 1040 px wide with its room after the end; the header shows 630.
    ASSERT_EQ(header.getWidth(), 630);
    mouse.wheel(timeline, {100.0f, 5.0f}, 0.0f, -0.5f);
    ASSERT_TRUE(gui_test::pump_until([&] { return editor.frame.get().x > 0; }));
    EXPECT_EQ(header.getViewport().getViewPositionX(), editor.frame.get().x);

    editor.frame.modify([](SongFrame& f) { f.x = 120; });
    EXPECT_EQ(header.getViewport().getViewPositionX(), 120);

    gui_test::write_snapshot(editor, "editor_with_header");
}

TEST_F(EditorHeader, ScrollingTheHeaderScrollsThePianoRollAndBack)
{
    const auto bass = query<std::vector<Track>>(project->song, [](const Song& song, std::vector<Track>& tracks) {
        tracks = song.tracks;
    }).front().id;
    editor.currentTrack.set(bass);
    ASSERT_TRUE(editor.pianoroll.isVisible());
    // The piano roll follows its viewport once its posted set-up has run.
    gui_test::pump_for(100);
    auto& headerView = editor.header.getViewport();
    auto& pianorollView = editor.pianoroll.getViewport();

    mouse.wheel(editor.header.getTimeline(), {100.0f, 5.0f}, 0.0f, -0.5f);
    ASSERT_TRUE(gui_test::pump_until([&] { return headerView.getViewPositionX() > 0; }));
    EXPECT_EQ(pianorollView.getViewPositionX(), headerView.getViewPositionX());

    const auto grid = editor.pianoroll.getContent().getLocalPoint(&editor, editor.pianoroll.getBounds().getCentre());
    const auto before = pianorollView.getViewPositionX();
    // A wheel turned left scrolls the piano roll back towards the start.
    mouse.wheel(editor.pianoroll.getContent(), grid.toFloat(), 0.5f, 0.0f);
    ASSERT_TRUE(gui_test::pump_until([&] { return pianorollView.getViewPositionX() != before; }));
    EXPECT_EQ(headerView.getViewPositionX(), pianorollView.getViewPositionX());
    EXPECT_EQ(editor.frame.get().x, pianorollView.getViewPositionX());
}
} // namespace
} // namespace orbelane::music::ui
