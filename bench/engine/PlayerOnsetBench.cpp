// Plays a fixture song for ten seconds into a MIDI output queue drained in 256-sample blocks
// at 48 kHz, and measures how far each note-on lands from its ideal sample:
//   BM_PlayerNoteOnsetError       the real high-resolution timer and a real-time paced callback;
//   BM_PlayerNoteOnsetErrorFloor  a clock moved by hand, periods and blocks exactly on time: the
//                                 error that the arithmetic and the placement rule alone make.
//
// Counters (samples at 48 kHz unless named _ms):
//   onset_*        note-on sample against the ideal one. The ideal grid is anchored at the
//                  median offset of all notes, so a constant latency is not counted as error.
//   first_anchor_* the same with the grid anchored at the first note, as the song starts.
//   stamp_*        the player's time stamps against the same grid: the player's own share.
//   callback_late_*_ms how late the paced callback ran against its deadline.
//   timer_period_*_ms  the time between two periods of the player's timer (17 ms ideally).

#include "engine/HighResProjectPlayer.h"
#include "engine/MidiOutputQueue.h"
#include "engine/ProjectPlayer.h"
#include "model/Project.h"
#include "platform/Clock.h"

#include "bench/support/Percentile.h"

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

using orbelane::bench::percentile;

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

// Connects the player to the queue as the direct MIDI output does, one channel per track, and
// keeps the time stamp of every note-on.
class QueueingOutput
{
public:
    QueueingOutput(ProjectPlayer& player, MidiOutputQueue& queue)
    {
        stamps.reserve(1024);
        player.noteOn = [this, &queue](const std::string& instrument, int pitch, float velocity, double timeMs) {
            const auto channel = channel_of_instrument.at(instrument);
            {
                const std::scoped_lock lock{mutex};
                stamps.emplace_back(note_key(channel, pitch), timeMs);
            }
            queue.push(juce::MidiMessage::noteOn(channel, pitch, velocity).withTimeStamp(timeMs));
        };
        player.noteOff = [&queue](const std::string& instrument, int pitch, double timeMs) {
            queue.push(juce::MidiMessage::noteOff(channel_of_instrument.at(instrument), pitch).withTimeStamp(timeMs));
        };
    }

    // Once the player has stopped.
    std::vector<std::pair<int, double>> stamps;

private:
    std::mutex mutex;
};

// The output stream: block after block drained from the queue, with the note-ons found in it.
class OutputStream
{
public:
    OutputStream(MidiOutputQueue& queue, double startMs) : queue(queue), startMs(startMs)
    {
        received.reserve(1024);
        block.ensureSize(4096);
    }

    // The block that ends at the clock's current time.
    void drainNextBlock()
    {
        block.clear();
        queue.drainIntoBlock(block, block_size, sample_rate);
        for (const auto metadata : block)
        {
            const auto message = metadata.getMessage();
            if (message.isNoteOn())
                received.push_back({note_key(message.getChannel(), message.getNoteNumber()),
                                    static_cast<double>(blocks * block_size + metadata.samplePosition)});
        }
        ++blocks;
    }

    // The wall-clock time at which the stream's block ideally ends.
    double blockEndMs(std::int64_t index) const { return startMs + block_ms * static_cast<double>(index + 1); }
    double sampleAtWallClock(double timeMs) const { return (timeMs - startMs) * sample_rate / 1000.0; }
    std::int64_t blocksDrained() const { return blocks; }

    std::vector<Onset> received;

private:
    MidiOutputQueue& queue;
    // The wall-clock time of sample 0.
    double startMs;
    juce::MidiBuffer block;
    std::int64_t blocks = 0;
};

void report_onsets(benchmark::State& state, const SongTimeline& timeline, const OutputStream& stream,
                   const std::vector<std::pair<int, double>>& stamps)
{
    const auto& onsets = stream.received;
    state.counters["notes"] = static_cast<double>(onsets.size());
    if (onsets.empty())
        return;
    const auto ticks = timeline.ticksOf(onsets);
    std::vector<double> offsets;
    for (std::size_t i = 0; i < onsets.size(); ++i)
        offsets.push_back(onsets[i].sample - ticks[i] * samples_per_tick);
    const auto anchor = median(offsets);

    const auto onsetErrors = errors_against_grid(onsets, ticks, anchor);
    report(state, "onset", onsetErrors);
    report(state, "first_anchor", errors_against_grid(onsets, ticks, offsets.front()));
    const auto sizes = absolute(onsetErrors);
    state.counters["notes_off_by_a_block"] = static_cast<double>(
        std::count_if(sizes.begin(), sizes.end(), [](double size) { return size >= block_size; }));

    std::vector<Onset> stamped;
    for (const auto& [note, timeMs] : stamps)
        stamped.push_back({note, stream.sampleAtWallClock(timeMs)});
    report(state, "stamp", errors_against_grid(stamped, timeline.ticksOf(stamped), anchor));
}

bool try_realtime_priority()
{
    sched_param parameter{};
    parameter.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
}

// One block every 256 samples on a steady deadline, as an audio device calls back.
void run_paced_callback(OutputStream& stream, std::chrono::steady_clock::time_point firstDeadline,
                        const std::atomic<bool>& running, std::vector<double>& lateness)
{
    while (running)
    {
        const std::chrono::duration<double, std::milli> offset{block_ms * static_cast<double>(stream.blocksDrained())};
        std::this_thread::sleep_until(firstDeadline
                                      + std::chrono::duration_cast<std::chrono::steady_clock::duration>(offset));
        lateness.push_back(platform::now_ms() - stream.blockEndMs(stream.blocksDrained()));
        stream.drainNextBlock();
    }
}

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
        QueueingOutput output{player, queue};
        std::vector<double> periodStarts;
        periodStarts.reserve(4096);
        player.bpmSource = [&player, &periodStarts](double& bpm) {
            periodStarts.push_back(platform::now_ms());
            player.songBpm(bpm);
        };

        constexpr double leadMs = 5.0;
        const auto firstDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds{5};
        OutputStream stream{queue, platform::now_ms() + leadMs - block_ms};
        std::vector<double> lateness;
        lateness.reserve(4096);
        std::atomic<bool> running{true};
        std::atomic<bool> realtime{false};
        std::thread audioThread{[&] {
            realtime = try_realtime_priority();
            run_paced_callback(stream, firstDeadline, running, lateness);
        }};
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
        report_onsets(state, timeline, stream, output.stamps);
        std::vector<double> periods;
        for (std::size_t i = 1; i < periodStarts.size(); ++i)
            periods.push_back(periodStarts[i] - periodStarts[i - 1]);
        state.counters["timer_period_p99_ms"] = percentile(periods, 0.99);
        state.counters["timer_period_max_ms"] = percentile(periods, 1.0);
        state.counters["callback_late_p99_ms"] = percentile(lateness, 0.99);
        state.counters["callback_late_max_ms"] = percentile(lateness, 1.0);
        state.counters["realtime_audio_thread"] = realtime ? 1.0 : 0.0;
        state.ResumeTiming();
    }
}

void BM_PlayerNoteOnsetErrorFloor(benchmark::State& state)
{
    const auto fixture = fixture_song();
    const SongTimeline timeline{fixture};
    for (auto _ : state)
    {
        double nowMs = 1'700'000'000'000.0;
        const platform::ScopedClockOverride clock{[&nowMs] { return nowMs; }};
        Project project;
        project.replaceSong(fixture.song);
        MidiOutputQueue queue;
        ProjectPlayer player{project};
        QueueingOutput output{player, queue};
        OutputStream stream{queue, nowMs};

        const auto startMs = nowMs;
        const auto playFromMs = startMs + 100.0;
        const auto endMs = playFromMs + play_seconds * 1000.0;
        auto lastPeriodMs = startMs;
        auto nextPeriodMs = startMs + HighResProjectPlayer::periodMs;
        while (nowMs < endMs + 100.0)
        {
            const auto nextBlockMs = stream.blockEndMs(stream.blocksDrained());
            nowMs = std::min(nextPeriodMs, nextBlockMs);
            if (nowMs == nextBlockMs)
            {
                stream.drainNextBlock();
                continue;
            }
            player.playing = nowMs >= playFromMs && nowMs < endMs;
            player.advance(nowMs - lastPeriodMs);
            lastPeriodMs = nowMs;
            nextPeriodMs += HighResProjectPlayer::periodMs;
        }
        report_onsets(state, timeline, stream, output.stamps);
    }
}

BENCHMARK(BM_PlayerNoteOnsetError)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_PlayerNoteOnsetErrorFloor)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
} // namespace orbelane::music
