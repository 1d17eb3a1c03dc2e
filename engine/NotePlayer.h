#pragma once

#include "engine/NoteCallbacks.h"
#include "model/Guarded.h"
#include "model/MusicalTime.h"
#include "model/Song.h"

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace orbelane::music
{
// Notes to preview, positions relative to the start of the preview.
using NoteField = std::vector<Note>;

// Plays a small list of notes on one instrument, window by window, for the previews. Notes
// are held until allNotesOff, never ended by their own end. Every event carries eventTime,
// which the outputs read as now.
class NotePlayer
{
public:
    explicit NotePlayer(std::string instrument);
    // Ends every held pitch.
    virtual ~NotePlayer();
    NotePlayer(const NotePlayer&) = delete;
    NotePlayer& operator=(const NotePlayer&) = delete;

    // Plays the window [position, position + ticks). False, and nothing happens, while
    // restartWith replaces the notes.
    bool advance(MusicalTime ticks);

    // Ends every held note, replaces the notes and rewinds to their start, in one step for a
    // period running at the same time: it plays either the old notes before they end or the
    // new ones from their start.
    void restartWith(NoteField replacement);

    // A note-off for every held note, lowest pitch first.
    void allNotesOff();

    std::atomic<bool> playing{false};
    std::atomic<MusicalTime> position{MusicalTime{0}};
    float bpm = 120.0f;
    NoteOnCallback noteOn = NoteCallbacks{}.noteOn;
    NoteOffCallback noteOff = NoteCallbacks{}.noteOff;
    const std::string instrument;
    double eventTime = 0.0;

private:
    void playWindow(const NoteField& notes, MusicalTime ticks);
    void startNotesIn(const NoteField& notes, MusicalTime start, MusicalTime end);

    // The number of note-ons without a note-off yet, by pitch: a pitch that sounds twice
    // needs two note-offs on outputs that count the notes holding a key.
    using HeldPitches = std::array<int, highest_midi_pitch + 1>;

    Guarded<NoteField> notes;
    Guarded<HeldPitches> held{HeldPitches{}};
};
} // namespace orbelane::music
