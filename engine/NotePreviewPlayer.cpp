/*
 * Sounds one note at a time: play ends the previous note, sends the new note-on and starts a timer
 * whose first tick ends it.
 */
#include "engine/NotePreviewPlayer.h"

#include "engine/BlockPlacement.h"

#include <utility>

namespace orbelane::music
{
NotePreviewPlayer::NotePreviewPlayer(NoteCallbacks outputs) : outputs(std::move(outputs))
{
}

NotePreviewPlayer::~NotePreviewPlayer()
{
    stop();
}

void NotePreviewPlayer::play(const std::string& newInstrument, int newPitch, float velocity)
{
    stop();
    if (!is_midi_pitch(newPitch))
        return;
    outputs.noteOn(newInstrument, newPitch, clamp_velocity(velocity), dueNow);
    pitch = newPitch;
    instrument = newInstrument;
    // startTimer resets a timer that is already running, so each new note gets its full hold.
    startTimer(holdMs);
}

void NotePreviewPlayer::stop()
{
    if (!instrument)
        return;
    outputs.noteOff(*instrument, pitch, dueNow);
    instrument.reset();
}

void NotePreviewPlayer::timerCallback()
{
    stop();
    stopTimer();
}
} // namespace orbelane::music
