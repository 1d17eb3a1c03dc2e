/*
 * Turns the editor's selection into a MIDI clip and writes it to disk. collect_clip_notes picks
 * the notes and describe_clip names them; both test the same selection kinds in the same order, so
 * the name always matches the contents. make_clip_midi_file converts song ticks to MIDI ticks and
 * builds a one-track file. write_clip_file then stores that file through a temporary file. Every
 * model lookup goes through ask, which queries project.song.
 */
#include "editor/clip/MidiClip.h"

#include "model/ChordQueries.h"
#include "model/ChordSymbols.h"
#include "model/NoteQueries.h"
#include "model/Query.h"
#include "model/ScaleQueries.h"
#include "model/Scales.h"
#include "model/SectionQueries.h"
#include "model/TrackQueries.h"

#include <cmath>

namespace orbelane::music::ui
{
namespace
{
constexpr int midiTicksPerQuarter = 960;
// Song time counts 2592 ticks per quarter; midi_time rescales it to the file's 960.
constexpr double songTicksPerQuarter = 2592.0;

template <typename R, typename Q>
R ask(Project& project, Q question)
{
    return query<R>(project.song, question);
}

// Shifts the copied notes so that the earliest starts at 0; positions 4 and 7 beats become 0 and
// 3. The set must not be empty, because min_element's result is dereferenced; the only caller
// passes more than one note.
std::vector<Note> notes_from_earliest(const std::set<Note>& selected)
{
    std::vector<Note> notes(selected.begin(), selected.end());
    const auto earliest = std::min_element(notes.begin(), notes.end(), [](auto& a, auto& b) {
                              return a.position < b.position;
                          })->position;
    for (auto& note : notes)
        note.position -= earliest;
    return notes;
}

// Appends each item's notes, shifted by the lengths of the items before it.
template <typename NotesOf, typename LengthOf>
std::vector<Note> end_to_end(const std::set<Path>& paths, NotesOf notesOf, LengthOf lengthOf)
{
    // Items follow the set's order of paths. The offset grows by each item's length even when the
    // item has no notes, so an empty 8-bar section still leaves 8 bars of silence before the next
    // one.
    std::vector<Note> result;
    MusicalTime offset = 0;
    for (const auto& path : paths)
    {
        for (auto note : notesOf(path))
        {
            note.position += offset;
            result.push_back(note);
        }
        offset += lengthOf(path);
    }
    return result;
}

// Only the first occurrence is replaced; text without it is left unchanged.
void replace_first(std::string& text, const std::string& from, const std::string& to)
{
    if (const auto at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), to);
}

std::string chord_symbol_for_clip(Project& project, const Path& path)
{
    const auto chord = ask<Chord>(project, query_chord_at{path});
    // Without a scale at the path, the chord's head is spelled in C major.
    const auto scale = ask<std::optional<Scale>>(project, scale_at_path{path}).value_or(c_major);
    // Suffixes spell flats with a plain "b" already; only the major-seventh sign needs words.
    auto suffix = chord_suffix(chord);
    replace_first(suffix, "\xce\x94", "maj");
    return pitch_name_chord_head(chord, scale) + suffix;
}

// No separator before the first part; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i)
        result += (i == 0 ? "" : separator) + parts[i];
    return result;
}

double midi_time(MusicalTime songTime)
{
    // A quarter of 2592 song ticks becomes 960, and a triplet eighth of 864 becomes 320.
    return static_cast<double>(songTime.ticks()) / songTicksPerQuarter * midiTicksPerQuarter;
}

juce::uint8 velocity_byte(float velocity)
{
    // A velocity of 1 gives 127 and 0.5 gives 64 (63.5 rounds to even); values outside the range
    // are clamped, so 1.2 still gives 127.
    const auto scaled = std::nearbyint(velocity * 127.0f);
    return static_cast<juce::uint8>(std::clamp(scaled, 0.0f, 127.0f));
}
} // namespace

std::vector<Note> collect_clip_notes(Project& project, const SelectionModel& selection,
                                     CurrentTrack& currentTrack)
{
    // Validated before reading, as describe_clip does, so that the clip is filled from and named
    // after the same track.
    currentTrack.validate();
    const auto track = currentTrack.get();
    // The order of these checks sets the priority: notes, then sections, then chords, then the
    // whole track. A single selected note falls through to the cases below. describe_clip must
    // keep the same order.
    if (const auto notes = selection.selectedNotes(); notes && notes->notes.size() > 1)
        return notes_from_earliest(notes->notes);
    if (const auto sections = selection.selectedSections())
        return end_to_end(
            *sections,
            [&](const Path& path) {
                return ask<std::vector<Note>>(project, all_notes_in_section{path, track});
            },
            [&](const Path& path) { return ask<MusicalTime>(project, section_length{path}); });
    if (const auto chords = selection.selectedChords())
        return end_to_end(
            *chords,
            [&](const Path& path) {
                return ask<std::vector<Note>>(project, chord_notes_of_entry{path});
            },
            [&](const Path& path) { return ask<MusicalTime>(project, chord_entry_length{path}); });
    return ask<std::vector<Note>>(project, all_notes_in_track{track});
}

std::string describe_clip(Project& project, const SelectionModel& selection,
                          CurrentTrack& currentTrack)
{
    currentTrack.validate();
    const auto trackName = [&] {
        return ask<std::string>(project, track_name{currentTrack.get()});
    };
    if (const auto notes = selection.selectedNotes(); notes && notes->notes.size() > 1)
        return std::to_string(notes->notes.size()) + " notes";
    if (const auto sections = selection.selectedSections())
    {
        std::vector<std::string> names;
        for (const auto& path : *sections)
            names.push_back(ask<std::string>(project, section_name{path}));
        // Section names are joined with a bare comma, then the track's name follows in
        // parentheses.
        return joined(names, ",") + " (" + trackName() + ")";
    }
    if (const auto chords = selection.selectedChords())
    {
        std::vector<std::string> symbols;
        for (const auto& path : *chords)
            symbols.push_back(chord_symbol_for_clip(project, path));
        return joined(symbols, "-");
    }
    return trackName();
}

juce::MidiFile make_clip_midi_file(const std::vector<Note>& notes, const std::string& name)
{
    juce::MidiMessageSequence sequence;
    // Meta event type 3 is the standard MIDI track name, placed at time 0 ahead of every note.
    sequence.addEvent(juce::MidiMessage::textMetaEvent(3, juce::String::fromUTF8(name.c_str())), 0.0);
    for (const auto& note : notes)
    {
        // Masking keeps the note number inside 0 to 127; a pitch of 130 would sound as 2.
        const auto number = note.pitch & 0x7f;
        sequence.addEvent(juce::MidiMessage::noteOn(1, number, velocity_byte(note.velocity)),
                          midi_time(note.position));
        // Each note-off has velocity 0 and falls at the note's end. A note of length 0 therefore
        // gets its on and off at the same time.
        sequence.addEvent(juce::MidiMessage::noteOff(1, number, juce::uint8{0}),
                          midi_time(note.position + note.length));
    }
    juce::MidiFile file;
    // Must match midi_time's scale, or every timestamp would be read at the wrong speed.
    file.setTicksPerQuarterNote(midiTicksPerQuarter);
    file.addTrack(sequence);
    return file;
}

bool write_clip_file(const juce::MidiFile& midi, const juce::File& target)
{
    juce::TemporaryFile temporary(target);
    {
        juce::FileOutputStream stream(temporary.getFile(), 32768);
        // Format 1 MIDI file. Returning here leaves the target untouched.
        if (!stream.openedOk() || !midi.writeTo(stream, 1))
            return false;
        // Flushing before the status check catches failures that only show when the buffer is
        // written. The closing brace closes the stream before the rename.
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace orbelane::music::ui
