/*
 * Checks the drag source that exports the editor's selection as a MIDI clip. Pressing it must
 * write the clip file to the temp folder before handing that file to the drag callback, and an
 * empty song must offer nothing. The fixture swaps the component's startFileDrag for a recorder,
 * then each test presses the box and compares what was offered.
 */
#include "editor/clip/MidiClipComponent.h"

#include "toolkit/TessaroLookAndFeel.h"
#include "model/NoteQueries.h"
#include "model/Query.h"
#include "platform/TempFolder.h"
#include "tests/support/gui/FixtureSongs.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "tests/support/gui/Snapshots.h"

#include <gtest/gtest.h>

namespace orbelane::music::ui
{
namespace
{
using namespace orbelane::gui_test;

class MidiClipComponentTest : public ::testing::Test
{
protected:
    MidiClipComponentTest()
    {
        // The file is read inside the callback, so the recorded bytes are those on disk at the
        // moment of offering, which is what shows the write came first.
        box.startFileDrag = [this](const juce::File& file) {
            offered.push_back(file);
            juce::MemoryBlock bytes;
            file.loadFileAsData(bytes);
            offeredBytes.push_back(bytes);
        };
        window.addAndMakeVisible(box);
        box.setBounds(10, 10, 150, 35);
    }

    std::uint32_t bassId()
    {
        std::uint32_t id = 0;
        project->song.read([&](const Song& song) { id = song.tracks.front().id; });
        return id;
    }

    std::vector<Note> bassNotes() { return query<std::vector<Note>>(project->song, all_notes_in_track{bassId()}); }

    SharedLookAndFeel lookAndFeel;
    std::unique_ptr<Project> project = fixture_project("sketch");
    SelectionModel selection{*project};
    CurrentTrack currentTrack{*project};
    MidiClipComponent box{*project, selection, currentTrack};
    juce::Component window;
    Mouse mouse;
    std::vector<juce::File> offered;
    std::vector<juce::MemoryBlock> offeredBytes;
};

TEST_F(MidiClipComponentTest, APressWritesTheWholeClipBeforeOfferingIt)
{
    const OnDesktop shown{window, {100, 100, 200, 60}};
    const auto bass = bassId();
    currentTrack.set(bass);
    const auto notes = bassNotes();
    ASSERT_GE(notes.size(), 2u);
    selection.selectNotes({notes[0], notes[1]}, bass);

    // The point is the centre of the 150 by 35 box set in the constructor.
    mouse.down(box, {75, 17});
    mouse.up(box, {75, 17});
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], MidiClipComponent::clipFile());
    EXPECT_EQ(offered[0].getFileName(), "clip.mid");
    EXPECT_EQ(offered[0].getParentDirectory(), platform::temp_folder());

    juce::MemoryOutputStream expected;
    // The expected bytes come from the same collect and make functions the component uses, written
    // at format 1, so the offered file is compared against them rather than against a fixed byte
    // list.
    make_clip_midi_file(collect_clip_notes(*project, selection, currentTrack), "2 notes").writeTo(expected, 1);
    EXPECT_EQ(offeredBytes[0], expected.getMemoryBlock());
    write_snapshot(box, "midi-clip-two-notes");
}

TEST_F(MidiClipComponentTest, NothingToExportOffersNothing)
{
    const OnDesktop shown{window, {100, 100, 200, 60}};
    project->replaceSong(fixture_song("empty"));
    // With the empty song the press still happens, but it must not reach the recorder at all.
    mouse.down(box, {75, 17});
    mouse.up(box, {75, 17});
    EXPECT_TRUE(offered.empty());
    write_snapshot(box, "midi-clip-empty");
    EXPECT_EQ(box.getTooltip(), "Drag this to your DAW to export your current selection.");
}
} // namespace
} // namespace orbelane::music::ui
