#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace orbelane::music
{
// Where the players send their notes; the owner connects them to the outputs. The instrument
// names the output; times are milliseconds on the player's timeline, which in real time is the
// wall clock (platform::now_ms) and in an offline render counts the render's samples from the
// clock's reading at its start; 0 means now.
using NoteOnCallback = std::function<void(const std::string& instrument, int pitch, float velocity, double timeMs)>;
using NoteOffCallback = std::function<void(const std::string& instrument, int pitch, double timeMs)>;
using SessionSyncCallback = std::function<void(double timeMs)>;

struct NoteCallbacks
{
    NoteOnCallback noteOn = [](const std::string&, int, float, double) {};
    NoteOffCallback noteOff = [](const std::string&, int, double) {};
};

inline constexpr int lowest_midi_pitch = 0;
inline constexpr int highest_midi_pitch = 127;

// A pitch outside the MIDI range cannot sound; such a note is dropped, never folded into range.
constexpr bool is_midi_pitch(int pitch)
{
    return pitch >= lowest_midi_pitch && pitch <= highest_midi_pitch;
}

// Velocities travel as 0 … 1; a stored song or a scaled velocity may lie outside.
inline float clamp_velocity(float velocity)
{
    return std::isnan(velocity) ? 0.0f : std::clamp(velocity, 0.0f, 1.0f);
}
} // namespace orbelane::music
