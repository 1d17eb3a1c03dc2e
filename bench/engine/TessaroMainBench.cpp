// Tessaro Main's processor on a four-track fixture song.
//
// BM_ProcessBlockOnPiano: CPU time of processBlock rendering the song on the built-in piano
//   with its reverb and chorus (manual time), against FluidSynth alone rendering the same notes
//   at the same samples in the same blocks with its own reverb and chorus on. Counters:
//   fastest_ms, fluidsynth_fastest_ms, ratio of the two (goal <= 1.2), and
//   fluidsynth_dry_fastest_ms for FluidSynth with its effects off.
// BM_DirectMidiOnsetRealTime: the song on the direct MIDI output, the player on its real timer
//   and the blocks paced in real time (48 kHz, 256 samples). Counters in ms: placement_* is
//   where a note-on lands against its time stamp; grid_* against the song's ideal grid anchored
//   at the median offset, so the player's timer jitter counts too. Goal: p99 <= 1 ms.
// BM_DirectMidiGridOverAMinute: as above for 60 s on a song of sixteenth notes, the host
//   starting the player in its first block as a host does; every note-on against the song's
//   ideal grid (anchored at the median offset), in ms: grid_p50, grid_p99, grid_max, and
//   first_notes_max for the four notes the start plays first.
//   Arg: busy loops per core beside it (0: as quiet as the machine is). The host's block thread
//   asks for real-time scheduling as a DAW's audio thread has; realtime_thread says whether it
//   got it.
// BM_OfflineRenderOfADenseMinute: a minute of the four-track song on the piano, rendered
//   offline in blocks of 512 as fast as the processor goes; times_real_time is how many times
//   faster than real time (wall clock).
// BM_OfflineRendersBesideTheTimer: renders of ten seconds of the four-track song, one after the
//   other for a minute, on an ordinary thread while the player's timer runs as in a host (with
//   real-time scheduling where the system grants it). render_ms_p50 and render_ms_max, and
//   slow_renders: how many took over four times the median. Run pinned to one CPU beside a
//   busy loop of ordinary priority (taskset -c N for both) to see whether the timer ever waits
//   for the render.
// BM_PianoOnset: where each piano note starts sounding against its time stamp, in samples,
//   on a clock the bench moves. onset_* is the whole delay; beyond_grid_* is what remains after
//   FluidSynth's own 64-sample grid. Goal: beyond_grid_p99 <= 64.

#include "engine/TessaroMainAudioProcessor.h"
#include "platform/Clock.h"

#include "bench/support/Percentile.h"

#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orbelane::music
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr double bpm = 120.0;
constexpr int synthGrid = 64;
const char* const pianoFile = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// CPU seconds this thread has run: time another process takes from it is not counted.
double thread_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1.0e-9;
}

// Four tracks over four bars: chords every half note, a bass on the quarters, a melody in
// eighths and an arpeggio in sixteenths.
Song four_track_song(const std::string& instrument)
{
    struct Part
    {
        MusicalTime step;
        std::vector<int> pitches;
    };
    const std::array<Part, 4> parts{{
        {durations::half_note, {48, 52, 55}},
        {durations::quarter_note, {36}},
        {durations::eighth_note, {67}},
        {durations::sixteenth_note, {72}},
    }};
    Section section;
    section.length = durations::four_whole_notes;
    Clips clips;
    Song song;
    song.bpm = bpm;
    for (const auto& part : parts)
    {
        Track track;
        track.settings.instrument = instrument;
        track.settings.volume = 1.0f;
        auto& notes = clips.clipByTrack[track.id];
        for (auto position = MusicalTime{0}; position < section.length; position += part.step)
        {
            const auto step = static_cast<int>((position / part.step).ticks());
            for (const auto pitch : part.pitches)
                notes.push_back({position, part.step - durations::sixteenth_note_triplet / MusicalTime{2},
                                 pitch + step % 5, 0.8f});
        }
        std::sort(notes.begin(), notes.end());
        song.tracks.push_back(track);
    }
    section.children = std::move(clips);
    song.sections.push_back(std::move(section));
    return song;
}

struct TimedMidi
{
    std::int64_t sample;
    juce::MidiMessage message;
};

// A processor on a clock the bench moves: the player's periods and the host's blocks run in
// time order, each at its own moment.
class ManualTimeline
{
public:
    explicit ManualTimeline(int blockSize) : blockSize(blockSize), blockMs(blockSize / sampleRate * 1000.0)
    {
        processor = std::make_unique<TessaroMainAudioProcessor>();
        processor->player.stopTimer();
        processor->setPlayHead(&playHead);
        processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor->prepareToPlay(sampleRate, blockSize);
    }

    ~ManualTimeline() { processor->releaseResources(); }

    // Runs numBlocks blocks; each block's MIDI goes to midi. Returns the CPU time that
    // processBlock took.
    double run(int numBlocks, std::vector<TimedMidi>* midi = nullptr, std::vector<float>* left = nullptr)
    {
        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer block;
        double seconds = 0.0;
        for (auto b = 0; b < numBlocks; ++b, ++blocksRun)
        {
            const auto blockEnd = origin + (blocksRun + 1) * blockMs;
            for (; nextPeriod <= blockEnd; nextPeriod += HighResProjectPlayer::periodMs)
            {
                clock.now = nextPeriod;
                processor->player.hiResTimerCallback();
            }
            clock.now = blockEnd;
            block.clear();
            const auto started = thread_cpu_seconds();
            processor->processBlock(audio, block);
            seconds += thread_cpu_seconds() - started;
            if (midi != nullptr)
                for (const auto event : block)
                    midi->push_back({blocksRun * blockSize + event.samplePosition, event.getMessage()});
            if (left != nullptr)
                left->insert(left->end(), audio.getReadPointer(0), audio.getReadPointer(0) + blockSize);
        }
        return seconds;
    }

    // The sample of the run at which the time falls.
    double sampleAt(double timeMs) const { return (timeMs - origin) / 1000.0 * sampleRate; }

    struct Clock
    {
        double now = 1'700'000'000'000.0;
        platform::ScopedClockOverride override{[this] { return now; }};
    };

    Clock clock;
    const double origin = clock.now;
    double nextPeriod = origin + HighResProjectPlayer::periodMs;
    std::int64_t blocksRun = 0;
    int blockSize;
    double blockMs;

    // A host's transport at the bench's tempo, playing unless the bench stops it.
    struct PlayingHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying(playing);
            info.setBpm(bpm);
            return info;
        }

        bool playing = true;
    } playHead;
    std::unique_ptr<TessaroMainAudioProcessor> processor;
};

void load(TessaroMainAudioProcessor& processor, const Song& song)
{
    processor.project.replaceSong(song);
}

// FluidSynth as the piano source sets it up, without anything around it, with its own
// reverb and chorus on (as FluidSynth starts) or off.
struct BareSynth
{
    explicit BareSynth(bool effects = true)
    {
        fluid_settings_setint(settings, "synth.reverb.active", effects ? 1 : 0);
        fluid_settings_setint(settings, "synth.chorus.active", effects ? 1 : 0);
        synth = new_fluid_synth(settings);
        fluid_synth_set_polyphony(synth, 256);
        fluid_synth_set_gain(synth, 0.55f);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        fluid_synth_set_sample_rate(synth, static_cast<float>(sampleRate));
#pragma GCC diagnostic pop
        fluid_synth_sfload(synth, pianoFile, 1);
    }
    ~BareSynth()
    {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }

    // Plays each block's notes at its start, then renders the block.
    double render(const std::vector<TimedMidi>& notes, int numBlocks, int blockSize)
    {
        juce::AudioBuffer<float> audio(2, blockSize);
        auto next = notes.begin();
        double seconds = 0.0;
        for (std::int64_t b = 0; b < numBlocks; ++b)
        {
            const auto started = thread_cpu_seconds();
            audio.clear();
            for (; next != notes.end() && next->sample < (b + 1) * blockSize; ++next)
            {
                if (next->message.isNoteOn())
                    fluid_synth_noteon(synth, 0, next->message.getNoteNumber(), next->message.getVelocity());
                else if (next->message.isNoteOff())
                    fluid_synth_noteoff(synth, 0, next->message.getNoteNumber());
            }
            std::array<float*, 2> dry{audio.getWritePointer(0), audio.getWritePointer(1)};
            std::array<float*, 4> effects{dry[0], dry[1], dry[0], dry[1]};
            fluid_synth_process(synth, blockSize, 4, effects.data(), 2, dry.data());
            seconds += thread_cpu_seconds() - started;
        }
        return seconds;
    }

    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
};

void BM_ProcessBlockOnPiano(benchmark::State& state)
{
    const auto blockSize = static_cast<int>(state.range(0));
    constexpr double seconds = 16.0;
    const auto numBlocks = static_cast<int>(seconds * sampleRate / blockSize);

    // The notes the piano gets, as the direct MIDI output shows them.
    std::vector<TimedMidi> notes;
    {
        ManualTimeline direct(blockSize);
        load(*direct.processor, four_track_song("direct_midi_out"));
        direct.run(numBlocks, &notes);
    }

    // Other work on the machine only ever adds time: the fastest run of each is compared.
    auto processorSeconds = std::numeric_limits<double>::infinity();
    auto synthSeconds = std::numeric_limits<double>::infinity();
    auto drySynthSeconds = std::numeric_limits<double>::infinity();
    for (auto _ : state)
    {
        ManualTimeline piano(blockSize);
        load(*piano.processor, four_track_song("built_in_grand_piano"));
        const auto spent = piano.run(numBlocks);
        BareSynth bare;
        const auto bareSpent = bare.render(notes, numBlocks, blockSize);
        BareSynth dry{false};
        const auto drySpent = dry.render(notes, numBlocks, blockSize);
        state.SetIterationTime(spent);
        processorSeconds = std::min(processorSeconds, spent);
        synthSeconds = std::min(synthSeconds, bareSpent);
        drySynthSeconds = std::min(drySynthSeconds, drySpent);
    }
    state.counters["note_events"] = static_cast<double>(notes.size());
    state.counters["fastest_ms"] = processorSeconds * 1000.0;
    state.counters["fluidsynth_fastest_ms"] = synthSeconds * 1000.0;
    state.counters["fluidsynth_dry_fastest_ms"] = drySynthSeconds * 1000.0;
    state.counters["ratio"] = processorSeconds / synthSeconds;
}
BENCHMARK(BM_ProcessBlockOnPiano)->Arg(128)->Arg(512)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

using orbelane::bench::percentile;

void report(benchmark::State& state, const std::string& name, const std::vector<double>& values)
{
    state.counters[name + "_p50"] = percentile(values, 0.5);
    state.counters[name + "_p99"] = percentile(values, 0.99);
    state.counters[name + "_max"] = percentile(values, 1.0);
}

// What the player stamped, by pitch, recorded on the timer thread without allocating.
class StampRecorder
{
public:
    StampRecorder() { stamps.reserve(4096); }

    void add(int pitch, double timeMs)
    {
        const std::scoped_lock lock{mutex};
        if (stamps.size() < stamps.capacity())
            stamps.push_back({pitch, timeMs});
    }

    std::vector<std::pair<int, double>> take()
    {
        const std::scoped_lock lock{mutex};
        return stamps;
    }

private:
    std::mutex mutex;
    std::vector<std::pair<int, double>> stamps;
};

void BM_DirectMidiOnsetRealTime(benchmark::State& state)
{
    constexpr int blockSize = 256;
    constexpr double blockMs = blockSize / sampleRate * 1000.0;
    constexpr double seconds = 7.5; // within the song's 8 s, so every note sounds once
    for (auto _ : state)
    {
        ManualTimeline::PlayingHead playHead;
        TessaroMainAudioProcessor processor;
        processor.setPlayHead(&playHead);
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        const auto song = four_track_song("direct_midi_out");
        StampRecorder stamps;
        processor.player.stopTimer();
        const auto route = processor.player.noteOn;
        processor.player.noteOn = [&](const std::string& instrument, int pitch, float velocity, double timeMs) {
            stamps.add(pitch, timeMs);
            route(instrument, pitch, velocity, timeMs);
        };
        load(processor, song);
        processor.player.startTimer(HighResProjectPlayer::periodMs);

        std::vector<std::pair<double, int>> onsets; // (ms of the clock, pitch)
        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer block;
        const auto start = std::chrono::steady_clock::now();
        const auto numBlocks = static_cast<int>(seconds * 1000.0 / blockMs);
        for (auto b = 0; b < numBlocks; ++b)
        {
            std::this_thread::sleep_until(start + std::chrono::duration<double, std::milli>(b * blockMs));
            block.clear();
            const auto blockEnd = platform::now_ms();
            processor.processBlock(audio, block);
            for (const auto event : block)
                if (event.getMessage().isNoteOn())
                    onsets.emplace_back(blockEnd - blockMs + event.samplePosition * 1000.0 / sampleRate,
                                        event.getMessage().getNoteNumber());
        }
        processor.player.stopTimer();

        // Each note-on against the nearest time stamp of its pitch; the arpeggio (one note per
        // sixteenth, pitches 72 to 76) against the song's grid.
        const auto stamped = stamps.take();
        std::vector<double> placement;
        std::vector<double> offsets;
        const auto msPerSixteenth = 60000.0 / bpm / 4.0;
        for (const auto& [timeMs, pitch] : onsets)
        {
            auto nearest = std::numeric_limits<double>::infinity();
            for (const auto& [stampedPitch, stampMs] : stamped)
                if (stampedPitch == pitch && std::abs(timeMs - stampMs) < std::abs(nearest))
                    nearest = timeMs - stampMs;
            placement.push_back(std::abs(nearest));
            if (pitch >= 72)
                offsets.push_back(timeMs - static_cast<double>(offsets.size()) * msPerSixteenth);
        }
        const auto anchor = percentile(offsets, 0.5);
        std::vector<double> grid;
        for (const auto offset : offsets)
            grid.push_back(std::abs(offset - anchor));
        state.counters["notes"] = static_cast<double>(placement.size());
        report(state, "placement_ms", placement);
        report(state, "grid_ms", grid);
    }
}
BENCHMARK(BM_DirectMidiOnsetRealTime)->Iterations(1)->Unit(benchmark::kSecond);

// Sixteenth notes for 64 s at 120 bpm, pitches rising through 48 values and starting over, so
// that a note-on's pitch and how often it came before tell which note it is.
constexpr int gridPitches = 48;
constexpr int gridLowestPitch = 40;

Song sixteenths_song(int numNotes)
{
    Track track;
    track.settings.instrument = "direct_midi_out";
    std::vector<Note> notes;
    for (auto i = 0; i < numNotes; ++i)
        notes.push_back({durations::sixteenth_note * MusicalTime{i}, durations::thirty_second_note,
                         gridLowestPitch + i % gridPitches, 0.8f});
    Section section;
    section.length = durations::sixteenth_note * MusicalTime{numNotes};
    Clips clips;
    clips.clipByTrack[track.id] = std::move(notes);
    section.children = std::move(clips);
    Song song;
    song.bpm = bpm;
    song.tracks.push_back(std::move(track));
    song.sections.push_back(std::move(section));
    return song;
}

// Spins on every core, count per core, until destroyed.
class BusyLoops
{
public:
    explicit BusyLoops(int perCore)
    {
        const auto count = perCore * static_cast<int>(std::thread::hardware_concurrency());
        for (auto i = 0; i < count; ++i)
            loops.emplace_back([this] {
                auto spins = std::uint64_t{0};
                while (!stop.load(std::memory_order_relaxed))
                    benchmark::DoNotOptimize(++spins);
            });
    }

    ~BusyLoops()
    {
        stop = true;
        for (auto& loop : loops)
            loop.join();
    }

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> loops;
};

// True when the calling thread now runs under SCHED_FIFO, as a DAW's audio thread does.
bool run_as_real_time_thread()
{
    sched_param param{};
    param.sched_priority = 70;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

void leave_real_time()
{
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
}

void BM_DirectMidiGridOverAMinute(benchmark::State& state)
{
    constexpr int blockSize = 256;
    constexpr double blockMs = blockSize / sampleRate * 1000.0;
    constexpr double seconds = 60.0;
    constexpr double msPerSixteenth = 60000.0 / bpm / 4.0;
    for (auto _ : state)
    {
        ManualTimeline::PlayingHead playHead;
        TessaroMainAudioProcessor processor;
        processor.setPlayHead(&playHead);
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.prepareToPlay(sampleRate, blockSize);
        load(processor, sixteenths_song(static_cast<int>((seconds + 4.0) * 1000.0 / msPerSixteenth)));

        std::vector<std::pair<double, int>> onsets; // (ms of the clock, pitch)
        onsets.reserve(1024);
        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer block;
        block.ensureSize(4096);
        const BusyLoops load{static_cast<int>(state.range(0))};
        state.counters["realtime_thread"] = run_as_real_time_thread() ? 1.0 : 0.0;
        const auto start = std::chrono::steady_clock::now();
        const auto numBlocks = static_cast<int>(seconds * 1000.0 / blockMs);
        for (auto b = 0; b < numBlocks; ++b)
        {
            std::this_thread::sleep_until(start + std::chrono::duration<double, std::milli>(b * blockMs));
            block.clear();
            const auto blockEnd = platform::now_ms();
            processor.processBlock(audio, block);
            for (const auto event : block)
                if (event.getMessage().isNoteOn())
                    onsets.emplace_back(blockEnd - blockMs + event.samplePosition * 1000.0 / sampleRate,
                                        event.getMessage().getNoteNumber());
        }
        leave_real_time();
        processor.player.stopTimer();

        std::array<int, gridPitches> seen{};
        std::vector<double> offsets;
        for (const auto& [timeMs, pitch] : onsets)
        {
            const auto index = pitch - gridLowestPitch + gridPitches * seen[static_cast<std::size_t>(pitch - gridLowestPitch)]++;
            offsets.push_back(timeMs - index * msPerSixteenth);
        }
        const auto anchor = percentile(offsets, 0.5);
        std::vector<double> grid;
        for (const auto offset : offsets)
            grid.push_back(std::abs(offset - anchor));
        state.counters["notes"] = static_cast<double>(grid.size());
        report(state, "grid_ms", grid);
        state.counters["first_notes_max_ms"] =
            percentile(std::vector<double>(grid.begin(), grid.begin() + std::min<std::ptrdiff_t>(4, std::ssize(grid))), 1.0);
    }
}
BENCHMARK(BM_DirectMidiGridOverAMinute)->Arg(0)->Arg(3)->Iterations(1)->Unit(benchmark::kSecond);

// The four-track song on the piano, for a host that renders offline in blocks of blockSize.
void prepare_to_render_offline(TessaroMainAudioProcessor& processor, juce::AudioPlayHead& playHead, int blockSize)
{
    processor.setPlayHead(&playHead);
    processor.setNonRealtime(true);
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    load(processor, four_track_song("built_in_grand_piano"));
}

void BM_OfflineRenderOfADenseMinute(benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr double seconds = 60.0;
    const auto numBlocks = static_cast<int>(seconds * sampleRate / blockSize);
    for (auto _ : state)
    {
        ManualTimeline::PlayingHead playHead;
        TessaroMainAudioProcessor processor;
        prepare_to_render_offline(processor, playHead, blockSize);
        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer block;
        auto loudest = 0.0f;
        const auto started = std::chrono::steady_clock::now();
        for (auto b = 0; b < numBlocks; ++b)
        {
            block.clear();
            processor.processBlock(audio, block);
            loudest = std::max(loudest, audio.getMagnitude(0, 0, blockSize));
        }
        const auto wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        processor.releaseResources();
        state.counters["render_ms"] = wallSeconds * 1000.0;
        state.counters["times_real_time"] = seconds / wallSeconds;
        state.counters["peak"] = loudest;
    }
}
BENCHMARK(BM_OfflineRenderOfADenseMinute)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OfflineRendersBesideTheTimer(benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr double renderSeconds = 10.0;
    constexpr double benchSeconds = 60.0;
    const auto numBlocks = static_cast<int>(renderSeconds * sampleRate / blockSize);
    for (auto _ : state)
    {
        ManualTimeline::PlayingHead playHead;
        TessaroMainAudioProcessor processor;
        prepare_to_render_offline(processor, playHead, blockSize);
        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer block;
        std::vector<double> renderMs;
        const auto benchStarted = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - benchStarted).count() < benchSeconds)
        {
            // Each render starts from the song's start: the host stops, then plays.
            playHead.playing = false;
            processor.processBlock(audio, block);
            playHead.playing = true;
            const auto started = std::chrono::steady_clock::now();
            for (auto b = 0; b < numBlocks; ++b)
            {
                block.clear();
                processor.processBlock(audio, block);
            }
            renderMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        }
        processor.releaseResources();
        const auto median = percentile(renderMs, 0.5);
        state.counters["renders"] = static_cast<double>(renderMs.size());
        state.counters["render_ms_p50"] = median;
        state.counters["render_ms_max"] = percentile(renderMs, 1.0);
        state.counters["slow_renders"] =
            static_cast<double>(std::count_if(renderMs.begin(), renderMs.end(), [median](double ms) { return ms > 4.0 * median; }));
    }
}
BENCHMARK(BM_OfflineRendersBesideTheTimer)->Iterations(1)->Unit(benchmark::kSecond);

constexpr float audible = 1.0e-7f;

// How many samples a note of the bare synth takes from its note-on at a step of its grid to
// its first audible sample: the lead-in of the SoundFont's own sample.
int lead_in(int pitch, int velocity)
{
    BareSynth bare;
    fluid_synth_noteon(bare.synth, 0, pitch, velocity);
    juce::AudioBuffer<float> audio(2, 4096);
    audio.clear();
    std::array<float*, 2> dry{audio.getWritePointer(0), audio.getWritePointer(1)};
    std::array<float*, 4> effects{dry[0], dry[1], dry[0], dry[1]};
    fluid_synth_process(bare.synth, audio.getNumSamples(), 4, effects.data(), 2, dry.data());
    const auto* left = audio.getReadPointer(0);
    const auto first = std::find_if(left, left + audio.getNumSamples(), [](float x) { return std::abs(x) > audible; });
    return static_cast<int>(first - left);
}

// Where the piano starts sounding each note: the first sample at which the render with the
// note differs from the render without it (FluidSynth renders the same events alike).
void BM_PianoOnset(benchmark::State& state)
{
    constexpr int blockSize = 512;
    constexpr int numNotes = 60;
    constexpr double noteSpacingMs = 137.0; // drifts across the blocks and periods
    for (auto _ : state)
    {
        std::vector<double> onset;
        std::vector<double> beyondGrid;
        for (auto note = 0; note < numNotes; ++note)
        {
            const auto render = [&](bool withNote, double& stampSample) {
                ManualTimeline timeline(blockSize);
                auto song = four_track_song("built_in_grand_piano");
                auto& notes = std::get<Clips>(song.sections.front().children).clipByTrack[song.tracks.front().id];
                notes.clear();
                for (auto i = 0; i < note + (withNote ? 1 : 0); ++i)
                {
                    const auto ticks = static_cast<std::int64_t>(i * noteSpacingMs / (240000.0 / bpm)
                                                                 * static_cast<double>(ticks_per_whole_note));
                    notes.push_back({MusicalTime{ticks}, durations::eighth_note, 60 + i % 24, 0.8f});
                }
                for (auto i = std::size_t{1}; i < song.tracks.size(); ++i)
                    song.tracks[i].settings.instrument = "";
                load(*timeline.processor, song);
                std::optional<double> stamp;
                timeline.processor->player.noteOn = [&, route = timeline.processor->player.noteOn](
                                                        const std::string& instrument, int pitch, float velocity,
                                                        double timeMs) {
                    if (!stamp && withNote && pitch == 60 + note % 24 && timeMs > timeline.origin + note * noteSpacingMs)
                        stamp = timeMs;
                    route(instrument, pitch, velocity, timeMs);
                };
                std::vector<float> left;
                const auto numBlocks = static_cast<int>((note * noteSpacingMs + 200.0) / timeline.blockMs) + 2;
                timeline.run(numBlocks, nullptr, &left);
                if (stamp)
                    stampSample = timeline.sampleAt(*stamp);
                return left;
            };
            double stampSample = 0.0;
            const auto with = render(true, stampSample);
            double unused = 0.0;
            const auto without = render(false, unused);
            const auto first = std::mismatch(with.begin(), with.end(), without.begin(), without.end(),
                                             [](float a, float b) { return std::abs(a - b) <= audible; });
            if (first.first == with.end())
                continue;
            const auto sample = static_cast<double>(first.first - with.begin());
            onset.push_back(sample - stampSample);
            const auto gridStep = std::ceil(stampSample / synthGrid) * synthGrid;
            beyondGrid.push_back(sample - gridStep - lead_in(60 + note % 24, static_cast<int>(0.8f * 127.0f)));
        }
        state.counters["notes"] = static_cast<double>(onset.size());
        report(state, "onset_samples", onset);
        report(state, "beyond_grid_samples", beyondGrid);
    }
}
BENCHMARK(BM_PianoOnset)->Iterations(1)->Unit(benchmark::kSecond);
} // namespace
} // namespace orbelane::music
