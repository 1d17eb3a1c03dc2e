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
        field = std::move(replacement);
        position = MusicalTime{0};
    });
}

void NotePlayer::allNotesOff()
{
    held.write([this](std::set<int>& pitches) {
        for (const auto pitch : pitches)
            noteOff(instrument, pitch, eventTime);
        pitches.clear();
    });
}

void NotePlayer::playWindow(const NoteField& field, MusicalTime ticks)
{
    const auto start = position.load();
    const auto end = start + ticks;
    startNotesIn(field, start, end);
    position = end;
}

void NotePlayer::startNotesIn(const NoteField& field, MusicalTime start, MusicalTime end)
{
    const notes::starting_in starting{start, end};
    held.write([&](std::set<int>& pitches) {
        for (const auto& note : field)
            if (starting(note))
            {
                noteOn(instrument, note.pitch, note.velocity, eventTime);
                pitches.insert(note.pitch);
            }
    });
}
} // namespace orbelane::music
