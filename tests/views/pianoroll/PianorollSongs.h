#pragma once

#include "model/Project.h"
#include "model/Song.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orbelane::music::ui::testing
{
inline constexpr std::uint32_t bass = 11;
inline constexpr std::uint32_t lead = 12;
inline constexpr std::uint32_t pad = 13;

// The bass notes of sketch_project(), in time order: 45 and 48 in the first half note,
// 43 and 52 after it, one note on each later chord of the verse, one in the bridge.
extern const std::vector<Note> bass_notes;

// A verse in A minor (Am, F, C and G7 with voicings, a whole note each), a bridge in D Dorian
// whose chords cover only its first three quarters, and a short outro; the tracks Bass
// (instrument "fake_bass"), Lead ("fake_lead", a melody) and Pad (muted, held notes).
std::unique_ptr<Project> sketch_project();
} // namespace orbelane::music::ui::testing
