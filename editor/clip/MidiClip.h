#pragma once

#include "model/CurrentTrack.h"
#include "model/Project.h"
#include "model/SelectionModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

namespace orbelane::music::ui
{
// What a MIDI clip of the selection holds: several selected notes from the earliest one on;
// the current track's notes of the selected sections, or the voicings of the selected chord
// entries, laid end to end; otherwise the current track over the whole song.
std::vector<Note> collect_clip_notes(Project& project, const SelectionModel& selection,
                                     CurrentTrack& currentTrack);

// The clip's name as the box and the file's track name show it: "5 notes",
// "Verse,Chorus (Bass)", "C-Am-Fmaj7-G" or the current track's name.
std::string describe_clip(Project& project, const SelectionModel& selection,
                          CurrentTrack& currentTrack);

// A one-track MIDI file of 960 ticks per quarter note: the name at tick 0, then each note's
// note-on and note-off on channel 1.
juce::MidiFile make_clip_midi_file(const std::vector<Note>& notes, const std::string& name);

// Writes the file completely to a temporary file beside the target and renames it over the
// target, so that a reader never sees part of a clip. False when any step failed.
bool write_clip_file(const juce::MidiFile& midi, const juce::File& target);
} // namespace orbelane::music::ui
