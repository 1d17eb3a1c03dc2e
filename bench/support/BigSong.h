/*
 * Builds a synthetic song for the benchmarks: 64 sections, each with four chord entries and one
 * clip on each of 16 tracks. The requested notes per track are split evenly across the sections
 * and spaced evenly through each one. Track ids run from 1 to 16 and are also the keys of the
 * clips, so every clip belongs to a track.
 */
#pragma once

#include "model/Song.h"

#include <algorithm>
#include <string>
#include <utility>

namespace orbelane::bench
{
// A long song as a musician's largest sketch: 64 sections of four chords and 16 tracks, each
// track with about notesPerTrack notes spread evenly over the sections.
inline music::Song big_song(int notesPerTrack)
{
    using namespace music;
    constexpr int sectionCount = 64;
    constexpr std::uint32_t trackCount = 16;
    constexpr MusicalTime sectionLength = 4 * 10368;

    Song song;
    for (std::uint32_t t = 1; t <= trackCount; ++t)
        song.tracks.push_back(Track{{}, "Track " + std::to_string(t), t});
    // Integer division drops the remainder: 1000 notes per track give 15 per section, 960 in all;
    // the step is then 41 472 / 15 = 2764 ticks, and each note lasts half a step.
    const auto notesPerSection = std::max(1, notesPerTrack / sectionCount);
    const auto step = std::max<MusicalTime>(1, sectionLength / notesPerSection);
    for (int s = 0; s < sectionCount; ++s)
    {
        Section section;
        section.name = "Section " + std::to_string(s);
        section.length = sectionLength;
        auto& clips = std::get<Clips>(section.children);
        for (int c = 0; c < 4; ++c)
            clips.chords.push_back(ChordEntry{Chord{c * 5 % 12, {0, 4, 7}}, 10368, {}});
        for (std::uint32_t t = 1; t <= trackCount; ++t)
        {
            auto& notes = clips.clipByTrack[t];
            for (int n = 0; n < notesPerSection; ++n)
                notes.push_back(Note{step * n, std::max<MusicalTime>(1, step / 2), 40 + (n * 7 + static_cast<int>(t)) % 60,
                                     0.8f});
        }
        song.sections.push_back(std::move(section));
    }
    return song;
}
} // namespace orbelane::bench
