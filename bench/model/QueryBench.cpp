/*
 * Times the reads made against one large song: one track's notes inside a player-sized window, the
 * same query with no track given, the song's length, and saving and loading the whole song as
 * text, set beside nlohmann::json's own dump and parse of the same data. big_song builds the song
 * once, and every benchmark reads it through a const reference, so building never enters a timing.
 * The rolling benchmarks move their window through the song by a large stride on each iteration,
 * wrapping at its end, so consecutive queries land in different sections.
 */
#include "model/NoteQueries.h"
#include "model/SongFile.h"
#include "model/SongJson.h"
#include "model/SongQueries.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace orbelane::music
{
namespace
{
constexpr int sectionCount = 64;
constexpr int trackCount = 16;
constexpr int notesPerTrack = 10000;
// A sixteenth note at 120 quarter notes per minute lasts 125 ms: the player's 17 ms period
// covers 88 ticks.
constexpr MusicalTime playerWindow{88};

std::vector<Note> track_notes_of_section(int section, int track)
{
    // Spreads each track's 10 000 notes over the 64 sections: 10 000 / 64 is 156 with 16 left
    // over, so sections 0 to 15 hold 157 notes and the rest hold 156, and 157 sixteenths still fit
    // in a section's ten whole notes.
    const int count = notesPerTrack / sectionCount + (section < notesPerTrack % sectionCount ? 1 : 0);
    std::vector<Note> notes;
    for (int n = 0; n < count; ++n)
    {
        // Sixteenths, every sixteenth of them held for a whole note.
        const auto length = n % 16 == 0 ? durations::whole_note : durations::sixteenth_note;
        // Pitches run from 40 to 87 and are offset by the track, so the tracks do not all share
        // one sequence.
        notes.push_back(Note{durations::sixteenth_note * n, length, 40 + (n * 7 + track) % 48, 0.8f});
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

std::vector<ChordEntry> chords_of_section()
{
    std::vector<ChordEntry> chords;
    for (int n = 0; n < 10; ++n)
    {
        std::vector<Note> voicing;
        for (int pitch : {48, 52, 55, 60})
            voicing.push_back(Note{0, durations::whole_note, pitch, 0.7f});
        // Ten whole-note chords fill the section's ten whole notes; the roots step through n % 12,
        // and every chord carries the same four-note voicing.
        chords.push_back(ChordEntry{Chord{n % 12, {4, 7}}, durations::whole_note, voicing});
    }
    return chords;
}

// 64 sections of ten whole notes, 16 tracks of 10 000 notes each, and a chord track.
const Song& big_song()
{
    // Built on the first call only, under C++'s guarded static initialisation, and shared by all
    // benchmarks after that.
    static const Song song = [] {
        Song made;
        for (int t = 0; t < trackCount; ++t)
            made.tracks.push_back(Track{});
        for (int s = 0; s < sectionCount; ++s)
        {
            Section section;
            section.length = durations::whole_note * 10;
            auto& clips = std::get<Clips>(section.children);
            clips.chords = chords_of_section();
            for (int t = 0; t < trackCount; ++t)
                clips.clipByTrack[made.tracks[t].id] = track_notes_of_section(s, t);
            made.sections.push_back(std::move(section));
        }
        return made;
    }();
    return song;
}

MusicalTime big_song_length()
{
    MusicalTime length;
    // song_length writes its result through the out parameter.
    song_length{}(big_song(), length);
    return length;
}

// One track's notes in the player's window, the windows spread over the whole song.
void notes_in_a_player_window(benchmark::State& state)
{
    const auto& song = big_song();
    const auto length = big_song_length();
    std::int64_t step = 0;
    std::vector<Note> notes;
    for (auto _ : state)
    {
        // Each step jumps 7919 windows further and wraps at the song's length; the same step also
        // cycles the track through all 16.
        const auto start = MusicalTime{(step * 7919 * 88) % length.ticks()};
        const TrackHandle track = song.tracks[static_cast<std::size_t>(step % trackCount)].id;
        notes.clear();
        notes_in_region{track, start, start + playerWindow, 0, 127}(song, notes);
        benchmark::DoNotOptimize(notes.data());
        ++step;
    }
}
BENCHMARK(notes_in_a_player_window);

// The window at the given share of the song's length.
void notes_in_a_player_window_at(benchmark::State& state)
{
    const auto& song = big_song();
    // The window ends at the given percentage of the length, so at 100 it is the song's last
    // window; the start is held at zero or later below.
    const auto start = MusicalTime{big_song_length().ticks() * state.range(0) / 100} - playerWindow;
    const TrackHandle track = song.tracks.front().id;
    std::vector<Note> notes;
    for (auto _ : state)
    {
        notes.clear();
        notes_in_region{track, std::max(MusicalTime{}, start), start + playerWindow, 0, 127}(song, notes);
        benchmark::DoNotOptimize(notes.data());
    }
}
BENCHMARK(notes_in_a_player_window_at)->Arg(0)->Arg(50)->Arg(100);

void chord_notes_in_a_player_window(benchmark::State& state)
{
    const auto& song = big_song();
    const auto length = big_song_length();
    std::int64_t step = 0;
    std::vector<Note> notes;
    for (auto _ : state)
    {
        const auto start = MusicalTime{(step++ * 7919 * 88) % length.ticks()};
        notes.clear();
        // No track is given here, unlike the two track queries above; the rolling window is the
        // same.
        notes_in_region{std::nullopt, start, start + playerWindow, 0, 127}(song, notes);
        benchmark::DoNotOptimize(notes.data());
    }
}
BENCHMARK(chord_notes_in_a_player_window);

void length_of_the_song(benchmark::State& state)
{
    const auto& song = big_song();
    for (auto _ : state)
    {
        MusicalTime length;
        song_length{}(song, length);
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(length_of_the_song);

void save_whole_song(benchmark::State& state)
{
    const auto& song = big_song();
    for (auto _ : state)
        benchmark::DoNotOptimize(write_song_file(song, std::nullopt));
}
BENCHMARK(save_whole_song)->Unit(benchmark::kMillisecond);

// The library's own dump of the same JSON value: the yardstick for saving.
void dump_of_the_library(benchmark::State& state)
{
    // Converted once through the song's JSON conversion, so only dump is timed.
    const nlohmann::json value = big_song();
    for (auto _ : state)
        benchmark::DoNotOptimize(value.dump());
}
BENCHMARK(dump_of_the_library)->Unit(benchmark::kMillisecond);

void load_whole_song(benchmark::State& state)
{
    const auto text = write_song_file(big_song(), std::nullopt);
    // Reports the file's size in bytes as a counter beside the time.
    state.counters["bytes"] = static_cast<double>(text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(read_song_file(text));
}
BENCHMARK(load_whole_song)->Unit(benchmark::kMillisecond);

// The library's own parse of the same text: the yardstick for loading.
void parse_of_the_library(benchmark::State& state)
{
    const auto text = write_song_file(big_song(), std::nullopt);
    for (auto _ : state)
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
}
BENCHMARK(parse_of_the_library)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace orbelane::music
