#pragma once

#include "engine/NoteCallbacks.h"
#include "model/Guarded.h"
#include "model/MusicalTime.h"
#include "model/Song.h"

#include <atomic>
#include <set>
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

    // Replaces the notes and rewinds to their start, in one step for a period running at the
    // same time.
    void restartWith(NoteField replacement);

    // Note-offs for every held pitch, lowest first.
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

    Guarded<NoteField> notes;
    // Pitches that received a note-on and no note-off yet.
    Guarded<std::set<int>> held;
};
} // namespace orbelane::music
