// Plays a fixture song for ten seconds through the real high-resolution timer into a MIDI
// output queue that a real-time paced callback drains (48 kHz, 256-sample blocks), and
// measures how far each note-on lands from its ideal sample.
//
// Counters (samples at 48 kHz unless named _ms):
//   onset_*        note-on sample against the ideal one. The ideal grid is anchored at the
//                  median offset of all notes, so a constant latency is not counted as error.
//   first_anchor_* the same with the grid anchored at the first note, as the song starts.
//   stamp_*        the player's time stamps against the same grid: the player's own share.
//   callback_late_*_ms how late the paced callback ran against its deadline.

#include "engine/HighResProjectPlayer.h"
#include "engine/MidiOutputQueue.h"
#include "model/Project.h"
#include "platform/Clock.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orbelane::music
{
namespace
{
constexpr double sample_rate = 48000.0;
constexpr int block_size = 256;
constexpr double block_ms = block_size / sample_rate * 1000.0;
constexpr double bpm = 120.0;
constexpr double samples_per_tick = 4.0 * 60.0 / bpm / static_cast<double>(ticks_per_whole_note) * sample_rate;
constexpr double play_seconds = 10.0;
constexpr MusicalTime song_length = durations::four_whole_notes; // 8 s: the ten seconds wrap once

// Each track plays on a MIDI channel of its own, and every (channel, pitch) sounds once per
// pass through the song, so a note-on tells which note it is.
const std::map<std::string, int> channel_of_instrument{{"chords", 1}, {"thirty_seconds", 2}, {"triplets", 3}};

int note_key(int channel, int pitch)
{
    return channel * 128 + pitch;
}

struct Fixture
{
    Song song;
    std::map<int, MusicalTime> tickOfNote;
};

// A run of evenly spaced notes, one pitch each from the lowest up.
void add_melody(Fixture& fixture, Clips& clips, const std::string& instrument, MusicalTime step, int count,
                int lowestPitch)
{
    Track track;
    track.settings.instrument = instrument;
    fixture.song.tracks.push_back(track);
    auto& notes = clips.clipByTrack[track.id];
    for (int i = 0; i < count; ++i)
    {
        const auto position = i * step;
        notes.push_back({position, step / 2, lowestPitch + i, 1.0f});
        fixture.tickOfNote[note_key(channel_of_instrument.at(instrument), lowestPitch + i)] = position;
    }
}

Fixture fixture_song()
{
    Fixture fixture;
    fixture.song.bpm = bpm;
    fixture.song.chord_track.instrument = "chords";
    Clips clips;
    for (int chord = 0; chord < 4; ++chord)
    {
        ChordEntry entry{{chord, {4, 7}}, durations::whole_note, {}};
        for (int voice = 0; voice < 3; ++voice)
        {
            const auto pitch = 48 + chord * 3 + voice;
            entry.voicing.push_back({0, durations::whole_note, pitch, 0.8f});
            fixture.tickOfNote[note_key(1, pitch)] = chord * durations::whole_note;
        }
        clips.chords.push_back(entry);
    }
    // 8 s of thirty-second notes and of sixteenth-note triplets: 128 and 96 notes a pass.
    add_melody(fixture, clips, "thirty_seconds", durations::thirty_second_note, 128, 0);
    add_melody(fixture, clips, "triplets", durations::sixteenth_note_triplet, 96, 16);
    Section section;
    section.length = song_length;
    section.children = clips;
    fixture.song.sections.push_back(section);
    return fixture;
}

// A note-on at a point of the stream (samples from its start) or of the wall clock.
struct Onset
{
    int note; // note_key
    double sample;
};

// Which tick of the song each onset stands for, counting the passes through the song.
class SongTimeline
{
public:
    explicit SongTimeline(const Fixture& fixture) : fixture(fixture) {}

    std::vector<double> ticksOf(const std::vector<Onset>& onsets) const
    {
        std::map<int, int> passes;
        std::vector<double> ticks;
        for (const auto& onset : onsets)
        {
            const auto tick = fixture.tickOfNote.at(onset.note) + passes[onset.note]++ * song_length;
            ticks.push_back(static_cast<double>(tick.ticks()));
        }
        return ticks;
    }

private:
    const Fixture& fixture;
};

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto rank = std::ceil(fraction * static_cast<double>(values.size()));
    const auto index = static_cast<std::size_t>(std::max(rank, 1.0)) - 1;
    return values[std::min(index, values.size() - 1)];
}

double median(std::vector<double> values)
{
    return percentile(std::move(values), 0.5);
}

// The distance of each onset from the grid anchor + tick × samples per tick.
std::vector<double> errors_against_grid(const std::vector<Onset>& onsets, const std::vector<double>& ticks,
                                        double anchor)
{
    std::vector<double> errors;
    for (std::size_t i = 0; i < onsets.size(); ++i)
        errors.push_back(onsets[i].sample - (anchor + ticks[i] * samples_per_tick));
    return errors;
}

std::vector<double> absolute(std::vector<double> values)
{
    for (auto& value : values)
        value = std::abs(value);
    return values;
}

void report(benchmark::State& state, const std::string& name, const std::vector<double>& errors)
{
    if (errors.empty())
        return;
    const auto sizes = absolute(errors);
    state.counters[name + "_p50"] = percentile(errors, 0.5);
    state.counters[name + "_abs_p99"] = percentile(sizes, 0.99);
    state.counters[name + "_abs_max"] = percentile(sizes, 1.0);
}

// The audio side: one block every 256 samples on a steady deadline, as a device calls it.
class PacedAudioCallback
{
public:
    explicit PacedAudioCallback(MidiOutputQueue& queue) : queue(queue)
    {
        received.reserve(1024);
        lateness.reserve(4096);
    }

    void run(const std::atomic<bool>& running)
    {
        realtimePriority = try_realtime_priority();
        const auto firstDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds{5};
        // The wall-clock time of the stream's sample 0: the first block ends at its deadline.
        streamStartMs = platform::now_ms() + 5.0 - block_ms;
        juce::MidiBuffer block;
        block.ensureSize(4096);
        for (std::int64_t index = 0; running; ++index)
        {
            const std::chrono::duration<double, std::milli> offset{block_ms * static_cast<double>(index)};
            std::this_thread::sleep_until(firstDeadline
                                          + std::chrono::duration_cast<std::chrono::steady_clock::duration>(offset));
            lateness.push_back(platform::now_ms() - (streamStartMs + block_ms * static_cast<double>(index + 1)));
            block.clear();
            queue.drainIntoBlock(block, block_size, sample_rate);
            for (const auto metadata : block)
            {
                const auto message = metadata.getMessage();
                if (message.isNoteOn())
                    received.push_back({note_key(message.getChannel(), message.getNoteNumber()),
                                        static_cast<double>(index * block_size + metadata.samplePosition)});
            }
        }
    }

    double sampleAtWallClock(double timeMs) const { return (timeMs - streamStartMs) * sample_rate / 1000.0; }

    std::vector<Onset> received;
    std::vector<double> lateness;
    bool realtimePriority = false;

private:
    static bool try_realtime_priority()
    {
        sched_param parameter{};
        parameter.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
        return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
    }

    MidiOutputQueue& queue;
    double streamStartMs = 0.0;
};

void BM_PlayerNoteOnsetError(benchmark::State& state)
{
    const auto fixture = fixture_song();
    const SongTimeline timeline{fixture};
    for (auto _ : state)
    {
        Project project;
        project.replaceSong(fixture.song);
        MidiOutputQueue queue;
        HighResProjectPlayer player{project};

        std::mutex stampsMutex;
        std::vector<std::pair<int, double>> stamps;
        player.noteOn = [&](const std::string& instrument, int pitch, float velocity, double timeMs) {
            const auto channel = channel_of_instrument.at(instrument);
            {
                const std::scoped_lock lock{stampsMutex};
                stamps.emplace_back(note_key(channel, pitch), timeMs);
            }
            queue.push(juce::MidiMessage::noteOn(channel, pitch, velocity).withTimeStamp(timeMs));
        };
        player.noteOff = [&](const std::string& instrument, int pitch, double timeMs) {
            queue.push(juce::MidiMessage::noteOff(channel_of_instrument.at(instrument), pitch).withTimeStamp(timeMs));
        };

        PacedAudioCallback audio{queue};
        std::atomic<bool> running{true};
        std::thread audioThread{[&] { audio.run(running); }};
        player.startTimer(HighResProjectPlayer::periodMs);
        std::this_thread::sleep_for(std::chrono::milliseconds{100});

        player.playing = true;
        std::this_thread::sleep_for(std::chrono::duration<double>{play_seconds});
        player.playing = false;
        std::this_thread::sleep_for(std::chrono::milliseconds{100});
        player.stopTimer();
        running = false;
        audioThread.join();

        state.PauseTiming();
        const auto& onsets = audio.received;
        const auto ticks = timeline.ticksOf(onsets);
        std::vector<double> offsets;
        for (std::size_t i = 0; i < onsets.size(); ++i)
            offsets.push_back(onsets[i].sample - ticks[i] * samples_per_tick);
        if (!onsets.empty())
        {
            const auto onsetErrors = errors_against_grid(onsets, ticks, median(offsets));
            report(state, "onset", onsetErrors);
            report(state, "first_anchor", errors_against_grid(onsets, ticks, offsets.front()));
            const auto sizes = absolute(onsetErrors);
            state.counters["notes_off_by_a_block"] = static_cast<double>(
                std::count_if(sizes.begin(), sizes.end(), [](double size) { return size >= block_size; }));

            std::vector<Onset> stamped;
            for (const auto& [note, timeMs] : stamps)
                stamped.push_back({note, audio.sampleAtWallClock(timeMs)});
            report(state, "stamp", errors_against_grid(stamped, timeline.ticksOf(stamped), median(offsets)));
        }
        state.counters["notes"] = static_cast<double>(onsets.size());
        state.counters["callback_late_p99_ms"] = percentile(audio.lateness, 0.99);
        state.counters["callback_late_max_ms"] = percentile(audio.lateness, 1.0);
        state.counters["realtime_audio_thread"] = audio.realtimePriority ? 1.0 : 0.0;
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PlayerNoteOnsetError)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
} // namespace
} // namespace orbelane::music
