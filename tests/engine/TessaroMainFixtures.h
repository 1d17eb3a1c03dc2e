#pragma once

#include "model/MusicalTime.h"
#include "model/Song.h"
#include "model/SongJson.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orbelane::music::testing
{
inline constexpr int firstFixturePitch = 60;

// One track on instrument whose notes start every quarter note from 0, an eighth note long,
// pitches rising from firstFixturePitch, so each note tells where the song was.
inline Song quarter_note_song(const std::string& instrument, int numNotes = 16, float velocity = 0.8f)
{
    Track track;
    track.settings.instrument = instrument;
    track.settings.volume = 1.0f;
    std::vector<Note> notes;
    for (auto i = 0; i < numNotes; ++i)
        notes.push_back({durations::quarter_note * MusicalTime{i}, durations::eighth_note, firstFixturePitch + i, velocity});
    Section section;
    section.length = durations::quarter_note * MusicalTime{numNotes};
    Clips clips;
    clips.clipByTrack[track.id] = std::move(notes);
    section.children = std::move(clips);
    Song song;
    song.tracks.push_back(std::move(track));
    song.sections.push_back(std::move(section));
    return song;
}

// A host's transport at 120 bpm, playing until a test stops it from any thread.
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying(playing);
        info.setBpm(120.0);
        return info;
    }

    std::atomic<bool> playing{true};
};

// The quarter notes of quarter_note_song on the direct MIDI output, and the same notes on a
// second track that plays the built-in piano.
inline Song quarter_notes_on_midi_and_piano(int numNotes = 16)
{
    auto song = quarter_note_song("direct_midi_out", numNotes);
    auto piano = song.tracks.front();
    piano.id = next_unique_id();
    piano.settings.instrument = built_in_piano_instrument;
    auto& clips = std::get<Clips>(song.sections.front().children);
    clips.clipByTrack[piano.id] = clips.clipByTrack.begin()->second;
    song.tracks.push_back(piano);
    return song;
}

// One note on instrument at the start of a song that lasts two whole notes longer.
inline Song single_note_song(const std::string& instrument, int pitch, MusicalTime length)
{
    auto song = quarter_note_song(instrument, 1, 1.0f);
    auto& clips = std::get<Clips>(song.sections.front().children);
    auto& note = clips.clipByTrack.begin()->second.front();
    note.pitch = pitch;
    note.length = length;
    song.sections.front().length = length + durations::whole_note * MusicalTime{2};
    return song;
}

inline nlohmann::json plugin_state(const Song& song, bool linkTransportToHost = true,
                                   nlohmann::json uiState = nullptr)
{
    return {
        {"plugin_state", {{"link_transport_to_host", linkTransportToHost}}},
        {"project", song},
        {"ui_state", std::move(uiState)},
    };
}

inline juce::MemoryBlock bytes_of(const std::string& text)
{
    return {text.data(), text.size()};
}

inline juce::MemoryBlock bytes_of(const nlohmann::json& state)
{
    return bytes_of(state.dump());
}

inline std::string text_of(const juce::MemoryBlock& bytes)
{
    return {static_cast<const char*>(bytes.getData()), bytes.getSize()};
}

// How much further apart or closer than in the song two notes of Tessaro Main may sound in a
// host. The player stamps every note on one timeline, but a timer period that a loaded machine
// wakes later than it looks ahead hands out notes already due, which sound late by as much, up
// to the longest lateness the player keeps its timeline through. Exact stamps are checked on a
// clock the test moves (TessaroMainOnManualClock).
inline constexpr double latePeriodToleranceMs = 250.0;

// Milliseconds of song time of a tick count at a tempo in quarter notes per minute.
inline double ms_of(MusicalTime time, double bpm)
{
    return static_cast<double>(time.ticks()) / static_cast<double>(ticks_per_whole_note) * 4.0 * 60000.0 / bpm;
}
} // namespace orbelane::music::testing
