/*
 * Plays two plugins block by block on one audio thread paced to real time, while the calling
 * thread keeps the message loop running. It records each plugin's MIDI events with wall-clock due
 * times, main's left channel, and how late each block finished. A HostScript drives main's play
 * head and may insert stalls.
 */
#include "tests/trackplugin/PairedRun.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace orbelane::music::track_plugins::testing
{
namespace
{
using SteadyClock = std::chrono::steady_clock;

// Asks for FIFO scheduling one below the top priority. Without permission the call fails and the
// run goes on at normal priority, recording false.
bool try_realtime_priority()
{
    sched_param parameter{};
    parameter.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter) == 0;
}

double wall_clock_ms()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(sinceEpoch).count();
}

// Calls one plugin for one block and notes when each of its MIDI events is due.
class TimedCaller
{
public:
    // The buffer gets as many channels as the plugin's wider side, so both its inputs and its
    // outputs fit.
    TimedCaller(juce::AudioProcessor& plugin, double sampleRate, int blockSize)
        : plugin(plugin), sampleRate(sampleRate),
          audio(std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize)
    {
    }

    void callOnce(std::vector<TimedMidiEvent>& events, std::vector<float>* left = nullptr)
    {
        audio.clear();
        midi.clear();
        // The block is taken as having started one block length before now. At 48000 Hz with 512
        // samples that is about 10.67 ms back, and an event at sample 240 is then due 5 ms after
        // that start.
        const double blockStartMs = wall_clock_ms() - audio.getNumSamples() * 1000.0 / sampleRate;
        plugin.processBlock(audio, midi);
        for (const auto event : midi)
            events.push_back({blockStartMs + event.samplePosition * 1000.0 / sampleRate, event.getMessage()});
        if (left != nullptr)
            left->insert(left->end(), audio.getReadPointer(0), audio.getReadPointer(0) + audio.getNumSamples());
    }

private:
    juce::AudioProcessor& plugin;
    double sampleRate;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer midi;
};
} // namespace

PairedRecording run_together(juce::AudioProcessor& main, juce::AudioProcessor& track, double seconds,
                             double sampleRate, int blockSize)
{
    return run_together(main, track, seconds, sampleRate, blockSize, HostScript{});
}

PairedRecording run_together(juce::AudioProcessor& main, juce::AudioProcessor& track, double seconds,
                             double sampleRate, int blockSize, const HostScript& host)
{
    PairedRecording recording;
    test_host::ScriptedPlayHead playHead(host.transport, sampleRate);
    // Only main gets the scripted play head, and it is cleared after the run because the play head
    // lives on this stack.
    main.setPlayHead(&playHead);
    std::atomic<bool> finished = false;
    std::thread audioThread([&] {
        recording.realtimePriority = try_realtime_priority();
        TimedCaller mainCaller(main, sampleRate, blockSize);
        TimedCaller trackCaller(track, sampleRate, blockSize);
        const auto blockDuration = std::chrono::duration<double>(blockSize / sampleRate);
        // Only whole blocks are played: 1 s at 48000 Hz in 512-sample blocks gives 93.
        const auto blocks = static_cast<juce::int64>(seconds * sampleRate / blockSize);
        auto start = SteadyClock::now();
        for (juce::int64 block = 0; block < blocks; ++block)
        {
            if (const auto stallMs = host.stallMsBefore(block * blockSize); stallMs > 0.0)
            {
                const auto stall = std::chrono::duration_cast<SteadyClock::duration>(
                    std::chrono::duration<double, std::milli>(stallMs));
                std::this_thread::sleep_for(stall);
                // Moving the start by the stall pushes later deadlines back, so the stall is not
                // counted as lateness.
                start += stall;
            }
            playHead.startBlock(block * blockSize);
            mainCaller.callOnce(recording.main, &recording.mainLeft);
            trackCaller.callOnce(recording.track);
            // Deadlines are counted from start, not from the previous wake-up, so oversleeping
            // does not add up over the run.
            const auto deadline = start + std::chrono::duration_cast<SteadyClock::duration>(blockDuration * (block + 1));
            std::this_thread::sleep_until(deadline);
            recording.callbackLateMs.push_back(
                std::chrono::duration<double, std::milli>(SteadyClock::now() - deadline).count());
        }
        finished = true;
    });
    // Message-thread work keeps running while the audio thread plays.
    while (!finished)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    audioThread.join();
    main.setPlayHead(nullptr);
    return recording;
}
} // namespace orbelane::music::track_plugins::testing
