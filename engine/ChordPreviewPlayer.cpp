#include "engine/ChordPreviewPlayer.h"

#include "model/JsonNumbers.h"
#include "model/Query.h"
#include "model/SongQueries.h"
#include "model/TrackQueries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <iostream>
#include <string>
#include <utility>

namespace orbelane::music::ui
{
namespace
{
// A strummed note never gets shorter than a sixty-fourth.
constexpr MusicalTime shortest_strummed_note{ticks_per_whole_note / 64};

constexpr int semitones_per_octave = 12;

int pitch_class_of(int pitch)
{
    return ((pitch % semitones_per_octave) + semitones_per_octave) % semitones_per_octave;
}

// The ticks of one timer interval at bpm; a tempo of 0, below 0 or not a number stands still.
MusicalTime ticks_per_interval(float bpm)
{
    if (!std::isfinite(bpm) || bpm <= 0.0f)
        return MusicalTime{0};
    const auto wholeNotes = static_cast<double>(bpm) / 60000.0 * 0.25 * ChordPreviewPlayer::interval;
    return MusicalTime{static_cast<std::int64_t>(wholeNotes * static_cast<double>(ticks_per_whole_note))};
}

void strum(NoteField& notes, MusicalTime strumming)
{
    const auto wholeNotes = static_cast<double>(strumming.ticks()) / static_cast<double>(ticks_per_whole_note);
    for (std::size_t i = 0; i < notes.size(); ++i)
    {
        const MusicalTime offset{static_cast<std::int64_t>(wholeNotes * static_cast<double>(i)
                                                           * static_cast<double>(ticks_per_whole_note))};
        notes[i].position += offset;
        notes[i].length = std::max(notes[i].length - offset, shortest_strummed_note);
    }
}

void transpose(NoteField& notes, int semitones)
{
    for (auto& note : notes)
        note.pitch += semitones;
}

// A high octave setting must not silence the chord or put pitches beyond MIDI into the song:
// a note outside the range moves by whole octaves to the nearest pitch of its class inside.
int folded_into_midi_range(int pitch)
{
    if (pitch > highest_midi_pitch)
        return highest_midi_pitch - pitch_class_of(highest_midi_pitch - pitch);
    if (pitch < lowest_midi_pitch)
        return pitch_class_of(pitch);
    return pitch;
}
} // namespace

ChordPreviewPlayer::ChordPreviewPlayer(Project& project, NoteCallbacks outputs, const int& lowestPitchClass)
    : project(project),
      outputs(std::move(outputs)),
      lowestPitchClass(lowestPitchClass),
      projectSubscription(project.changed.subscribe([this] { rebuild(); }))
{
    rebuild();
    startTimer(interval);
}

ChordPreviewPlayer::~ChordPreviewPlayer()
{
    stopTimer();
    projectSubscription.release();
    notePlayer.write([](std::unique_ptr<NotePlayer>& player) { player.reset(); });
}

// A new instrument needs a new player; destroying the old one ends the chord it holds.
void ChordPreviewPlayer::rebuild()
{
    const auto instrument = query<std::string>(project.song, instrument_of{TrackHandle{}});
    const auto bpm = query<double>(project.song, song_bpm{});
    notePlayer.write([&](std::unique_ptr<NotePlayer>& player) {
        if (!player || player->instrument != instrument)
        {
            player.reset();
            player = std::make_unique<NotePlayer>(instrument);
            player->noteOn = outputs.noteOn;
            player->noteOff = outputs.noteOff;
        }
        player->bpm = static_cast<float>(bpm);
    });
}

// The old chord ends and the new one replaces it in one step for the timer's period, so that
// the period can neither hold on to a pitch of the old chord nor lose the new chord's start.
void ChordPreviewPlayer::play(const Chord& chord)
{
    const auto v = query<float>(project.song, effective_velocity{TrackHandle{}});
    auto notes = voicedNotes(chord, v);
    notePlayer.read([&notes](const std::unique_ptr<NotePlayer>& player) {
        if (!player)
            return;
        player->restartWith(std::move(notes));
        player->playing = true;
    });
}

void ChordPreviewPlayer::stop()
{
    notePlayer.read([](const std::unique_ptr<NotePlayer>& player) {
        if (!player)
            return;
        player->playing = false;
        player->allNotesOff();
    });
}

void ChordPreviewPlayer::hiResTimerCallback()
{
    notePlayer.tryRead([](const std::unique_ptr<NotePlayer>& player) {
        if (!player)
            return;
        if (player->playing)
            player->advance(ticks_per_interval(player->bpm));
        else
            player->allNotesOff();
    });
}

NoteField ChordPreviewPlayer::voicedNotes(const Chord& chord, float v) const
{
    const auto noteVelocity = clamp_velocity(v * velocity);
    NoteField notes{{MusicalTime{0}, durations::whole_note, chord.root, noteVelocity}};
    for (const auto interval : chord.intervals)
        notes.push_back({MusicalTime{0}, durations::whole_note, chord.root + interval, noteVelocity});
    strum(notes, strumming);
    if (pitch_class_of(notes.front().pitch) < lowestPitchClass)
        transpose(notes, semitones_per_octave);
    transpose(notes, octave * semitones_per_octave);
    for (auto& note : notes)
        note.pitch = folded_into_midi_range(note.pitch);
    return notes;
}

nlohmann::json ChordPreviewPlayer::getSettings() const
{
    return {
        {"octave", octave},
        {"strumming", static_cast<double>(strumming.ticks()) / static_cast<double>(ticks_per_whole_note)},
        {"velocity", velocity},
    };
}

void ChordPreviewPlayer::setSettings(const nlohmann::json& settings)
{
    try
    {
        octave = integer_at<int>(settings, "octave", 0, highestOctave);
        const auto strumWholeNotes = number_in_range(settings.at("strumming"), "strumming", 0.0,
                                                     static_cast<double>(longestStrumming.ticks())
                                                         / static_cast<double>(ticks_per_whole_note));
        strumming = MusicalTime{static_cast<std::int64_t>(strumWholeNotes * static_cast<double>(ticks_per_whole_note))};
        velocity = float_at(settings, "velocity", 0.0f, 1.0f);
    }
    catch (const std::exception& error)
    {
        std::cout << error.what() << std::endl;
    }
}
} // namespace orbelane::music::ui
