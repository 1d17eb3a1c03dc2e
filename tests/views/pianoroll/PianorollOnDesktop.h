#pragma once

#include "tests/views/pianoroll/PianorollHarness.h"
#include "tests/views/pianoroll/PianorollSongs.h"

#include "model/NoteQueries.h"
#include "model/Query.h"
#include "tests/support/gui/FakeOutputs.h"
#include "tests/support/gui/MessagePump.h"
#include "tests/support/gui/Mouse.h"
#include "tests/support/gui/OnDesktop.h"
#include "views/pianoroll/PianorollGeometry.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace orbelane::music::ui::testing
{
// The sketch song's piano roll in a window of its own, on the bass track, with a mouse.
class PianorollOnDesktop : public ::testing::Test
{
protected:
    PianorollOnDesktop()
    {
        harness.currentTrack.set(bass);
        // The viewport starts following the frame once the posted set-up has run.
        gui_test::pump_for(50);
    }

    // The middle of the row of pitch at time, in the note grid's coordinates.
    juce::Point<float> at(MusicalTime time, int pitch) const
    {
        const auto& f = harness.frame.get();
        return {static_cast<float>(pianoroll::x_of_time(time, f.wholeNoteWidth)) + 0.5f,
                static_cast<float>(pianoroll::row_top(pitch, f.pitchHeight)) + f.pitchHeight / 2.0f};
    }

    // The middle of a note.
    juce::Point<float> middleOf(const Note& note) const { return at(note.position + note.length / 2, note.pitch); }

    std::vector<Note> notesOf(TrackHandle track)
    {
        return query<std::vector<Note>>(project->song, all_notes_in_track{track});
    }

    std::set<Note> selectedNotes()
    {
        return harness.selection.selectedNotes().value_or(NoteSelection{}).notes;
    }

    // What the note grid paints when only that area of it is repainted.
    juce::Image paintGrid(juce::Rectangle<int> area)
    {
        juce::Image image(juce::Image::ARGB, grid().getWidth(), grid().getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g(image);
        g.reduceClipRegion(area);
        grid().paint(g);
        return image;
    }

    juce::Image paintGrid() { return paintGrid(grid().getLocalBounds()); }

    PianorollContentComponent& grid() { return harness.content(); }

    std::unique_ptr<Project> project = sketch_project();
    gui_test::FakeOutputs outputs{*project};
    PianorollHarness harness{*project, outputs.outputs()};
    gui_test::OnDesktop desktop{harness, {100, 100, 1000, 620}};
    gui_test::Mouse mouse;
};
} // namespace orbelane::music::ui::testing
