#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace orbelane::music::track_plugins::testing
{
// A MIDI event put out by a plugin, with the wall-clock millisecond its sample stands for: a
// block stands for the blockSize samples up to the moment its callback started.
struct TimedMidiEvent
{
    double atMs = 0.0;
    juce::MidiMessage message;
};

struct PairedRecording
{
    std::vector<TimedMidiEvent> main;
    std::vector<TimedMidiEvent> track;
    // How late each callback started against its real-time deadline.
    std::vector<double> callbackLateMs;
    bool realtimePriority = false;
};

// Tessaro Main and a Tessaro Track in one host, as a DAW runs two tracks: one audio thread
// (at real-time priority when the system grants it) calls both, block after block, paced by
// the clock; Main sees a transport that plays at 120 quarter notes per minute. Both must be
// prepared with sampleRate and blockSize. The calling thread runs the message loop meanwhile.
PairedRecording run_together(juce::AudioProcessor& main, juce::AudioProcessor& track, double seconds,
                             double sampleRate, int blockSize);
} // namespace orbelane::music::track_plugins::testing
