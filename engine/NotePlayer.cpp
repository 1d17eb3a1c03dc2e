/*
 * advance sends a note-on for every note of a MIDI pitch that starts in the window and counts it
 * by pitch in held; allNotesOff pays each count back with as many note-offs, leaving every count
 * at zero.
 */
#include "engine/NotePlayer.h"

#include "model/NoteFilters.h"

#include <utility>

namespace orbelane::music
{
NotePlayer::NotePlayer(std::string instrument) : instrument(std::move(instrument))
{
}

NotePlayer::~NotePlayer()
{
    allNotesOff();
}

bool NotePlayer::advance(MusicalTime ticks)
{
    return notes.tryRead([this, ticks](const NoteField& field) { playWindow(field, ticks); });
}

void NotePlayer::restartWith(NoteField replacement)
{
    notes.write([this, &replacement](NoteField& field) {
        // Inside the write, so an advance running meanwhile fails its tryRead instead of starting
        // old notes after they ended.
        allNotesOff();
        field = std::move(replacement);
        position = MusicalTime{0};
    });
}

void NotePlayer::allNotesOff()
{
    held.write([this](HeldPitches& pitches) {
        for (auto pitch = lowest_midi_pitch; pitch <= highest_midi_pitch; ++pitch)
            for (auto& count = pitches[static_cast<std::size_t>(pitch)]; count > 0; --count)
                noteOff(instrument, pitch, eventTime);
    });
}

void NotePlayer::playWindow(const NoteField& field, MusicalTime ticks)
{
    const auto start = position.load();
    const auto end = start + ticks;
    startNotesIn(field, start, end);
    // Moved only after the note-ons are sent; the next window starts at end, so no tick is played
    // twice.
    position = end;
}

void NotePlayer::startNotesIn(const NoteField& field, MusicalTime start, MusicalTime end)
{
    const notes::starting_in starting{start, end};
    held.write([&](HeldPitches& pitches) {
        for (const auto& note : field)
            if (starting(note) && is_midi_pitch(note.pitch))
            {
                noteOn(instrument, note.pitch, note.velocity, eventTime);
                ++pitches[static_cast<std::size_t>(note.pitch)];
            }
    });
}
} // namespace orbelane::music
